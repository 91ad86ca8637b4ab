/*
 * Edits run parameters in a window with two pages. The constructor only builds controls and data
 * components; FormCreate connects the two remote connections, lists departments, wards and
 * pharmacy groups, and fills every control from the session settings and the settings file. The
 * two labels on the left panel switch pages by showing one panel and hiding the other.
 * btnPost1Click writes the controls back through SaveSettings, saves the file, and may set a
 * file-wide restart flag. That flag stays readable after the window frees itself on close.
 */
#include "boundary/configedit.h"

#include "boundary/module.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/os/printers.h"
#include "platform/os/profile.h"

namespace yz {

namespace {
// Both remote connections built in the constructor use this one server name.
constexpr const char* kConfigureServer = "qz_DataCom.qz_com_configure";
// Set only after a successful save whose restart question was answered OK; it stays set until
// ClearRestartRequest.
bool g_restart = false;

// The code before the first blank of "code  name", trimmed, and the text from that blank on.
void SplitCodeName(const std::string& text, std::string* code, std::string* name) {
  // For "0301  Name" the first blank is at 4, so code is "0301" and name is "Name"; text with no
  // blank gives the whole trimmed text as code and an empty name.
  size_t blank = text.find(' ');
  *code = text::Trim(text.substr(0, blank));
  *name = blank == std::string::npos ? std::string() : text::Trim(text.substr(blank));
}

// A stored "1" gives radio index 1.
int PositionOf(const std::string& value) {
  // A stored position that is not a whole number makes the window fail to open.
  return Variant(value).ToInt();
}
}  // namespace

// The flag is file-wide, so it can be read after the window has been freed on close.
bool TfrmConfigEdit::RestartRequested() { return g_restart; }
void TfrmConfigEdit::ClearRestartRequest() { g_restart = false; }

// Labels get an empty name and a fixed 72×12 box; only the caption and position vary.
ui::Label* TfrmConfigEdit::AddLabel(ui::WinControl* parent, const std::string& caption, int left, int top) {
  return ui::Add<ui::Label>(this, parent, "", {left, top, 72, 12}, caption);
}

ui::RadioGroup* TfrmConfigEdit::AddRadio(ui::WinControl* parent, const std::string& name, const std::string& caption,
                                         std::vector<std::string> items, int left, int top) {
  auto* r = ui::Add<ui::RadioGroup>(this, parent, name, {left, top, 300, 40}, caption);
  // Columns is read before the move below; after the move, items no longer holds the list.
  r->Columns = static_cast<int>(items.size());
  r->Items = std::move(items);
  return r;
}

// Loads no data; departments, wards, groups and stored values arrive in FormCreate.
TfrmConfigEdit::TfrmConfigEdit(ui::Component* owner) : TfrmChildForm(owner, "frmConfigEdit") {
  SetCaption("系统参数维护");
  SetBounds(0, 0, 640, 480);
  SetPosition(ui::Position::ScreenCenter);
  SetWindowState(ui::WindowState::Normal);

  dmcGetDept = new TDCOMConnection(this, "dmcGetDept", kConfigureServer);
  dmcGetInfo = new TDCOMConnection(this, "dmcGetInfo", kConfigureServer);
  cdsGetDept = new TClientDataSet(this, "cdsGetDept");
  cdsGetDept->Bind(dmcGetDept, "dspGetDept");
  // Not bound to a provider: its rows come only from the current department's nested field,
  // through AfterScroll below.
  cdsGetWard = new TClientDataSet(this, "cdsGetWard");
  cdsGetGroup = new TClientDataSet(this, "cdsGetGroup");
  cdsGetGroup->Bind(dmcGetInfo, "dspGroupNo");
  dsGetGroup = new TDataSource(this, "dsGetGroup", cdsGetGroup);
  // The wards are the current department's nested rows.
  cdsGetDept->AfterScroll = [this](data::DataSet& d) {
    data::Field* nested = d.FindField("adqGetWard");
    // A missing or null nested field empties an open ward set; a set that was never opened stays
    // closed, so FillWards lists nothing.
    if (nested && !nested->IsNull()) cdsGetWard->SetData(data::DataPacket::FromVariant(nested->Value()));
    else if (cdsGetWard->Active()) cdsGetWard->EmptyDataSet();
  };

  // One local set per pharmacy, holding the chosen pharmacy's code.
  auto local = [this](const char* name, const char* source, TDataSource** ds) {
    auto* cds = new TClientDataSet(this, name);
    // A single string field of length 20, which the lookup box of the same pharmacy edits.
    data::AddFields(*cds, {{"group_no", data::FieldType::String, 20}});
    *ds = new TDataSource(this, source, cds);
    return cds;
  };
  // These calls must come before the pharmacy table below, which copies the data source pointers
  // as they are then.
  cdsYPzy = local("cdsYPzy", "dsYPzy", &dsYPzy);
  cdsCydy = local("cdsCydy", "dsCydy", &dsCydy);
  cdsDsy = local("cdsDsy", "dsDsy", &dsDsy);
  cdsKf = local("cdsKf", "dsKf", &dsKf);
  cdsZcy = local("cdsZcy", "dsZcy", &dsZcy);
  cdsCy = local("cdsCy", "dsCy", &dsCy);

  // Tool bar: caption panel and the two buttons.
  pnlCaption = ui::Add<ui::Panel>(this, tbrButtonBase, "pnlCaption", {}, "系统初始化");
  // The tool bar buttons run the same handlers as btnCancel1 and btnQuit1, so each of them only
  // closes the window.
  btnCancel = ui::Add<ui::ToolButton>(this, tbrButtonBase, "btnCancel", {}, "放弃&C");
  btnCancel->OnClick = [this](ui::Component&) { btnCancel1Click(); };
  btnQuit = ui::Add<ui::ToolButton>(this, tbrButtonBase, "btnQuit", {}, "退出&Q");
  btnQuit->OnClick = [this](ui::Component&) { btnQuit1Click(); };

  // A navy strip 150 wide on the left; its two labels act as page switches.
  Panel2 = ui::Add<ui::Panel>(this, stgChildStage, "Panel2");
  Panel2->SetColor(ui::clNavy);
  Panel2->SetWidth(150);
  Panel2->SetAlign(ui::Align::Left);
  Label1 = ui::Add<ui::Label>(this, Panel2, "Label1", {12, 24, 72, 12}, "系统运行参数初始化");
  Label1->OnClick = [this](ui::Component&) { Label1Click(); };
  lblReadIni = ui::Add<ui::Label>(this, Panel2, "lblReadIni", {12, 56, 72, 12}, "系统其它变量初始化");
  lblReadIni->OnClick = [this](ui::Component&) { lblReadIniClick(); };

  pnlMain = ui::Add<ui::Panel>(this, stgChildStage, "pnlMain");
  pnlMain->SetAlign(ui::Align::Client);
  // Both pages fill pnlMain. Label1Click and lblReadIniClick show one and hide the other.
  Panel4 = ui::Add<ui::Panel>(this, pnlMain, "Panel4");
  Panel4->SetAlign(ui::Align::Client);
  Panel3 = ui::Add<ui::Panel>(this, pnlMain, "Panel3");  // made last: on top
  Panel3->SetAlign(ui::Align::Client);

  // Run parameters.
  AddLabel(Panel3, "科室编码：", 16, 20);
  cbxDept = ui::Add<ui::ComboBox>(this, Panel3, "cbxDept", {96, 16, 200, 20});
  // Choosing a department rebuilds the ward list and resets the ward text.
  cbxDept->OnChange = [this](ui::Component&) { cbxDeptChange(); };
  AddLabel(Panel3, "病区编码：", 16, 48);
  // Its text, not a selected row, is what SaveSettings splits into ward code and name.
  cbxWard = ui::Add<ui::ComboBox>(this, Panel3, "cbxWard", {96, 44, 200, 20});
  struct Pharmacy {
    ui::DBLookupComboBox** box;
    const char* name;
    const char* label;
    TDataSource* source;
  } pharmacies[] = {{&DBLookupComboBox1, "DBLookupComboBox1", "住院西药：", dsYPzy},
                    {&DBLookupComboBox2, "DBLookupComboBox2", "出院带药：", dsCydy},
                    {&DBLookupComboBox3, "DBLookupComboBox3", "大输液：", dsDsy},
                    {&DBLookupComboBox4, "DBLookupComboBox4", "摆药室：", dsKf},
                    {&DBLookupComboBox5, "DBLookupComboBox5", "中成药：", dsZcy},
                    {&DBLookupComboBox6, "DBLookupComboBox6", "中草药：", dsCy}};
  // Six rows of 28 starting at 76 leave top at 244, where the first radio group below is placed,
  // with the second at 292.
  int top = 76;
  for (auto& p : pharmacies) {
    AddLabel(Panel3, p.label, 16, top + 4);
    auto* box = ui::Add<ui::DBLookupComboBox>(this, Panel3, p.name, {96, top, 200, 20});
    box->SetDataSource(p.source);
    box->SetDataField("group_no");
    // Picking an entry stores its group_no in the pharmacy's one local row, while the list shows
    // dept_name.
    box->ListSource = dsGetGroup;
    box->KeyField = "group_no";
    box->ListField = "dept_name";
    *p.box = box;
    top += 28;
  }
  RadioGroup1 = AddRadio(Panel3, "RadioGroup1", "医嘱长期\\临时选择", {"手动", "自动"}, 16, top);
  rgpStartTime = AddRadio(Panel3, "rgpStartTime", "医嘱开始时间设置", {"每天早八点", "当前时间", "上条时间"}, 16, top + 48);

  // Other values.
  grdCyNoNo = AddRadio(Panel4, "grdCyNoNo", "草药禁忌检测", {"否", "是"}, 16, 16);
  grdCyInputType = AddRadio(Panel4, "grdCyInputType", "草药录入方式", {"病区", "药房"}, 16, 64);
  grdtimeset = AddRadio(Panel4, "grdtimeset", "医嘱开始时间设置", {"系统设定", "当前时间"}, 16, 112);
  AddLabel(Panel4, "默认打印机", 16, 168);
  cbxDetailPrinter = ui::Add<ui::ComboBox>(this, Panel4, "cbxDetailPrinter", {96, 164, 240, 20});
  // A drop-down list allows only listed printers, whose position in the list is what gets saved.
  cbxDetailPrinter->Style = ui::ComboStyle::DropDownList;
  AddLabel(Panel4, "虚拟打印机", 16, 196);
  cbxVisPrinter = ui::Add<ui::ComboBox>(this, Panel4, "cbxVisPrinter", {96, 192, 240, 20});
  cbxVisPrinter->Style = ui::ComboStyle::DropDownList;
  auto check = [this](const char* name, const char* caption, int t) {
    return ui::Add<ui::CheckBox>(this, Panel4, name, {16, t, 400, 17}, caption);
  };
  chkActOrderNo = check("chkActOrderNo", "医嘱号从yz_configure_yz中取(请勿擅自选择,后果严重)", 224);
  chkNoComfirmShow = check("chkNoComfirmShow", "提示有未确认的药品和未确认的诊疗项目", 248);
  ckbAutoDrugOnceOrder = check("ckbAutoDrugOnceOrder", "自动生成临时领药医嘱", 272);

  auto button = [this](const char* name, const char* caption, int left, void (TfrmConfigEdit::*handler)()) {
    auto* b = ui::Add<ui::Button>(this, pnlMain, name, {left, 400, 75, 25}, caption);
    // The member pointer is captured by value, so each button calls its own handler on this
    // window.
    b->OnClick = [this, handler](ui::Component&) { (this->*handler)(); };
    return b;
  };
  btnPost1 = button("btnPost1", "保存&P", 200, &TfrmConfigEdit::btnPost1Click);
  btnCancel1 = button("btnCancel1", "放弃&C", 290, &TfrmConfigEdit::btnCancel1Click);
  btnQuit1 = button("btnQuit1", "关闭&Q", 380, &TfrmConfigEdit::btnQuit1Click);
}

TfrmConfigEdit::~TfrmConfigEdit() {
  // Only a reference that still names this window is cleared, so one held by a newer configuration
  // window stays.
  if (Module().configWindow.get() == this) Module().configWindow.reset();
}

void TfrmConfigEdit::FormCreate() {
  // This window keeps its design size and position: no stored arrangement, no maximising.
  auto& s = Session();
  // Both connections are pointed at the application server and connected before any data set below
  // opens.
  dmcGetInfo->SetComputerName(AppServerName());
  dmcGetDept->SetComputerName(AppServerName());
  dmcGetInfo->Connect();
  dmcGetDept->Connect();
  // SaveSettings writes through this object; btnPost1Click makes one if it is missing.
  ini_ = std::make_unique<os::ProfileFile>(SettingsPath());

  cdsGetDept->Close();
  cdsGetDept->Open();
  cbxDept->Items.clear();
  for (cdsGetDept->First(); !cdsGetDept->Eof(); cdsGetDept->Next())
    cbxDept->Items.push_back(cdsGetDept->FieldByName("dept_sn").AsString() + "  " +
                             cdsGetDept->FieldByName("dept_name").AsString());
  // Moving to the session's department fires AfterScroll, which loads that department's wards; if
  // it is not found, the cursor stays where the loop left it.
  cdsGetDept->Locate("dept_sn", Variant(s.admiss_dept), data::loCaseInsensitive);
  FillWards();
  if (cdsGetWard->Active()) cdsGetWard->Locate("ward_sn", Variant(s.admiss_ward), data::loCaseInsensitive);
  // Texts come from the session in the same "code  name" form as the items, so SplitCodeName
  // recovers the code on save.
  cbxDept->SetText(s.admiss_dept + "  " + s.dept_name);
  cbxWard->SetText(s.admiss_ward + "  " + s.ward_name);

  grdCyNoNo->SetItemIndex(PositionOf(s.settings.yp_nono));
  grdCyInputType->SetItemIndex(PositionOf(s.settings.yp_use));

  cdsGetGroup->Close();
  cdsGetGroup->Open();
  // Closing first means each call leaves exactly one row, holding the current setting.
  auto fill = [](TClientDataSet* cds, const std::string& value) {
    if (cds->Active()) cds->Close();
    cds->CreateDataSet();
    cds->Append();
    cds->FieldByName("group_no").SetAsString(value);
    cds->Post();
  };
  fill(cdsYPzy, s.settings.yp_zy);
  fill(cdsCydy, s.settings.yp_cydy);
  fill(cdsDsy, s.settings.yp_dsy);
  fill(cdsKf, s.settings.yp_kf);
  fill(cdsZcy, s.settings.yp_zc);
  fill(cdsCy, s.settings.yp_cy);

  auto printers = os::Printers();
  cbxDetailPrinter->Items = printers;
  cbxVisPrinter->Items = printers;

  // Only the exact stored text "yz_configure_yz" checks the box; the default "0" leaves it clear.
  chkActOrderNo->SetChecked(ini_->ReadString("user", "act_order_no_table", "0") == "yz_configure_yz");
  // Checked when the value is "0" or the key is missing, the reverse of what is written on save.
  chkNoComfirmShow->SetChecked(ini_->ReadString("user", "noconfirm_show", "0") == "0");

  int start = PositionOf(s.settings.starttime_falg);
  // Indices are capped at the last item: a stored 2 selects item 1 here (two items) and item 2
  // below (three items). Negative values are not capped.
  grdtimeset->SetItemIndex(std::min(start, static_cast<int>(grdtimeset->Items.size()) - 1));
  rgpStartTime->SetItemIndex(std::min(start, static_cast<int>(rgpStartTime->Items.size()) - 1));

  // Only a stored "0" selects the first item; any other value, and a missing key, select the
  // second.
  RadioGroup1->SetItemIndex(ini_->ReadString("user", "yz_frequence", "1") == "0" ? 0 : 1);
  auto choose = [](ui::ComboBox* box, int index) {
    // An out-of-range index clears the selection; for example, a stored 5 with three printers
    // gives -1.
    box->SetItemIndex(index >= 0 && index < static_cast<int>(box->Items.size()) ? index : -1);
  };
  choose(cbxDetailPrinter, ini_->ReadInteger("user", "D_Printer_Index", 0));
  choose(cbxVisPrinter, ini_->ReadInteger("user", "V_Printer_Index", 0));
  ckbAutoDrugOnceOrder->SetChecked(ini_->ReadBool("user", "Auto_InsertDrugOnceOrder", false));
}

void TfrmConfigEdit::FillWards() {
  // Rebuilt from the ward set's current rows; the list is empty when the set is closed.
  cbxWard->Items.clear();
  if (!cdsGetWard->Active()) return;
  for (cdsGetWard->First(); !cdsGetWard->Eof(); cdsGetWard->Next())
    cbxWard->Items.push_back(cdsGetWard->FieldByName("ward_sn").AsString() + "  " +
                             cdsGetWard->FieldByName("ward_name").AsString());
}

void TfrmConfigEdit::Label1Click() {
  Panel3->Show();
  Panel4->Hide();
}

void TfrmConfigEdit::lblReadIniClick() {
  Panel4->Show();
  Panel3->Hide();
}

void TfrmConfigEdit::cbxDeptChange() {
  std::string code, name;
  // Uses the typed or chosen text, so a code not in the list leaves the department cursor unmoved.
  SplitCodeName(cbxDept->Text(), &code, &name);
  cdsGetDept->Locate("Dept_sn", Variant(code), data::loCaseInsensitive);
  FillWards();
  // The first ward of the new department replaces the old text, or the text is cleared when there
  // are none.
  cbxWard->SetText(cbxWard->Items.empty() ? std::string() : cbxWard->Items.front());
}

void TfrmConfigEdit::SaveSettings() {
  auto& s = Session();
  auto& ini = *ini_;
  auto pos = [](int i) { return std::to_string(i); };
  ini.WriteString("user", "starttime_falg", pos(grdtimeset->ItemIndex()));
  ini.WriteString("user", "yz_frequence", pos(RadioGroup1->ItemIndex()));
  std::string code, name;
  SplitCodeName(cbxDept->Text(), &code, &name);
  // An unchanged department writes neither key, so the stored code and name stay as they were.
  if (code != s.admiss_dept) {
    ini.WriteString("user", "dept_sn", code);
    ini.WriteString("user", "dept_name", name);
  }
  SplitCodeName(cbxWard->Text(), &code, &name);
  if (code != s.admiss_ward) {
    ini.WriteString("user", "ward_sn", code);
    ini.WriteString("user", "ward_name", name);
  }
  ini.WriteString("user", "yp_nono", pos(grdCyNoNo->ItemIndex()));
  ini.WriteString("user", "yp_use", pos(grdCyInputType->ItemIndex()));
  // This is the same key as above; being written later, this value is the one kept.
  ini.WriteString("user", "starttime_falg", pos(rgpStartTime->ItemIndex()));
  struct Pharmacy {
    TClientDataSet* cds;
    const char* key;
    const std::string& session;
  } pharmacies[] = {{cdsYPzy, "yp_zy", s.settings.yp_zy},     {cdsZcy, "yp_zc", s.settings.yp_zc},
                    {cdsCydy, "yp_Cydy", s.settings.yp_cydy}, {cdsDsy, "yp_dsy", s.settings.yp_dsy},
                    {cdsKf, "yp_kf", s.settings.yp_kf},       {cdsCy, "yp_cy", s.settings.yp_cy}};
  for (auto& p : pharmacies) {
    std::string chosen = p.cds->FieldByName("group_no").AsString();
    // Only a group that differs from the session's value is written, under keys named as they
    // stand.
    if (chosen != p.session) ini.WriteString("user", p.key, chosen);
  }
  // Positions in the printer list; -1 when nothing is selected.
  ini.WriteString("user", "D_Printer_Index", pos(cbxDetailPrinter->ItemIndex()));
  ini.WriteString("user", "V_Printer_Index", pos(cbxVisPrinter->ItemIndex()));
  ini.WriteString("user", "act_order_no_table", chkActOrderNo->Checked() ? "yz_configure_yz" : "0");
  // Checked is written as "0", the reverse of the check box's meaning, matching the read in
  // FormCreate.
  ini.WriteString("user", "noconfirm_show", chkNoComfirmShow->Checked() ? "0" : "1");
  ini.WriteString("user", "Auto_InsertDrugOnceOrder", ckbAutoDrugOnceOrder->Checked() ? "1" : "0");
}

void TfrmConfigEdit::btnPost1Click() {
  // Creates the file object if it is missing, so saving works even when FormCreate did not run.
  if (!ini_) ini_ = std::make_unique<os::ProfileFile>(SettingsPath());
  try {
    SaveSettings();
    ini_->Save();
  } catch (const std::exception&) {
    // What was written before the failure stays written, as the keys are written one by one.
    try {
      // A failure of this second attempt is ignored; the message below is shown either way, and
      // there is no restart question.
      ini_->Save();
    } catch (const std::exception&) {
    }
    ShowBox("保存失败，请重试", box::kHint, box::kOk);
    return;
  }
  // Cancel leaves the window open and the flag unchanged.
  if (ShowBox("新参数必须在重启应用程序后才生效，是否重启？", box::kHint, box::kOkCancel) == box::kAnswerOk) {
    g_restart = true;
    Close();
  }
}

void TfrmConfigEdit::btnCancel1Click() { Close(); }
void TfrmConfigEdit::btnQuit1Click() { Close(); }

void TfrmConfigEdit::FormClose(ui::CloseAction& action) {
  TfrmChildForm::FormClose(action);
  // Overrides whatever the base class chose: every close frees the window, and the destructor then
  // clears the module's reference.
  action = ui::CloseAction::Free;
}

}  // namespace yz
