// The order sheet print window: controls, opening, the sheet pages and their print modes,
// the page lists, the reset of the print state, page navigation and closing.
#include "printing/yzprintset.h"

#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/property.h"

namespace yz {

namespace {

// Server objects the four connections bind to, each named together with its class id.
constexpr const char* kPrintLogic = "yz_logic1.yz_comprint";
constexpr const char* kPrintLogicGuid = "{90C6C631-4F48-4511-8856-1D1F6B30303B}";
constexpr const char* kActPatient = "yz_data.rt_com_yz_zy_actpatient";
constexpr const char* kActPatientGuid = "{843DB138-05AB-423E-AB7D-5C06E68CCB47}";
constexpr const char* kOrderPrint = "yz_data.rt_com_yz_yz_order_print";
constexpr const char* kOrderPrintGuid = "{EAE61297-DA87-41F8-848E-655A4B7E3D0E}";
constexpr const char* kConfigure = "yz_data.rt_comYzConfiger";
constexpr const char* kConfigureGuid = "{7300ED5A-975C-4ABF-86C2-6B01DBF956AD}";

// Sets the parameter if it exists, otherwise adds it with the given type, so reopening a dataset
// with new values never doubles a parameter.
void SetParam(TClientDataSet& cds, const char* name, data::FieldType type, Variant value) {
  data::Params& p = cds.GetParams();
  if (data::Param* found = p.FindParam(name)) found->SetValue(std::move(value));
  else p.Add(data::Param(name, type, std::move(value)));
}

}  // namespace

YZ_PROPS(Tfrm_yzprintset, TfrmChildprintForm,
         YZ_READONLY(LongActive),
         YZ_READONLY(StartPage),
         YZ_READONLY(PageCountOfData),
         YZ_READONLY(CurrentPageNo),
         YZ_READONLY(LastPageNo),
         YZ_READONLY(RowsInUse),
         YZ_READONLY(SheetLength),
         YZ_READONLY(ContinuationCount),
         YZ_READONLY(PreviewShown))

Tfrm_yzprintset::Tfrm_yzprintset(ui::Component* owner, data::DataSet* patient)
    : TfrmChildprintForm(owner, "frm_yzprintset"), callerPatient_(patient) {
  SetCaption("医嘱单打印窗口");
  // The connections are only created here; FormCreate connects them and FormClose disconnects
  // them.
  dmc_print = new TDCOMConnection(this, "dmc_print", kPrintLogic, kPrintLogicGuid);
  dmc_zy_actpatient = new TDCOMConnection(this, "dmc_zy_actpatient", kActPatient, kActPatientGuid);
  dmc_yz_order_print = new TDCOMConnection(this, "dmc_yz_order_print", kOrderPrint, kOrderPrintGuid);
  dmc_yz_configure = new TDCOMConnection(this, "dmc_yz_configure", kConfigure, kConfigureGuid);
  cds_patient = new TClientDataSet(this, "cds_patient");
  // Bound datasets open through their connection's provider. The unbound ones (cds_patient_id,
  // cds_stop_flag, cds_write, cds_return, cds_temp) are filled locally.
  cds_patient->Bind(dmc_zy_actpatient, "dsp_order_patient");
  dts_patient = new TDataSource(this, "dts_patient", cds_patient);
  cds_patient_id = new TClientDataSet(this, "cds_patient_id");
  cds_yz_configure = new TClientDataSet(this, "cds_yz_configure");
  cds_yz_configure->Bind(dmc_yz_configure, "dspYzConfigure");
  cds_page_no = new TClientDataSet(this, "cds_page_no");
  cds_page_no->Bind(dmc_yz_order_print, "dsp_page_no");
  cds_stop_page_no = new TClientDataSet(this, "cds_stop_page_no");
  cds_stop_page_no->Bind(dmc_yz_order_print, "dsp_get_stoppage_no");
  cds_stop_flag = new TClientDataSet(this, "cds_stop_flag");
  cds_write = new TClientDataSet(this, "cds_write");
  cds_return = new TClientDataSet(this, "cds_return");
  cds_temp = new TClientDataSet(this, "cds_temp");
  BuildControls();
}

Tfrm_yzprintset::~Tfrm_yzprintset() = default;

void Tfrm_yzprintset::BuildControls() {
  SetBounds(0, 0, 900, 640);
  lblTitle = ui::Add<ui::Label>(this, this, "lblTitle", {8, 4, 200, 24}, "医嘱单打印");
  lblNote = ui::Add<ui::Label>(this, this, "lblNote", {220, 8, 320, 16}, "注意：只有续打时允许调整打印顺序");
  ui::Font red = lblNote->GetFont();
  red.Color = ui::clRed;
  lblNote->SetFont(red);
  DBLookupComboBox1 = ui::Add<ui::ComboBox>(this, this, "DBLookupComboBox1", {560, 4, 220, 21});
  DBLookupComboBox1->SetEnabled(false);

  tbrPrint = ui::Add<ui::ToolBar>(this, this, "tbrPrint", {0, 30, 900, 26});
  tbrPrint->ShowCaptions = true;
  auto tool = [&](const char* name, const char* caption, std::function<void()> run) {
    return AddTool(tbrPrint, name, caption, std::move(run));
  };
  ToolButton1 = tool("ToolButton1", "预览&V", [this] { Preview(); });
  ToolButton2 = tool("ToolButton2", "打印&P", [this] { Print(); });
  ToolButton8 = tool("ToolButton8", "设置", [this] { PrintSetup(); });
  ToolButton6 = tool("ToolButton6", "首页", [this] { FirstPage(); });
  ToolButton4 = tool("ToolButton4", "上页", [this] { PriorPage(); });
  ToolButton5 = tool("ToolButton5", "下页", [this] { NextPage(); });
  ToolButton7 = tool("ToolButton7", "末页", [this] { LastPage(); });
  ToolButton10 = tool("ToolButton10", "调整", [this] { ChangeRowOrder(); });
  ToolButton11 = tool("ToolButton11", "清空", [this] { ResetPrintState(); });
  ToolButton3 = tool("ToolButton3", "退出&E", [this] { Close(); });

  // The sheet bar: a page button per sheet kind, each opening its group of modes.
  bar_yz_class = ui::Add<ui::Panel>(this, this, "bar_yz_class", {0, 60, 180, 560});
  bar_btn_once = ui::Add<ui::Button>(this, bar_yz_class, "bar_btn_once", {4, 4, 170, 24}, "临时医嘱");
  bar_btn_long = ui::Add<ui::Button>(this, bar_yz_class, "bar_btn_long", {4, 32, 170, 24}, "长期医嘱");
  bar_btn_once->OnClick = [this](ui::Component&) { ChooseSheet(false); };
  bar_btn_long->OnClick = [this](ui::Component&) { ChooseSheet(true); };
  pnl_once = ui::Add<ui::Panel>(this, bar_yz_class, "pnl_once", {4, 60, 170, 260});
  pnl_long = ui::Add<ui::Panel>(this, bar_yz_class, "pnl_long", {4, 60, 170, 260});
  // y counts the radios of the panel being filled. Each radio sits 26 pixels below the previous
  // one and the page list goes below the last; y restarts at 0 for the long panel.
  int y = 0;
  auto radio = [&](ui::Panel* parent, const char* name, const char* caption) {
    auto* r = ui::Add<ui::RadioButton>(this, parent, name, {4, 4 + 26 * y++, 160, 22}, caption);
    r->OnClick = [this, r](ui::Component&) { ChooseMode(r); };
    return r;
  };
  btn_sequence_pr = radio(pnl_once, "btn_sequence_pr", "一般打印（续打）");
  btn_somepage = radio(pnl_once, "btn_somepage", "打印单页医嘱");
  btn_somepage_later = radio(pnl_once, "btn_somepage_later", "打印某页后医嘱");
  btn_cancel = radio(pnl_once, "btn_cancel", "打印撤消医嘱");
  auto pageList = [&](ui::Panel* parent, const char* label, const char* name) {
    ui::Add<ui::Label>(this, parent, label, {4, 4 + 26 * y, 70, 20}, "选择页号：");
    return ui::Add<ui::ComboBox>(this, parent, name, {76, 4 + 26 * y, 80, 21});
  };
  cbx_pageno = pageList(pnl_once, "lbl_once_page", "cbx_pageno");
  y = 0;
  btn_long_sequence = radio(pnl_long, "btn_long_sequence", "一般打印（续打）");
  btn_rearrange = radio(pnl_long, "btn_rearrange", "打印重整医嘱");
  btn_longsomepage = radio(pnl_long, "btn_longsomepage", "打印单页医嘱");
  btn_long_somepagelater = radio(pnl_long, "btn_long_somepagelater", "打印某页后医嘱");
  btn_long_cancel = radio(pnl_long, "btn_long_cancel", "打印撤消医嘱");
  btn_long_stop = radio(pnl_long, "btn_long_stop", "打印停止医嘱");
  cbx_long_pageno = pageList(pnl_long, "lbl_long_page", "cbx_long_pageno");
  // Page lists accept only listed pages and start disabled until a page mode is chosen. They are
  // filled from the server each time they drop down.
  for (ui::ComboBox* list : {cbx_pageno, cbx_long_pageno}) {
    list->Style = ui::ComboStyle::DropDownList;
    list->SetEnabled(false);
    list->OnDropDown = [this, list](ui::Component&) { FillPageList(list); };
    list->OnSelect = [this, list](ui::Component&) { PageChosen(list); };
  }
  // Nothing but the first mode of each page is chosen at opening; the checks run no handler
  // yet (the handlers are wired above, so the flags are set quietly).
  for (ui::RadioButton* first : {btn_sequence_pr, btn_long_sequence}) {
    auto keep = std::move(first->OnClick);
    first->SetChecked(true);
    first->OnClick = std::move(keep);
  }
  // The cancel modes stay off unless FormCreate finds print_erase 0 in the configuration.
  btn_cancel->SetEnabled(false);
  btn_long_cancel->SetEnabled(false);
  // The long-term panel is the one shown at opening.
  pnl_once->SetVisible(false);

  stgReport->SetParent(this);
  qrpView->SetParent(this);
  qrpView->SetAlign(ui::Align::None);
  qrpView->SetBounds(184, 60, 710, 560);
}

void Tfrm_yzprintset::Connect(bool on) {
  for (TDCOMConnection* c : {dmc_print, dmc_zy_actpatient, dmc_yz_order_print, dmc_yz_configure}) {
    if (on) {
      // Each connection is pointed at the application server before it connects.
      c->SetComputerName(AppServerName());
      c->Connect();
    } else {
      c->Disconnect();
    }
  }
}

void Tfrm_yzprintset::FormCreate() {
  TfrmChildprintForm::FormCreate();
  // cds_patient_id has one string column for the chosen patient; FillPageList requires a row in
  // it.
  cds_patient_id->FieldDefs().clear();
  data::AddFields(*cds_patient_id, {{"patient_id", data::FieldType::String, 12}});
  cds_patient_id->CreateDataSet();
  // cds_stop_flag collects the order numbers of printed stops (see BeforeSheetRow).
  data::AddFields(*cds_stop_flag, {{"act_order_no", data::FieldType::Float}});
  cds_stop_flag->CreateDataSet();
  // Connecting has to come before the bound datasets open below.
  Connect(true);

  const SessionContext& s = Session();
  std::string callerId = callerPatient_ ? FieldTextOf(*callerPatient_, "patient_id") : std::string();
  cds_patient->Close();
  SetParam(*cds_patient, "iward", data::FieldType::String, Variant(s.admiss_ward));
  SetParam(*cds_patient, "idept", data::FieldType::String, Variant(s.admiss_dept));
  cds_patient->Open();
  // Single quotes are doubled so the id stays one literal in the filter, e.g. a'b gives
  // patient_id='a''b'.
  cds_patient->SetFilter("patient_id='" + text::ReplaceAll(callerId, "'", "''") + "'");
  cds_patient->SetFiltered(true);
  if (!cds_patient->IsEmpty()) DBLookupComboBox1->SetText(FieldTextOf(*cds_patient, "compute1"));

  cds_yz_configure->Open();
  // Rows per page for each sheet kind; 0 when the configuration has no row.
  onceRows_ = cds_yz_configure->IsEmpty() ? 0 : cds_yz_configure->FieldByName("once_order_rows").AsInteger();
  longRows_ = cds_yz_configure->IsEmpty() ? 0 : cds_yz_configure->FieldByName("long_order_rows").AsInteger();
  if (text::Trim(FieldTextOf(*cds_yz_configure, "print_erase")) == "0") {
    btn_cancel->SetEnabled(true);
    btn_long_cancel->SetEnabled(true);
  }
  if (text::Trim(FieldTextOf(*cds_yz_configure, "stop_confirm")) == "0") {
    // A failed update is warned about like a failure the server answers; the window still
    // opens, the sheets print as the stops stand.
    VariantArray args{Variant(s.admiss_dept), Variant(s.admiss_ward)};
    bool failed = true;
    try {
      // A true answer counts as a failure, as does an exception.
      failed = dmc_yz_order_print->Call("UpdateStopOrder", args).ToBool();
    } catch (const std::exception&) {
      failed = true;
    }
    if (failed) ShowBox("修改停止医嘱信息失败", box::kHint, box::kOk);
  }
  cds_yz_configure->Close();

  // These match the modes checked at opening, so choosing either of them first discards nothing.
  lastOnceMode_ = "btn_sequence_pr";
  lastLongMode_ = "btn_long_sequence";
  patientId_ = callerId;
  std::string times = callerPatient_ ? FieldTextOf(*callerPatient_, "admiss_times") : std::string();
  // admiss_times is parsed like a page number, so text that is not a number gives 0.
  admissTimes_ = ParsePage(times);
  patientName_ = callerPatient_ ? text::Trim(FieldTextOf(*callerPatient_, "name")) : std::string();
  if (!patientId_.empty()) cds_patient_id->AppendRecord({Variant(patientId_)});
  // Navigation jumps to page 1 only after a preview sets this flag.
  firstNav_ = false;
}

void Tfrm_yzprintset::FormClose(ui::CloseAction& action) {
  // The preview is cleared before the base close; the connections are dropped last, after
  // cds_patient closes.
  DiscardPreview();
  TfrmChildprintForm::FormClose(action);
  cds_patient->Close();
  Connect(false);
}

// Parses the trimmed text as a whole number and returns 0 when it does not parse, e.g. " 12 "
// gives 12.
int Tfrm_yzprintset::ParsePage(const std::string& text) {
  int64_t n = 0;
  return ParseInteger(text::Trim(text), &n) ? static_cast<int>(n) : 0;
}

// ---------------------------------------------------------------- sheets and modes

void Tfrm_yzprintset::DiscardPreview() {
  // Clearing building_ stops AfterSheetRow from numbering pages for a discarded preview.
  qrpView->Clear();
  building_ = false;
}

void Tfrm_yzprintset::ChooseSheet(bool longTerm) {
  // Clicking the shown sheet's button again does nothing; switching shows that sheet's modes and
  // drops the preview.
  if (longTerm == longActive_) return;
  longActive_ = longTerm;
  pnl_long->SetVisible(longTerm);
  pnl_once->SetVisible(!longTerm);
  DiscardPreview();
}

// Returns the name of the checked radio in the shown sheet's panel, or empty when none is checked.
// LoadRowsByMode maps it to the mode string sent to the logic.
std::string Tfrm_yzprintset::ModeName() const {
  ui::Panel* group = longActive_ ? pnl_long : pnl_once;
  for (int i = 0; i < group->ControlCount(); ++i)
    if (auto* r = dynamic_cast<ui::RadioButton*>(group->Controls(i)); r && r->Checked()) return r->Name();
  return {};
}

bool Tfrm_yzprintset::ContinuationMode() const {
  // For the once sheet, continuation means its sequence mode; for the long sheet it also includes
  // the rearrange mode.
  return longActive_ ? btn_long_sequence->Checked() || btn_rearrange->Checked() : btn_sequence_pr->Checked();
}

bool Tfrm_yzprintset::PageMode() const {
  return !ContinuationMode();
}

void Tfrm_yzprintset::ChooseMode(ui::RadioButton* button) {
  bool isLong = button->Parent() == pnl_long;
  std::string& last = isLong ? lastLongMode_ : lastOnceMode_;
  // The preview is dropped only when the mode changes. The page list is emptied every time and is
  // usable only in page modes.
  if (button->Name() != last) {
    DiscardPreview();
    last = button->Name();
  }
  ui::ComboBox* list = isLong ? cbx_long_pageno : cbx_pageno;
  list->Items.clear();
  list->SetText("");
  bool continuation = button == btn_sequence_pr || button == btn_long_sequence || button == btn_rearrange;
  list->SetEnabled(!continuation);
}

void Tfrm_yzprintset::FillPageList(ui::ComboBox* list) {
  bool isLong = list == cbx_long_pageno;
  cds_patient_id->First();
  // A patient must be in cds_patient_id before the server is asked for pages.
  if (cds_patient_id->IsEmpty() || cds_patient_id->FieldByName("patient_id").IsNull()) {
    ShowBox(" 请先选择病人！", box::kHint, box::kOk);
    return;
  }
  cds_page_no->Close();
  SetParam(*cds_page_no, "spid", data::FieldType::String, Variant(patientId_));
  SetParam(*cds_page_no, "itimes", data::FieldType::Word, Variant(admissTimes_));
  SetParam(*cds_page_no, "salways_flag", data::FieldType::String, Variant(isLong ? "1" : "0"));
  bool cancel = isLong ? btn_long_cancel->Checked() : btn_cancel->Checked();
  // A cancel mode asks for deleted_flag 1 and other modes send "%" for it; every mode sends "%"
  // for the stop flag.
  SetParam(*cds_page_no, "sdeleted_flag", data::FieldType::String, Variant(cancel ? "1" : "%"));
  SetParam(*cds_page_no, "sstop_flag", data::FieldType::String, Variant("%"));
  // The stop mode takes its pages from the stop-page query, copied into cds_page_no so that the
  // loop below reads a single dataset.
  if (isLong && btn_long_stop->Checked()) {
    cds_stop_page_no->Close();
    SetParam(*cds_stop_page_no, "spid", data::FieldType::String, Variant(patientId_));
    SetParam(*cds_stop_page_no, "itimes", data::FieldType::Word, Variant(admissTimes_));
    cds_stop_page_no->Open();
    cds_page_no->CopyFrom(*cds_stop_page_no);
  } else {
    cds_page_no->Open();
  }
  list->Items.clear();
  lastPage_ = 0;
  // lastPage_ ends as the page of the last listed row, or 0 when no row is listed.
  for (cds_page_no->First(); !cds_page_no->Eof(); cds_page_no->Next()) {
    int page = cds_page_no->FieldByName("page_no").AsInteger();
    list->Items.push_back(std::to_string(page));
    lastPage_ = page;
  }
}

void Tfrm_yzprintset::PageChosen(ui::ComboBox* list) {
  int chosen = ParsePage(list->Text());
  // Counts the pages from the chosen one to the last listed: last 9 and chosen 4 give 6. The count
  // is 0 when no list was read.
  pageCount_ = lastPage_ != 0 ? lastPage_ - chosen + 1 : 0;
}

// ---------------------------------------------------------------- reset and navigation

void Tfrm_yzprintset::ResetPrintState() {
  // The patient comes again from the ward's list; when the list has no row for the caller's
  // patient, the caller's patient stays.
  if (cds_patient->Active() && !cds_patient->IsEmpty()) {
    std::string id = FieldTextOf(*cds_patient, "patient_id");
    if (!text::Trim(id).empty()) {
      patientId_ = id;
      admissTimes_ = cds_patient->FieldByName("admiss_times").AsInteger();
    }
  }
  if (text::Trim(patientId_).empty()) {
    ShowBox("请选取病人", box::kHint, box::kOk);
    return;
  }
  std::string kind = longActive_ ? "长期医嘱" : "临时医嘱";
  // Asks before the whole sheet kind is set back; Cancel leaves everything as it was.
  if (ShowBox("您是否确定将该病人所有" + kind + "重新打印？", box::kHint, box::kOkCancel) != box::kAnswerOk) return;
  for (ui::ComboBox* list : {cbx_pageno, cbx_long_pageno}) {
    list->Items.clear();
    list->SetText("");
  }
  DiscardPreview();
  VariantArray args{Variant(patientId_), Variant(admissTimes_), Variant(KindCode())};
  // A true answer from the logic reports success.
  bool done = dmc_yz_order_print->Call("ConVert_Print_Order", args).ToBool();
  ShowBox(done ? "清空成功！" : "清空失败！", box::kHint, box::kOk);
}

void Tfrm_yzprintset::FirstPage() {
  if (qrpView->HasDocument()) qrpView->First();
}

void Tfrm_yzprintset::LastPage() {
  if (qrpView->HasDocument()) qrpView->Last();
}

void Tfrm_yzprintset::PriorPage() {
  if (!qrpView->HasDocument()) return;
  // The first press after a preview goes to page 1 before stepping, so NextPage then shows page 2
  // and PriorPage stays on page 1.
  if (firstNav_) {
    qrpView->First();
    firstNav_ = false;
  }
  if (qrpView->PageNumber() > 1) qrpView->Prior();
}

void Tfrm_yzprintset::NextPage() {
  if (!qrpView->HasDocument()) return;
  if (firstNav_) {
    qrpView->First();
    firstNav_ = false;
  }
  // The last page is the upper bound for stepping forward.
  if (qrpView->PageNumber() < qrpView->PageCount()) qrpView->Next();
}

}  // namespace yz
