/*
 * Exercises the remote servers end to end on top of the ServersTest fixture. Tests send dialect
 * statements with Sql, use providers through remote::Connection (GetParams, GetRecords, Execute,
 * Call, ApplyUpdates) and check the stored result directly with Db(). Statements in the server's
 * dialect are translated before they run, so several tests check the translated behaviour: outer
 * joins, date-time columns, errors for unknown constructs and, in one case, the SQLite query plan.
 * Delta packets send each Modified row right after its Unmodified original, with only the changed
 * columns assigned; Inserted and Deleted rows stand alone. The fixture's clock supplies the server
 * time, and Cell answers a cell as text, empty for a null.
 */
#include "fixture.h"

#include <cstdio>
#include <fstream>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "servers/dialect.h"

namespace yz::test {
namespace {

using data::DataPacket;
using data::FieldType;
using data::Param;
using data::Params;
using data::RowStatus;

// The legacy `*=` operator is a left outer join. Each employee must come back as exactly one row
// whether or not a matching a_employee_add_info row exists, with isnull supplying class '1' when b
// has no value.
TEST_F(ServersTest, EmployeeStatementOfTheSessionUsesTheOuterJoin) {
  // 00003 has no a_employee_add_info row, 00004 a row with a null class, 00002 class 2.
  struct Case {
    // flag is the expected order_flag of the employee's own row, and cls is the expected
    // order_class after isnull.
    const char* emp, *flag, *cls;
  } cases[] = {{"00003", "0", "1"}, {"00004", "1", "1"}, {"00002", "2", "2"}};
  for (const auto& c : cases) {
    DataPacket p = Sql(std::string("select  a.*,isnull(b.order_class,'1') order_class from a_employee_mi a,"
                                   "a_employee_add_info b where a.emp_sn*=b.emp_sn and a.emp_sn = '") +
                       c.emp + "'");
    // The employee number is streamed into each assertion so a failure names the case that broke.
    ASSERT_EQ(p.rows.size(), 1u) << c.emp;
    EXPECT_EQ(Cell(p, 0, "order_flag"), c.flag) << c.emp;
    EXPECT_EQ(Cell(p, 0, "order_class"), c.cls) << c.emp;
  }
  // An unknown employee must give no rows at all; the outer join keeps unmatched rows of a only,
  // so it never invents a row.
  EXPECT_TRUE(Sql("select  a.*,isnull(b.order_class,'1') order_class from a_employee_mi a,a_employee_add_info b "
                  "where a.emp_sn*=b.emp_sn and a.emp_sn = 'nobody'")
                  .rows.empty());
}

// request_time is filled by the server from GetDate, so the fixture clock decides it. The first
// row is stamped at the clock's start, 09:30:15, and the second one minute later.
TEST_F(ServersTest, AuthorizationStatementsStoreServerTimeAndAnswerTheLatestRow) {
  // Each call inserts one authorization for employee 00003 with the given begin and end texts and
  // deleted_flag '0'.
  auto store = [&](const char* begin, const char* end) {
    tags.Execute("DSP_dict", Params(),
                 std::string("insert into ovhk_authorize (request_opera,request_time,auth_doctor,order_class,order_flag,"
                             "begin_time,end_time,deleted_flag ) values ('00003', convert(varchar(19),GetDate(),121) ,"
                             "'00001','1','1','") + begin + "','" + end + "','0')");
  };
  store("2024-05-06 09:00:00", "2024-05-06 17:00:00");
  // 60000 moves the clock from 09:30:15 to 09:31:15, so the second row's request_time is the later
  // one and sorts first under "order by request_time desc".
  clock.Advance(60000);
  store("2024-05-06 09:31:15", "2024-5-6 12:00");  // a shorter text form is kept as a date-time too

  // At 09:31:15 both rows have begun and neither has ended. top 1 with the descending order
  // therefore picks the second row.
  DataPacket p = Sql("select top 1 * from ovhk_authorize where request_opera = '00003' and begin_time<=getDate() "
                     "and end_time > GetDate() and deleted_flag<>'1' order by request_time desc ");
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(Cell(p, 0, "request_time"), "2024-05-06 09:31:15");
  // The end time stored as "2024-5-6 12:00" reads back in the full 19-character form.
  EXPECT_EQ(Cell(p, 0, "end_time"), "2024-05-06 12:00:00");
  // The begin_time cell is typed DateTime, not text, so comparisons with getDate() compare times
  // rather than strings.
  EXPECT_EQ(p.rows[0].values[static_cast<size_t>(p.ColumnIndex("begin_time"))].Type(), VarType::DateTime);

  // After noon only the first authorization runs.
  clock.Set(DateTime::FromParts(2024, 5, 6, 12, 30));
  // At 12:30 the second row ended at 12:00, so only the first row (09:00 to 17:00) passes
  // "end_time > GetDate()". Its request_time is 09:30:15.
  p = Sql("select top 1 * from ovhk_authorize where request_opera = '00003' and begin_time<=getDate() and "
          "end_time > GetDate()  order by request_time desc ");
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(Cell(p, 0, "request_time"), "2024-05-06 09:30:15");

  // The ending statement closes every running row at the server time.
  tags.Execute("DSP_dict", Params(),
               "update ovhk_authorize set end_time =convert(varchar(19),getdate(),121)  where request_opera = '00003' "
               "and  end_time > getdate() ");
  // Only the first row still ran at 12:30, so its end becomes 12:30:00. That is later than the
  // second row's 12:00, so it is the maximum.
  EXPECT_EQ(Db().Scalar("select max(end_time) from ovhk_authorize").ToString(), "2024-05-06 12:30:00");
}

// A file that is no database is refused with its reason; the connection opened for it is
// closed again (the sanitizer's leak check sees it otherwise).
TEST(DatabaseSetUp, AFileThatIsNoDatabaseIsRefusedAndClosed) {
  // The file lives in the test temp directory and is removed at the end whichever branch runs.
  std::string path = ::testing::TempDir() + "yz-not-a-database.db";
  {
    // The inner block closes and flushes the stream before the database tries to open the file.
    std::ofstream f(path, std::ios::binary);
    // 4096 bytes of 'x' give SQLite a file whose header is not its own.
    f << std::string(4096, 'x');
  }
  try {
    // The constructor must throw. Reaching the next line means the file was accepted.
    servers::Database db(path);
    ADD_FAILURE() << "a file of x's opened as a database";
  } catch (const Error& e) {
    // The reason text must be part of the error message.
    EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
  }
  std::remove(path.c_str());
}

// A date-time column refuses text it cannot parse and quotes that text in the error.
TEST_F(ServersTest, TextThatIsNoDateIsRefusedForADateTimeColumn) {
  try {
    Sql("insert into ovhk_authorize (request_opera, begin_time) values ('x', 'tomorrow')");
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("'tomorrow' is not a valid date and time"), std::string::npos) << e.what();
  }
  // The count of zero shows the refused insert left no row behind.
  EXPECT_EQ(Db().Scalar("select count(*) from ovhk_authorize").ToInt(), 0);
}

// datediff is not translated by the dialect, so the statement fails.
TEST_F(ServersTest, UnknownConstructReachesTheCallerWithItsName) {
  try {
    Sql("select datediff(day, admiss_date, getdate()) from zy_actpatient");
    FAIL() << "accepted";
  } catch (const Error& e) {
    // The error reaching the caller must name the construct, not only say that the statement
    // failed.
    EXPECT_NE(std::string(e.what()).find("datediff"), std::string::npos) << e.what();
  }
  // The last entry of the remote call record keeps the answer text, which carries the same name.
  EXPECT_NE(remote::CallRecord().back().answer.find("datediff"), std::string::npos);
}

// The order provider of the order data server, resolved by act_order_no, on the orders of the
// second adult (921 nursing, 922 a drug, 923 a blood count).
class ResolverTest : public ServersTest {
 protected:
  // The parameters select the orders of stay 1 of patient 000100200. ptimes is sent as a Word.
  Params OrderParams() {
    Params p;
    p.Add(Param("ppid", FieldType::String, Variant("000100200")));
    p.Add(Param("ptimes", FieldType::Word, Variant(1)));
    return p;
  }
  // Reads the order rows fresh each time, so later reads see what ApplyUpdates stored.
  DataPacket Orders() { return orders.GetRecords("dspInputOrder", OrderParams(), ""); }
  // Builds an empty delta row with status s and one Unassigned value per column of base. Assigning
  // a value with Set marks that column as sent, and the rest stay untouched.
  static data::PacketRow Row(const DataPacket& base, RowStatus s) {
    data::PacketRow r;
    r.status = s;
    r.values.assign(base.columns.size(), Variant::Unassigned());
    return r;
  }
  // col must name a column of p, because the index from ColumnIndex is used unchecked as a
  // position in r.values.
  static void Set(const DataPacket& p, data::PacketRow& r, const char* col, Variant v) {
    r.values[static_cast<size_t>(p.ColumnIndex(col))] = std::move(v);
  }
  // A separate connection to the order server on the in-memory database, shared by each test of
  // this class.
  remote::Connection orders{kOrderServer, "", kMemory};
};

// One delta carries an insert, a modification of the first order and a deletion of the second.
TEST_F(ResolverTest, AppliesInsertModificationAndDeletion) {
  DataPacket rows = Orders();
  ASSERT_EQ(rows.rows.size(), 3u);
  // act_order_no is marked as the key, which is how the resolver finds the row to change or
  // delete.
  EXPECT_TRUE(rows.columns[static_cast<size_t>(rows.ColumnIndex("act_order_no"))].key);

  DataPacket delta;
  delta.columns = rows.columns;
  data::PacketRow ins = Row(rows, RowStatus::Inserted);
  Set(rows, ins, "act_order_no", 930);
  Set(rows, ins, "patient_id", "000100200");
  Set(rows, ins, "admiss_times", 1);
  Set(rows, ins, "charge_amount", 1000.5);
  Set(rows, ins, "start_time", DateTime::FromParts(2024, 5, 6, 10, 0));
  // The original values of order 921 go first; the Modified row that follows carries only the new
  // charge_amount.
  data::PacketRow old = rows.rows[0];
  old.status = RowStatus::Unmodified;
  data::PacketRow mod = Row(rows, RowStatus::Modified);
  Set(rows, mod, "charge_amount", 2100);
  // A Deleted row carries the whole old row (order 922) so the resolver can find it.
  data::PacketRow del = rows.rows[1];
  del.status = RowStatus::Deleted;
  delta.rows = {ins, old, mod, del};

  // The three changes give 921 with charge 2100, 922 gone, 923 unchanged and 930 new. The order is
  // by act_order_no, which the next checks rely on.
  data::ApplyResult r = orders.ApplyUpdates("dspInputOrder", delta, 0);
  EXPECT_EQ(r.errorCount, 0) << (r.errors.empty() ? "" : r.errors[0].message);
  DataPacket after = Orders();
  ASSERT_EQ(after.rows.size(), 3u);
  EXPECT_EQ(Cell(after, 0, "act_order_no"), "921");
  EXPECT_EQ(Cell(after, 0, "charge_amount"), "2100");
  EXPECT_EQ(Cell(after, 1, "act_order_no"), "923");
  EXPECT_EQ(Cell(after, 2, "act_order_no"), "930");
  EXPECT_EQ(Cell(after, 2, "charge_amount"), "1000.5");
  // The DateTime value set on the insert reads back in the full text form.
  EXPECT_EQ(Cell(after, 2, "start_time"), "2024-05-06 10:00:00");
}

// A concurrent change to order 921 must reject only the modification based on the stale read. The
// other delta rows are still applied.
TEST_F(ResolverTest, RejectsAModificationOfAChangedRowAndAppliesTheOthers) {
  DataPacket rows = Orders();
  // Another user changes the first order after it was read.
  Db().Exec("update yz_act_order set charge_amount = 1999 where act_order_no = 921");

  DataPacket delta;
  delta.columns = rows.columns;
  data::PacketRow old = rows.rows[0];
  old.status = RowStatus::Unmodified;
  data::PacketRow mod = Row(rows, RowStatus::Modified);
  Set(rows, mod, "charge_amount", 2100);
  data::PacketRow ins = Row(rows, RowStatus::Inserted);
  Set(rows, ins, "act_order_no", 939);
  Set(rows, ins, "patient_id", "000100200");
  Set(rows, ins, "admiss_times", 1);
  Set(rows, ins, "charge_amount", 50);
  // dup keeps act_order_no 939, so it collides with ins, which goes in first.
  data::PacketRow dup = ins;  // the same key again: refused by the table
  // badTime copies ins, then changes its key to 940 so it is refused only for its start_time text.
  data::PacketRow badTime = ins;  // refused by the table's date-time check, after the row went in
  Set(rows, badTime, "act_order_no", 940);
  Set(rows, badTime, "start_time", "no date");
  data::PacketRow old2 = rows.rows[1];
  old2.status = RowStatus::Unmodified;
  data::PacketRow mod2 = Row(rows, RowStatus::Modified);
  Set(rows, mod2, "charge_amount", 600);
  // Delta indices are 0 old, 1 mod, 2 ins, 3 dup, 4 badTime, 5 old2 and 6 mod2. The errors below
  // refer to these positions.
  delta.rows = {old, mod, ins, dup, badTime, old2, mod2};

  // With -1 the apply goes on past errors: three errors are counted and the other rows still go
  // in.
  data::ApplyResult r = orders.ApplyUpdates("dspInputOrder", delta, -1);
  ASSERT_EQ(r.errorCount, 3);
  // The error points at the Modified row (index 1), not at its original at index 0.
  EXPECT_EQ(r.errors[0].deltaRow, 1);
  EXPECT_EQ(r.errors[0].kind, data::UpdateKind::Modify);
  EXPECT_NE(r.errors[0].message.find("changed by another user"), std::string::npos) << r.errors[0].message;
  EXPECT_NE(r.errors[0].message.find("charge_amount"), std::string::npos) << r.errors[0].message;
  ASSERT_EQ(r.errors[0].currentValues.size(), rows.columns.size());
  // currentValues holds the row as it now stands, here the 1999 written by the other user.
  EXPECT_EQ(r.errors[0].currentValues[static_cast<size_t>(rows.ColumnIndex("charge_amount"))].ToString(), "1999");
  EXPECT_EQ(r.errors[1].deltaRow, 3);
  EXPECT_EQ(r.errors[1].kind, data::UpdateKind::Insert);
  EXPECT_EQ(r.errors[2].deltaRow, 4);
  // The row refused by the date-time check leaves nothing behind, although it was refused only
  // after it went in.
  EXPECT_EQ(Db().Scalar("select count(*) from yz_act_order where act_order_no = 940").ToInt(), 0);

  // 921 keeps the other user's 1999 and 939 is stored once. 922, read as rows[1], takes the 600 of
  // mod2.
  EXPECT_EQ(Db().Scalar("select charge_amount from yz_act_order where act_order_no = 921").ToString(), "1999");
  EXPECT_EQ(Db().Scalar("select charge_amount from yz_act_order where act_order_no = 939").ToString(), "50");
  EXPECT_EQ(Db().Scalar("select charge_amount from yz_act_order where act_order_no = 922").ToString(), "600");
}

// The row is deleted behind the reader's back, so the delete of the stale row finds nothing.
TEST_F(ResolverTest, RejectsADeletionOfARowThatIsGone) {
  DataPacket rows = Orders();
  Db().Exec("delete from yz_act_order where act_order_no = 922");
  DataPacket delta;
  delta.columns = rows.columns;
  data::PacketRow del = rows.rows[1];
  del.status = RowStatus::Deleted;
  delta.rows = {del};
  data::ApplyResult r = orders.ApplyUpdates("dspInputOrder", delta, 0);
  ASSERT_EQ(r.errorCount, 1);
  EXPECT_EQ(r.errors[0].kind, data::UpdateKind::Delete);
  EXPECT_NE(r.errors[0].message.find("Record not found"), std::string::npos);
}

// The statement names :code twice and :name once, so the parameter list has three entries in the
// order they appear.
TEST_F(ServersTest, RepeatedParameterNamesAreBoundByPosition) {
  // The second SetADOSQL argument is the row limit; 0 is passed here, as in the tag tests below.
  VariantArray args{Variant("select :code || '-' || :code as pair, :name as n"), Variant(0)};
  tags.Call("SetADOSQL", args);
  Params fetched = tags.GetParams("DSP_dict");
  ASSERT_EQ(fetched.Count(), 3);
  EXPECT_EQ(fetched[0].Name(), "code");
  EXPECT_EQ(fetched[1].Name(), "code");
  Params p;
  p.Add(Param("code", FieldType::String, Variant("A")));
  p.Add(Param("code", FieldType::String, Variant("B")));
  p.Add(Param("name", FieldType::String, Variant("O'Brien")));  // a bound value: the quote cannot change the text
  // The two code values bind in order, giving "A-B".
  DataPacket r = tags.GetRecords("DSP_dict", p, "");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(Cell(r, 0, "pair"), "A-B");
  EXPECT_EQ(Cell(r, 0, "n"), "O'Brien");
  // The call record lists each bound parameter with its value, the repeated name included.
  EXPECT_NE(remote::CallRecord().back().params.find("code='A'; code='B'"), std::string::npos)
      << remote::CallRecord().back().params;

  // With one value for a statement of three parameters the read must fail.
  p.Clear();
  p.Add(Param("code", FieldType::String, Variant("A")));
  EXPECT_THROW(tags.GetRecords("DSP_dict", p, ""), Error);
}

// The list flow of the drop-down edit: NewSetsql, fetch params, keys to '%', SetADOSQL with
// the row limit, open.
class TagTest : public ServersTest {
 protected:
  // Runs one list request the way the drop-down edit does. It gets the tag's SQL, fetches its
  // parameters and sets the first five (at most) to '%'. It then puts the given values by position
  // and the context values by name, sets the SQL with the row limit and opens it. The filled
  // parameters are copied to used when it is given.
  DataPacket List(int tag, const std::map<int, std::string>& values, const std::map<std::string, std::string>& context,
                  int limit, Params* used = nullptr) {
    VariantArray a{Variant(tag)};
    std::string sql = tags.Call("NewSetsql", a).ToString();
    Params p = tags.GetParams("DSP_dict");
    // Each list tag is expected to ask for at least four parameters, the search keys.
    EXPECT_GE(p.Count(), 4) << tag;
    for (int i = 0; i < p.Count() && i < 5; ++i) p[i].SetValue(Variant("%"));
    // Position values are applied after the '%' defaults, so they override them.
    for (auto& [i, v] : values) p[i].SetValue(Variant(v));
    for (auto& [name, v] : context) p.ParamByName(name).SetValue(Variant(v));
    VariantArray s{Variant(sql), Variant(limit)};
    tags.Call("SetADOSQL", s);
    if (used) *used = p;
    return tags.GetRecords("DSP_dict", p, "");
  }
};

// Each case names a tag, its key and name columns, the context parameters it needs and one key
// that must be among the rows.
TEST_F(TagTest, EveryTagAnswersTheColumnsItsEditsName) {
  struct Case {
    int tag;
    const char* key;
    const char* name;
    std::map<std::string, std::string> context;
    const char* someKey;
  } cases[] = {
      {8, "编号", "姓名", {}, "00001"},
      {118, "医嘱码", "医嘱名", {{"yp_zy", "1011"}, {"yp_zc", "1012"}, {"yp_dsy", "1016"}, {"yp_kf", "1014"}, {"yp_cydy", "1011"}}, "Y0001"},
      {128, "给药方式码", "给药方式名称", {}, "002"},
      {132, "频率码", "频率名称", {}, "BID"},
      {164, "部门编码", "部门名称", {}, "0101"},
      {321, "编码", "名称", {{"group_no", "1013"}, {"infusion_flag", "%"}}, "Y0007"},
      {463, "床号", "姓名", {{"p_dept", "0101"}, {"p_ward", "0111"}}, "01"},
      {846, "医生代码", "医生姓名", {{"mycode", "00003"}}, "00001"},
  };
  // The limit of 0 is passed for every tag; the limit test uses 3 and 20.
  for (const auto& c : cases) {
    DataPacket p = List(c.tag, {}, c.context, 0);
    ASSERT_GE(p.ColumnIndex(c.key), 0) << c.tag;
    ASSERT_GE(p.ColumnIndex(c.name), 0) << c.tag;
    bool found = false;
    // The loop scans all rows instead of stopping at the first hit; any match sets found.
    for (size_t r = 0; r < p.rows.size(); ++r) found |= Cell(p, r, c.key) == c.someKey;
    EXPECT_TRUE(found) << "tag " << c.tag << " lacks " << c.someKey;
  }
}

// Maps each route code of tag 128 to its class column, then checks the routes the order rules
// depend on.
TEST_F(TagTest, RoutesAnswerTheirClass) {
  DataPacket p = List(128, {}, {}, 0);
  std::map<std::string, std::string> classOf;
  for (size_t r = 0; r < p.rows.size(); ++r) classOf[Cell(p, r, "给药方式码")] = Cell(p, r, "分类码");
  // The routes the order rules set: new drug order, admixture centre, ward-stock patent drug,
  // drug collection; the child order's and the discharge medication's.
  for (auto [code, cls] : {std::pair{"001", "1"}, {"004", "2"}, {"005", "1"}, {"021", "5"}, {"079", "2"}, {"091", "4"}})
    EXPECT_EQ(classOf[code], cls) << code;
}

TEST_F(TagTest, OrderItemsSearchByPinyinWithPharmacyAndLimit) {
  std::map<std::string, std::string> pharmacy = {
      {"yp_zy", "1011"}, {"yp_zc", "1012"}, {"yp_dsy", "1016"}, {"yp_kf", "1014"}, {"yp_cydy", "1011"}};
  Params used;
  // Key 0 is the pinyin code. The pharmacy values fill the five named parameters after the five
  // keys.
  DataPacket p = List(118, {{0, "AMX%"}}, pharmacy, 20, &used);
  // Ten parameters: five search keys, then the five pharmacies. used[0] is the pinyin key and
  // used[5] is the first pharmacy.
  EXPECT_EQ(used.Count(), 10);
  EXPECT_EQ(used[0].Name(), "py_code");
  EXPECT_EQ(used[5].Name(), "yp_zy");
  ASSERT_EQ(p.rows.size(), 2u);  // the inpatient pharmacy and the dispensing room
  EXPECT_EQ(Cell(p, 0, "医嘱名"), "阿莫西林胶囊");
  // The drug's serial comes back with its row.
  EXPECT_EQ(Cell(p, 0, "药品序列号"), "01");
  for (const char* col : {"医嘱类型", "排斥类型", "库号", "医嘱描述", "贵重", "毒麻", "库存", "yp_order_class",
                          "处方上限", "价格", "exec_unit", "ward_sn"})
    EXPECT_GE(p.ColumnIndex(col), 0) << col;

  // Treatment items answer "**" as serial; the limit cuts the list.
  p = List(118, {{0, "%"}}, pharmacy, 3);
  // With every key '%' the list matches more than three rows, so the limit of 3 decides the count.
  EXPECT_EQ(p.rows.size(), 3u);
  // Key 3 is searched with a pattern of nursing items. The trailing % signs match as any text.
  p = List(118, {{3, "%护理%%%%%"}}, pharmacy, 20);
  ASSERT_EQ(p.rows.size(), 3u);  // first, second and special-level nursing
  EXPECT_EQ(Cell(p, 0, "药品序列号"), "**");
  // The code key "*" of a fresh edit matches nothing.
  EXPECT_TRUE(List(118, {{2, "*"}}, pharmacy, 20).rows.empty());
  VariantArray unknown{Variant(9999)};
  // A tag that is not in the table is refused with an error.
  EXPECT_THROW(tags.Call("NewSetsql", unknown), Error);
}

TEST_F(ServersTest, FirstMethodsAnswer) {
  remote::Connection config(kConfigServer, "", kMemory);
  // GetSysDateTime answers the fixture clock itself, and GetSysTime its 19-character text.
  EXPECT_EQ(config.Call("GetSysDateTime").ToDateTime(), clock.Now());
  EXPECT_EQ(config.Call("GetSysTime").ToString(), "2024-05-06 09:30:15");
  VariantArray kind{Variant("new")};
  // Each kind of order code has its own counter: "new" counts on from 1001, and "new1" starts at
  // 5001 independently.
  EXPECT_EQ(config.Call("GetOrdercode", kind).ToInt(), 1001);
  EXPECT_EQ(config.Call("GetOrdercode", kind).ToInt(), 1002);
  VariantArray one{Variant("new1")};
  EXPECT_EQ(config.Call("GetOrdercode", one).ToInt(), 5001);
  VariantArray mul{Variant("new"), Variant(3)};
  // After 1002, asking three codes of "new" answers 1005. The count argument is left as 3.
  EXPECT_EQ(config.Call("GetMulOrdercode", mul).ToInt(), 1005);
  EXPECT_EQ(mul[1].ToInt(), 3);
  VariantArray bad{Variant("other")};
  // An unknown kind of counter is refused.
  EXPECT_THROW(config.Call("GetOrdercode", bad), Error);

  remote::Connection user(kUserServer, "", kMemory);
  VariantArray q{Variant("zhang"), Variant(""), Variant("ovhk_yzstop_all")};
  // The right ovhk_yzstop_all is granted to zhang and not to wang.
  EXPECT_TRUE(user.Call("CheckUserFunc", q).ToBool());
  VariantArray q2{Variant("wang"), Variant(""), Variant("ovhk_yzstop_all")};
  EXPECT_FALSE(user.Call("CheckUserFunc", q2).ToBool());

  VariantArray login{Variant("zhang"), Variant(""), Variant("1234"), Variant(""), Variant()};
  // A correct login answers the user's code.
  EXPECT_EQ(user.Call("UserLogin", login).ToString(), "00001");
  EXPECT_EQ(login[4].ToString(), "00001");  // the by-reference argument came back changed
  VariantArray wrong{Variant("zhang"), Variant(""), Variant("x' or '1'='1"), Variant(""), Variant()};
  // A password holding quotes is compared as a value, so it logs nobody in and the answer is null.
  EXPECT_TRUE(user.Call("UserLogin", wrong).IsNull());

  Params form;
  form.Add(Param("form_name", FieldType::String, Variant("frmMainInput")));
  form.Add(Param("subsys_id", FieldType::String, Variant("")));
  // The form arrangement for frmMainInput with an empty subsystem has one row. Its last column is
  // a property assignment text.
  DataPacket arrangement = user.GetRecords("dspUserForm", form, "");
  ASSERT_EQ(arrangement.rows.size(), 1u);  // the demo workstation shows the patient banner
  EXPECT_EQ(arrangement.rows[0].values.back().ToString(), "pnl_patientinfo.Visible=True");
  EXPECT_EQ(user.GetParams("dspUserForm").Count(), 2);
}

TEST_F(ServersTest, PatientProvidersAnswerTheWard) {
  remote::Connection pat(kPatientServer, "", kMemory);
  Params ward;
  ward.Add(Param("dept", FieldType::String, Variant("0101")));
  ward.Add(Param("ward", FieldType::String, Variant("0111")));
  // The demo ward, dept 0101 and ward 0111, has six current stays.
  DataPacket all = pat.GetRecords("dspActPatient", ward, "");
  ASSERT_EQ(all.rows.size(), 6u);

  Params single = pat.GetParams("dspGetSinglePatient");
  ASSERT_EQ(single.Count(), 2);
  // The second parameter, the stay number, is a SmallInt.
  EXPECT_EQ(single[1].DataType(), FieldType::SmallInt);
  single[0].SetValue(Variant("000100300"));
  single[1].SetValue(Variant(2));
  DataPacket p = pat.GetRecords("dspGetSinglePatient", single, "");
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(Cell(p, 0, "bed_status"), "5");
  for (const char* col : {"patient_id", "admiss_times", "bed_no", "bed_status", "name", "sex_name", "responce_name",
                          "charge_type_name", "admiss_date", "days", "admiss_diag_name", "age", "inpatient_no",
                          "balance", "total_charge", "dept", "ward", "responce_type", "lock_order_fee"})
    EXPECT_GE(p.ColumnIndex(col), 0) << col;
  // The day of admission counts, so 3 May to 6 May gives 4.
  EXPECT_EQ(Cell(p, 0, "days"), "4");  // admitted 3 May, today 6 May

  // The bed states and the locked charges of the demo ward.
  struct Stay {
    const char* id;
    int times;
    const char* bed, *status, *locked;
  } stays[] = {{"000100100", 1, "01", "1", "0"}, {"000100200", 1, "02", "1", "1"}, {"000100400", 1, "04", "1", "0"},
               {"000100401", 1, "04", "1", "0"}, {"000100500", 1, "05", "6", "0"}};
  // The same parameter list is reused, and only its values change between stays.
  for (const auto& st : stays) {
    single[0].SetValue(Variant(st.id));
    single[1].SetValue(Variant(st.times));
    DataPacket one = pat.GetRecords("dspGetSinglePatient", single, "");
    ASSERT_EQ(one.rows.size(), 1u) << st.id;
    EXPECT_EQ(Cell(one, 0, "bed_no"), st.bed) << st.id;
    EXPECT_EQ(Cell(one, 0, "bed_status"), st.status) << st.id;
    EXPECT_EQ(Cell(one, 0, "lock_order_fee"), st.locked) << st.id;
  }

  // Stay 1 of 000100600 is answered by dspGetSingleoutPatient, not by dspGetSinglePatient.
  single[0].SetValue(Variant("000100600"));
  single[1].SetValue(Variant(1));
  EXPECT_TRUE(pat.GetRecords("dspGetSinglePatient", single, "").rows.empty());
  DataPacket out = pat.GetRecords("dspGetSingleoutPatient", single, "");
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_EQ(Cell(out, 0, "name"), "周建国");
  // The out-patient provider answers the lock_order_fee column as well.
  EXPECT_GE(out.ColumnIndex("lock_order_fee"), 0);
}

// The third parameter is the bed number. Trailing blanks are ignored, but a leading blank is not.
TEST_F(ServersTest, BedNumberFindsThePatientsOfTheBedWhateverTrailingBlanks) {
  remote::Connection pat(kPatientServer, "", kMemory);
  Params bed = pat.GetParams("dspGetSinglePatient_bybedno");
  // The three parameters are department, ward and bed, set here by position.
  ASSERT_EQ(bed.Count(), 3);
  bed[0].SetValue(Variant("0101"));
  bed[1].SetValue(Variant("0111"));
  struct Case {
    const char* bed;
    std::vector<std::string> ids;
  } cases[] = {{"01", {"000100100"}},
               {"01    ", {"000100100"}},  // the bed list's choice: twice its length in blanks
               {"04", {"000100400", "000100401"}},  // a mother and her newborn, the mother first
               {"04    ", {"000100400", "000100401"}},
               {" 01", {}},
               {"09", {}}};
  // A bed with no patient, and a number that matches no bed, both answer an empty list.
  for (const auto& c : cases) {
    bed[2].SetValue(Variant(c.bed));
    DataPacket b = pat.GetRecords("dspGetSinglePatient_bybedno", bed, "");
    std::vector<std::string> ids;
    for (size_t r = 0; r < b.rows.size(); ++r) ids.push_back(Cell(b, r, "patient_id"));
    EXPECT_EQ(ids, c.ids) << "'" << c.bed << "'";
  }
}

// Each of dspDeposit and dspChargeAll answers exactly one row per stay with the summed amount.
// That row is there with null sums when the stay has no entries.
TEST_F(ServersTest, DepositAndChargeAnswerOneSummedRow) {
  remote::Connection pat(kPatientServer, "", kMemory);
  struct Case {
    const char* id;
    int times;
    const char* deposit, *charge;
  } cases[] = {{"000100100", 1, "1500", "1234.5"},
               {"000100200", 1, "3000", "410"},
               {"000100401", 1, "", ""},  // the newborn has neither: one row of nulls
               {"000100100", 2, "", ""}};
  // Stay 2 of the first adult has no deposit or charge, so like the newborn it gets a row of
  // nulls.
  for (const auto& c : cases) {
    Params money;
    money.Add(Param("p_id", FieldType::String, Variant(c.id)));
    money.Add(Param("p_times", FieldType::SmallInt, Variant(c.times)));
    DataPacket d = pat.GetRecords("dspDeposit", money, "");
    DataPacket ch = pat.GetRecords("dspChargeAll", money, "");
    ASSERT_EQ(d.rows.size(), 1u) << c.id;
    ASSERT_EQ(ch.rows.size(), 1u) << c.id;
    EXPECT_EQ(Cell(d, 0, "depo_amount"), c.deposit) << c.id;
    EXPECT_EQ(Cell(ch, 0, "charge"), c.charge) << c.id;
    EXPECT_EQ(Cell(d, 0, "patient_id"), c.id);
    // The sums are Float columns, and admiss_times stays a SmallInt.
    EXPECT_EQ(d.columns[static_cast<size_t>(d.ColumnIndex("depo_amount"))].type, FieldType::Float);
    EXPECT_EQ(ch.columns[static_cast<size_t>(ch.ColumnIndex("charge"))].type, FieldType::Float);
    EXPECT_EQ(d.columns[static_cast<size_t>(d.ColumnIndex("admiss_times"))].type, FieldType::SmallInt);
  }
  // The first adult's record agrees with the sums: balance = deposits - charges.
  EXPECT_EQ(Db().Scalar("select balance || '|' || total_charge from zy_actpatient where patient_id = '000100100'")
                .ToString(),
            "265.5|1234.5");

  // A summed row cannot be changed back.
  Params money;
  money.Add(Param("p_id", FieldType::String, Variant("000100100")));
  money.Add(Param("p_times", FieldType::SmallInt, Variant(1)));
  DataPacket d = pat.GetRecords("dspDeposit", money, "");
  DataPacket delta;
  delta.columns = d.columns;
  delta.rows = {d.rows[0], d.rows[0]};
  delta.rows[0].status = RowStatus::Unmodified;
  delta.rows[1].status = RowStatus::Modified;
  // A Modified row for the computed provider must be refused as a whole, with the provider named
  // in the message.
  try {
    pat.ApplyUpdates("dspDeposit", delta, 0);
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("dspDeposit answers computed rows and takes no changes"), std::string::npos)
        << e.what();
  }
  // The deposits stored in zy_deposit are unchanged after the refusal.
  EXPECT_EQ(Db().Scalar("select sum(depo_amount) from zy_deposit where patient_id = '000100100'").ToString(), "1500");
  // The parameters it asks for are the stay's.
  Params asked = pat.GetParams("dspDeposit");
  ASSERT_EQ(asked.Count(), 2);
  EXPECT_EQ(asked[0].Name(), "p_id");
  EXPECT_EQ(asked[1].DataType(), FieldType::SmallInt);
}

