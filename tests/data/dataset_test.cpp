// Dataset semantics: fields, states, event order, filters, search, sorting, local sets.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/base/error.h"
#include "platform/data/packet.h"

namespace yz::data {
namespace {

using testing::EventLog;
using testing::OrderPacket;

// Collects act_order_no for every row the set shows now, in its current order and under its
// current filter. It walks from First to Eof and then goes back to the starting row by bookmark.
// If that row was deleted or filtered out, the bookmark is not valid and the cursor is left at
// Eof.
std::vector<int> Ids(DataSet& ds) {
  std::vector<int> out;
  auto bm = ds.GetBookmark();
  // Disabling controls keeps attached links from seeing one scroll per row during the walk.
  // Disabling nests, so it must be matched by the EnableControls below.
  ds.DisableControls();
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds["act_order_no"].AsInteger());
  if (bm.Valid() && ds.BookmarkValid(bm)) ds.GotoBookmark(bm);
  ds.EnableControls();
  return out;
}

// The cases run one after another against the same set, so each starts where the previous one left
// the cursor and the state. The order of the cases is part of what is tested.
TEST(DataSetEvents, OrderOfEachOperation) {
  DataSet ds("cdsActOrder");
  EventLog ev;
  ev.Attach(ds);
  // Opening with SetData fires the open pair and then one AfterScroll for landing on the first
  // row.
  ds.SetData(OrderPacket());
  EXPECT_EQ(ev.Take(), "BeforeOpen AfterOpen AfterScroll");

  // A name for the failure message, the action to run, and the space-separated events that action
  // alone must log. Take is read as draining the log, since each comparison sees only its own
  // case.
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* events;
  } cases[] = {
      {"next", [&] { ds.Next(); }, "BeforeScroll AfterScroll"},
      {"last", [&] { ds.Last(); }, "BeforeScroll AfterScroll"},
      {"next at the end", [&] { ds.Next(); }, "BeforeScroll"},
      {"first", [&] { ds.First(); }, "BeforeScroll AfterScroll"},
      {"recno", [&] { ds.SetRecNo(3); }, "BeforeScroll AfterScroll"},
      {"edit", [&] { ds.Edit(); }, "BeforeEdit AfterEdit"},
      {"post", [&] { ds["order_name"].SetAsString("x"); ds.Post(); }, "BeforePost AfterPost"},
      {"append", [&] { ds.Append(); }, "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
      {"cancel insert", [&] { ds.Cancel(); }, "BeforeCancel AfterCancel AfterScroll"},
      {"insert", [&] { ds.Insert(); }, "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"},
      {"implicit post on move",
       [&] { ds["act_order_no"].SetAsInteger(9); ds.Next(); },
       "BeforePost AfterPost BeforeScroll AfterScroll"},
      {"edit then cancel", [&] { ds.Edit(); ds.Cancel(); }, "BeforeEdit AfterEdit BeforeCancel AfterCancel"},
      {"delete", [&] { ds.Delete(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll"},
      {"filter on", [&] { ds.SetFilter("status_flag = '5'"); ds.SetFiltered(true); }, "AfterScroll"},
      {"filter changed while on", [&] { ds.SetFilter("status_flag = '1'"); }, "AfterScroll"},
      {"filter off", [&] { ds.SetFiltered(false); }, "AfterScroll"},
      {"locate found", [&] { ds.Locate("act_order_no", 4); }, "BeforeScroll AfterScroll"},
      {"locate not found", [&] { ds.Locate("act_order_no", 77); }, ""},
      {"close", [&] { ds.Close(); }, "BeforeClose AfterClose"},
  };
  // Some steps depend on the steps before them. "next at the end" follows "last", so the move
  // finds Eof and only BeforeScroll fires. "cancel insert" ends with AfterScroll because the
  // cursor returns to a stored row. "implicit post on move" gives the inserted row a value, so
  // Next posts it before scrolling. Filter changes log AfterScroll without BeforeScroll, and a
  // failed Locate logs nothing.
  for (auto& c : cases) {
    c.run();
    EXPECT_EQ(ev.Take(), c.events) << c.what;
  }
}

// Event handlers are assignable values. A new handler can wrap the old one, and the test can call
// the stored handler directly.
TEST(DataSetEvents, HandlersAreValuesThatCanBeChainedAndRunByHand) {
  DataSet ds;
  std::vector<std::string> seen;
  ds.AfterScroll = [&](DataSet&) { seen.push_back("first"); };
  // previous is a copy taken before the reassignment. Calling ds.AfterScroll inside the new
  // handler would call the new handler itself and recurse.
  auto previous = ds.AfterScroll;
  ds.AfterScroll = [&, previous](DataSet& d) {
    previous(d);
    seen.push_back("second");
  };
  ds.SetData(OrderPacket());
  // SetData fired the chained handler once. This manual call fires it again, so each of the two
  // entries appears twice.
  ds.AfterScroll(ds);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "first", "second"}));
}

// CursorGuard is checked by unwinding through it with an exception. On the way out it must
// re-enable controls, cancel the edit left open, and put back the filter text, the Filtered flag
// and the current row.
TEST(DataSetWalks, TheCursorGuardPutsPositionFilterAndControlsBackAfterAnError) {
  DataSet ds;
  ds.SetData(OrderPacket());
  ds.SetRecNo(2);
  // The row at position 2 is remembered by value so that the restored position can be checked
  // after the unwind.
  const Variant at = ds.FieldByName("act_order_no").Value();
  // A filter text is set but switched off. The guard then has to restore text and flag separately,
  // not just switch the filter off.
  ds.SetFilter("status_flag='5'");
  ds.SetFiltered(false);
  // Inside the guard the filter, the row and the field all change, and controls read as disabled
  // while the guard is alive.
  EXPECT_THROW(
      {
        CursorGuard keep(ds, CursorGuard::kKeepFilter);
        ds.SetFilter("doseage > 0");
        ds.SetFiltered(true);
        ds.First();
        ds.Edit();
        ds.FieldByName("order_name").SetAsString("changed");
        EXPECT_TRUE(ds.ControlsDisabled());
        throw Error("walk failed");
      },
      Error);
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(ds.State(), DataSetState::Browse);  // the edit left open was cancelled
  EXPECT_EQ(ds.Filter(), "status_flag='5'");
  EXPECT_FALSE(ds.Filtered());
  // The cursor is back on the row that was current before, found here by its value.
  EXPECT_EQ(ds.FieldByName("act_order_no").Value(), at);
  // No change was logged, so the unwind cancelled the edit instead of posting it.
  EXPECT_EQ(ds.ChangeCount(), 0);
}

// A BeforePost handler that throws refuses the post. The row stays in Insert or Edit with the
// values typed into it, and the change log is not touched.
TEST(DataSetStates, RefusedPostKeepsTheRowAndLogsNothing) {
  DataSet ds;
  ds.SetData(OrderPacket());
  // Flipping refuse changes what the same BeforePost handler does without assigning a new one.
  bool refuse = true;
  ds.BeforePost = [&](DataSet&) {
    if (refuse) throw Error("医嘱必须有频率");
  };
  ds.Append();
  ds["act_order_no"].SetAsInteger(6);
  // The appended row is not counted until it is posted, so the five rows of the packet still make
  // up the count.
  EXPECT_EQ(ds.RecordCount(), 5) << "a row being inserted is not counted";
  // While a row is being inserted it has no record number, which reads as -1.
  EXPECT_EQ(ds.RecNo(), -1);
  EXPECT_THROW(ds.Post(), Error);
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(ds["act_order_no"].AsInteger(), 6);
  EXPECT_EQ(ds.ChangeCount(), 0);
  // Next posts first. The refused post throws out of Next, so the cursor stays on the new row.
  EXPECT_THROW(ds.Next(), Error) << "moving posts first, and the refusal stops the move";
  EXPECT_EQ(ds.State(), DataSetState::Insert);

  // With refusal off, the same pending row posts. It is counted as the sixth row and logged as one
  // change.
  refuse = false;
  ds.Post();
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  EXPECT_EQ(ds.RecordCount(), 6);
  EXPECT_EQ(ds.ChangeCount(), 1);

  // The same for an edit.
  refuse = true;
  // First is safe to call here because the set is back in Browse after the successful post.
  ds.First();
  ds.Edit();
  ds["order_name"].SetAsString("changed");
  EXPECT_THROW(ds.Post(), Error);
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  EXPECT_EQ(ds["order_name"].AsString(), "changed");
  // The refused edit adds nothing to the log, so the count stays at the one change from the
  // insert.
  EXPECT_EQ(ds.ChangeCount(), 1);
}

// A new row that no field was given is dropped when the cursor moves away: no row is added and no
// change is logged.
TEST(DataSetStates, MovingAwayFromAnUntouchedNewRowDropsIt) {
  DataSet ds;
  ds.SetData(OrderPacket());
  ds.Append();
  ds.First();
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.ChangeCount(), 0);
  // A row given values is posted by the move.
  ds.Append();
  ds["act_order_no"].SetAsInteger(6);
  ds.First();
  EXPECT_EQ(ds.RecordCount(), 6);
  ds.Last();
  EXPECT_EQ(ds["act_order_no"].AsInteger(), 6);
}

