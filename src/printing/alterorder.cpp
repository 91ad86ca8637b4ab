/*
 * Shows a modal grid over a copy of the caller's rows, sorted by alter_print_order and limited to
 * rows whose act_order_no is above zero. The up and down buttons go through Exchange, which swaps
 * the print order numbers of the current row and its neighbour so that the index moves the row.
 * The confirm button writes the whole copy back into the caller's dataset and closes with mrOk.
 * Cancel closes with nothing written. When the caller's rows are closed the copy stays empty and
 * the move buttons do nothing.
 */
#include "printing/alterorder.h"

namespace yz {

Tfrmalterorder::Tfrmalterorder(ui::Component* owner, data::DataSet* rows) : ui::Form(owner), rows_(rows) {
  SetName("frmalterorder");
  SetCaption("调整医嘱打印顺序窗口");
  SetBounds(0, 0, 560, 420);
  SetPosition(ui::Position::ScreenCenter);
  CdsAlterOrder = new TClientDataSet(this, "CdsAlterOrder");
  DataSource1 = new TDataSource(this, "DataSource1", CdsAlterOrder);
  ToolBar1 = ui::Add<ui::ToolBar>(this, this, "ToolBar1", {0, 0, 560, 26});
  ToolBar1->ShowCaptions = true;
  auto tool = [&](const char* name, const char* caption) {
    return ui::Add<ui::ToolButton>(this, ToolBar1, name, {}, caption);
  };
  btnDown = tool("btnDown", "下移");
  btnUp = tool("btnUp", "上移");
  btnOk = tool("btnOk", "确认");
  btnCancel = tool("btnCancel", "放弃");
  btnDown->OnClick = [this](ui::Component&) { MoveDown(); };
  btnUp->OnClick = [this](ui::Component&) { MoveUp(); };
  btnOk->OnClick = [this](ui::Component&) {
    // The copy is only open when the caller's rows were open; otherwise confirming only closes the
    // window.
    if (rows_ && CdsAlterOrder->Active()) rows_->SetData(CdsAlterOrder->Data());
    SetModalResult(ui::mrOk);
  };
  btnCancel->OnClick = [this](ui::Component&) { SetModalResult(ui::mrCancel); };
  DBGrid1 = ui::Add<ui::DBGrid>(this, this, "DBGrid1", {0, 28, 560, 390});
  DBGrid1->SetDataSource(DataSource1);
  DBGrid1->ReadOnly = true;
  DBGrid1->Options = DBGrid1->Options | ui::dgRowSelect;
  DBGrid1->AddColumn("order_name", "医嘱名称", 260);
  DBGrid1->AddColumn("start_month", "月", 40);
  DBGrid1->AddColumn("start_day", "日", 40);
  DBGrid1->AddColumn("start_time", "开始时间", 80);

  if (rows_ && rows_->Active()) {
    int current = 0;
    CdsAlterOrder->SetData(rows_->ViewData(&current));
    CdsAlterOrder->SetIndexFieldNames("alter_print_order");
    // The empty lines of a started page and the first line of a rearranged sheet keep their
    // places: only orders move.
    CdsAlterOrder->SetFilter("act_order_no > 0");
    CdsAlterOrder->SetFiltered(true);
    CdsAlterOrder->First();
  }
}

// The current row and its neighbour (step +1 the next, -1 the previous) exchange their print
// order numbers; the cursor stays on the moved row.
void Tfrmalterorder::Exchange(int step) {
  data::DataSet& ds = *CdsAlterOrder;
  if (!ds.Active() || ds.RecordCount() < 2) return;
  // There is no neighbour to swap with, e.g. RecNo 3 of 3 with step +1, or RecNo 1 with step -1.
  if (step > 0 ? ds.RecNo() >= ds.RecordCount() : ds.RecNo() <= 1) return;
  const Variant a = ds.FieldByName("alter_print_order").Value();
  const Variant n = ds.FieldByName("act_order_no").Value();
  ds.MoveBy(step);
  const Variant b = ds.FieldByName("alter_print_order").Value();
  ds.Edit();
  ds.FieldByName("alter_print_order").SetValue(a);
  ds.Post();
  // Posting a into the neighbour can move it within the alter_print_order index, so the first row
  // is found again by its order number rather than by stepping back. With a = 5, b = 6 and step
  // +1, the neighbour ends with 5 and the first row with 6, so the two change places in the grid.
  if (ds.Locate("act_order_no", n)) {
    ds.Edit();
    ds.FieldByName("alter_print_order").SetValue(b);
    ds.Post();
  }
}

void Tfrmalterorder::MoveDown() { Exchange(1); }
void Tfrmalterorder::MoveUp() { Exchange(-1); }

}  // namespace yz