// dspConfirmCheck asks for a patient and a stay number and answers the entered orders with their
// names, doctors and executing units.
TEST_F(ServersTest, ConfirmCheckAnswersTheEnteredOrdersOfTheStay) {
  remote::Connection orders(kOrderServer, "", kMemory);
  Params p = orders.GetParams("dspConfirmCheck");
  ASSERT_EQ(p.Count(), 2);
  p[0].SetValue(Variant("000100100"));
  p[1].SetValue(Variant(1));
  DataPacket c = orders.GetRecords("dspConfirmCheck", p, "");
  ASSERT_EQ(c.rows.size(), 2u);
  // The rows come in order of act_order_no, 906 then 907.
  EXPECT_EQ(Cell(c, 0, "act_order_no"), "906");
  EXPECT_EQ(Cell(c, 0, "order_name"), "硝苯地平缓释片");
  EXPECT_EQ(Cell(c, 0, "start_time"), "2024-05-06 08:00:00");
  EXPECT_EQ(Cell(c, 0, "doctor_name"), "李医生");
  EXPECT_EQ(Cell(c, 0, "unit_name"), "内科一病区");
  EXPECT_EQ(Cell(c, 1, "act_order_no"), "907");
  EXPECT_EQ(Cell(c, 1, "unit_name"), "心电图室");

  // A deleted entered order is not asked about; the second adult has none waiting.
  Db().Exec("update yz_act_order set deleted_flag = '1' where act_order_no = 907");
  EXPECT_EQ(orders.GetRecords("dspConfirmCheck", p, "").rows.size(), 1u);
  p[0].SetValue(Variant("000100200"));
  EXPECT_TRUE(orders.GetRecords("dspConfirmCheck", p, "").rows.empty());
}