// Insert puts the new row in front of the current row, both in the view and in the stored rows.
TEST(DataSetStates, InsertPlacesTheRowBeforeTheCurrentOne) {
  DataSet ds;
  ds.SetData(OrderPacket());
  ds.SetRecNo(2);
  ds.Insert();
  ds["act_order_no"].SetAsInteger(10);
  ds.Post();
  // After posting, the cursor stays on the new row, which now holds position 2.
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(Ids(ds), (std::vector<int>{1, 10, 2, 3, 4, 5}));
  // Index 1 of Data() is the second stored row, and column 0 holds act_order_no. This shows the
  // stored order changed too, not just the view.
  EXPECT_EQ(ds.Data().rows[1].values[0].ToInt(), 10);
}

// What a grid over the set shows: the view with the row being edited or inserted as its fields
// hold it now, where it stands, and which row is current.
TEST(DataSetStates, ViewDataShowsTheRowInProgress) {
  DataSet ds;
  ds.SetData(OrderPacket());
  ds.SetFilter("act_order_no > 1");
  ds.SetFiltered(true);
  // current starts at -2, a value ViewData never reports, so each check proves ViewData wrote it.
  // It is a zero-based index into the rows it returns.
  int current = -2;
  auto ids = [&] {
    std::vector<int> out;
    // A null first column maps to 0 so that the empty appended row can be seen in the list.
    for (auto& r : ds.ViewData(&current).rows) out.push_back(r.values[0].IsNull() ? 0 : r.values[0].ToInt());
    return out;
  };
  // Under the filter the visible rows are 2, 3, 4 and 5, so record number 2 is the row with id 3
  // at view index 1.
  ds.SetRecNo(2);
  EXPECT_EQ(ids(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(current, 1);
  // Editing id 3 to 30 replaces it in place in the view, even though the stored row still holds 3
  // until Post.
  ds.Edit();
  ds["act_order_no"].SetAsInteger(30);
  EXPECT_EQ(ids(), (std::vector<int>{2, 30, 4, 5}));  // the edit, not the stored row
  EXPECT_EQ(current, 1);
  ds.Cancel();
  // Insert on the row with id 3 shows the new row at index 1, ahead of id 3, and the new row
  // becomes current.
  ds.Insert();
  ds["act_order_no"].SetAsInteger(10);
  EXPECT_EQ(ids(), (std::vector<int>{2, 10, 3, 4, 5}));  // before the row it goes before
  EXPECT_EQ(current, 1);
  ds.Cancel();
  // An appended row shows after the last visible row, at index 4 of five.
  ds.Append();
  EXPECT_EQ(ids(), (std::vector<int>{2, 3, 4, 5, 0}));
  EXPECT_EQ(current, 4);
  ds.Cancel();
  // Changing the text while Filtered is on applies it at once. No row has an id above 99, so the
  // view is empty and there is no current row, reported as -1.
  ds.SetFilter("act_order_no > 99");
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(current, -1);
}

// SetData leaves the cursor on the first row with Bof set.
TEST(DataSetNavigation, BofEofAndBookmarks) {
  DataSet ds;
  ds.SetData(OrderPacket());
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  // MoveBy returns how far it actually moved. From row 1 of 5 only 4 steps are possible, and
  // running past the end sets Eof.
  EXPECT_EQ(ds.MoveBy(10), 4);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 5);
  // From row 5, two steps back lands on row 3, which holds id 3, and the full -2 is returned.
  EXPECT_EQ(ds.MoveBy(-2), -2);
  auto bm = ds.GetBookmark();
  // Changing the sort order keeps both the current row and the bookmark pointing at the same
  // record.
  ds.SetIndexFieldNames("order_name");
  EXPECT_EQ(ds["act_order_no"].AsInteger(), 3) << "changing the order keeps the current row";
  ds.First();
  ds.GotoBookmark(bm);
  EXPECT_EQ(ds["act_order_no"].AsInteger(), 3);
  // Deleting the bookmarked row makes the bookmark invalid, and going to it throws.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(bm));
  EXPECT_THROW(ds.GotoBookmark(bm), Error);

  // A set built from FieldDefs and CreateDataSet has no rows. Bof and Eof are both true, and
  // Delete throws.
  DataSet empty;
  empty.FieldDefs().push_back({"a", FieldType::Integer});
  empty.CreateDataSet();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.Bof() && empty.Eof());
  EXPECT_THROW(empty.Delete(), Error);
  // An appended row makes the set non-empty, but it is still not counted until posted.
  empty.Append();
  EXPECT_FALSE(empty.IsEmpty());
  EXPECT_EQ(empty.RecordCount(), 0);
}

