// The browse list of the entry window: its columns, the colours of its rows by state, marking
// rows (a group marks together) for confirmation and undo, and stopping a long-term group (or
// taking its stop back) by a double click at the time of the stop-time edit.
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "knowledge/druglibrary.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace yz {

void TfrmMainInput::BuildBrowseColumns() {
  // The window owns the image list; it holds one picture per check result.
  imgCheckResult = new ui::ImageList(this);
  imgCheckResult->SetName("imgCheckResult");
  imgCheckResult->Images = {"未审查", "通过", "提示", "警告", "禁忌"};
  auto& g = *grd_BorwserOrder;
  struct Column {
    const char* field;
    const char* title;
    int width;
  } columns[] = {{"ypts_check", " ", 16},         {"check", " ", 15},
                 {"long_once_flag_name", "类型", 35}, {"start_time_mm_dd", "开医嘱|日期", 41},
                 {"start_time_tt", "开医嘱|时间", 44}, {"d_signer1", "开医嘱|医生", 50},
                 {"order_name", "医嘱名称", 220},   {"doseage", "剂量", 40},
                 {"lookup_doseage_unit", "剂量单位", 50}, {"lookup_supply", "用法", 60},
                 {"lookup_frequency", "频率", 60},  {"end_time_mm_dd", "停医嘱|日期", 41},
                 {"end_time_tt", "停医嘱|时间", 44}, {"d_signer2", "停医嘱|医生", 50},
                 {"status_name", "状态", 35}};
  // Every column is read-only: marking goes through the click and key handlers, not through cell
  // editing.
  for (const Column& c : columns) g.AddColumn(c.field, c.title, c.width).ReadOnly = true;
  g.Columns(1).CheckBox = true;  // the mark
  // With default drawing off, every cell is drawn by OnDrawColumnCell.
  g.DefaultDrawing = false;
  g.OnGetCellParams = [this](ui::DBGrid&, data::Field*, ui::Font& font, ui::Color&, ui::GridDrawState) {
    auto& browse = *dmYzInput->cdsBrowserOrder;
    // The font colour follows the current browse row's status_flag; an inactive or empty list
    // keeps the grid's colour.
    if (browse.Active() && !browse.IsEmpty()) font.Color = StatusColor(browse.FieldByName("status_flag").AsString(), font.Color);
  };
  g.OnDrawColumnCell = [this](ui::DBGrid& grid, const ui::Rect& rect, int col, ui::GridColumn& column,
                              ui::GridDrawState state) { grd_BorwserOrderDrawColumnCell(grid, rect, col, column, state); };
  g.OnCellClick = [this](ui::DBGrid&, ui::GridColumn& column) { grd_BorwserOrderCellClick(column); };
  g.OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) { grd_BorwserOrderKeyDown(key); };
  g.OnDblClick = [this](ui::Component&) { grd_BorwserOrderDblClick(); };
  // The edit list gets the same colouring from the act-order data set.
  grd_orderDir->OnGetCellParams = [this](ui::DBGrid&, data::Field*, ui::Font& font, ui::Color&, ui::GridDrawState) {
    auto& act = *dmYzInput->cdsActOrder;
    if (act.Active() && !act.IsEmpty()) font.Color = StatusColor(act.FieldByName("status_flag").AsString(), font.Color);
  };
}

// "1" gives yz_input, "2" yz_confirm, "3" and "4" yz_proc, "5" yz_stop from the session settings;
// any other value, empty included, keeps `otherwise`.
ui::Color TfrmMainInput::StatusColor(const std::string& status, ui::Color otherwise) const {
  const Settings& s = Session().settings;
  if (status == "1") return s.yz_input;
  if (status == "2") return s.yz_confirm;
  if (status == "3" || status == "4") return s.yz_proc;
  if (status == "5") return s.yz_stop;
  return otherwise;
}

void TfrmMainInput::grd_BorwserOrderDrawColumnCell(ui::DBGrid& grid, const ui::Rect& rect, int col,
                                                   ui::GridColumn& column, ui::GridDrawState state) {
  auto& browse = *dmYzInput->cdsBrowserOrder;
  ui::Canvas& canvas = grid.GetCanvas();
  const std::string status = browse.FieldByName("status_flag").AsString();
  // The current row keeps its state's colour instead of the selection colours.
  if (state & ui::gdSelected) canvas.Font.Color = StatusColor(status, canvas.Font.Color);
  // The two stop-time columns always draw in red, over the status colour.
  if (column.FieldName == "end_time_tt" || column.FieldName == "end_time_mm_dd") canvas.Font.Color = ui::clRed;
  // Rows marked beyond entry (marked for undo) stand out on black.
  bool markedPastEntry = browse.FieldByName("check").AsString() == "1" && status != "1";
  canvas.BrushColor = markedPastEntry ? ui::clBlack : ui::clBtnFace;
  grid.DefaultDrawColumnCell(rect, col, column, state);
  // The picture is painted over the first column's default text, only while that column is
  // visible.
  if (column.FieldName == "ypts_check" && browse.Active() && !browse.IsEmpty() && grid.Columns(0).Visible)
    PaintCheckPicture(grid, rect, browse.FieldByName("ypts_check").AsString(), ui::clBtnFace);
}