// The ward's arrears floor is set on every stay in one delta, as an Unmodified original followed
// by a Modified row.
TEST_F(ServersTest, WardArrearsFloorIsApplied) {
  remote::Connection orders(kOrderServer, "", kMemory);
  Params p = orders.GetParams("dspSetOweLimit");
  ASSERT_EQ(p.Count(), 2);
  p[0].SetValue(Variant("0101"));
  p[1].SetValue(Variant("0111"));
  DataPacket rows = orders.GetRecords("dspSetOweLimit", p, "");
  ASSERT_EQ(rows.rows.size(), 6u);
  int col = rows.ColumnIndex("owe_limit");
  ASSERT_GE(col, 0);
  DataPacket delta;
  delta.columns = rows.columns;
  for (const auto& r : rows.rows) {
    data::PacketRow old = r, mod = r;
    old.status = RowStatus::Unmodified;
    mod.status = RowStatus::Modified;
    // Every value of the Modified row is cleared first, so owe_limit is the only column it
    // changes.
    for (auto& v : mod.values) v = Variant::Unassigned();
    mod.values[static_cast<size_t>(col)] = Variant(-1000.0);
    delta.rows.push_back(old);
    delta.rows.push_back(mod);
  }
  data::ApplyResult r = orders.ApplyUpdates("dspSetOweLimit", delta, 0);
  EXPECT_EQ(r.errorCount, 0) << (r.errors.empty() ? "" : r.errors[0].message);
  // All six stays of the ward now have the floor of -1000.
  EXPECT_EQ(Db().Scalar("select count(*) from zy_actpatient where owe_limit = -1000").ToInt(), 6);
}