// Field lookup, reads of nulls, conversions on write, size limits, old values and read-only
// fields.
TEST(Fields, ValuesConversionsAndLimits) {
  DataSet ds;
  ds.SetData(OrderPacket());
  // Name lookup ignores case. FindField returns nullptr for an unknown name, where FieldByName
  // throws.
  EXPECT_EQ(ds.FindField("ORDER_CODE"), &ds.FieldByName("order_code"));
  EXPECT_EQ(ds.FindField("missing"), nullptr);
  EXPECT_THROW(ds.FieldByName("missing"), Error);

  // A null field reads as an empty string and as 0.
  ds.Last();  // row 5: doseage null, end_time_2 null
  EXPECT_TRUE(ds["doseage"].IsNull());
  EXPECT_EQ(ds["doseage"].AsString(), "");
  EXPECT_EQ(ds["doseage"].AsInteger(), 0);
  EXPECT_EQ(ds["start_time"].AsString(), "2024-05-02");
  EXPECT_EQ(ds["order_code"].AsString(), "20000");
  ds.First();
  EXPECT_EQ(ds["order_code"].AsString(), "02579 ") << "fixed text stays as delivered";
  EXPECT_EQ(ds["doseage"].AsString(), "0.5");
  EXPECT_EQ(ds["doseage"].AsInteger(), 1) << "a float rounds to integer";

  EXPECT_THROW(ds["order_name"].SetAsString("x"), Error) << "not in edit mode";
  ds.Edit();
  // These cases run in order on the same row in Edit. The order_name input has twelve characters
  // and keeps ten, so the cut counts characters, not bytes. Writing 2.5 to an integer field reads
  // back 3, and writing "" stores null.
  struct Case {
    const char* field;
    Variant in;
    const char* text;
  } cases[] = {
      {"order_name", "一二三四五六七八九十十一", "一二三四五六七八九十"},  // cut by characters
      {"order_name", "short", "short"},
      {"doseage", "28.33", "28.33"},
      {"doseage", 1500, "1500"},
      {"act_order_no", "12", "12"},
      {"act_order_no", 2.5, "3"},
      {"start_time", "2024-05-06 08:30", "2024-05-06 08:30:00"},
      {"start_time", "", ""},
      {"doseage", "", ""},
  };
  // Each value goes in through SetValue and is read back as text, so both the write conversion and
  // the text form are checked.
  for (const auto& c : cases) {
    ds[c.field].SetValue(c.in);
    EXPECT_EQ(ds[c.field].AsString(), c.text) << c.field << " <- " << c.in.Debug();
  }
  // Text that does not parse as a number throws ConvertError. The field keeps its previous value,
  // which is the null left by the last case.
  EXPECT_THROW(ds["doseage"].SetAsString("abc"), ConvertError);
  EXPECT_EQ(ds["doseage"].AsString(), "") << "a refused value leaves the old one";
  // An empty string written to a text field stores null, not an empty text.
  ds["order_name"].SetAsString("");
  EXPECT_TRUE(ds["order_name"].IsNull());
  // OldValue still holds the value from before Edit, whatever was written since.
  EXPECT_EQ(ds["order_name"].OldValue().ToString(), "Aspirin");
  ds["order_name"].Clear();
  ds.Cancel();
  EXPECT_EQ(ds["order_name"].AsString(), "Aspirin");

  // Read-only can be set in Browse. A later write in Edit throws an error whose message names the
  // field.
  ds["order_name"].SetReadOnly(true);
  ds.Edit();
  try {
    ds["order_name"].SetAsString("x");
    FAIL() << "read-only field took a value";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("order_name"), std::string::npos);
  }
  ds.Cancel();
}

// OnValidate runs before the value is stored, so throwing keeps the old value. OnChange runs only
// for a value that was accepted.
TEST(Fields, ValidateRefusesAndChangeFollows) {
  DataSet ds;
  ds.SetData(OrderPacket());
  std::vector<std::string> seen;
  ds["doseage"].OnValidate = [&](Field& f) {
    if (f.AsFloat() < 0) throw Error("dose must not be negative");
  };
  ds["doseage"].OnChange = [&](Field& f) { seen.push_back(f.AsString()); };
  ds.Edit();
  // SetAsFloat(-1) is refused, so doseage stays at 0.5 and OnChange is not called.
  EXPECT_THROW(ds["doseage"].SetAsFloat(-1), Error);
  EXPECT_EQ(ds["doseage"].AsFloat(), 0.5);
  // The accepted 2 reaches OnChange, which records it as "2" with no decimals.
  ds["doseage"].SetAsFloat(2);
  EXPECT_EQ(seen, std::vector<std::string>{"2"});
  EXPECT_FALSE(ds["doseage"].ReadOnly());
}