// Marks the current browse row with `value` and spreads it over its group: a child's siblings
// and parent, a parent's children. With `newOnly` only new rows of the group follow.
void TfrmMainInput::SpreadMark(const std::string& value, bool newOnly) {
  auto& browse = *dmYzInput->cdsBrowserOrder;
  browse.Edit();
  browse.FieldByName("check").SetAsString(value);
  browse.Post();
  const data::Field& parentField = browse.FieldByName("parent_no");
  const bool child = !parentField.IsNull() && parentField.AsFloat() != 0;
  // A child is grouped by its parent number, a parent by its own: a child with parent_no 12 and a
  // parent with act_order_no 12 both give group "12".
  const std::string group = child ? WholeNumberText(parentField) : WholeNumberText(browse.FieldByName("act_order_no"));
  // AfterScroll is held while the walk moves the cursor, so scroll handlers do not run for each
  // row.
  data::HeldEvent scroll(browse.AfterScroll);
  data::CursorGuard hold(browse, data::CursorGuard::kKeepFilter);
  // The filter selects the group's children, the clicked row among them when it is a child; with
  // newOnly only children at status "1" change.
  browse.SetFilter("parent_no = " + group + (newOnly ? " and status_flag = '1'" : ""));
  browse.SetFiltered(true);
  for (browse.First(); !browse.Eof(); browse.Next()) {
    browse.Edit();
    browse.FieldByName("check").SetAsString(value);
    browse.Post();
  }
  // For a child the filter is dropped and the parent row located and marked too, whatever its
  // status, even with newOnly.
  if (child) {
    browse.SetFiltered(false);
    if (browse.Locate("act_order_no", Variant(std::stod(group)))) {
      browse.Edit();
      browse.FieldByName("check").SetAsString(value);
      browse.Post();
    }
  }
}

void TfrmMainInput::grd_BorwserOrderCellClick(ui::GridColumn& column) {
  auto& browse = *dmYzInput->cdsBrowserOrder;
  if (!browse.Active() || browse.IsEmpty()) return;
  // The mark flips: "0" becomes "1", any other value "0", and the whole group follows.
  if (column.FieldName == "check") {
    SpreadMark(browse.FieldByName("check").AsString() == "0" ? "1" : "0", false);
  } else if (column.FieldName == "ypts_check") {
    knowledge::Library().SetWarnDrug(WholeNumberText(browse.FieldByName("act_order_no")));
  }
}

void TfrmMainInput::grd_BorwserOrderKeyDown(ui::Word& key) {
  auto& browse = *dmYzInput->cdsBrowserOrder;
  // Space toggles only a row at status "1", and only group rows at status "1" follow, besides a
  // child's parent.
  if (key != ui::VK_SPACE || !browse.Active() || browse.IsEmpty()) return;
  if (browse.FieldByName("status_flag").AsString() != "1") return;
  SpreadMark(browse.FieldByName("check").AsString() == "0" ? "1" : "0", true);
}

// A double click stops the long-term order's group at the stop-time edit's time, or takes its
// stop back.
void TfrmMainInput::grd_BorwserOrderDblClick() {
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& browse = *dm.cdsBrowserOrder;
  HeldOrderScroll heldScroll(*this);
  if (!a.Active() || a.IsEmpty() || !browse.Active() || browse.IsEmpty()) return;
  const Variant number = browse.FieldByName("act_order_no").Value();
  // Only the order of the row clicked, never the one the edit list happened to be on.
  if (!(a.FieldByName("act_order_no").Value() == number) && !a.Locate("act_order_no", number)) return;
  // Stopped orders and orders whose long_once_flag is "0" are left alone.
  if (a.FieldByName("status_flag").AsString() == "5" || a.FieldByName("long_once_flag").AsString() == "0") return;
  auto when = DateTime::Parse(text::Trim(met_time->Text()));
  if (!when) throw Error("'" + met_time->Text() + "' is not a valid date and time");
  // The stop day, compared as yyyy-mm-dd text so the time is ignored, must not precede the server
  // time at opening, nor the stop time the order's start; otherwise a hint shows and nothing
  // changes.
  if (when->Format("yyyy-mm-dd") < EntryState().serverTimeAtOpen.Format("yyyy-mm-dd") ||
      (!a.FieldByName("start_time").IsNull() && a.FieldByName("start_time").AsDateTime() > *when)) {
    ShowBox("医嘱停止时间必须大或等于开始时间！", box::kHint, box::kOk);
    return;
  }
  // Controls stay detached while the group is walked; Enable reattaches them on every exit,
  // exceptions included.
  a.DisableControls();
  struct Enable {
    data::DataSet& a;
    ~Enable() { a.EnableControls(); }
  } enable{a};
  ToggleGroupStop(*when);
  // The change is only in the data sets, so the window counts as unsaved.
  dataSaved = false;
}