// dsp_yp_dict answers one drug by charge code and serial, with its spec, dose units, route and
// frequency.
TEST_F(ServersTest, DrugRecordAnswersTheColumnsOfTheDoseUnits) {
  remote::Connection orders(kOrderServer, "", kMemory);
  Params p = orders.GetParams("dsp_yp_dict");
  ASSERT_EQ(p.Count(), 2);
  p[0].SetValue(Variant("Y0004"));
  p[1].SetValue(Variant("01"));
  DataPacket d = orders.GetRecords("dsp_yp_dict", p, "");
  ASSERT_EQ(d.rows.size(), 1u);
  struct Col {
    const char* name, *value;
  } cols[] = {{"drugname", "盐酸吗啡注射液"}, {"drug_spec", "10mg:1ml"}, {"mini_unit", "支"},
              {"weight", "10"},              {"weight_unit", "mg"},          {"volum", "1"},
              {"vol_unit", "ml"},            {"pack_size", "1"},             {"pack_unit", "支"},
              {"lowdosage_flag", "1"},       {"dosage_unit", ""},            {"order_dosage", ""},
              {"supply_code", "007"},        {"frequ_code", "PRN"},          {"print_name", ""},
              {"deleted_flag", "0"}};
  // An empty expected text stands for a null cell.
  for (const auto& c : cols) EXPECT_EQ(Cell(d, 0, c.name), c.value) << c.name;
  EXPECT_EQ(d.columns[static_cast<size_t>(d.ColumnIndex("drug_spec"))].type, FieldType::String);
  EXPECT_EQ(d.columns[static_cast<size_t>(d.ColumnIndex("weight"))].type, FieldType::Float);

  // The big-package query of the entry window runs on the table as it stands.
  DataPacket big = Sql("select drug_spec from yp_dict where deleted_flag <> '1' and serial <> '00' and "
                       "charge_code = 'Y0006'");
  ASSERT_EQ(big.rows.size(), 1u);
  EXPECT_EQ(Cell(big, 0, "drug_spec"), "0.32g*60片");
}