// A set with persistent fields of every kind.
struct KindsFixture {
  // units and names share one shape keyed by code, so the lookup field can be pointed from one to
  // the other. calcRuns counts OnCalcFields calls.
  DataSet units{"cdsypunit"}, names{"cdsNames"}, orders{"cdsBrowserOrder"};
  int calcRuns = 0;
  KindsFixture() {
    units.FieldDefs() = {{"code", FieldType::String, 4}, {"name", FieldType::String, 10}};
    units.CreateDataSet();
    units.AppendRecord({"mg", "毫克"});
    units.AppendRecord({"ml", "毫升"});
    names.FieldDefs() = {{"code", FieldType::String, 4}, {"name", FieldType::String, 10}};
    names.CreateDataSet();
    names.AppendRecord({"mg", "milligram"});

    // Fields added before SetData are kept, and the packet is matched to them by name.
    orders.AddField({"act_order_no", FieldType::Integer});
    orders.AddField({"doseage", FieldType::Float});
    orders.AddField({"doseage_unit", FieldType::String, 4});
    // For the current row, the lookup field takes doseage_unit, finds the units row whose code
    // equals it, and reads that row's name.
    FieldDef lookup{"lookup_doseage_unit", FieldType::String, 10, FieldKind::Lookup};
    lookup.keyFields = "doseage_unit";
    lookup.lookupDataSet = &units;
    lookup.lookupKeyFields = "code";
    lookup.lookupResultField = "name";
    orders.AddField(lookup);
    // The calculated field is filled by OnCalcFields. The internal-calc field keeps whatever was
    // stored in it for each row.
    orders.AddField({"dosa_display", FieldType::String, 12, FieldKind::Calculated});
    orders.AddField({"check", FieldType::String, 4, FieldKind::InternalCalc});
    // The handler captures this and so refers to the fixture's own calcRuns. The fixture must stay
    // where it was built, and the test uses it in place.
    orders.OnCalcFields = [this](DataSet& d) {
      ++calcRuns;
      d["dosa_display"].SetAsString(d["doseage"].AsString() + d["lookup_doseage_unit"].AsString());
    };
    // The packet carries an extra column that has no matching field, and the count at the start of
    // the test shows it is dropped.
    DataPacket p;
    p.columns = {{"act_order_no", FieldType::Integer}, {"doseage", FieldType::Float},
                 {"doseage_unit", FieldType::String, 4}, {"extra", FieldType::String, 4}};
    p.rows = {{RowStatus::Unmodified, {1, 0.5, "mg", "x"}}, {RowStatus::Unmodified, {2, 10.0, "ml", "y"}}};
    orders.SetData(p);
  }
};

TEST(Fields, LookupCalculatedAndInternalKinds) {
  KindsFixture f;
  DataSet& o = f.orders;
  // Six fields: three data fields, one lookup, one calculated and one internal-calc. The packet's
  // extra column is not among them.
  EXPECT_EQ(o.FieldCount(), 6) << "persistent fields are kept; packet columns without a field are ignored";
  EXPECT_EQ(o["lookup_doseage_unit"].AsString(), "毫克");
  EXPECT_EQ(o["dosa_display"].AsString(), "0.5毫克");

  // Re-pointing the lookup at run time takes effect on the next read.
  o["lookup_doseage_unit"].SetLookup("doseage_unit", &f.names, "code", "name");
  EXPECT_EQ(o["lookup_doseage_unit"].AsString(), "milligram");
  // Row 2 holds "ml", which names does not contain, so the lookup reads null.
  o.Next();
  EXPECT_TRUE(o["lookup_doseage_unit"].IsNull());
  // A lookup field cannot be written.
  EXPECT_THROW(o["lookup_doseage_unit"].SetAsString("x"), Error);

  // Calculated fields follow each field change; internal ones keep their stored value.
  o.First();
  // Writing doseage reruns OnCalcFields at once: "2" plus the lookup's text gives the display
  // value before Post.
  o.Edit();
  o["check"].SetAsString("√");
  o["doseage"].SetAsFloat(2);
  EXPECT_EQ(o["dosa_display"].AsString(), "2milligram");
  o.Post();
  // Moving away and back raises calcRuns, so calculated fields are worked out again on scrolling.
  // The internal-calc mark is still there because it was stored.
  int runs = f.calcRuns;
  o.Next();
  o.First();
  EXPECT_GT(f.calcRuns, runs);
  EXPECT_EQ(o["check"].AsString(), "√");
  EXPECT_EQ(o["dosa_display"].AsString(), "2milligram");
  EXPECT_THROW(o["dosa_display"].SetAsString("x"), Error);

  // Only data fields travel in packets.
  DataPacket d = o.Data();
  ASSERT_EQ(d.columns.size(), 3u);
  EXPECT_EQ(d.ColumnIndex("check"), -1);
  // The delta has the same three columns.
  DataPacket delta = o.Delta();
  EXPECT_EQ(delta.columns.size(), 3u);

  // A lookup set that goes away leaves the field null, not dangling.
  {
    // temp is destroyed at the end of this block while the lookup still points at it.
    DataSet temp;
    temp.FieldDefs() = {{"code", FieldType::String, 4}, {"name", FieldType::String, 10}};
    temp.CreateDataSet();
    temp.AppendRecord({"mg", "t"});
    o["lookup_doseage_unit"].SetLookup("doseage_unit", &temp, "code", "name");
    EXPECT_EQ(o["lookup_doseage_unit"].AsString(), "t");
  }
  // Destroying the lookup set clears the field's pointer, so later reads give null instead of
  // touching the freed set.
  EXPECT_EQ(o["lookup_doseage_unit"].LookupDataSet(), nullptr);
  EXPECT_TRUE(o["lookup_doseage_unit"].IsNull());
}

// Counts each kind of notification a data link receives. The int argument of DataSetScrolled is
// ignored.
class CountingLink : public DataLink {
 public:
  int changed = 0, scrolled = 0, record = 0, active = 0, editing = 0;
  void ActiveChanged() override { ++active; }
  void DataSetChanged() override { ++changed; }
  void DataSetScrolled(int) override { ++scrolled; }
  void RecordChanged(Field*) override { ++record; }
  void EditingChanged() override { ++editing; }
};

