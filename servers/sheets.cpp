// The order sheet servers: the print logic (`yz_logic1.yz_comprint`: lines already used,
// the rows of a page-based print, the layout of a continuation print, the bookkeeping after
// a print), the page lists and the reset (`yz_data.rt_com_yz_yz_order_print`), and the ward's
// patients as the sheet heading shows them (`yz_data.rt_com_yz_zy_actpatient`).
//
// The bookkeeping table `yz_order_print` holds one row per printed line of a stay's
// long-term ("1") or temporary ("0") sheet; the lines used are counted from it. A line's page
// and row number follow from its position and the configured rows per page.
#include <map>
#include <set>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "servers/database.h"
#include "servers/dialect.h"
#include "servers/registry.h"

namespace yz::servers {

namespace {

using data::FieldType;

// The columns of a printed row, as the sheet reports 501 and 507 answer them.
constexpr const char* kLongColumns =
    "a.patient_id, a.act_order_no, a.alter_print_order, a.order_name, a.deleted_flag, "
    "case when a.end_time is null or isnull(p.stop_printed, '1') = '1' then '1' else '0' end as stop_flag, "
    "substring(convert(varchar(19), a.start_time, 121), 6, 5) as start_date, "
    "substring(convert(varchar(19), a.start_time, 121), 12, 5) as start_time, "
    "d.name as d_signer, n.name as n_signer, "
    "substring(convert(varchar(19), a.end_time, 121), 6, 5) as end_date, "
    "substring(convert(varchar(19), a.end_time, 121), 12, 5) as end_time, "
    "s.name as d_signer2, c.name as n_signer2";
constexpr const char* kOnceColumns =
    "a.patient_id, a.act_order_no, a.alter_print_order, a.order_name, a.deleted_flag, '1' as stop_flag, "
    "substring(convert(varchar(19), a.start_time, 121), 6, 5) as start_date, "
    "substring(convert(varchar(19), a.start_time, 121), 12, 5) as start_time, "
    "d.name as d_signer, substring(convert(varchar(19), a.performance_time, 121), 6, 11) as exec_time, "
    "n.name as n_signer";
constexpr const char* kSigners =
    " left join a_employee_mi d on d.emp_sn = a.order_doctor"
    " left join a_employee_mi n on n.emp_sn = a.confirm_opera"
    " left join a_employee_mi s on s.emp_sn = a.stop_doctor"
    " left join a_employee_mi c on c.emp_sn = a.stop_confirm_opera";

// Runs text of the module's dialect with its ':name' parameters bound by name.
data::DataPacket RunDialect(Database& db, const std::string& sql, const std::map<std::string, Variant>& values) {
  const TranslatedSql& t = TranslateSqlOnce(sql, db.Target());
  std::vector<Variant> bound;
  for (const auto& name : t.params) {
    auto it = values.find(text::Lower(name));
    if (it == values.end()) throw Error("Order sheet SQL: no value for the parameter '" + name + "'");
    bound.push_back(it->second);
  }
  return db.Query(t.sql, bound);
}

// "1" for the long-term sheet, "0" for the temporary one, from a kind code or a kind name.
std::string KindOf(const Variant& v) {
  std::string k = text::Trim(v.ToString());
  if (k == "1" || k == "long_order") return "1";
  if (k == "0" || k == "once_order") return "0";
  throw Error("Order sheet kind '" + k + "' is neither long_order (1) nor once_order (0)");
}

int RowsPerPage(Database& db, const std::string& kind) {
  Variant v = db.Scalar(kind == "1" ? "select long_order_rows from yz_configure order by id limit 1"
                                    : "select once_order_rows from yz_configure order by id limit 1");
  int rows = v.IsNull() ? 0 : v.ToInt();
  if (rows <= 0)
    throw Error(std::string("The rows per page of the ") + (kind == "1" ? "long-term" : "temporary") +
                " order sheet are not configured (yz_configure)");
  return rows;
}

int LinesUsed(Database& db, const Variant& pid, const Variant& times, const std::string& kind) {
  return static_cast<int>(db.Scalar("select count(*) from yz_order_print where patient_id = ?1 and "
                                    "admiss_times = ?2 and always_flag = ?3",
                                    {Variant(text::Trim(pid.ToString())), times, Variant(kind)})
                              .ToInt64());
}

// Runs `body` in a transaction of its own, or a savepoint inside the caller's.
template <class Fn>
void InTransaction(Database& db, Fn body) {
  const bool own = !db.InTransaction();
  db.ExecScript(own ? "begin" : "savepoint order_sheet");
  try {
    body();
    db.ExecScript(own ? "commit" : "release order_sheet");
  } catch (...) {
    try {
      db.ExecScript(own ? "rollback" : "rollback to order_sheet; release order_sheet");
    } catch (const std::exception&) {
      // the database failed; the first error says why
    }
    throw;
  }
}

double Number(const Variant& v) { return v.IsNull() ? 0 : v.ToDouble(); }

// GetPrintData(patient id, admission, kind, first page, last page, mode): the rows of the
// printed lines of those pages (by page and line; the empty first line of a rearranged sheet
// is a row too, so that the lines after it keep their places), or the running long-term
// orders for a rearranged sheet. Empty when there are none.
Variant GetPrintData(Instance& in, VariantArray& a) {
  NeedArgs("GetPrintData", a, 6);
  std::string mode = text::Trim(a[5].ToString());
  std::string kind = KindOf(a[2]);
  std::map<std::string, Variant> v{{"spid", Variant(text::Trim(a[0].ToString()))}, {"times", a[1]},
                                   {"kind", Variant(kind)}};
  std::string cols = kind == "1" ? kLongColumns : kOnceColumns;
  data::DataPacket rows;
  if (mode == "rearrange") {
    rows = RunDialect(*in.db,
                      "select " + cols + " from yz_act_order a left join yz_order_print p on 1 = 0" + kSigners +
                          " where a.patient_id = :spid and a.admiss_times = :times and a.long_once_flag = '1' "
                          "and isnull(a.deleted_flag, '0') = '0' and a.end_time is null and a.status_flag > '1' "
                          "order by a.alter_print_order, a.act_order_no",
                      v);
  } else if (mode == "somepage" || mode == "somepage_later" || mode == "cancel" || mode == "stop") {
    if (a[3].IsNull() || text::Trim(a[3].ToString()).empty())
      throw Error("GetPrintData: the mode " + mode + " needs a first page");
    v["first"] = Variant(a[3].ToInt());
    v["last"] = Variant(a[4].IsNull() || text::Trim(a[4].ToString()).empty() ? a[3].ToInt() : a[4].ToInt());
    rows = RunDialect(*in.db,
                      "select " + cols + ", p.page_no, p.row_no from yz_order_print p "
                          "left join yz_act_order a on a.act_order_no = p.act_order_no" + kSigners +
                          " where p.patient_id = :spid and p.admiss_times = :times and p.always_flag = :kind "
                          "and p.page_no between :first and :last order by p.page_no, p.row_no",
                      v);
  } else {
    throw Error("GetPrintData: unknown print mode '" + mode + "'");
  }
  return rows.rows.empty() ? Variant() : rows.ToVariant();
}

// Write_Return_PrintData(kind name, mode, patient id, admission, rows, out sheet length, out
// continuation count): the rows of a continuation print as they go onto the sheet. The used
// lines of a started page come first as empty rows (negative order numbers), then the rows
// not printed yet, in the order given. Rows laid out before (empty rows, orders already
// placed) may be sent again: the answer is the same. A rearranged sheet (a row with order
// number 0) prints its rows whether printed before or not. Empty when nothing is left to print.
Variant WriteReturnPrintData(Instance& in, VariantArray& a) {
  NeedArgs("Write_Return_PrintData", a, 7);
  std::string kind = KindOf(a[0]);
  Database& db = *in.db;
  const int rowsPerPage = RowsPerPage(db, kind);
  const int used = LinesUsed(db, a[2], a[3], kind);
  const int placeholders = used % rowsPerPage;
  a[5] = Variant(rowsPerPage);
  a[6] = Variant(placeholders);

  data::DataPacket given = data::DataPacket::FromVariant(a[4]);
  const int noAt = given.ColumnIndex("act_order_no");
  if (noAt < 0) throw Error("Write_Return_PrintData: the rows have no act_order_no");
  const int orderAt = given.ColumnIndex("alter_print_order");
  const int pidAt = given.ColumnIndex("patient_id");
  bool rearranged = false;
  for (const auto& r : given.rows)
    if (!r.values[static_cast<size_t>(noAt)].IsNull() && Number(r.values[static_cast<size_t>(noAt)]) == 0)
      rearranged = true;

  data::DataPacket out;
  out.columns = given.columns;
  for (int i = placeholders; i >= 1; --i) {
    data::PacketRow row;
    row.values.assign(out.columns.size(), Variant());
    row.values[static_cast<size_t>(noAt)] = Variant(-i);
    if (orderAt >= 0) row.values[static_cast<size_t>(orderAt)] = Variant(-i);
    if (pidAt >= 0) row.values[static_cast<size_t>(pidAt)] = Variant(text::Trim(a[2].ToString()));
    out.rows.push_back(std::move(row));
  }
  // The orders of the stay that may still go onto this sheet (live, past entry, not on it yet),
  // read once for all the rows given.
  std::set<long long> printable;
  if (!rearranged)
    for (const auto& r : db.Query("select a.act_order_no from yz_act_order a where a.patient_id = ?1 and "
                                  "a.admiss_times = ?2 and ifnull(a.deleted_flag, '0') = '0' and a.status_flag > '1' "
                                  "and not exists (select 1 from yz_order_print p where p.act_order_no = "
                                  "a.act_order_no and p.patient_id = ?1 and p.admiss_times = ?2 and "
                                  "p.always_flag = ?3)",
                                  {Variant(text::Trim(a[2].ToString())), a[3], Variant(kind)})
                             .rows)
      printable.insert(static_cast<long long>(Number(r.values[0])));
  bool any = false;
  for (const auto& r : given.rows) {
    const Variant& no = r.values[static_cast<size_t>(noAt)];
    if (no.IsNull() || Number(no) < 0) continue;  // an empty row of an earlier layout
    if (!rearranged && !printable.count(static_cast<long long>(Number(no)))) continue;
    data::PacketRow row = r;
    row.status = data::RowStatus::Unmodified;
    out.rows.push_back(std::move(row));
    any = true;
  }
  return any ? out.ToVariant() : Variant();
}

// Write_Print_Order(rows): records the rows of a continuation print on the lines after those
// already used (the empty rows of a started page are those lines). Rows of orders already on
// the sheet are passed over unless the print is a rearranged sheet.
Variant WritePrintOrder(Instance& in, VariantArray& a) {
  NeedArgs("Write_Print_Order", a, 1);
  data::DataPacket rows = data::DataPacket::FromVariant(a[0]);
  const int noAt = rows.ColumnIndex("act_order_no");
  if (noAt < 0) throw Error("Write_Print_Order: the rows have no act_order_no");
  Database& db = *in.db;
  // The stay and sheet come from the orders themselves.
  Variant pid, times;
  std::string kind;
  bool rearranged = false;
  for (const auto& r : rows.rows) {
    const Variant& no = r.values[static_cast<size_t>(noAt)];
    if (no.IsNull() || Number(no) < 0) continue;
    if (Number(no) == 0) {
      rearranged = true;
      continue;
    }
    if (!kind.empty()) continue;
    data::DataPacket o = db.Query(
        "select patient_id, admiss_times, long_once_flag from yz_act_order where act_order_no = ?1", {no});
    if (o.rows.empty()) throw Error("Write_Print_Order: order " + no.ToString() + " does not exist");
    pid = Variant(text::Trim(o.rows[0].values[0].ToString()));
    times = o.rows[0].values[1];
    kind = text::Trim(o.rows[0].values[2].ToString()) == "1" ? "1" : "0";
  }
  if (kind.empty()) return Variant(false);
  const int rowsPerPage = RowsPerPage(db, kind);
  InTransaction(db, [&] {
    int line = LinesUsed(db, pid, times, kind);
    for (const auto& r : rows.rows) {
      const Variant& no = r.values[static_cast<size_t>(noAt)];
      if (no.IsNull() || Number(no) < 0) continue;
      if (!rearranged && db.Scalar("select count(*) from yz_order_print where act_order_no = ?1 and patient_id = ?2 "
                                   "and admiss_times = ?3 and always_flag = ?4",
                                   {no, pid, times, Variant(kind)})
                                 .ToInt64() > 0)
        continue;
      Variant stopped = db.Scalar("select case when end_time is null then '0' else '1' end from yz_act_order "
                                  "where act_order_no = ?1",
                                  {no});
      db.Exec("insert into yz_order_print (patient_id, admiss_times, always_flag, page_no, row_no, act_order_no, "
              "stop_printed) values (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
              {pid, times, Variant(kind), Variant(line / rowsPerPage + 1), Variant(line % rowsPerPage + 1),
               Variant(static_cast<long long>(Number(no))), stopped.IsNull() ? Variant("1") : stopped});
      if (Number(no) > 0) db.Exec("update yz_act_order set print_order = '1' where act_order_no = ?1", {no});
      ++line;
    }
  });
  return Variant(true);
}

// ChangeStopFlag(rows): the stops of the listed orders are on their sheets now.
Variant ChangeStopFlag(Instance& in, VariantArray& a) {
  NeedArgs("ChangeStopFlag", a, 1);
  data::DataPacket rows = data::DataPacket::FromVariant(a[0]);
  const int noAt = rows.ColumnIndex("act_order_no");
  if (noAt < 0) throw Error("ChangeStopFlag: the rows have no act_order_no");
  InTransaction(*in.db, [&] {
    for (const auto& r : rows.rows)
      in.db->Exec("update yz_order_print set stop_printed = '1' where act_order_no = ?1 and always_flag = '1'",
                  {r.values[static_cast<size_t>(noAt)]});
  });
  return Variant(true);
}

}  // namespace

void AddSheetServers(ServerMap& m) {
  ServerDef& logic = m["yz_logic1.yz_comprint"];
  // GetInfoForView(patient id, admission, kind): the lines used on the sheet.
  logic.methods["getinfoforview"] = [](Instance& in, VariantArray& a) {
    NeedArgs("GetInfoForView", a, 3);
    return Variant(LinesUsed(*in.db, a[0], a[1], KindOf(a[2])));
  };
  logic.methods["getprintdata"] = GetPrintData;
  logic.methods["write_return_printdata"] = WriteReturnPrintData;
  logic.methods["write_print_order"] = WritePrintOrder;
  logic.methods["changestopflag"] = ChangeStopFlag;

  ServerDef& print = m["yz_data.rt_com_yz_yz_order_print"];
  // The pages of a sheet, each once, with orders of the deleted and stop-printed flags asked
  // ('%' for any); a rearranged sheet's first line has no order and counts as live.
  print.providers["dsp_page_no"] = ComputedProvider(
      "yz_order_print",
      "select distinct p.page_no from yz_order_print p left join yz_act_order a on a.act_order_no = p.act_order_no "
      "where p.patient_id = :spid and p.admiss_times = :itimes and p.always_flag = :salways_flag "
      "and isnull(a.deleted_flag, '0') like :sdeleted_flag and isnull(p.stop_printed, '1') like :sstop_flag "
      "order by p.page_no",
      {{"itimes", FieldType::Word}}, {{"page_no", FieldType::Integer}});
  // The long-term pages carrying a stop not printed yet.
  print.providers["dsp_get_stoppage_no"] = ComputedProvider(
      "yz_order_print",
      "select distinct p.page_no from yz_order_print p join yz_act_order a on a.act_order_no = p.act_order_no "
      "where p.patient_id = :spid and p.admiss_times = :itimes and p.always_flag = '1' "
      "and p.stop_printed = '0' and a.end_time is not null order by p.page_no",
      {{"itimes", FieldType::Word}}, {{"page_no", FieldType::Integer}});
  // ConVert_Print_Order(patient id, admission, always flag): the sheet is printed again from
  // its first line. True when done.
  print.methods["convert_print_order"] = [](Instance& in, VariantArray& a) {
    NeedArgs("ConVert_Print_Order", a, 3);
    std::string kind = KindOf(a[2]);
    Variant pid(text::Trim(a[0].ToString()));
    InTransaction(*in.db, [&] {
      in.db->Exec("delete from yz_order_print where patient_id = ?1 and admiss_times = ?2 and always_flag = ?3",
                  {pid, a[1], Variant(kind)});
      in.db->Exec("update yz_act_order set print_order = '0' where patient_id = ?1 and admiss_times = ?2 and "
                  "long_once_flag = ?3",
                  {pid, a[1], Variant(kind)});
    });
    return Variant(true);
  };
  // UpdateStopOrder(department, ward): where stops need no confirmation, a stopped order of
  // the ward's stays takes its stopping doctor as the confirming nurse. The answer is true
  // when that failed (the window then warns).
  print.methods["updatestoporder"] = [](Instance& in, VariantArray& a) {
    NeedArgs("UpdateStopOrder", a, 2);
    in.db->Exec(
        "update yz_act_order set stop_confirm_opera = stop_doctor where end_time is not null and "
        "stop_confirm_opera is null and exists (select 1 from zy_actpatient p where p.patient_id = "
        "yz_act_order.patient_id and p.admiss_times = yz_act_order.admiss_times and p.admiss_dept = ?1 and "
        "p.admiss_ward = ?2)",
        {Variant(text::Trim(a[0].ToString())), Variant(text::Trim(a[1].ToString()))});
    return Variant(false);
  };

  // The ward's stays as the sheet heading prints them; the bed number carries the ward code
  // and a dash before the bed ("0111-01"), which the heading cuts off.
  m["yz_data.rt_com_yz_zy_actpatient"].providers["dsp_order_patient"] = ComputedProvider(
      "zy_actpatient",
      "select p.patient_id, p.admiss_times, p.name as pname, p.name as field_name, w.dept_name as dept, "
      "w.dept_name as field_dept, w.ward_name as ward, w.ward_name as field_ward, "
      "p.admiss_ward + '-' + p.bed_no as bed_no, p.inpatient_no, p.inpatient_no as field_inpatient_no, "
      "p.bed_no + ' ' + p.name as compute1 from zy_actpatient p "
      "left join zy_adtward w on w.dept_sn = p.admiss_dept and w.ward_sn = p.admiss_ward "
      "where p.admiss_ward = :iward and p.admiss_dept = :idept order by p.bed_no, p.patient_id",
      {}, {{"admiss_times", FieldType::SmallInt}});
}

}  // namespace yz::servers