// The item list (tag 118) searched by a prefix of one key, the other keys "%": SQLite finds the
// rows through the key's index in each part of the list (drugs, other items, templates), joins the
// stock by drug and scans no table, with the statement as the server runs it. A pinyin prefix
// reads each part in its index's order and merges the parts, so a one-letter prefix stops after
// the list's rows instead of sorting every match.
TEST_F(ServersTest, ItemListSearchesByPrefixThroughTheKeysIndexes) {
  // The tag 118 statement is read from the tag table, translated once and then given the list's
  // row limit of 20.
  std::string text = Db().Scalar("select sql_text from yz_sql_tag where tag = 118").ToString();
  const servers::TranslatedSql& t = servers::TranslateSqlOnce(text);
  std::string sql = servers::WithRowLimit(t, 20);
  ASSERT_NE(sql, t.sql);  // the list's row limit is part of the statement
  struct Case {
    size_t key;
    const char *drugIndex, *itemIndex, *patternIndex;
  } cases[] = {{0, "yp_dict_py_code", "yz_order_item_py_code", "yz_pattern_py_code"},
               {1, "yp_dict_d_code", "yz_order_item_d_code", "yz_pattern_d_code"},
               {2, "yp_dict_charge_code", "yz_order_item_order_code", "yz_pattern_pattern_code"}};
  for (const auto& c : cases) {
    std::vector<Variant> values;
    // Parameter c.key gets the prefix "a%", the other keys '%' and the pharmacy parameters after
    // the fifth get 1011.
    for (size_t i = 0; i < t.params.size(); ++i)
      values.push_back(Variant(i == c.key ? "a%" : i < 5 ? "%" : "1011"));
    std::string plan;
    // explain query plan puts the plan text in the last column of each row. The rows are joined
    // into one string so each check can search it.
    for (const auto& row : Db().Query("explain query plan " + sql, values).rows)
      plan += row.values.back().ToString() + "\n";
    // No part of the plan may scan a whole table.
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
    EXPECT_NE(plan.find("MERGE (UNION ALL)"), std::string::npos) << plan;
    EXPECT_NE(plan.find(std::string("USING INDEX ") + c.drugIndex + " ("), std::string::npos) << plan;
    EXPECT_NE(plan.find(std::string("USING INDEX ") + c.itemIndex + " ("), std::string::npos) << plan;
    EXPECT_NE(plan.find(std::string("USING INDEX ") + c.patternIndex + " ("), std::string::npos) << plan;
    EXPECT_NE(plan.find("USING INDEX yp_stock_drug"), std::string::npos) << plan;
    // Only the pinyin key is read in its index's order, so only that key avoids a temporary sort.
    if (c.key == 0) {
      EXPECT_EQ(plan.find("TEMP B-TREE FOR ORDER BY"), std::string::npos) << plan;
    }
  }
  // The search stays case-insensitive, and so does the order of the pinyin codes; the parts are
  // merged in that order.
  Db().ExecScript("insert into yp_dict (charge_code, serial, name, py_code, d_code) values "
                  "('Q1', '01', 'q one', 'qzx1', 'x'), ('Q2', '01', 'q two', 'QZX2', 'x'), ('Q3', '01', 'q 3', 'qzy', 'x');"
                  "insert into yp_stock values ('1011', 'Q1', '01', 1), ('1011', 'Q2', '01', 1), ('1011', 'Q3', '01', 1);"
                  "insert into yz_order_item (order_code, order_name, order_type, py_code, d_code) values "
                  "('QI', 'q item', '4', 'qZx15', 'x')");
  // The untranslated text is sent, as the server receives it, with the limit of 20.
  VariantArray set{Variant(text), Variant(20)};
  tags.Call("SetADOSQL", set);
  Params p = tags.GetParams("DSP_dict");
  // The prefix "QzX%" in mixed case must match qzx1, QZX2 and qZx15 alike.
  for (int i = 0; i < p.Count(); ++i) p[i].SetValue(Variant(i == 0 ? "QzX%" : i < 5 ? "%" : "1011"));
  DataPacket rows = tags.GetRecords("DSP_dict", p, "");
  ASSERT_EQ(rows.rows.size(), 3u);
  // The order is case-insensitive: qzx1 < qZx15 < QZX2.
  EXPECT_EQ(Cell(rows, 0, "医嘱码"), "Q1");  // qzx1
  EXPECT_EQ(Cell(rows, 1, "医嘱码"), "QI");  // qZx15
  EXPECT_EQ(Cell(rows, 2, "医嘱码"), "Q2");  // QZX2
}

// The file is removed first, so the first connection must create it and fill it with the demo
// ward.
TEST_F(ServersTest, FileDatabaseIsMadeWithTheDemoWardOnFirstUse) {
  std::string path = ::testing::TempDir() + "yz_remote_test_ward.db";
  std::remove(path.c_str());
  {
    // The connection is scoped so it closes before the databases are closed.
    remote::Connection c(kTagServer, "", "sqlite:" + path);
    c.Execute("DSP_dict", Params(), "update a_hospital set hospital_name = '改名医院'");
  }
  // Closing the databases drops any open handle, so the next connection reads the file again.
  servers::CloseDatabases();
  remote::Connection c(kTagServer, "", "sqlite:" + path);
  DataPacket p = c.GetRecords("DSP_dict", Params(), "select hospital_name, (select count(*) from zy_bed) beds from a_hospital");
  EXPECT_EQ(Cell(p, 0, "hospital_name"), "改名医院");
  // The renamed hospital shows that the change reached the file. The five beds show that the demo
  // ward was written on first use.
  EXPECT_EQ(Cell(p, 0, "beds"), "5");
  c.Disconnect();
  // The database is closed before the file is removed, so the removal does not touch an open
  // database.
  servers::CloseDatabases();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace yz::test