// Disabling controls silences data links only; dataset events such as AfterScroll keep firing.
// Disable calls nest, so two disables need two enables.
TEST(DataLinks, DisableControlsSilencesLinksOnlyAndNests) {
  DataSet ds;
  DataSource src(&ds);
  CountingLink link;
  link.SetDataSource(&src);
  int afterScroll = 0;
  ds.AfterScroll = [&](DataSet&) { ++afterScroll; };
  ds.SetData(OrderPacket());
  // Only a lower bound is checked, since opening may report the active change more than once.
  EXPECT_GE(link.active, 2);
  ds.Next();
  EXPECT_EQ(link.scrolled, 1);
  ds.Edit();
  ds["order_name"].SetAsString("x");
  EXPECT_EQ(link.record, 1);
  ds.Post();

  // The counters are reset by assigning a fresh link, and the link is attached to src again so
  // counting restarts against the same source.
  link = CountingLink();
  link.SetDataSource(&src);
  int scrollsBefore = afterScroll;
  // After two disables, the single EnableControls below leaves controls still disabled.
  ds.DisableControls();
  ds.DisableControls();
  ds.First();
  ds.Next();
  ds.EnableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.Last();
  EXPECT_EQ(link.scrolled + link.changed, 0);
  EXPECT_EQ(afterScroll - scrollsBefore, 3) << "dataset events keep running";
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  // The final enable sends one DataSetChanged for everything that happened while disabled, and no
  // scrolls.
  EXPECT_EQ(link.changed, 1);
  EXPECT_EQ(link.scrolled, 0);

  // A disabled data source passes nothing on; a dead dataset detaches its sources.
  src.SetEnabled(false);
  ds.First();
  EXPECT_EQ(link.scrolled, 0);
  src.SetEnabled(true);
  // Deleting the dataset detaches it from src, leaving no dataset and an inactive link.
  auto* tmp = new DataSet;
  src.SetDataSet(tmp);
  delete tmp;
  EXPECT_EQ(src.GetDataSet(), nullptr);
  EXPECT_FALSE(link.Active());
}

TEST(Filters, ExpressionsSelectTheRightRows) {
  DataSet ds;
  ds.SetData(OrderPacket());
  // Each expression with the ids it must leave visible. like without wildcards must match the
  // whole text, so the code with a trailing space matches only after trim. "= Null" acts as "is
  // null". A null makes both a comparison and its not false. like is case-sensitive, and texts
  // compare bytewise.
  struct Case {
    const char* expr;
    std::vector<int> ids;
  } cases[] = {
      {"trim(order_code )  like '02579'", {1, 4}},
      {"order_code like '02579'", {4}},
      {"parent_no=Null", {1, 2, 4}},
      {"parent_no = '100'", {3, 5}},
      {"PARENT_NO is not null", {3, 5}},
      {"end_time_2 is null", {1, 5}},
      {"end_time_2 is not null and ((status_flag < '5') or ((status_flag = '5') and (start_time >= '2024-05-06')))",
       {2, 3, 4}},
      {"status_flag <> '5' AND NOT (doseage > 50)", {1, 5}},  // a null compares false
      {"doseage >= 100 or order_name like 'a%'", {2, 3, 4}},
      {"upper(order_name) like '%ASPIRIN%'", {1, 4}},
      {"lower(order_name) = 'saline'", {2}},
      {"order_name like '_lucose'", {3}},
      {"order_name not like '%a%'", {1, 3, 5}},  // like is case-sensitive
      {"act_order_no <= 2", {1, 2}},
      {"act_order_no > -1 and doseage < 1", {1}},
      {"start_time < '2024-05-03'", {1, 5}},
      {"[order_name] = \"Saline\"", {2}},
      {"order_name = 'O''Brien'", {}},
      // texts read in place, trimmed and folded; numbers and null still compare as values
      {"trim(order_code) < '10001'", {1, 4}},
      {"lower(trim(order_name)) like 'aspirin%'", {1, 4}},
      {"upper(order_name) >= 'SALINE'", {2}},
      {"trim(act_order_no) = '2'", {2}},
      {"order_code >= 10002", {3, 5}},
      {"trim(parent_no) like '1%'", {3, 5}},
      {"parent_no not like '1%'", {}},  // null is neither like nor not like
      {"order_name not like 'S%'", {1, 3, 4, 5}},
      {"order_name like 'Sal%' or order_name like 'sal%'", {2}},
      {"doseage < 100 and doseage >= 0.5", {1, 4}},  // 100 is not below 100; null is neither
      {"parent_no < 200 or order_name > 'a'", {3, 4, 5}},  // texts bytewise: 'A' < 'a'
      {"trim(order_code) like '025%' and not (status_flag = '5')", {1}},
      {"not (status_flag = '5' or doseage > 50) or act_order_no = 4", {1, 4, 5}},
  };
  // Each expression is switched on, read through Ids and the count, then switched off. The next
  // SetFilter therefore starts from all rows.
  for (const auto& c : cases) {
    ds.SetFilter(c.expr);
    ds.SetFiltered(true);
    EXPECT_EQ(Ids(ds), c.ids) << c.expr;
    EXPECT_EQ(ds.RecordCount(), static_cast<int>(c.ids.size())) << c.expr;
    ds.SetFiltered(false);
  }
  EXPECT_EQ(ds.RecordCount(), 5);
}

// Bad filter text throws an error that quotes it in full. The old filter and its two visible rows
// stay as they were.
TEST(Filters, BadTextIsRefusedByNameAndTheOldFilterStays) {
  DataSet ds;
  ds.SetData(OrderPacket());
  ds.SetFilter("status_flag = '5'");
  ds.SetFiltered(true);
  // The bad texts are: a missing operand, an unknown field, an unclosed parenthesis, an unclosed
  // quote, text compared to an integer field, an unknown function, and trailing words.
  for (const char* bad : {"status_flag = ", "nosuch = 1", "(status_flag = '1'", "status_flag = 'abc",
                          "act_order_no = 'x'", "frob(order_name) = 1", "status_flag = '1' junk"}) {
    try {
      ds.SetFilter(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(ds.Filter(), "status_flag = '5'");
    EXPECT_EQ(ds.RecordCount(), 2);
  }
  // Clearing the text while Filtered is on shows all five rows again.
  ds.SetFilter("");
  EXPECT_EQ(ds.RecordCount(), 5);
}

// Nesting is refused past its limit with the filter's own error; a chain of any length is
// evaluated (and freed) without recursing once per term.
TEST(Filters, DeepNestingIsRefusedAndLongChainsWork) {
  // The limit is 100 levels, checked for parentheses, not, unary minus and nested calls. 100000
  // open parentheses are refused with the same message, not by running out of stack.
  DataSet ds;
  ds.SetData(OrderPacket());
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  for (std::string deep : {repeat("(", 101) + "act_order_no = 1" + repeat(")", 101), repeat("not ", 101) + "act_order_no = 1",
                           "act_order_no = " + repeat("-", 101) + "1", repeat("trim(", 101) + "order_name" + repeat(")", 101),
                           repeat("(", 100000)}) {
    try {
      ds.SetFilter(deep);
      ADD_FAILURE() << "accepted " << deep.size() << " characters";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("nested deeper than 100 levels"), std::string::npos) << e.what();
    }
  }
  // Exactly 100 levels of parentheses are accepted, and the filter works.
  ds.SetFilter(repeat("(", 100) + "act_order_no = 1" + repeat(")", 100));
  ds.SetFiltered(true);
  EXPECT_EQ(Ids(ds), std::vector<int>{1});
  // A 50001-term or-chain and a 50001-term and-chain are parsed and evaluated. The text changes
  // while the filter is on, so Ids reads the new result at once.
  ds.SetFilter("act_order_no = 2" + repeat(" or act_order_no = 1", 50000));
  EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2}));
  // No row has id 9, so every not-term is true, and all five rows with ids above 0 stay.
  ds.SetFilter("act_order_no > 0" + repeat(" and not act_order_no = 9", 50000));
  EXPECT_EQ(ds.RecordCount(), 5);
}

