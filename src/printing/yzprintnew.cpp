/*
 * Builds the new-order print window. Find loads the new-order report for PatientId and
 * AdmissTimes, copies its rows into cdsPatientOrder and previews them; Print sends the same report
 * to the printer. The adjust panel works on two copies of cdsPatientOrder: cdsChangenew is
 * filtered, marked and reordered in the grid, while cdsChangeold keeps the rows unchanged so a
 * moved row can be rebuilt from it by act_order_no. KeepMarked turns the marked rows, in their
 * shown order, into the report's rows and previews again. CancelAdjust closes both copies and
 * leaves the report as it was.
 */
#include "printing/yzprintnew.h"

#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/text.h"
#include "platform/data/packet.h"

namespace yz {

namespace {

// The value select_flag holds on a marked row; an unmarked row holds null.
constexpr const char* kMark = "√";

// Replaces `to` with the rows and columns of `from`'s current view, or leaves it closed when
// `from` is closed.
void CopyInto(data::DataSet& from, data::DataSet& to) {
  to.Close();
  if (!from.Active()) return;
  int current = 0;
  to.FieldDefs().clear();
  to.SetData(from.ViewData(&current));
}

}  // namespace

TfrmYzPrintNew::TfrmYzPrintNew(ui::Component* owner) : TfrmChildprintForm(owner, "frmYzPrintNew") {
  SetCaption("新医嘱打印");
  SetBounds(0, 0, 900, 640);
  cdsPatientOrder = new TClientDataSet(this, "cdsPatientOrder");
  cdsChangenew = new TClientDataSet(this, "cdsChangenew");
  cdsChangeold = new TClientDataSet(this, "cdsChangeold");
  dtsChangenew = new TDataSource(this, "dtsChangenew", cdsChangenew);
  lblTitle = ui::Add<ui::Label>(this, this, "lblTitle", {8, 4, 200, 24}, "新开医嘱单打印");
  lblNote = ui::Add<ui::Label>(this, this, "lblNote", {220, 8, 320, 16}, "注意：本窗口只打印新开的医嘱");

  tbrPrintNew = ui::Add<ui::ToolBar>(this, this, "tbrPrintNew", {0, 30, 900, 26});
  tbrPrintNew->ShowCaptions = true;
  auto tool = [&](const char* name, const char* caption, std::function<void()> run) {
    return AddTool(tbrPrintNew, name, caption, std::move(run));
  };
  // The page buttons move through the preview's pages, when it shows a document.
  auto page = [this](void (report::ReportPreview::*step)()) {
    return [this, step] {
      report::ReportPreview* view = qrpView;
      if (view->HasDocument()) (view->*step)();
    };
  };
  tbnFind = tool("tbnFind", "预 览&F", [this] { Find(); });
  tbnPrint = tool("tbnPrint", "打 印&P", [this] { Print(); });
  tbbPrintSet = tool("tbbPrintSet", "设 置&S", [this] { PrintSetup(); });
  tbnFirst = tool("tbnFirst", "首 页&A", page(&report::ReportPreview::First));
  tbnUp = tool("tbnUp", "上 页&U", page(&report::ReportPreview::Prior));
  tbnNext = tool("tbnNext", "下 页&N", page(&report::ReportPreview::Next));
  tbnEnd = tool("tbnEnd", "末 页&E", page(&report::ReportPreview::Last));
  tbnFilter = tool("tbnFilter", "调整&G", [this] { OpenAdjust(); });
  // This button has no handler and stays hidden.
  tbnClear = tool("tbnClear", "清 空&C", nullptr);
  tbnClear->SetVisible(false);
  tbnExit = tool("tbnExit", "退出&X", [this] { Close(); });

  stgReport->SetParent(this);
  qrpView->SetParent(this);
  qrpView->SetAlign(ui::Align::None);
  qrpView->SetBounds(0, 60, 900, 580);

  PnChange = ui::Add<ui::Panel>(this, this, "PnChange", {200, 80, 500, 460});
  PnChange->SetVisible(false);
  lblFilter = ui::Add<ui::Label>(this, PnChange, "lblFilter", {8, 8, 80, 16}, "过滤条件");
  rgLongOnce = ui::Add<ui::RadioGroup>(this, PnChange, "rgLongOnce", {8, 28, 230, 40});
  rgOrderType = ui::Add<ui::RadioGroup>(this, PnChange, "rgOrderType", {250, 28, 230, 40});
  // Both filter groups start on their first item, which shows all rows, and reapply the filter on
  // every click.
  for (auto [group, items] : {std::pair{rgLongOnce, std::vector<std::string>{"全部", "长期", "临时"}},
                              std::pair{rgOrderType, std::vector<std::string>{"全部", "诊疗", "药品"}}}) {
    group->Columns = 3;
    for (const auto& item : items) group->Items.push_back(item);
    group->SetItemIndex(0);
    group->OnClick = [this](ui::Component&) { ApplyFilter(); };
  }
  dbgChangeOrder = ui::Add<ui::DBGrid>(this, PnChange, "dbgChangeOrder", {8, 72, 484, 340});
  dbgChangeOrder->SetDataSource(dtsChangenew);
  dbgChangeOrder->ReadOnly = true;
  dbgChangeOrder->AddColumn("select_flag", "选取", 40);
  dbgChangeOrder->AddColumn("order_name", "医嘱名称", 240);
  dbgChangeOrder->AddColumn("start_month", "月", 30);
  dbgChangeOrder->AddColumn("start_day", "日", 30);
  dbgChangeOrder->AddColumn("start_Time", "开始时间", 70);
  dbgChangeOrder->OnDblClick = [this](ui::Component&) { ToggleMark(); };
  // Each button sits 96 pixels to the right of the previous one.
  int x = 8;
  auto button = [&](const char* name, const char* caption, std::function<void()> run) {
    auto* b = ui::Add<ui::Button>(this, PnChange, name, {x, 420, 80, 26}, caption);
    x += 96;
    b->OnClick = [run = std::move(run)](ui::Component&) { run(); };
    return b;
  };
  btnChangeUp = button("btnChangeUp", "上移", [this] { MoveUp(); });
  btnChangeDown = button("btnChangeDown", "下移", [this] { MoveDown(); });
  btnSelect = button("btnSelect", "全选", [this] { SelectAll(); });
  btnOk = button("btnOk", "确定", [this] { KeepMarked(); });
  btnCancel = button("btnCancel", "放弃", [this] { CancelAdjust(); });

  // Each showing of the window loads the rows and previews them again.
  OnShow = [this](ui::Component&) { Find(); };
}

void TfrmYzPrintNew::SetHeading() {
  if (!ReportLayout() || !cdsPatientOrder->Active() || cdsPatientOrder->IsEmpty()) return;
  // The heading comes from the first row, and the cursor is left there.
  cdsPatientOrder->First();
  auto caption = [&](const char* element, std::string value) {
    if (report::Element* e = Layout().FindElement(element)) e->text = std::move(value);
  };
  caption("lbl_name", FieldTextOf(*cdsPatientOrder, "name"));
  caption("lbl_dept_name", FieldTextOf(*cdsPatientOrder, "dept_name"));
  caption("lbl_ward_name", FieldTextOf(*cdsPatientOrder, "ward_name"));
  caption("lbl_bed_no", text::Substr(FieldTextOf(*cdsPatientOrder, "bed_no"), 5, 20));
  caption("lbl_inpatient_no", FieldTextOf(*cdsPatientOrder, "inpatient_no"));
}

void TfrmYzPrintNew::ShowRows() {
  SetHeading();
  const std::string& name = Layout().reports[0].name;
  ShowPreview(RunReport(0), name);
}

void TfrmYzPrintNew::Find() {
  cdsPatientOrder->Close();
  // A definition that cannot be loaded has said why; there is nothing to preview.
  if (!LoadReport(Session().settings.NewOrder_report_code)) return;
  SetParamValue("spid", PatientId);
  SetParamValue("times", std::to_string(AdmissTimes));
  if (!OpenReportData()) return;
  // With no rows, cdsPatientOrder stays closed, so the adjust panel opens empty and the preview is
  // not rebuilt.
  if (!cdsReportDataSet->Active() || cdsReportDataSet->IsEmpty()) return;
  CopyInto(*cdsReportDataSet, *cdsPatientOrder);
  ShowRows();
}

void TfrmYzPrintNew::Print() {
  // Rows kept as none (an empty report) print nothing either.
  if (!cdsReportDataSet->Active() || cdsReportDataSet->IsEmpty() || !qrpView->HasDocument() || !ReportLayout()) {
    ShowBox("没有可打印的数据！", box::kHint, box::kOk);
    return;
  }
  report::Layout& l = Layout();
  TextsOnly texts(l);
  try {
    PrintDocument(RunReport(0), l.reports[0].name);
  } catch (const std::exception& e) {
    ui::App().MessageBox(std::string("打印失败：") + e.what(), "错误", ui::MsgIcon::Error, ui::mbOK);
  }
}

// ---------------------------------------------------------------- the adjust panel

void TfrmYzPrintNew::OpenAdjust() {
  // The panel always opens unfiltered, with fresh copies: cdsChangenew for filtering, marking and
  // moving, and cdsChangeold left untouched as the source Reinsert copies from.
  rgLongOnce->SetItemIndex(0);
  rgOrderType->SetItemIndex(0);
  cdsChangenew->SetFiltered(false);
  cdsChangenew->SetFilter("");
  CopyInto(*cdsPatientOrder, *cdsChangenew);
  CopyInto(*cdsPatientOrder, *cdsChangeold);
  if (cdsChangenew->Active()) cdsChangenew->First();
  PnChange->SetVisible(true);
  PnChange->BringToFront();
}

void TfrmYzPrintNew::ApplyFilter() {
  if (!cdsChangenew->Active()) return;
  // Items 1 and 2 of each group pick a condition; e.g. "长期" with "药品" gives long_once_flag='1' and
  // Serial<>'**'. Item 0 or any other index adds nothing, and an empty filter turns filtering off.
  static const char* const kKind[] = {"", "long_once_flag='1'", "long_once_flag='0'"};
  static const char* const kType[] = {"", "Serial='**'", "Serial<>'**'"};
  int a = rgLongOnce->ItemIndex(), b = rgOrderType->ItemIndex();
  std::string kind = a > 0 && a < 3 ? kKind[a] : "", type = b > 0 && b < 3 ? kType[b] : "";
  std::string filter = kind.empty() ? type : type.empty() ? kind : kind + " and " + type;
  cdsChangenew->SetFiltered(false);
  cdsChangenew->SetFilter(filter);
  cdsChangenew->SetFiltered(!filter.empty());
}

void TfrmYzPrintNew::ToggleMark() {
  data::DataSet& ds = *cdsChangenew;
  if (!ds.Active() || ds.IsEmpty()) return;
  // A double click on a marked row clears its mark; on any other row it sets the mark.
  const bool marked = FieldTextOf(ds, "select_flag") == kMark;
  ds.Edit();
  ds.FieldByName("select_flag").SetValue(marked ? Variant() : Variant(kMark));
  ds.Post();
}

void TfrmYzPrintNew::SelectAll() {
  data::DataSet& ds = *cdsChangenew;
  // The caption holds the state. "全选" marks every row and switches the caption to "全消", which
  // clears every mark and switches back. Rows already in the wanted state are not edited.
  const bool mark = btnSelect->Caption() == "全选";
  if (ds.Active()) {
    data::CursorGuard keep(ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
      const bool marked = FieldTextOf(ds, "select_flag") == kMark;
      if (marked == mark) continue;
      ds.Edit();
      ds.FieldByName("select_flag").SetValue(mark ? Variant(kMark) : Variant());
      ds.Post();
    }
  }
  btnSelect->SetCaption(mark ? "全消" : "全选");
}

// Puts a copy of the unchanged row `orderNo` before the cursor's row (or after the last row).
void TfrmYzPrintNew::Reinsert(const Variant& orderNo, const Variant& mark, bool append) {
  // Every same-named field is copied from cdsChangeold's row, so a row removed by MoveUp or
  // MoveDown comes back whole. If no old row has that order number, only select_flag is set. The
  // mark comes from the moved row, and merging the change log leaves the move with no pending
  // changes.
  data::DataSet& ds = *cdsChangenew;
  if (append) ds.Append();
  else ds.Insert();
  if (cdsChangeold->Locate("act_order_no", orderNo)) {
    for (int i = 0; i < ds.FieldCount(); ++i) {
      data::Field& f = ds.FieldAt(i);
      if (data::Field* old = cdsChangeold->FindField(f.FieldName())) f.SetValue(old->Value());
    }
  }
  ds.FieldByName("select_flag").SetValue(mark);
  ds.Post();
  ds.MergeChangeLog();
}

void TfrmYzPrintNew::MoveUp() {
  data::DataSet& ds = *cdsChangenew;
  if (!ds.Active() || ds.IsEmpty() || ds.RecNo() <= 1) return;
  const Variant no = ds.FieldByName("act_order_no").Value();
  const Variant mark = ds.FieldByName("select_flag").Value();
  // Rows A, B, C with the cursor on B: the delete leaves the cursor on C, Prior goes to A, and the
  // insert before A gives B, A, C. On C, the last row, the delete already leaves the cursor on B,
  // so no Prior is needed and C goes in before B.
  const bool wasLast = ds.RecNo() == ds.RecordCount();
  ds.Delete();
  ds.MergeChangeLog();
  if (!wasLast) ds.Prior();
  Reinsert(no, mark, false);
}

void TfrmYzPrintNew::MoveDown() {
  data::DataSet& ds = *cdsChangenew;
  if (!ds.Active() || ds.IsEmpty() || ds.RecNo() >= ds.RecordCount()) return;
  const Variant no = ds.FieldByName("act_order_no").Value();
  const Variant mark = ds.FieldByName("select_flag").Value();
  ds.Delete();
  ds.MergeChangeLog();
  // The cursor is on the row that followed; the moved row goes after it.
  const bool followerLast = ds.RecNo() == ds.RecordCount();
  if (!followerLast) ds.Next();
  Reinsert(no, mark, followerLast);
}

// Keeps the marked rows of the grid's current view in their shown order; without a select_flag
// column, none are kept. They become cdsReportDataSet's rows by way of cdsChangeold. Both copies
// close, frame lines and shapes are switched on and the preview is rebuilt; without a layout the
// preview stays cleared.
void TfrmYzPrintNew::KeepMarked() {
  if (!cdsChangenew->Active()) return;
  int current = 0;
  data::DataPacket view = cdsChangenew->ViewData(&current);
  const int markAt = view.ColumnIndex("select_flag");
  data::DataPacket kept;
  kept.columns = view.columns;
  for (auto& row : view.rows)
    if (markAt >= 0 && row.values[static_cast<size_t>(markAt)].ToString() == kMark) kept.rows.push_back(row);
  cdsChangeold->Close();
  cdsChangeold->FieldDefs().clear();
  cdsChangeold->SetData(kept);
  cdsReportDataSet->Close();
  cdsReportDataSet->FieldDefs().clear();
  cdsReportDataSet->SetData(cdsChangeold->Data());
  cdsChangenew->Close();
  cdsChangeold->Close();
  PnChange->SetVisible(false);
  qrpView->Clear();
  if (!ReportLayout()) return;
  Layout().SetFrameLines(true);
  Layout().SetEnabled(report::ElementClass::Shape, true);
  ShowRows();
}

// The report rows are left as they were.
void TfrmYzPrintNew::CancelAdjust() {
  cdsChangenew->Close();
  cdsChangeold->Close();
  PnChange->SetVisible(false);
}

}  // namespace yz
