/*
 * Implements the report window. A definition row is fetched by code from the print server, and its
 * stored JSON layout is installed as either a banded or a template engine layout. The report's
 * rows are then fetched through server calls, and the layout is run into documents that are
 * previewed, printed or exported to a workbook. The definition's flag steers each step: "x"
 * selects the template engine and its viewer, "1" and "x" fetch rows through sChangeSQL, and "6"
 * runs a stored procedure. Callers go LoadReport, then OpenReportData, then a run, preview or
 * print.
 */
#include "framework/childprintform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>

#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/packet.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/layout.h"
#include "platform/report/print.h"
#include "platform/ui/controls.h"

extern char** environ;

namespace yz {

namespace {

constexpr const char* kServerFault = "可能中间层服务器不正常";
constexpr const char* kDataFault = "或SQL语句或参数不正确!";
constexpr const char* kNotOne = "该报表定义不是1个。";
constexpr const char* kNoSheet = "无法调用Excel!";
constexpr const char* kInstallSheet = "请检查是否安装了Excel";

// Disconnects a connection when the scope ends, however it ends.
struct DisconnectAtEnd {
  TDCOMConnection* conn;
  ~DisconnectAtEnd() { conn->Disconnect(); }
};

std::string FieldText(data::DataSet& ds, const char* name) { return FieldTextOf(ds, name); }

// Opens a file with the desktop's opener without waiting for it.
void OpenWithDesktop(const std::string& path) {
  pid_t pid = 0;
  std::string prog = "xdg-open";
  std::vector<char*> argv{prog.data(), const_cast<char*>(path.c_str()), nullptr};
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw Error("The spreadsheet " + path + " cannot be opened: xdg-open is not available");
  int status = 0;
  waitpid(pid, &status, 0);  // xdg-open hands the file over and ends
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw Error("The spreadsheet " + path + " cannot be opened: no program opens .xlsx files");
}

std::string TempSheetPath(const std::string& base) {
  // The counter is atomic and shared by every call, and the process id keeps names of concurrent
  // processes apart. For base "orders", process 4321 and the first call, the file is
  // orders_4321_1.xlsx in the temporary directory; an empty base gives report_4321_1.xlsx.
  static std::atomic<int> serial{0};
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  std::string stem = base.empty() ? "report" : base;
  return (dir / (stem + "_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".xlsx")).string();
}

}  // namespace

std::string FieldTextOf(data::DataSet& ds, const char* name) {
  data::Field* f = ds.FindField(name);
  // A missing field and a null value both give an empty string, so callers cannot tell either from
  // an empty text.
  return f && !f->IsNull() ? f->AsString() : std::string();
}

TextsOnly::TextsOnly(report::Layout& layout) : layout_(layout) {
  layout_.SetFrameLines(false);
  layout_.SetEnabled(report::ElementClass::Shape, false);
}

// Both settings are switched on again regardless of their state before construction.
TextsOnly::~TextsOnly() {
  layout_.SetFrameLines(true);
  layout_.SetEnabled(report::ElementClass::Shape, true);
}

// These are function-local statics: each is created on first call and shared by every window of
// the process.
Trec_Report_data& Report_data() {
  static Trec_Report_data record;
  return record;
}

std::vector<PrintedDocument>& PrintRecord() {
  static std::vector<PrintedDocument> record;
  return record;
}

bool& PrintIntoRecordOnly() {
  static bool only = false;
  return only;
}

std::string& PrintFault() {
  static std::string fault;
  return fault;
}

// ---------------------------------------------------------------- TSheetSaveDialog

TSheetSaveDialog::TSheetSaveDialog(ui::Component* owner) : ui::Form(owner) {
  SetName("SaveDialog1");
  SetCaption("另存为");
  SetBorderStyle(ui::BorderStyle::Dialog);
  SetPosition(ui::Position::ScreenCenter);
  SetBounds(0, 0, 420, 130);
  edtFileName = new ui::Edit(this);
  edtFileName->SetName("edtFileName");
  edtFileName->SetParent(this);
  edtFileName->SetBounds(12, 12, 390, 22);
  lblFilter = new ui::Label(this);
  lblFilter->SetName("lblFilter");
  lblFilter->SetParent(this);
  lblFilter->SetBounds(12, 44, 390, 20);
  btnSave = new ui::Button(this);
  btnSave->SetName("btnSave");
  btnSave->SetParent(this);
  btnSave->SetCaption("保存");
  btnSave->SetBounds(240, 72, 75, 25);
  btnSave->Default = true;
  btnSave->ModalResult = ui::mrOk;
  btnCancel = new ui::Button(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("取消");
  btnCancel->SetBounds(325, 72, 75, 25);
  btnCancel->Cancel = true;
  btnCancel->ModalResult = ui::mrCancel;
}

std::string TSheetSaveDialog::Execute(const std::string& filter, ui::Component* owner) {
  ui::Owned<TSheetSaveDialog> dlg(ui::Create<TSheetSaveDialog>(owner));
  // The label shows the filter up to its first '|', or the whole filter when there is none; for
  // "Sheets|*.xlsx" it shows "Sheets".
  dlg->Filter = filter;
  // The filter's description part ("text|pattern").
  dlg->lblFilter->SetCaption(filter.substr(0, filter.find('|')));
  if (dlg->ShowModal() != ui::mrOk) return {};
  std::string name = text::Trim(dlg->edtFileName->Text());
  if (name.empty()) return {};
  // Only a name without an extension gets DefaultExt: "report" becomes "report.xlsx", while
  // "report.csv" is kept.
  if (std::filesystem::path(name).extension().empty()) name += "." + dlg->DefaultExt;
  return name;
}

// ---------------------------------------------------------------- TfrmChildprintForm

TfrmChildprintForm::TfrmChildprintForm(ui::Component* owner, const std::string& name)
    : TfrmChildForm(owner, name) {
  DmcGetData = new TDCOMConnection(this, "DmcGetData", kPrintServer, kPrintServerGuid);
  dmcUserPrintInterFace = new TDCOMConnection(this, "dmcUserPrintInterFace", kPrintServer, kPrintServerGuid);
  cdsUpdateSQL = new TClientDataSet(this, "cdsUpdateSQL");
  cdsUpdateSQL->Bind(DmcGetData, "DataSetProvider_SQL_io");
  cdsSQLParams = new TClientDataSet(this, "cdsSQLParams");
  cdsSQLParams->Bind(DmcGetData, "dspSQLParams");
  cdsReportDataSet = new TClientDataSet(this, "cdsReportDataSet");
  cdsReportDataSet->Bind(DmcGetData, "DataSetProvider_Results");
  cdsReportStoreProcDataSet = new TClientDataSet(this, "cdsReportStoreProcDataSet");
  cdsReportStoreProcDataSet->Bind(DmcGetData, "DataSetProvider_StoreProc_Results");

  stgReport = new ui::Panel(this);
  stgReport->SetName("stgReport");
  stgReport->SetParent(stgChildStage);
  stgReport->SetVisible(false);

  // Both viewers fill the stage. LoadReport shows ppView for template reports and qrpView for the
  // others, hiding the other viewer.
  qrpView = new report::ReportPreview(this);
  qrpView->SetName("qrpView");
  qrpView->SetParent(stgChildStage);
  qrpView->SetAlign(ui::Align::Client);
  ppView = new report::ReportPreview(this);
  ppView->SetName("ppView");
  ppView->SetParent(stgChildStage);
  ppView->SetAlign(ui::Align::Client);
  ppView->SetVisible(false);

  PopupMenu1 = new ui::PopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  print_set = PopupMenu1->Items().AddItem("打印设置", 0, [this](ui::Component&) { PrintSetup(); });
  print_set->SetName("print_set");
  // Exports cdsReportDataSet with maxFieldTag 0 and visible set, so it goes to a new temporary
  // file that is then opened, whatever report type is loaded.
  Execl1 = PopupMenu1->Items().AddItem(
      "导出Execl", 0, [this](ui::Component&) { ExportToExcel(*cdsReportDataSet, 0, "", true); });
  Execl1->SetName("Execl1");
  tbrButtonBase->SetPopupMenu(PopupMenu1);

  OnShowSheet = OpenWithDesktop;
}

TfrmChildprintForm::~TfrmChildprintForm() = default;

void TfrmChildprintForm::FormCreate() {
  // The base handler runs first: it retargets every connection the window owns (these two
  // included), applies the stored arrangement and maximizes the window.
  TfrmChildForm::FormCreate();
  dmcUserPrintInterFace->SetComputerName(AppServerName());
  // The layout reader knows every element class (labels to data images, the template
  // engine's bands) by its class name, so nothing needs registering here.
}

void TfrmChildprintForm::FormClose(ui::CloseAction& action) {
  // The base may return early after asking about unsaved changes, but the print interface is
  // disconnected in every case.
  TfrmChildForm::FormClose(action);
  dmcUserPrintInterFace->Disconnect();
}

void TfrmChildprintForm::FailBox(const std::string& text) {
  ui::App().MessageBox(text, "失败", ui::MsgIcon::Error, ui::mbOK);
}

void TfrmChildprintForm::ClearParams() {
  paramList_.clear();
  paramCount_ = 0;
  if (layout_) layout_->Env().ClearParamFunctions();
}

report::Layout& TfrmChildprintForm::Layout() const {
  if (!layout_) throw Error(Name() + ": no report is loaded");
  return *layout_;
}

TClientDataSet* TfrmChildprintForm::ReportDataSet() const {
  const std::string& flag = Report_data().report_flag;
  // Flags "1" and "x" read cdsReportDataSet. Any other flag, including "6" and the empty flag left
  // by a definition with no row, reads cdsReportStoreProcDataSet.
  return flag == "1" || flag == "x" ? cdsReportDataSet : cdsReportStoreProcDataSet;
}

bool TfrmChildprintForm::LoadReport(int code) {
  // Declared first so that every return and throw below, the layout checks included, ends with the
  // print interface disconnected.
  DisconnectAtEnd atEnd{dmcUserPrintInterFace};
  // Nothing of an earlier definition outlives a new load: its layout, template and
  // parameters go first.
  layout_.reset();
  templateName_.clear();
  ClearParams();
  qrpView->Clear();
  ppView->Clear();

  cdsUpdateSQL->Close();
  try {
    cdsUpdateSQL->FetchParams();
    // The first parameter, taken by position whatever its name, receives the code.
    if (cdsUpdateSQL->GetParams().Count() > 0) cdsUpdateSQL->GetParams()[0].SetValue(Variant(code));
    cdsUpdateSQL->Open();
  } catch (const std::exception&) {
    FailBox(kServerFault);
    return false;
  }

  Trec_Report_data& rec = Report_data();
  bool hasRow = !cdsUpdateSQL->IsEmpty();
  if (hasRow) cdsUpdateSQL->First();
  data::Field* codeField = cdsUpdateSQL->FindField("report_code");
  // The record is overwritten before the row count is checked. No row leaves code 0 and empty
  // texts, and several rows leave the first row's values in Report_data after the failure.
  rec.report_code = hasRow && codeField ? codeField->AsInteger() : 0;
  rec.report_sql = hasRow ? FieldText(*cdsUpdateSQL, "report_sql") : std::string();
  rec.report_flag = hasRow ? FieldText(*cdsUpdateSQL, "report_flag") : std::string();
  if (cdsUpdateSQL->RecordCount() != 1) {
    FailBox(kNotOne);
    return false;
  }

  cdsSQLParams->Close();
  try {
    cdsSQLParams->FetchParams();
    auto& params = cdsSQLParams->GetParams();
    if (params.Count() > 0) {
      if (auto* p = params.FindParam("code")) p->SetValue(Variant(rec.report_code));
      if (auto* p = params.FindParam("name")) p->SetValue(Variant("%"));
      if (auto* p = params.FindParam("type")) p->SetValue(Variant("%"));
    }
    cdsSQLParams->Open();
  } catch (const std::exception&) {
    // A failed parameter fetch leaves cdsSQLParams closed, which OpenReportData treats as having
    // no parameter rows.
    cdsSQLParams->Close();
    FailBox(kServerFault);  // loading goes on without parameter rows
  }

  const std::string where = "Report " + std::to_string(rec.report_code);
  if (rec.report_flag == "x") {
    templateName_ = FieldText(*cdsUpdateSQL, "short_name");
    data::Field* tmpl = cdsUpdateSQL->FindField("sql_view");
    qrpView->Hide();
    ppView->Show();
    // For the template engine, a missing or blank sql_view ends the load with false and no box,
    // after the viewers have already been switched.
    if (!tmpl || tmpl->IsNull() || text::Trim(tmpl->AsString()).empty()) return false;
    layout_ = std::make_unique<report::Layout>(report::Layout::FromJson(tmpl->AsString()));
    if (layout_->engine != report::EngineKind::Template)
      throw Error(where + ": the template '" + templateName_ + "' is not a template engine layout");
  } else {
    ppView->Hide();
    qrpView->Show();
    data::Field* stream = cdsUpdateSQL->FindField("report_com");
    if (!stream || stream->IsNull()) return false;
    // The banded layout is parsed into a local and installed only after its engine kind has been
    // checked.
    auto layout = std::make_unique<report::Layout>(report::Layout::FromJson(stream->AsString()));
    if (layout->engine != report::EngineKind::Banded)
      throw Error(where + ": report_com holds a template engine layout, not a banded one");
    layout_ = std::move(layout);
  }
  if (layout_->reports.empty()) throw Error(where + ": the layout holds no report");
  // The binding depends on the stored flag, which is why Report_data is filled before this point.
  report::BindDataSet(*layout_, *ReportDataSet());
  return true;
}

bool TfrmChildprintForm::OpenReportData() {
  const Trec_Report_data& rec = Report_data();
  // Each parameter row becomes a parameter function (name to default value) and a list entry; for
  // example, name spid, type int and value 12 give "spid,int,12;".
  if (cdsSQLParams->Active() && !cdsSQLParams->IsEmpty()) {
    std::vector<std::pair<std::string, std::string>> fns;
    paramList_.clear();
    for (cdsSQLParams->First(); !cdsSQLParams->Eof(); cdsSQLParams->Next()) {
      std::string name = text::Trim(FieldText(*cdsSQLParams, "param_name"));
      std::string type = text::Trim(FieldText(*cdsSQLParams, "param_type"));
      std::string value = text::Trim(FieldText(*cdsSQLParams, "param_defaultvalue"));
      fns.emplace_back(name, value);
      paramList_.push_back(name + "," + type + "," + value + ";");
    }
    paramCount_ = static_cast<int>(paramList_.size());
    if (layout_) layout_->Env().SetParamFunctions(fns);
    cdsReportDataSet->Close();
    // In template reports, every label whose name equals a parameter name has its text replaced by
    // that parameter's value.
    if (rec.report_flag == "x" && layout_) {
      for (const auto& [name, value] : fns)
        for (report::Element* label : layout_->ElementsOf(report::ElementClass::Label))
          if (label->name == name) label->text = value;
    }
  } else {
    // Without parameter rows nothing is sent. The functions stay those of the definition now
    // loaded (a load starts with none): a stored-procedure run closes the parameter rows, and
    // running that report again must still print its Params_ values.
    paramList_.clear();
    paramCount_ = 0;
  }

  const std::string& flag = rec.report_flag;
  if (flag == "1" || flag == "x") {
    cdsReportDataSet->Close();
    DisconnectAtEnd atEnd{dmcUserPrintInterFace};
    try {
      dmcUserPrintInterFace->Connect();
      VariantArray args;
      // With parameters, the entries go as an array together with their count; with none, an empty
      // string and 0 are sent.
      if (paramCount_ > 0) {
        VariantArray list;
        for (const auto& e : paramList_) list.emplace_back(e);
        args = {Variant(rec.report_sql), Variant(std::move(list)), Variant(paramCount_), Variant()};
      } else {
        args = {Variant(rec.report_sql), Variant(std::string()), Variant(0), Variant()};
      }
      dmcUserPrintInterFace->Call("sChangeSQL", args);
      // The fourth slot goes in empty and is read back after the call as the data packet of the
      // report's rows.
      cdsReportDataSet->SetData(data::DataPacket::FromVariant(args[3]));
    } catch (const std::exception&) {
      FailBox(std::string(kServerFault) + "\n" + kDataFault);
      return false;
    }
    return true;
  }
  if (flag == "6") {
    DisconnectAtEnd atEnd{dmcUserPrintInterFace};
    try {
      std::string proc = text::Trim(rec.report_sql);
      VariantArray listArgs{Variant(), Variant(proc), Variant(), Variant()};
      dmcUserPrintInterFace->Call("sGetStoreParamList", listArgs);
      // The first slot answers how many values the procedure takes, with null counted as 0. A
      // negative count throws into the handler below, giving the same box and false.
      int count = listArgs[0].IsNull() ? 0 : listArgs[0].ToInt();
      if (count < 0) throw Error("sGetStoreParamList answered a negative parameter count");
      // The values the window put into the parameter rows are the ones sent: open rows are
      // read as they stand (a refetch would bring back the definition's defaults); closed
      // ones are fetched again.
      if (cdsSQLParams->Active()) {
        if (cdsSQLParams->State() != data::DataSetState::Browse) cdsSQLParams->Post();
      } else {
        cdsSQLParams->Open();
      }
      // The procedure takes the values from the last parameter row backwards; when it
      // wants more values than there are rows, the rest stay null.
      std::vector<std::string> rowValues;
      for (cdsSQLParams->First(); !cdsSQLParams->Eof(); cdsSQLParams->Next())
        rowValues.push_back(text::Trim(FieldText(*cdsSQLParams, "param_defaultvalue")));
      // With rows a, b, c and a count of 2, the values sent are c, b; with a count of 4, they are
      // c, b, a and a null.
      VariantArray values(static_cast<size_t>(count));
      for (size_t i = 0; i < values.size() && i < rowValues.size(); ++i)
        values[i] = Variant(rowValues[rowValues.size() - 1 - i]);
      cdsSQLParams->Close();
      cdsReportStoreProcDataSet->Close();
      // The third and fourth slots of the parameter list call are passed on unchanged.
      VariantArray callArgs{Variant(proc), listArgs[2], Variant(count), listArgs[3], Variant(std::move(values))};
      dmcUserPrintInterFace->Call("sChangeStoreProc", callArgs);
      cdsReportStoreProcDataSet->Open();
    } catch (const std::exception&) {
      FailBox(std::string(kServerFault) + "\n" + kDataFault);
      return false;
    }
    return true;
  }
  // Any other flag, the empty one included, fetches nothing and returns false without a box.
  return false;
}

report::Document TfrmChildprintForm::RunReport(int index) {
  report::Layout& l = Layout();
  // The index must name one of the layout's reports. The engine is chosen by the layout kind, and
  // on every run it receives this window's row hooks and first page number.
  if (index < 0 || index >= static_cast<int>(l.reports.size()))
    throw Error(Name() + ": the loaded layout has no report " + std::to_string(index));
  std::unique_ptr<report::ReportEngine> engine;
  if (l.engine == report::EngineKind::Template)
    engine = std::make_unique<report::TemplateEngine>(l, index);
  else
    engine = std::make_unique<report::BandedEngine>(l, index);
  engine->BeforeRow = BeforeRow;
  engine->AfterRow = AfterRow;
  engine->SetFirstPageNumber(FirstPageNumber);
  return engine->Run();
}

void TfrmChildprintForm::SetParamValue(const std::string& prefix, const std::string& value) {
  data::DataSet& params = *cdsSQLParams;
  if (!params.Active()) return;
  for (params.First(); !params.Eof(); params.Next()) {
    // rfind from position 0 tests for a prefix, so "times" matches a row named "times_from" and an
    // empty prefix matches the first row. Only the first match is changed, and the cursor stays on
    // it.
    if (text::Trim(FieldText(params, "param_name")).rfind(prefix, 0) != 0) continue;
    params.Edit();
    params.FieldByName("param_defaultvalue").SetAsString(value);
    params.Post();
    return;
  }
}

ui::ToolButton* TfrmChildprintForm::AddTool(ui::ToolBar* bar, const char* name, const char* caption,
                                            std::function<void()> run) {
  auto* b = ui::Add<ui::ToolButton>(this, bar, name, {}, caption);
  if (run) b->OnClick = [run = std::move(run)](ui::Component&) { run(); };
  return b;
}

void TfrmChildprintForm::PreviewReport() {
  report::Document doc = RunReport(0);
  const std::string& name = Layout().reports[0].name;
  // A shared copy goes into the record before the document itself is moved into the viewer that
  // the loaded flag selects.
  PrintRecord().push_back({"preview", name.empty() ? Caption() : name, std::make_shared<report::Document>(doc)});
  (IsTemplateReport() ? ppView : qrpView)->SetDocument(std::move(doc));
}

void TfrmChildprintForm::ShowPreview(report::Document doc, const std::string& report) {
  PrintRecord().push_back({"preview", report.empty() ? Caption() : report, std::make_shared<report::Document>(doc)});
  qrpView->SetDocument(std::move(doc));
}

void TfrmChildprintForm::PrintDocument(const report::Document& doc, const std::string& report) {
  SendDocument(doc, report.empty() ? Caption() : report);
}

void TfrmChildprintForm::SendDocument(const report::Document& doc, const std::string& title) {
  // A set fault throws before anything is recorded. After recording, PrintIntoRecordOnly stops
  // here; otherwise a set OnPrintDocument takes the place of the print service.
  if (!PrintFault().empty()) throw Error(PrintFault());
  PrintRecord().push_back({"print", title, std::make_shared<report::Document>(doc)});
  if (PrintIntoRecordOnly()) return;
  // Printer settings come from the viewer of the loaded report type, so a set-up made in qrpView
  // does not apply to template reports.
  const report::PrintSettings& settings = (IsTemplateReport() ? ppView : qrpView)->Printer;
  if (OnPrintDocument) {
    OnPrintDocument(doc, settings, title);
    return;
  }
  report::PrintDocument(doc, settings.destination, title, settings.copies);
}

void TfrmChildprintForm::PrintReport() {
  report::Layout& l = Layout();
  // A template layout prints only its first report, titled by the template name or else the
  // caption. A banded layout prints each report in order under its own name, and a failing report
  // stops those after it.
  if (IsTemplateReport()) {
    SendDocument(RunReport(0), templateName_.empty() ? Caption() : templateName_);
    return;
  }
  ui::BusyCursor busy;
  for (int i = 0; i < static_cast<int>(l.reports.size()); ++i) {
    const std::string& name = l.reports[static_cast<size_t>(i)].name;
    SendDocument(RunReport(i), name.empty() ? Caption() : name);
  }
}

void TfrmChildprintForm::PrintSetup() {
  if (IsTemplateReport() || !qrpView->HasDocument()) return;
  report::PrinterSetupDialog::Execute(qrpView->Printer, this);
}

bool TfrmChildprintForm::ExportToExcel(data::DataSet& ds, int maxFieldTag, const std::string& fileName, bool visible) {
  if (!ds.Active()) return false;
  ui::BusyCursor busy;
  std::string target = fileName;
  // A given file name is used as it is. Without one, a hidden export asks through the save dialog
  // (Cancel returns false), and a visible one writes a new temporary file named after the dataset.
  if (!visible && target.empty()) {
    target = TSheetSaveDialog::Execute(kSheetFilter, this);
    if (target.empty()) return false;
  }
  if (visible && target.empty()) target = TempSheetPath(ds.Name);
  try {
    if (!report::ExportToXlsx(ds, maxFieldTag, target)) return false;
    if (visible && OnShowSheet) OnShowSheet(target);
  } catch (const std::exception&) {
    ui::App().MessageBox(std::string(kNoSheet) + "\n" + kInstallSheet, "提示", ui::MsgIcon::Information, ui::mbOK);
    return false;
  }
  return true;
}

}  // namespace yz