// OnFilterRecord keeps a row when it returns true. It is worked out again for a row when that row
// is posted.
TEST(Filters, OnFilterRecordAndEditsUnderAFilter) {
  DataSet ds;
  ds.SetData(OrderPacket());
  // Only rows whose doseage is above 0.5 pass, which gives ids 2, 3 and 4 for this packet.
  ds.OnFilterRecord = [](DataSet& d) { return d["doseage"].AsFloat() > 0.5; };
  ds.SetFiltered(true);
  EXPECT_EQ(Ids(ds), (std::vector<int>{2, 3, 4}));
  // The first visible row is id 2. Setting its dose to 0 makes it fail the filter once posted.
  ds.First();
  ds.Edit();
  ds["doseage"].SetAsFloat(0);
  ds.Post();
  // The posted row leaves the view, and the cursor moves on to the next visible row, id 3.
  EXPECT_EQ(Ids(ds), (std::vector<int>{3, 4}));
  EXPECT_EQ(ds["act_order_no"].AsInteger(), 3);
}

// Locate moves to the first matching row and returns whether it found one. Lookup returns values
// without moving the cursor.
TEST(Search, LocateAndLookupOnOneOrSeveralFields) {
  DataSet ds;
  ds.SetData(OrderPacket());
  // found holds the id expected after Locate, or 0 when nothing matches. "aspirin" with no options
  // needs an exact, case-sensitive match of the whole text, so it finds nothing. A partial key
  // matches a prefix. Field names are separated by ';' and ignore case. A null key matches a null
  // value.
  struct Case {
    const char* fields;
    std::vector<Variant> keys;
    LocateOptions opt;
    int found;  // 0: not found
  } cases[] = {
      {"act_order_no", {3}, loNone, 3},
      {"act_order_no", {"4"}, loNone, 4},
      {"order_name", {"aspirin"}, loNone, 0},
      {"order_name", {"aspirin"}, loCaseInsensitive, 1},
      {"order_name", {"asp"}, loPartialKey, 4},
      {"order_name", {"ASP"}, loPartialKey | loCaseInsensitive, 1},
      {"order_code;status_flag", {"02579", "5"}, loNone, 4},
      {"ORDER_CODE;Status_Flag", {"02579", "1"}, loNone, 0},
      {"parent_no", {Variant()}, loNone, 1},
  };
  for (const auto& c : cases) {
    // Each case starts from the last row, so a miss is seen as the cursor staying on id 5.
    ds.Last();
    bool ok = ds.Locate(c.fields, c.keys, c.opt);
    EXPECT_EQ(ok, c.found != 0) << c.fields;
    EXPECT_EQ(ds["act_order_no"].AsInteger(), c.found ? c.found : 5) << c.fields;
  }
  EXPECT_THROW(ds.Locate("nosuch", 1), Error);
  // The number of keys must match the number of fields, so one key for two fields throws.
  EXPECT_THROW(ds.Locate("order_code;status_flag", std::vector<Variant>{"1"}), Error);

  ds.First();
  EXPECT_EQ(ds.Lookup("order_code;status_flag", {"02579", "5"}, "order_name").ToString(), "aspirin b");
  // Asking for two result fields returns an array with one value per field, in the order named.
  Variant two = ds.Lookup("act_order_no", {2}, "order_name;doseage");
  ASSERT_EQ(two.Type(), VarType::Array);
  EXPECT_EQ(two.AsArray()[1].ToDouble(), 250.0);
  EXPECT_TRUE(ds.Lookup("act_order_no", {99}, "order_name").IsNull());
  // Lookup reads from the first row and leaves the cursor there.
  EXPECT_EQ(ds.RecNo(), 1) << "Lookup does not move the cursor";
}

// Sorting by field list or by named index. A failing change keeps the current index, and the order
// is applied again to each new SetData and to posted rows.
TEST(Sorting, IndexFieldNamesAndNamedIndexesSurviveNewData) {
  DataSet ds;
  ds.SetData(OrderPacket());
  ds.SetIndexFieldNames("status_flag;start_time");
  EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3, 5, 4, 2}));
  // Named indexes are only defined here. They take effect when selected by name.
  ds.AddIndex({"byName", "order_name", "", true});
  ds.AddIndex({"byCodeDesc", "order_code;act_order_no", "act_order_no"});
  ds.SetIndexName("byName");
  EXPECT_EQ(Ids(ds), (std::vector<int>{1, 4, 5, 3, 2}));
  ds.SetIndexName("byCodeDesc");
  EXPECT_EQ(Ids(ds), (std::vector<int>{4, 1, 2, 3, 5}));
  // Unknown index names and field names throw, and the selected index stays byCodeDesc.
  EXPECT_THROW(ds.SetIndexName("nosuch"), Error);
  EXPECT_THROW(ds.SetIndexFieldNames("nosuch"), Error);
  EXPECT_EQ(ds.IndexName(), "byCodeDesc");

  ds.SetIndexFieldNames("act_order_no");
  DataPacket p = OrderPacket();
  // The rows arrive reversed, yet Ids reads 1 to 5, so the field-list order is kept across
  // SetData.
  std::reverse(p.rows.begin(), p.rows.end());
  ds.SetData(p);
  EXPECT_EQ(Ids(ds), (std::vector<int>{1, 2, 3, 4, 5}));
  // A new row goes to its place in the order.
  ds.Append();
  ds["act_order_no"].SetAsInteger(0);
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 1);
}

