// The order sheet print window's preview and print: the rows each mode asks the print logic
// for, the layout step of a continuation print, the page numbers, what each row prints while
// the report runs (struck-out cancelled orders, stops written onto earlier sheets, a started
// sheet printed without its heading), the sheet prompts and the bookkeeping after a print.
#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/packet.h"
#include "printing/alterorder.h"
#include "printing/yzprintset.h"

namespace yz {

namespace {

// Printed in place of the order name of a cancelled order when a cancel mode prints
// (BeforeSheetRow).
constexpr const char* kCancelLine = "━━━━━━━━━━━━";

// Switches every label element of the layout on or off at once; this is used to leave the heading
// off a printed sheet.
void SetLabels(report::Layout& layout, bool on) {
  for (report::Element* e : layout.ElementsOf(report::ElementClass::Label)) e->enabled = on;
}

}  // namespace

// Replaces `to` with a snapshot of the rows `from` currently shows. The field definitions are
// cleared first, so `to` takes `from`'s columns. A closed source leaves `to` closed.
void Tfrm_yzprintset::CopyRows(data::DataSet& from, TClientDataSet& to) {
  to.Close();
  if (!from.Active()) return;
  int current = 0;
  to.FieldDefs().clear();
  to.SetData(from.ViewData(&current));
}

void Tfrm_yzprintset::SetRowsFrom(const Variant& packet, bool clearDefs) {
  cdsReportDataSet->Close();
  if (packet.IsNull()) return;  // null data: the preview shows no rows
  if (clearDefs) cdsReportDataSet->FieldDefs().clear();
  cdsReportDataSet->SetData(data::DataPacket::FromVariant(packet));
}

// ---------------------------------------------------------------- preview

void Tfrm_yzprintset::Preview() {
  // The first page button pressed after this preview starts from page 1 (see PriorPage and
  // NextPage).
  firstNav_ = true;
  DiscardPreview();  // pressing the button already discards the shown preview
  if (text::Trim(patientId_).empty()) {
    ShowBox("请选取病人", box::kHint, box::kOk);
    return;
  }
  // Continuation modes take their pages from the print logic; only page modes need a page from the
  // list.
  if (!ContinuationMode() && text::Trim(ActivePageList()->Text()).empty()) {
    ShowBox("请选取页号", box::kHint, box::kOk);
    return;
  }
  // The page the preview is made for; the page list may be emptied while the preview stays
  // (choosing the same mode again), the print still names this page.
  previewPage_ = ContinuationMode() ? 0 : ParsePage(ActivePageList()->Text());
  // The rows about to be loaded keep the logic's order until a continuation print sets its index
  // below.
  cdsReportDataSet->SetIndexFieldNames("");
  curPage_ = 0;
  building_ = false;
  mode_ = "preview";
  const Settings& st = Session().settings;
  if (!LoadReport(longActive_ ? st.long_order_report_code : st.once_order_report_code)) return;

  // The window divides row numbers by the rows per page: a configuration without them is
  // refused here instead.
  rowsInUse_ = ActiveRowsPerPage();
  if (rowsInUse_ <= 0) {
    ShowBox("医嘱单每页行数设置不正确（" + std::to_string(rowsInUse_) + "），不能打印", box::kHint, box::kOk);
    return;
  }
  VariantArray info{Variant(patientId_), Variant(admissTimes_), Variant(KindCode())};
  Variant used = dmc_print->Call("GetInfoForView", info);
  // The page a continuation starts on is derived from the logic's GetInfoForView answer and the
  // rows per page; a null answer counts as 0.
  startPage_ = StartPageFor(used.IsNull() ? 0 : used.ToInt(), rowsInUse_);
  if (report::Element* e = Layout().FindElement("lbl_ordername")) e->enabled = false;

  LoadRowsByMode();
  if (ContinuationMode() && cdsReportDataSet->Active()) cdsReportDataSet->SetIndexFieldNames("alter_print_order");
  // cds_temp keeps the rows as loaded. Print restores them from it in stop and cancel modes,
  // because printing in those modes blanks the report rows field by field.
  CopyRows(*cdsReportDataSet, *cds_temp);
  topOffset_ = longActive_ ? st.LONG_TOP : st.ONCE_TOP;
  leftOffset_ = longActive_ ? st.LONG_LEFT : st.ONCE_LEFT;
  SetUpAndPreview();
}

void Tfrm_yzprintset::LoadRowsByMode() {
  // Continuation runs the report's own query for the patient and then the layout step. The
  // rearrange mode asks the logic for its rows. Every other mode asks the logic for a page range.
  const bool sequence = longActive_ ? btn_long_sequence->Checked() : btn_sequence_pr->Checked();
  if (sequence) {
    SetParamValue("spid", patientId_);
    if (!OpenReportData()) return;
    LayoutStep("preview");
    return;
  }
  if (longActive_ && btn_rearrange->Checked()) {
    SetParamValue("spid", patientId_);
    VariantArray args{Variant(patientId_), Variant(admissTimes_), Variant("1"), Variant(""), Variant(""),
                      Variant("rearrange")};
    SetRowsFrom(dmc_print->Call("GetPrintData", args), true);
    // The rearranged sheet opens with an empty line; without running orders there is nothing
    // to put it before.
    if (cdsReportDataSet->Active()) {
      cdsReportDataSet->First();
      cdsReportDataSet->Insert();
      cdsReportDataSet->FieldByName("patient_id").SetAsString(patientId_);
      // The leading empty row has act_order_no 0 and print order 0. It therefore sorts first under
      // the alter_print_order index, and the order dialog's filter (act_order_no > 0) leaves it
      // out, so it cannot be moved.
      cdsReportDataSet->FieldByName("act_order_no").SetValue(Variant(0));
      cdsReportDataSet->FieldByName("alter_print_order").SetValue(Variant(0));
      cdsReportDataSet->Post();
    }
    LayoutStep("preview");
    return;
  }
  const std::string mode = ModeName();
  const int chosen = previewPage_;
  // A "later" mode sends 20000 as the second page argument; the other page modes send the chosen
  // page twice, e.g. page 3 gives (3, 3).
  const bool later = mode == "btn_somepage_later" || mode == "btn_long_somepagelater";
  const char* sent = later ? "somepage_later"
                     : (mode == "btn_cancel" || mode == "btn_long_cancel") ? "cancel"
                     : mode == "btn_long_stop" ? "stop" : "somepage";
  VariantArray args{Variant(patientId_), Variant(admissTimes_), Variant(KindCode()), Variant(chosen),
                    Variant(later ? 20000 : chosen), Variant(sent)};
  // Only the long sheet lets the packet replace the existing field definitions.
  SetRowsFrom(dmc_print->Call("GetPrintData", args), longActive_);
}

// Sends the current rows, the sheet length and the continuation count to Write_Return_PrintData.
// The call can change the last two inside the argument array, which is why they are read back from
// it. Returns false, with the report rows closed, when there were no rows or when the logic
// answered null or gave a sheet length of 0 or less. Otherwise the answer becomes the report's
// rows and the page counts follow from it.
bool Tfrm_yzprintset::LayoutStep(const std::string& mode) {
  CopyRows(*cdsReportDataSet, *cds_write);
  Variant result;
  if (cdsReportDataSet->Active() && !cdsReportDataSet->IsEmpty()) {
    VariantArray args{Variant(KindName()), Variant(mode),     Variant(patientId_), Variant(admissTimes_),
                      cds_write->Data().ToVariant(), sheetLength_, contCount_};
    result = dmc_print->Call("Write_Return_PrintData", args);
    sheetLength_ = args[5];
    contCount_ = args[6];
  }
  // With both flags off, the row handlers do no paging or heading work until a preview or a print
  // turns one on again.
  building_ = false;
  contPrinting_ = false;
  cds_return->Close();
  cdsReportDataSet->Close();
  if (result.IsNull()) return false;
  // BeforeSheetRow takes row numbers modulo the sheet length, so a length of 0 or less cannot be
  // used.
  if (SheetLength() <= 0) {
    ShowBox("打印服务返回的医嘱单行数不正确（" + std::to_string(SheetLength()) + "），不能打印", box::kHint, box::kOk);
    return false;
  }
  cds_return->SetData(data::DataPacket::FromVariant(result));
  cdsReportDataSet->FieldDefs().clear();
  cdsReportDataSet->SetData(cds_return->Data());
  pageCount_ = PagesFor(cdsReportDataSet->RecordCount(), rowsInUse_);
  // For example, 3 pages starting on page 5 end on page 7.
  lastPage_ = pageCount_ + startPage_ - 1;
  return true;
}

// Fills the heading labels from cds_patient's current row, which FormCreate filtered to the
// caller's patient. Without a row, every heading label is emptied; elements the layout lacks are
// skipped.
void Tfrm_yzprintset::SetHeading() {
  report::Layout& l = Layout();
  auto caption = [&](const char* element, std::string value) {
    if (report::Element* e = l.FindElement(element)) e->text = std::move(value);
  };
  const bool row = cds_patient->Active() && !cds_patient->IsEmpty();
  caption("lbl_name", row ? FieldTextOf(*cds_patient, "field_name") : "");
  caption("lbl_dept_name", row ? FieldTextOf(*cds_patient, "field_dept") : "");
  caption("lbl_ward_name", row ? FieldTextOf(*cds_patient, "field_ward") : "");
  caption("lbl_bed_no", row ? text::Substr(FieldTextOf(*cds_patient, "bed_no"), 5, 20) : "");
  caption("lbl_inpatient_no", row ? FieldTextOf(*cds_patient, "field_inpatient_no") : "");
}

void Tfrm_yzprintset::SetUpAndPreview() {
  SetHeading();
  // A continuation numbers its pages from its start page, a page mode from the chosen page.
  // Setting building_ lets AfterSheetRow number the pages of this run.
  curPage_ = ContinuationMode() ? startPage_ : previewPage_;
  building_ = true;
  report::Document doc = RunSheet();
  ShowPreview(std::move(doc), Layout().reports[0].name);
}

report::Document Tfrm_yzprintset::RunSheet() {
  report::Layout& l = Layout();
  report::Document all;
  // Each report of the layout runs in turn and its pages are appended. A later report starts
  // numbering at curPage_ as AfterSheetRow left it.
  for (int i = 0; i < static_cast<int>(l.reports.size()); ++i) {
    // Each run lays the rows onto the configured lines of the sheet; the offsets move the print
    // on the paper for this run only, so a run again never adds them twice.
    l.reports[static_cast<size_t>(i)].rowsPerPage = rowsInUse_;
    report::BandedEngine engine(l, i);
    engine.BeforeRow = [this](report::RowContext& ctx) { BeforeSheetRow(ctx); };
    engine.AfterRow = [this](report::RowContext& ctx) { AfterSheetRow(ctx); };
    engine.SetOffsets(topOffset_, leftOffset_);
    engine.SetFirstPageNumber(curPage_);
    report::Document doc = engine.Run();
    for (auto& p : doc.pages) all.pages.push_back(std::move(p));
  }
  return all;
}

// Page numbers: the report moves off row n.
void Tfrm_yzprintset::AfterSheetRow(report::RowContext& ctx) {
  // With r = 20 rows, 3 pages, curPage_ 5 and lastPage_ 7: rows 1 to 19 show 5, row 21 advances to
  // 6, and rows past 40 show 7. Rows 20 and 22 to 40 leave the label as it is.
  if (!building_ && !contPrinting_) return;
  const int n = ctx.row, r = rowsInUse_;
  report::Element* label = Layout().FindElement("lbl_pageno");
  auto show = [&](int page) {
    if (label) label->text = std::to_string(page);
  };
  if (n < r) {
    show(curPage_);
  } else if (n > (pageCount_ - 1) * r) {
    show(lastPage_);
  } else if (n % r == 1) {
    show(++curPage_);
  }
}

// What the row now current prints.
void Tfrm_yzprintset::BeforeSheetRow(report::RowContext& ctx) {
  data::DataSet& ds = *cdsReportDataSet;
  const bool cancelMode = longActive_ ? btn_long_cancel->Checked() : btn_cancel->Checked();
  // In a preview a cancelled order is struck out. In print, the row keeps no field but the name,
  // which is the cancel line for a cancelled order and empty for every other order.
  if (cancelMode) {
    report::Element& name = Layout().ElementByName("txt_ordername");
    const bool cancelled = text::Trim(FieldTextOf(ds, "deleted_flag")) == "1";
    if (mode_ == "preview") {
      name.font.strikeOut = cancelled;
    } else {
      name.font.strikeOut = false;
      ds.Edit();
      for (int i = 0; i < ds.FieldCount(); ++i) ds.FieldAt(i).SetValue(Variant());
      ds.FieldByName("order_name").SetAsString(cancelled ? kCancelLine : "");
      ds.Post();
    }
  }
  // In a stop print each row is blanked and prints "." as its name; a row with stop_flag 0 keeps
  // its end date, end time and signers, which are read before the blanking. Rows with stop_flag 0
  // and both end fields set are listed in cds_stop_flag, which Print sends only after a successful
  // print.
  if (longActive_ && btn_long_stop->Checked() && mode_ == "print" && !ds.Eof()) {
    ds.Edit();
    const std::string stopFlag = FieldTextOf(ds, "stop_flag"), endDate = FieldTextOf(ds, "end_date"),
                      endTime = FieldTextOf(ds, "end_time"), doctor = FieldTextOf(ds, "d_signer2"),
                      nurse = FieldTextOf(ds, "n_signer2");
    const Variant orderNo = ds.FieldByName("act_order_no").Value();
    const bool endsKnown = !ds.FieldByName("end_date").IsNull() && !ds.FieldByName("end_time").IsNull();
    if (endsKnown && stopFlag == "0") cds_stop_flag->AppendRecord({orderNo});
    for (int i = 0; i < ds.FieldCount(); ++i) ds.FieldAt(i).SetValue(Variant());
    ds.FieldByName("order_name").SetAsString(".");
    if (stopFlag == "0") {
      ds.FieldByName("end_date").SetAsString(endDate);
      ds.FieldByName("end_time").SetAsString(endTime);
      ds.FieldByName("d_signer2").SetAsString(doctor);
      ds.FieldByName("n_signer2").SetAsString(nurse);
    }
    ds.Post();
  }
  if (contPrinting_) {
    // While a continuation prints, the labels switch at the first row of each sheet. With a sheet
    // length of 25 and a continuation count above 0, row 1 prints without them and row 26 turns
    // them on. Otherwise, any row past the first sheet turns them on.
    const int n = ctx.row, sheet = SheetLength();
    if (ContinuationCount() > 0 && ContinuationMode() && n % sheet == 1) {
      SetLabels(Layout(), n >= sheet);
    } else if (n > sheet) {
      SetLabels(Layout(), true);
    }
  }
}

// ---------------------------------------------------------------- print

bool Tfrm_yzprintset::SendToPrinter(const report::Document& doc) {
  // A failure is reported to the user and returns false, so the caller books nothing.
  try {
    PrintDocument(doc, Layout().reports[0].name);
    return true;
  } catch (const std::exception& e) {
    ui::App().MessageBox(std::string("打印失败：") + e.what(), "错误", ui::MsgIcon::Error, ui::mbOK);
    return false;
  }
}

void Tfrm_yzprintset::Print() {
  // Printing needs a shown preview and open rows.
  if (!cdsReportDataSet->Active() || !qrpView->HasDocument() || !ReportLayout()) {
    ShowBox("没有可打印的数据！", box::kHint, box::kOk);
    return;
  }
  report::Layout& l = Layout();
  const bool stopMode = longActive_ && btn_long_stop->Checked();
  const bool cancelMode = longActive_ ? btn_long_cancel->Checked() : btn_cancel->Checked();
  if (stopMode || cancelMode) {
    // A stop or cancel print starts from the rows as loaded, because a previous print blanked
    // them, and it prints without labels.
    cdsReportDataSet->SetData(cds_temp->Data());
    SetLabels(l, false);
  }
  // Emptying the list first means only the stops of this print are sent afterwards.
  cds_stop_flag->EmptyDataSet();
  mode_ = "print";
  // A printed sheet carries texts only; the preview shows the ruling.
  TextsOnly texts(l);

  if (ContinuationMode()) {
    // The logic lays the rows out again in print mode; its answer replaces the previewed rows and
    // the page count.
    if (!LayoutStep("print")) {
      ShowBox("没有可打印的数据！", box::kHint, box::kOk);
      return;
    }
    cdsReportDataSet->SetIndexFieldNames("alter_print_order");
    curPage_ = 0;
    contPrinting_ = true;
    curPage_ = startPage_;
    // The prompt names the page count and the patient's page to put into the printer before the
    // run starts.
    ShowBox("共有" + std::to_string(pageCount_) + "页医嘱," + "请放入病人" + patientName_ + "的第 " +
                std::to_string(curPage_) + " 页医嘱",
            box::kHint, box::kOk);
    report::Document doc = RunSheet();
    // Cleared at once so that later runs do not switch labels.
    contPrinting_ = false;
    if (!SendToPrinter(doc)) {
      building_ = true;  // the preview stays and can be printed again; nothing was booked
      return;
    }
    // The rows as they went onto the paper (with the user's order) are booked only now.
    int current = 0;
    VariantArray rows{cdsReportDataSet->ViewData(&current).ToVariant()};
    dmc_print->Call("Write_Print_Order", rows);
    // After the booking the preview is gone and the rows are closed, so a further print needs a
    // new preview.
    DiscardPreview();
    cdsReportDataSet->Close();
    return;
  }

  contPrinting_ = false;
  // A page mode prints from the page chosen for the preview.
  curPage_ = previewPage_;
  ShowBox("请放入病人" + patientName_ + "的第 " + std::to_string(curPage_) + " 页医嘱", box::kHint, box::kOk);
  report::Document doc = RunSheet();
  if (!SendToPrinter(doc)) return;
  // Stop flags change only after the sheet reached the printer, and only when at least one row was
  // listed.
  if (stopMode && !cds_stop_flag->IsEmpty()) {
    VariantArray rows{cds_stop_flag->Data().ToVariant()};
    dmc_print->Call("ChangeStopFlag", rows);
  }
}

// ---------------------------------------------------------------- row order

void Tfrm_yzprintset::ChangeRowOrder() {
  // Only a continuation preview can be reordered. The dialog works on a copy of the report rows,
  // writes them back only on its confirm button, and is destroyed at the end of the block. In
  // either case the preview is then rebuilt from the report rows in alter_print_order order.
  if (!qrpView->HasDocument() || !cdsReportDataSet->Active() || !ContinuationMode()) return;
  DiscardPreview();
  {
    ui::Owned<Tfrmalterorder> dialog(ui::Create<Tfrmalterorder>(this, cdsReportDataSet));
    dialog->ShowModal();
  }
  // Stops if the report rows were closed meanwhile.
  if (!cdsReportDataSet->Active()) return;
  cdsReportDataSet->SetIndexFieldNames("alter_print_order");
  mode_ = "preview";
  SetUpAndPreview();
}

}  // namespace yz