// The current edit row's group stopped at `when` (or its stop taken back, when it has one): the
// row, its children, and for a child its parent and siblings; stopped rows stay as they are.
void TfrmMainInput::ToggleGroupStop(DateTime when) {
  auto& s = Session();
  auto& a = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  // The direction comes from the current row alone: without end_time_2 the whole group is stopped,
  // with it every row's stop is taken back.
  const bool stopping = a.FieldByName("end_time_2").IsNull();
  const std::string number = WholeNumberText(a.FieldByName("act_order_no"));
  const data::Field& parentField = a.FieldByName("parent_no");
  const bool child = !parentField.IsNull() && parentField.AsFloat() != 0;
  const std::string parent = child ? WholeNumberText(parentField) : "0";
  // For child 15 with parent 12 the filter takes row 15, its children, its siblings and row 12;
  // for parent 12, row 12 and its children.
  const std::string group = child ? "act_order_no = " + number + " or parent_no= " + number + " or parent_no= " +
                                        parent + " or act_order_no = " + parent
                                  : "parent_no= " + number + " or act_order_no =" + number;
  const Variant current = a.FieldByName("act_order_no").Value();
  {
    // The guards keep handlers quiet while the cursor moves; all of them end at the closing brace,
    // before the cursor is placed again.
    QuietWalk quiet(*this);
    data::HeldEvent browseScroll(browse.AfterScroll);
    data::CursorGuard hold(a, data::CursorGuard::kKeepFilter);
    // An open edit is posted before the filter changes.
    if (a.State() != data::DataSetState::Browse) a.Post();
    a.SetFilter(group);
    a.SetFiltered(true);
    for (a.First(); !a.Eof(); a.Next()) {
      if (a.FieldByName("status_flag").AsString() == "5") continue;
      const bool longTerm = a.FieldByName("long_once_flag").AsString() == "1";
      a.Edit();
      if (stopping) {
        a.FieldByName("end_time_2").SetAsDateTime(when);
        a.FieldByName("end_time").SetAsDateTime(when);
        // stop_confirm "0" records the user as stop confirmer at once; any other setting leaves it
        // empty.
        if (stop_confirm == "0") a.FieldByName("stop_confirm_opera").SetAsString(s.user_code);
        else a.FieldByName("stop_confirm_opera").Clear();
        a.FieldByName("stop_opera").SetAsString(s.user_code);
        // Only long-term rows get a stop doctor, the ordering doctor when empty, and only theirs
        // is cleared on undo.
        if (longTerm && text::Trim(a.FieldByName("stop_doctor").AsString()).empty())
          a.FieldByName("stop_doctor").SetValue(a.FieldByName("order_doctor").Value());
      } else {
        for (const char* f : {"end_time_2", "end_time", "stop_opera", "stop_confirm_opera"}) a.FieldByName(f).Clear();
        if (longTerm) a.FieldByName("stop_doctor").Clear();
      }
      a.Post();
      // The browse row shows the stop without a reload.
      const Variant no = a.FieldByName("act_order_no").Value();
      // Without a browse row of that number the list is left as it is; a stop shows mm-dd, hh:nn
      // and the user's employee name, its undo empties the three columns.
      if (browse.FieldByName("act_order_no").Value() == no || browse.Locate("act_order_no", no)) {
        browse.Edit();
        const data::Field& end = a.FieldByName("end_time");
        if (end.IsNull()) {
          for (const char* f : {"end_time_mm_dd", "end_time_tt", "d_signer2"}) browse.FieldByName(f).SetAsString("");
        } else {
          browse.FieldByName("end_time_mm_dd").SetAsString(end.AsDateTime().Format("mm-dd"));
          browse.FieldByName("end_time_tt").SetAsString(end.AsDateTime().Format("hh:nn"));
          browse.FieldByName("d_signer2").SetAsString(s.employee_name);
        }
        browse.Post();
      }
    }
  }
  // The data set is ordered by act_order_no and returned to the double-clicked row, and the browse
  // list to the same order.
  a.SetIndexFieldNames("act_order_no");
  a.Locate("act_order_no", current);
  if (!(browse.FieldByName("act_order_no").Value() == current)) browse.Locate("act_order_no", current);
}

}  // namespace yz