// Posting places only the row posted; after a run of edits and inserts under a filter and an
// order, the rows shown, their order and the current row are those a full rebuild gives, and a
// number found by the sort key is the row a scan finds.
TEST(Sorting, PostedRowsTakeTheirPlaceAsAFullRebuildWould) {
  // The same forty steps run under no order, a two-field order and a one-field order.
  for (const char* order : {"", "start_time;act_order_no", "act_order_no"}) {
    SCOPED_TRACE(order);
    DataSet ds;
    ds.SetData(OrderPacket());
    ds.SetIndexFieldNames(order);
    ds.SetFilter("status_flag < '5'");
    ds.SetFiltered(true);
    for (int i = 0; i < 40; ++i) {
      // Every third step appends an id counting down from 100. When i % 4 == 0 it gets status "5"
      // and drops out of the view after Post; i = 0 is such a step. The other steps edit a visible
      // row, adding 7 on odd i and subtracting 3 on even i. When i % 5 == 0 the row's status is
      // also set to "5": at i = 10 the id drops by 3 and the row leaves the view.
      if (i % 3 == 0) {
        ds.Append();
        ds["act_order_no"].SetAsInteger(100 - i);
        ds["status_flag"].SetAsString(i % 4 == 0 ? "5" : "1");
        ds["start_time"].SetAsString(i % 2 ? "2024-05-03 08:00" : "2024-05-01 08:00");
      } else {
        // The modulo keeps the record number between 1 and RecordCount.
        ds.SetRecNo(1 + i % ds.RecordCount());
        ds.Edit();
        ds["act_order_no"].SetAsInteger(ds["act_order_no"].AsInteger() + (i % 2 ? 7 : -3));
        if (i % 5 == 0) ds["status_flag"].SetAsString("5");
      }
      ds.Post();
      // The current id is read after Post. If the posted row left the filter, the cursor may be on
      // another row or the view may be empty.
      int current = ds.IsEmpty() ? -1 : ds["act_order_no"].AsInteger();
      std::vector<int> shown = Ids(ds);
      // Switching the filter off and on rebuilds the view from all rows. That rebuild is the
      // reference the view kept up by posting must match.
      ds.SetFiltered(false);  // rebuilt from all rows on the way back
      ds.SetFiltered(true);
      ASSERT_EQ(Ids(ds), shown) << "after step " << i;
      if (current >= 0) {
        // Locate must find the current id again, which ties search by the sort key to the rows a
        // full scan shows.
        ASSERT_TRUE(ds.Locate("act_order_no", Variant(current)));
        EXPECT_EQ(ds["act_order_no"].AsInteger(), current);
      }
    }
    // No step produces this id, so Locate must report a miss.
    EXPECT_FALSE(ds.Locate("act_order_no", Variant(123456)));
  }
}

// A mark kept in an internally calculated field (new rows start marked) filters every row from
// the start, also rows never shown.
TEST(Filters, InternalFieldsAreWorkedOutForEveryRowOnOpen) {
  // The internal-calc mark is worked out for every row while the set opens, not only for rows that
  // get shown. The filter can therefore select on it straight away.
  DataSet ds;
  AddFields(ds, {{"act_order_no", FieldType::Integer}, {"status_flag", FieldType::FixedChar, 1},
                 {"check", FieldType::String, 4, FieldKind::InternalCalc}});
  // The mark is set only while check is empty, so a mark already stored is never overwritten.
  ds.OnCalcFields = [](DataSet& d) {
    if (d["check"].AsString().empty()) d["check"].SetAsString(d["status_flag"].AsString() == "1" ? "1" : "0");
  };
  DataPacket p;
  p.columns = {{"act_order_no", FieldType::Integer}, {"status_flag", FieldType::FixedChar, 1}};
  // Odd ids get status "1", and so mark "1". Even ids get "2", and so mark "0".
  for (int i = 1; i <= 6; ++i) p.rows.push_back({RowStatus::Unmodified, {i, i % 2 ? "1" : "2"}});
  ds.SetData(p);
  ds.SetFilter("check = '1'");
  ds.SetFiltered(true);
  EXPECT_EQ(Ids(ds), (std::vector<int>{1, 3, 5}));
}

// A local set built with CreateDataSet and AppendRecord can be copied into another set whole,
// handed over as one Variant, or emptied.
TEST(LocalSets, CreateEmptyAndCopy) {
  DataSet fee("cdsfee"), selfBuy("cdsSelfBuyDict");
  fee.FieldDefs() = {{"real_data", FieldType::String, 20}, {"display_data", FieldType::String, 20}};
  fee.CreateDataSet();
  for (auto [code, name] : {std::pair{"1", "自备"}, {"2", "嘱托"}, {"3", "基数药"}, {"0", " "}})
    fee.AppendRecord({code, name});
  // Loading the copy through SetData logs no changes, even though fee's rows were appended one by
  // one.
  selfBuy.SetData(fee.Data());
  EXPECT_EQ(selfBuy.RecordCount(), 4);
  EXPECT_EQ(selfBuy.ChangeCount(), 0);
  // The single-space display text comes back unchanged.
  EXPECT_EQ(selfBuy.Lookup("real_data", {"0"}, "display_data").ToString(), " ");
  // Copying a set onto itself leaves its four rows, neither doubled nor lost.
  selfBuy.CopyFrom(selfBuy);
  EXPECT_EQ(selfBuy.RecordCount(), 4);

  // A record set handed over as one value.
  DataSet charges("adoOrderCharge");
  // A packet turned into a Variant and back loads the same four rows.
  charges.SetData(DataPacket::FromVariant(fee.Data().ToVariant()));
  EXPECT_EQ(charges.RecordCount(), 4);

  // EmptyDataSet removes the rows and the change log, and the set can still take new rows.
  fee.EmptyDataSet();
  EXPECT_TRUE(fee.IsEmpty());
  EXPECT_EQ(fee.ChangeCount(), 0);
  fee.AppendRecord({"9", "x"});
  EXPECT_EQ(fee.RecordCount(), 1);

  // A set with neither fields nor data cannot be opened or created.
  DataSet nothing;
  EXPECT_THROW(nothing.Open(), Error);
  EXPECT_THROW(nothing.CreateDataSet(), Error);
}

TEST(Packets, JsonRoundTripAndBadInput) {
  // The packet gains a blob column and a boolean column, then a Modified row, an unassigned value,
  // quotes in text and a value above 32 bits. The round trip must keep each of these.
  DataPacket p = OrderPacket();
  p.columns.push_back({"blob", FieldType::Blob});
  p.columns.push_back({"flag", FieldType::Boolean});
  for (auto& r : p.rows) {
    // The byte string is built with an explicit length of 4, so the leading NUL byte is kept
    // instead of ending the string.
    r.values.push_back(Variant(Bytes{std::string("\0\xff\x01z", 4)}));
    r.values.push_back(true);
  }
  p.rows[1].status = RowStatus::Modified;
  p.rows[1].values[2] = Variant::Unassigned();
  p.rows[2].values[2] = "床号 \"quoted\" 'x'";
  // 1 shifted left by 40 needs more than 32 bits, so it checks that 64-bit integers are not cut.
  p.rows[3].values[0] = Variant(static_cast<int64_t>(1) << 40);
  DataPacket q = DataPacket::FromJson(p.ToJson());
  ASSERT_EQ(q.columns.size(), p.columns.size());
  EXPECT_TRUE(q.columns[0].key);
  EXPECT_EQ(q.columns[1].type, FieldType::FixedChar);
  ASSERT_EQ(q.rows.size(), p.rows.size());
  for (size_t i = 0; i < p.rows.size(); ++i) {
    EXPECT_EQ(q.rows[i].status, p.rows[i].status);
    for (size_t c = 0; c < p.columns.size(); ++c) {
      EXPECT_EQ(q.rows[i].values[c].Type(), p.rows[i].values[c].Type()) << i << "," << c;
      // Values must keep their type. Nulls are compared with IsNull, in case == does not report
      // two nulls as equal.
      EXPECT_TRUE(q.rows[i].values[c] == p.rows[i].values[c] ||
                  (q.rows[i].values[c].IsNull() && p.rows[i].values[c].IsNull()))
          << i << "," << c;
    }
  }
  // The bad inputs are: empty text, an unclosed object, an array instead of an object, version 2,
  // an unknown column type, a row with fewer values than columns, and a row with an unknown
  // status.
  for (const char* bad : {"", "{", "[]", "{\"version\":2,\"columns\":[],\"rows\":[]}",
                          "{\"version\":1,\"columns\":[{\"name\":\"a\",\"type\":\"Nope\"}],\"rows\":[]}",
                          "{\"version\":1,\"columns\":[{\"name\":\"a\",\"type\":\"String\"}],\"rows\":[{\"v\":[]}]}",
                          "{\"version\":1,\"columns\":[],\"rows\":[{\"s\":\"q\",\"v\":[]}]}"})
    EXPECT_THROW(DataPacket::FromJson(bad), Error) << bad;
  // A plain number is not a packet, so FromVariant refuses it.
  EXPECT_THROW(DataPacket::FromVariant(Variant(3)), Error);
}

// Numbers a column or the version cannot hold, and values nested past the limit, are refused
// with the packet's own error; a value too big for a 64-bit integer reads as a number.
TEST(Packets, OutOfRangeNumbersAndDeepNestingAreRefused) {
  // Builds a one-column String packet. Extra column JSON and one row value are put in as text.
  auto packet = [](const std::string& column, const std::string& value) {
    return "{\"version\":1,\"columns\":[{\"name\":\"a\",\"type\":\"String\"" + column + "}],\"rows\":[{\"v\":[" +
           value + "]}]}";
  };
  // Each bad packet is paired with the text its error must contain, such as the field name with
  // its value, or the nesting message. 4294967296 is one past the largest 32-bit unsigned value.
  struct Case {
    std::string json, named;
  } cases[] = {
      {packet(",\"size\":1e300", "1"), "\"size\" is 1e+300"},
      {packet(",\"size\":-1", "1"), "\"size\" is -1"},
      {packet(",\"size\":4294967296", "1"), "\"size\" is 4294967296"},
      {"{\"version\":1e300,\"columns\":[],\"rows\":[]}", "\"version\" is 1e+300"},
      {packet("", std::string(100, '[') + std::string(100, ']')), "nested deeper than 100 levels"},
      {std::string(100000, '['), "nested deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    try {
      DataPacket::FromJson(c.json);
      ADD_FAILURE() << "accepted " << c.json.substr(0, 80);
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  // Ninety brackets around a value stay inside the limit. The number is the largest unsigned
  // 64-bit value, too big for a signed 64-bit integer.
  DataPacket p = DataPacket::FromJson(packet(",\"size\":20", std::string(90, '[') + "18446744073709551615" + std::string(90, ']')));
  EXPECT_EQ(p.columns[0].size, 20);
  Variant v = p.rows[0].values[0];
  // The value is unwrapped one array at a time through the first element, ninety times, to reach
  // the number. The number has been read as a Double.
  for (int i = 0; i < 90; ++i) v = Variant(v.AsArray().at(0));
  EXPECT_EQ(v.Type(), VarType::Double);
}

// The edit mask and the constraint message are carried by the field (from its definition or
// set later) and kept when the set is filled anew; nothing checks the constraint message.
TEST(Fields, EditMaskAndConstraintMessageAreFieldProperties) {
  // Edit masks and constraint messages are properties of each field. They come from its definition
  // or are set later, and they stay when the set is loaded again.
  DataSet ds;
  FieldDef start{"start_time", FieldType::DateTime};
  start.editMask = "9999-99-99 99:99:99;1;_";
  ds.AddField(start);
  FieldDef code{"order_code", FieldType::FixedChar, 6};
  code.constraintErrorMessage = "医嘱必须有频率";
  ds.AddField(code);
  // AddField returns the new field, so its edit mask can be set right after adding it.
  ds.AddField({"end_time_2", FieldType::DateTime}).SetEditMask("9999-99-99 99:99;1;_");
  ds.SetData(OrderPacket());
  EXPECT_EQ(ds["start_time"].EditMask(), "9999-99-99 99:99:99;1;_");
  EXPECT_EQ(ds["end_time_2"].EditMask(), "9999-99-99 99:99;1;_");
  EXPECT_EQ(ds["order_code"].EditMask(), "");
  EXPECT_EQ(ds["order_code"].ConstraintErrorMessage(), "医嘱必须有频率");
  ds.Edit();
  ds["order_code"].SetAsString("");  // the message alone refuses nothing
  ds.Post();
  // Loading again keeps the persistent fields, so the mask set after AddField is still there.
  ds.SetData(OrderPacket());
  EXPECT_EQ(ds["end_time_2"].EditMask(), "9999-99-99 99:99;1;_");
  // The constraint message can be cleared at run time like any other field property.
  ds["order_code"].SetConstraintErrorMessage("");
  EXPECT_EQ(ds["order_code"].ConstraintErrorMessage(), "");
}

}  // namespace
}  // namespace yz::data
