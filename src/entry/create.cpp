// Construction and layout of the entry window, its creation steps and its destruction.
#include <cmath>

#include "entry/mainform.h"
#include "framework/dmpatient.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/os/profile.h"
#include "platform/os/window.h"

#include "authorize/authorize.h"
#include "entry/library.h"

namespace yz {

namespace {
// Server names for the DCOM connections. The config server is shared by dmcTime and
// DCOMConnection1, and the tag server feeds the shared lookup list.
constexpr const char* kConfigServer = "qz_LogicCom.qz_com_yz_Config";
constexpr const char* kPatientRecordServer = "qz_DataCom.qz_zy_bl_patient_record";
constexpr const char* kTagServer = "jx_mts_tagsql.jx_mts_tag_sql";

// Set at the end of the constructor and reset in FormDestroy only while it still points to the
// same window. CurrentEntryWindow reads it.
ui::Weak<TfrmMainInput> g_entryWindow;

// Creates a control through ui::Add and sets its alignment in one call, returning the typed
// pointer so callers can keep configuring it.
template <class T>
T* AddOn(ui::Component* owner, ui::WinControl* parent, const char* name, ui::Bounds b, ui::Align align) {
  T* c = ui::Add<T>(owner, parent, name, b);
  c->SetAlign(align);
  return c;
}
}  // namespace

// Returns the window registered by the last completed constructor, or null once FormDestroy has
// reset it.
TfrmMainInput* CurrentEntryWindow() { return g_entryWindow.get(); }

// A function-local static, so there is one state object per process, built on the first call and
// shared by every caller.
EntryModuleState& EntryState() {
  static EntryModuleState state;
  return state;
}

// The construction order matters: modules come first, then non-visual parts, header and toolbar,
// then the pages. The Wire steps run only after every control they reach exists.
TfrmMainInput::TfrmMainInput(ui::Component* owner) : TfrmChildprintForm(owner, "frmMainInput") {
  // The window's own modules come first: its controls bind to their sets.
  dmPatient = new TdmPatient(this);
  // FormDestroy clears this registration only if it still names this window's module.
  SetCurrentPatientModule(dmPatient);
  dmYzInput = new TdmYzInput(this, this);
  SetCaption("录入主窗口");
  // Built before the header and toolbar because those use dtsCurrentPatient, PmdiagSearch and
  // PMAuthorize, which are created here.
  BuildNonVisual();
  BuildHeader();
  BuildToolBar();
  pgeMain = AddOn<ui::PageControl>(this, stgChildStage, "pgeMain", {}, ui::Align::Client);
  // Tab sheets are created with no parent and attached through SetPageControl, which places them
  // in the page control.
  tabOrderInput = ui::Add<ui::TabSheet>(this, nullptr, "tabOrderInput", {}, "医嘱");
  tabOrderInput->SetPageControl(pgeMain);
  rgp_order_range = ui::Add<ui::RadioGroup>(this, tabOrderInput, "rgp_order_range", {0, 0, 200, 36}, "显示范围");
  rgp_order_range->SetAlign(ui::Align::Top);
  rgp_order_range->Items = {"全部", "当前"};
  rgp_order_range->Columns = 2;
  rgp_order_range->SetItemIndex(1);
  rgp_order_range->OnClick = [this](ui::Component&) { rgp_order_rangeClick(); };
  pgeYzMain = AddOn<ui::PageControl>(this, tabOrderInput, "pgeYzMain", {}, ui::Align::Client);
  pgeYzMain->Style = ui::TabStyle::FlatButtons;
  tabYzEdit = ui::Add<ui::TabSheet>(this, nullptr, "tabYzEdit", {}, "录入");
  tabYzEdit->SetPageControl(pgeYzMain);
  // Both tabs are hidden, so the edit and browse pages are switched only by code, through
  // btnToBrowse, BitBtn1 and FormCreate.
  tabYzEdit->TabVisible = false;
  tabBrowserOrder = ui::Add<ui::TabSheet>(this, nullptr, "tabBrowserOrder", {}, "浏览");
  tabBrowserOrder->SetPageControl(pgeYzMain);
  tabBrowserOrder->TabVisible = false;
  BuildEditPage();
  BuildBrowsePage();
  AttachOrderFollow();
  WirePickers();
  WireTimes();
  WireGroups();
  WireKeys();
  // Registered only after every build step has returned, so CurrentEntryWindow does not return
  // this window while it is still being built.
  g_entryWindow = this;
}

TfrmMainInput::~TfrmMainInput() { FormDestroy(); }

void TfrmMainInput::BuildNonVisual() {
  cdsCurrentPatient = new TClientDataSet(this, "cdsCurrentPatient");
  dtsCurrentPatient = new TDataSource(this, "dtsCurrentPatient", cdsCurrentPatient);
  cdsCurrentPatient->AfterOpen = [this](data::DataSet&) { cdsCurrentPatientAfterOpen(); };
  cdsCheck = new TClientDataSet(this, "cdsCheck");
  cdsInitData = new TClientDataSet(this, "cdsInitData");
  // Seven fields, in the order the positional AppendRecord in FormCreate fills them: user_code
  // goes to user_mi, an empty string to subsys_id, and ward_name to dept_name.
  data::AddFields(*cdsInitData, {{"appserver", data::FieldType::String, 64},
                                 {"user_mi", data::FieldType::String, 10},
                                 {"subsys_id", data::FieldType::String, 10},
                                 {"user_name", data::FieldType::String, 32},
                                 {"dept_sn", data::FieldType::String, 10},
                                 {"ward_sn", data::FieldType::String, 10},
                                 {"dept_name", data::FieldType::String, 64}});
  // dmcGetEraseOrder serves cdsCheckPageNO through the named provider. dmcSave and cdsTempSave are
  // created here with no provider bound.
  dmcGetEraseOrder = new TDCOMConnection(this, "dmcGetEraseOrder", "yz_data.rt_com_yz_yz_act_order");
  cdsCheckPageNO = new TClientDataSet(this, "cdsCheckPageNO");
  cdsCheckPageNO->Bind(dmcGetEraseOrder, "dspCheckPagenoNew");
  dmcSave = new TDCOMConnection(this, "dmcSave", "yz_logic.rt_com_EraseOrder");
  cdsTempSave = new TClientDataSet(this, "cdsTempSave");
  // One patient-record connection serves both cds_patientjc and cds_patientjy through their own
  // providers.
  dmcPatientRecord = new TDCOMConnection(this, "dmcPatientRecord", kPatientRecordServer);
  cds_patientjc = new TClientDataSet(this, "cds_patientjc");
  cds_patientjc->Bind(dmcPatientRecord, "dsp_patientjc");
  cds_patientjy = new TClientDataSet(this, "cds_patientjy");
  cds_patientjy->Bind(dmcPatientRecord, "dsp_patientjy");
  dmcTime = new TDCOMConnection(this, "dmcTime", kConfigServer);
  DCOMConnection1 = new TDCOMConnection(this, "DCOMConnection1", kConfigServer);
  // Each popup menu is owned by the window and named, so later steps can attach it by pointer.
  auto menu = [this](const char* name) {
    auto* m = new ui::PopupMenu(this);
    m->SetName(name);
    return m;
  };
  ppYpHint = menu("ppYpHint");
  ppmywzx = menu("ppmywzx");
  Pmypts = menu("Pmypts");
  PMInstructionDict = menu("PMInstructionDict");
  PmdiagSearch = menu("PmdiagSearch");
  PmOrderPrint = menu("PmOrderPrint");
  PMAuthorize = menu("PMAuthorize");
}

void TfrmMainInput::BuildHeader() {
  pnlHeader = AddOn<ui::Panel>(this, stgChildStage, "pnlHeader", {0, 0, 700, 32}, ui::Align::Top);
  Label40 = ui::Add<ui::Label>(this, pnlHeader, "Label40", {8, 8, 90, 16}, "录入工作台");
  Label6 = ui::Add<ui::Label>(this, pnlHeader, "Label6", {10, 10, 90, 16}, "录入工作台");
  lbl_dept = ui::Add<ui::Label>(this, pnlHeader, "lbl_dept", {120, 10, 160, 16});
  lblHint = ui::Add<ui::Label>(this, pnlHeader, "lblHint", {300, 10, 180, 16}, "名称输入法:");
  lbl_info = ui::Add<ui::Label>(this, pnlHeader, "lbl_info", {500, 10, 120, 16});
  lbl_info->Hide();

  pnl_patientinfo = AddOn<ui::Panel>(this, stgChildStage, "pnl_patientinfo", {0, 32, 700, 64}, ui::Align::Top);
  pnl_patientinfo->Hide();
  // Each banner label followed by the field it shows.
  struct Pair {
    ui::Label** label;
    ui::DBEdit** edit;
    const char* caption;
    const char* field;
    int left, top;
  } pairs[] = {{&lblName, &dbName, "姓  名：", "name", 4, 4},
               {&lblSex, &dbSex, "性别：", "sex_name", 150, 4},
               {&lblResponce, &dbResponce, "身份：", "responce_name", 250, 4},
               {&lblChargeType, &dbChargeType, "费别：", "charge_type_name", 380, 4},
               {&lblAdmissDate, &dbAdmissDate, "入院日期：", "admiss_date", 510, 4},
               {&lblDays, &dbDays, "住院天数：", "days", 4, 24},
               {&lblBalanceField, &dbBalance, "欠费余额：", "balance", 150, 24},
               {&lblInpatientNo, &dbInpatientNo, "病历号：", "inpatient_no", 300, 24},
               {&lblAge, &dbAge, "年龄：", "age", 430, 24},
               {&lblDiag, &dbDiag, "入院诊断：", "admiss_diag_name", 4, 44}};
  // Each label goes 2 pixels below its row and each edit 62 pixels to the right, 80 wide. For
  // example, name at (4,4) gives a label at (4,6) and an edit at (66,4). Labels get empty names,
  // and edits are named "dbe_" plus the field.
  for (auto& p : pairs) {
    *p.label = ui::Add<ui::Label>(this, pnl_patientinfo, "", {p.left, p.top + 2, 60, 14}, p.caption);
    auto* e = ui::Add<ui::DBEdit>(this, pnl_patientinfo, std::string("dbe_") + p.field, {p.left + 62, p.top, 80, 18});
    e->SetDataSource(dtsCurrentPatient);
    e->SetDataField(p.field);
    e->SetReadOnly(true);
    e->SetTabStop(false);
    *p.edit = e;
  }
  // Widened after the loop, which gives every edit a width of 80, because the diagnosis name needs
  // more room.
  dbDiag->SetWidth(300);
  dbDiag->SetPopupMenu(PmdiagSearch);
  ui::Add<ui::Label>(this, pnl_patientinfo, "", {560, 26, 40, 14}, "床号：");
  edt_bed_no = ui::Add<ui::Edit>(this, pnl_patientinfo, "edt_bed_no", {600, 22, 60, 22});
  edt_bed_no->SetReadOnly(true);
  // The font is copied, changed and set back, so only the bed number's height and colour change.
  ui::Font big = edt_bed_no->GetFont();
  big.Height = 18;
  big.Color = ui::clRed;
  edt_bed_no->SetFont(big);
  // On key down: the Enter navigation given to every control takes their key presses.
  edt_bed_no->OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    if (key == ui::VK_RETURN) edt_bed_noKeyDown();
  };
  lb_tatolcharge = ui::Add<ui::Label>(this, pnl_patientinfo, "lb_tatolcharge", {320, 46, 110, 14}, "总费用：");
  lb_deposit = ui::Add<ui::Label>(this, pnl_patientinfo, "lb_deposit", {440, 46, 110, 14}, "押金：");
  lb_balance = ui::Add<ui::Label>(this, pnl_patientinfo, "lb_balance", {560, 46, 110, 14}, "余额:");

  pnl_space = AddOn<ui::Panel>(this, stgChildStage, "pnl_space", {0, 96, 700, 2}, ui::Align::Top);
  // A 1×1 button on the stage.
  choosePatient = ui::Add<ui::Button>(this, stgChildStage, "choosePatient", {0, 0, 1, 1}, "choosePatient&P");
}

void TfrmMainInput::BuildToolBar() {
  // Every toolbar button is parented to tbrButtonBase and created with default bounds.
  auto button = [this](const char* name, const char* caption) {
    return ui::Add<ui::ToolButton>(this, tbrButtonBase, name, {}, caption);
  };
  btnnew = button("btnnew", "增加A");
  // The add button also drops down the authorization menu.
  btnnew->Style = ui::ToolButtonStyle::DropDown;
  btnnew->DropdownMenu = PMAuthorize;
  btnnew->OnClick = [this](ui::Component&) { btnnewClick(); };
  btnsave = button("btnsave", "保存S");
  btnsave->OnClick = [this](ui::Component&) { btnsaveClick(); };
  btn_affirm = button("btn_affirm", "确认C");
  btn_affirm->OnClick = [this](ui::Component&) { btn_affirmClick(); };
  btnprint = button("btnprint", "打印P");
  btndelete = button("btndelete", "删除D");
  btndelete->OnClick = [this](ui::Component&) { btndeleteClick(); };
  btncancel = button("btncancel", "撤销");
  btncancel->OnClick = [this](ui::Component&) { btncancelClick(); };
  ToolButton1 = button("ToolButton1", "刷新");
  ToolButton1->OnClick = [this](ui::Component&) { ToolButton1Click(); };
  // A separator that starts hidden.
  ToolButton15 = button("ToolButton15", "");
  ToolButton15->Style = ui::ToolButtonStyle::Separator;
  ToolButton15->Hide();
  btnquit = button("btnquit", "退出X");
  btnquit->Hide();
  btnquit->OnClick = [this](ui::Component&) { btnquitClick(); };
  // Save, confirm, delete and cancel wait for a patient. FormCreate step 11 disables them again.
  for (ui::ToolButton* b : {btnsave, btn_affirm, btndelete, btncancel}) b->SetEnabled(false);
}

void TfrmMainInput::BuildEditPage() {
  auto& dm = *dmYzInput;
  // Edits made through this helper are bound to the act order set through dm.dtsactorder.
  auto bound = [&](ui::WinControl* parent, const char* name, const char* field, ui::Bounds b) {
    auto* e = ui::Add<ui::DBEdit>(this, parent, name, b);
    e->SetDataSource(dm.dtsactorder);
    e->SetDataField(field);
    return e;
  };
  // Captions sit 3 pixels below their row so they line up with the 21-pixel edits.
  auto caption = [&](ui::WinControl* parent, const char* text, int left, int top) {
    ui::Add<ui::Label>(this, parent, "", {left, top + 3, 60, 14}, text);
  };

  pnl_input = AddOn<ui::Panel>(this, tabYzEdit, "pnl_input", {0, 0, 700, 176}, ui::Align::Top);
  // Lookup lists: order items from the order dictionary set, the other codes from one shared
  // tag list (only one list is open at a time).
  TClientDataSet* cds_zd = new TClientDataSet(this, "cds_zd");
  auto* dmc_zd = new TDCOMConnection(this, "dmc_zd", kTagServer);
  cds_zd->Bind(dmc_zd, "DSP_dict");
  TDataSource* dts_zd = new TDataSource(this, "dts_zd", cds_zd);
  // Each lookup edit gets its own hidden drop grid. The SQL tag selects the list query, and the
  // edit is bound to the act order set.
  auto lookup = [&](const char* name, const char* field, int tag, TDataSource* list, const char* gridName,
                    ui::Bounds b) {
    auto* grid = ui::Add<TtwDBGridDD>(this, tabYzEdit, gridName);
    grid->Hide();
    auto* e = ui::Add<TtwDBEditDD>(this, pnl_input, name, b);
    e->SetDataSource(dm.dtsactorder);
    e->SetDataField(field);
    e->SetListSource(list);
    e->SetSqlTag(tag);
    e->SetDropDBGrid(grid);
    return std::pair{e, grid};
  };
  caption(pnl_input, "医嘱名称", 4, 4);
  // The order name uses the order dictionary list (tag 118). Its grid is the only one kept, for
  // the extend-form setting.
  std::tie(edtyzname, grd_order) = lookup("edtyzname", "lookup_order", 118, dm.dts_order_zd, "grd_order", {70, 4, 260, 21});
  grd_order->SetExtendFormOnCreate(true);
  edtyzname->KeyField = "order_code";
  edtyzname->ListField = "lookup_order";
  edtyzname->LookUpKeyField = "医嘱码";
  edtyzname->LookUpResultField = "医嘱名";
  // Comma-separated widths for the drop grid's columns.
  edtyzname->ColumnWidth = "170,100,45,230,100,60";
  // The pharmacies the list offers: "%" (every one) until the store choice sets them.
  for (const char* p : {"yp_zy", "yp_zc", "yp_dsy", "yp_kf", "yp_cydy"})
    edtyzname->Params.Add(data::Param(p, data::FieldType::String, Variant("%")));
  // Once the edit is created, the pharmacy parameters are replaced from the session settings
  // through SetPharmacyParams.
  edtyzname->OnAfterCreate = [this](ui::Component&) {
    const auto& st = Session().settings;
    SetPharmacyParams(st.yp_zy, st.yp_zc, st.yp_dsy, st.yp_kf, st.yp_zy);
  };
  // Entering the order name re-runs the store choice handler, so the list's pharmacy parameters
  // follow the current store.
  edtyzname->OnEnter = [this](ui::Component&) { rgp_group_noClick(); };
  edtyzname->OnDBEditEnter = [this](ui::Component&) { EdtyznameDBEditEnter(); };
  edtyzname->OnExit = [this](ui::Component&) { edtyznameExit(); };
  caption(pnl_input, "执行频率", 340, 4);
  // Only the edit is kept. Its grid stays reachable through SetDropDBGrid.
  edt_frequency = lookup("edt_frequency", "lookup_frequency", 132, dts_zd, "grd_frequency", {404, 4, 100, 21}).first;
  edt_frequency->LookUpKeyField = "频率码";
  edt_frequency->LookUpResultField = "频率名称";
  caption(pnl_input, "药品规格", 4, 30);
  edtgg = bound(pnl_input, "edtgg", "drug_specification", {70, 30, 120, 21});
  edtgg->SetReadOnly(true);
  caption(pnl_input, "剂量", 200, 30);
  edtjl = bound(pnl_input, "edtjl", "doseage", {240, 30, 60, 21});
  edtjl->OnExit = [this](ui::Component&) { EdtjlExit(); };
  caption(pnl_input, "剂量单位", 310, 30);
  // DropDownList allows a pick from the list only, with no typed text.
  cbxdoseage = ui::Add<ui::ComboBox>(this, pnl_input, "cbxdoseage", {370, 30, 70, 21});
  cbxdoseage->Style = ui::ComboStyle::DropDownList;
  // Close-up and exit run the same handler, so a choice made by mouse or by leaving the box is
  // handled the same way.
  cbxdoseage->OnCloseUp = [this](ui::Component&) { cbxdoseageCloseUp(); };
  cbxdoseage->OnExit = [this](ui::Component&) { cbxdoseageCloseUp(); };
  // Plain edits, not bound to any data set.
  edtdoseage_unit = ui::Add<ui::Edit>(this, pnl_input, "edtdoseage_unit", {444, 30, 40, 21});
  edt1 = ui::Add<ui::Edit>(this, pnl_input, "edt1", {488, 30, 40, 21});
  edt2 = ui::Add<ui::Edit>(this, pnl_input, "edt2", {532, 30, 40, 21});
  caption(pnl_input, "给药方式", 4, 56);
  edt_supply = lookup("edt_supply", "lookup_supply", 128, dts_zd, "grd_supply", {70, 56, 120, 21}).first;
  caption(pnl_input, "领量", 200, 56);
  edtll = bound(pnl_input, "edtll", "charge_amount", {240, 56, 60, 21});
  edtll->OnExit = [this](ui::Component&) { edtllExit(); };
  caption(pnl_input, "每次用量", 310, 56);
  edtyl = bound(pnl_input, "edtyl", "drug_occ", {370, 56, 60, 21});
  // Dose per use, execution unit and doctor start disabled.
  edtyl->SetEnabled(false);
  caption(pnl_input, "执行科室", 440, 56);
  edtExecUnit = lookup("edtExecUnit", "exec_unit_lookup", 164, dts_zd, "grd_execunit", {500, 56, 100, 21}).first;
  edtExecUnit->LookUpKeyField = "部门编码";
  edtExecUnit->LookUpResultField = "部门名称";
  edtExecUnit->SetEnabled(false);
  caption(pnl_input, "医生姓名", 4, 82);
  edt_doctor = lookup("edt_doctor", "lookup_doctor", 8, dts_zd, "grd_doctor", {70, 82, 100, 21}).first;
  edt_doctor->LookUpKeyField = "编号";
  edt_doctor->LookUpResultField = "姓名";
  edt_doctor->SetEnabled(false);
  edt_doctor->OnExit = [this](ui::Component&) { edt_doctorExit(); };
  edt_doctor->OnDBEditEnter = [this](ui::Component&) { Edt_doctorDBEditEnter(); };
  caption(pnl_input, "开始时间", 180, 82);
  edt_starttime = bound(pnl_input, "edt_starttime", "start_time", {240, 82, 130, 21});
  caption(pnl_input, "停止时间", 380, 82);
  // The stop time edits end_time_2. Confirmation copies it into end_time.
  edt_endtime = bound(pnl_input, "edt_endtime", "end_time_2", {440, 82, 130, 21});
  // The entry time edit is bound but hidden.
  edt_OrderTime = bound(pnl_input, "edt_OrderTime", "enter_time", {580, 82, 100, 21});
  edt_OrderTime->Hide();
  caption(pnl_input, "父医嘱名", 4, 108);
  // Lists act orders from dts_actorder_parent, showing name and number, and stores the chosen
  // act_order_no in parent_no.
  DblCbxParent = ui::Add<ui::DBLookupComboBox>(this, pnl_input, "DblCbxParent", {70, 108, 200, 21});
  DblCbxParent->SetDataSource(dm.dtsactorder);
  DblCbxParent->SetDataField("parent_no");
  DblCbxParent->ListSource = dm.dts_actorder_parent;
  DblCbxParent->KeyField = "act_order_no";
  DblCbxParent->ListField = "order_name;act_order_no";
  DblCbxParent->OnExit = [this](ui::Component&) { DblCbxParentExit(); };
  caption(pnl_input, "费用标志", 280, 108);
  cbxfee = ui::Add<ui::DBLookupComboBox>(this, pnl_input, "cbxfee", {340, 108, 90, 21});
  cbxfee->SetDataSource(dm.dtsactorder);
  cbxfee->SetDataField("lookup_fee");
  cbxfee->OnCloseUp = [this](ui::Component&) { cbxfeeCloseUp(); };
  cbxfee->OnExit = [this](ui::Component&) { cbxfeeCloseUp(); };
  caption(pnl_input, "医生嘱托", 4, 134);
  DBEdit14 = bound(pnl_input, "DBEdit14", "instruction", {70, 134, 220, 21});
  btn_instruction = ui::Add<ui::Button>(this, pnl_input, "btn_instruction", {292, 134, 24, 21}, "···");
  btn_instruction->SetPopupMenu(PMInstructionDict);
  caption(pnl_input, "医嘱描述", 320, 134);
  DBEdit16 = bound(pnl_input, "DBEdit16", "discription", {380, 134, 200, 21});
  DBEdit16->SetReadOnly(true);
  // The fit flag box is bound but hidden.
  lucfitflag = ui::Add<ui::DBLookupComboBox>(this, pnl_input, "lucfitflag", {590, 134, 60, 21});
  lucfitflag->SetDataSource(dm.dtsactorder);
  lucfitflag->SetDataField("fit_flag");
  lucfitflag->Hide();
  // The order number is shown read-only in the top right corner of the input panel.
  DBEdit1 = bound(pnl_input, "DBEdit1", "act_order_no", {600, 4, 80, 21});
  DBEdit1->SetReadOnly(true);
  DBEdit1->SetHint("医嘱号");

  // Hiding the group box hides every flag box inside it, whatever each one's own visibility.
  GroupBox4 = ui::Add<ui::GroupBox>(this, pnl_input, "GroupBox4", {440, 104, 250, 28});
  GroupBox4->Hide();
  // Flag boxes store "1" when checked and "0" when not, the same encoding the collection orders
  // write.
  auto flag = [&](const char* name, const char* field, const char* text, int left) {
    auto* c = ui::Add<ui::DBCheckBox>(this, GroupBox4, name, {left, 8, 48, 16}, text);
    c->SetDataSource(dm.dtsactorder);
    c->SetDataField(field);
    c->ValueChecked = "1";
    c->ValueUnchecked = "0";
    return c;
  };
  chkPaySelf = flag("chkPaySelf", "pay_self", "审批", 4);
  chkPaySelf->Hide();
  chkOpe = flag("chkOpe", "ope_flag", "手术", 52);
  chkEmergency = flag("chkEmergency", "emergency_flag", "抢救", 100);
  chkInfant = flag("chkInfant", "infant_flag", "婴儿", 148);
  // The discharge-medicine box is unbound; only its click handler reacts to it.
  chkCydy = ui::Add<ui::CheckBox>(this, GroupBox4, "chkCydy", {196, 8, 60, 16}, "出院带药");
  chkCydy->OnClick = [this](ui::Component&) { chkCydyClick(); };

  GroupBox1 = ui::Add<ui::GroupBox>(this, pnl_input, "GroupBox1", {4, 156, 440, 20});
  // Signer edits are read-only and skipped by Tab, placed 46 pixels right of their label.
  auto signer = [&](const char* name, const char* field, const char* text, int left) {
    ui::Add<ui::Label>(this, GroupBox1, "", {left, 2, 44, 14}, text);
    auto* e = bound(GroupBox1, name, field, {left + 46, 0, 90, 18});
    e->SetReadOnly(true);
    e->SetTabStop(false);
    return e;
  };
  edtEnterMan = signer("edtEnterMan", "look_enterman", "录入人:", 4);
  edtStopMan = signer("edtStopMan", "lookup_stopman", "停止人:", 148);
  edtConfirmMan = signer("edtConfirmMan", "lookup_confirmman", "确认人:", 292);

  // Defaults to long-term (index 1) and starts disabled.
  grp_long_once = ui::Add<ui::RadioGroup>(this, pnl_input, "grp_long_once", {580, 104, 110, 48});
  grp_long_once->Items = {"临时医嘱", "长期医嘱"};
  grp_long_once->SetItemIndex(1);
  grp_long_once->SetEnabled(false);
  // Defaults to index 2, "other". InsertDrugCollectionOrders sets 0, 1 or 2 from the group it
  // copies.
  rgp_group_no = ui::Add<ui::RadioGroup>(this, pnl_input, "rgp_group_no", {450, 150, 240, 26}, "库房选择(L)");
  rgp_group_no->Items = {"门诊", "配置", "其它"};
  rgp_group_no->Columns = 3;
  rgp_group_no->SetItemIndex(2);
  rgp_group_no->OnClick = [this](ui::Component&) { rgp_group_noClick(); };

  Panel4 = AddOn<ui::Panel>(this, tabYzEdit, "Panel4", {0, 176, 700, 26}, ui::Align::Top);
  // Each legend is a 14-pixel swatch with its label 16 pixels to the right. FormCreate step 15
  // colours the swatches.
  auto legend = [&](ui::Shape** shape, const char* name, const char* text, int left) {
    *shape = ui::Add<ui::Shape>(this, Panel4, name, {left, 6, 14, 14});
    ui::Add<ui::Label>(this, Panel4, "", {left + 16, 6, 30, 14}, text);
  };
  legend(&shpYzinput, "shpYzinput", "录入", 4);
  legend(&shpYzconfirm, "shpYzconfirm", "确认", 54);
  legend(&shpYzproc, "shpYzproc", "执行", 104);
  legend(&shpYzstop, "shpYzstop", "停止", 154);
  chkYp = ui::Add<ui::CheckBox>(this, Panel4, "chkYp", {210, 4, 80, 18}, "合理用药");
  chkYp->SetChecked(true);
  btn_AddChildOrder = ui::Add<ui::Button>(this, Panel4, "btn_AddChildOrder", {300, 2, 100, 22}, "增加子医嘱(Q)");
  BitBtn4 = ui::Add<ui::Button>(this, Panel4, "BitBtn4", {404, 2, 100, 22}, "复制组医嘱(W)");
  btnToBrowse = ui::Add<ui::Button>(this, Panel4, "btnToBrowse", {520, 2, 80, 22}, "浏览F1");
  btnToBrowse->OnClick = [this](ui::Component&) { btnToBrowseClick(); };

  // The hidden bed list.
  twDBGridDD_bedno = ui::Add<TtwDBGridDD>(this, tabYzEdit, "twDBGridDD_bedno");
  twDBGridDD_bedno->Hide();
  twEdtActPatient = ui::Add<TtwDBEditDD>(this, tabYzEdit, "twEdtActPatient", {0, 0, 80, 21});
  twEdtActPatient->SetDataSource(dm.dtsPatientInfo);
  twEdtActPatient->SetDataField("lookup_bed");
  twEdtActPatient->KeyField = "bed_no";
  twEdtActPatient->ListField = "lookup_bed";
  twEdtActPatient->LookUpKeyField = "床号";
  twEdtActPatient->LookUpResultField = "床号";
  twEdtActPatient->ColumnWidth = "60,70,60,60,60";
  twEdtActPatient->SetListSource(dm.dtsZd);
  twEdtActPatient->SetSqlTag(463);
  twEdtActPatient->SetDropDBGrid(twDBGridDD_bedno);
  twEdtActPatient->OnDBEditEnter = [this](ui::Component&) { twEdtActPatientDBEditEnter(); };
  twEdtActPatient->Hide();

  // A right-aligned side panel with the hint line on top, then the fit-ICD grid, and the order's
  // fee grid filling the rest.
  pnlclient = AddOn<ui::Panel>(this, tabYzEdit, "pnlclient", {0, 0, 260, 200}, ui::Align::Right);
  pnl_hintinfo = AddOn<ui::Panel>(this, pnlclient, "pnl_hintinfo", {0, 0, 260, 40}, ui::Align::Top);
  pnl_hintinfo->SetCaption("信息板:");
  stext_info = AddOn<ui::StatusLabel>(this, pnl_hintinfo, "stext_info", {0, 20, 260, 20}, ui::Align::Bottom);
  grdFiticd = AddOn<ui::DBGrid>(this, pnlclient, "grdFiticd", {0, 40, 260, 60}, ui::Align::Top);
  grdFiticd->SetDataSource(dm.dtsFiticd);
  grdFiticd->AddColumn("icd_name");
  grdSingleOrderCharge = AddOn<ui::DBGrid>(this, pnlclient, "grdSingleOrderCharge", {}, ui::Align::Client);
  grdSingleOrderCharge->SetDataSource(dm.dtsSingleOrderCharge);
  grdSingleOrderCharge->AddColumn("name", "收费项目");
  grdSingleOrderCharge->AddColumn("charge_price", "单价");
  grdSingleOrderCharge->AddColumn("amount", "数量");
  grdSingleOrderCharge->AddColumn("COLUMN1", "自费");
  grdSingleOrderCharge->AddColumn("COLUMN2", "贵重");
  grdSingleOrderCharge->AddColumn("charge_group", "自负比例");
  grdSingleOrderCharge->AddColumn("exec_unit", "执行科室");

  grd_orderDir = AddOn<ui::DBGrid>(this, tabYzEdit, "grd_orderDir", {}, ui::Align::Client);
  grd_orderDir->SetDataSource(dm.dtsactorder);
  // A narrow, untitled first column for the check mark.
  grd_orderDir->AddColumn("ypts_check", "", 20);
  grd_orderDir->AddColumn("act_order_no");
  grd_orderDir->AddColumn("order_name", "医嘱项目", 240);
  grd_orderDir->AddColumn("frequ_code", "频率");
  grd_orderDir->SetPopupMenu(Pmypts);
  grd_orderDir->ReadOnly = true;
}

void TfrmMainInput::BuildBrowsePage() {
  auto& dm = *dmYzInput;
  Panel3 = AddOn<ui::Panel>(this, tabBrowserOrder, "Panel3", {0, 0, 700, 44}, ui::Align::Top);
  BitBtn1 = ui::Add<ui::Button>(this, Panel3, "BitBtn1", {4, 10, 80, 24}, "编辑F1");
  BitBtn1->OnClick = [this](ui::Component&) { btnToEditClick(); };
  // Seven types shown on one row.
  rgp_order_type = ui::Add<ui::RadioGroup>(this, Panel3, "rgp_order_type", {96, 0, 300, 40}, "医嘱类型");
  rgp_order_type->Items = {"全部", "长嘱", "临嘱", "诊疗", "药品", "未确", "新停"};
  rgp_order_type->Columns = 7;
  rgp_order_type->SetItemIndex(0);
  rgp_order_type->OnClick = [this](ui::Component&) { rgp_order_typeClick(); };
  ui::Add<ui::Label>(this, Panel3, "", {410, 14, 56, 14}, "停止时间");
  met_time = ui::Add<ui::MaskEdit>(this, Panel3, "met_time", {470, 10, 130, 21});
  // The mask matches the "yyyy-mm-dd hh:nn" text FormCreate writes.
  met_time->EditMask = "0000-99-99 99:99";
  auto legend = [&](ui::Shape** shape, const char* name, int left) {
    *shape = ui::Add<ui::Shape>(this, Panel3, name, {left, 14, 12, 12});
  };
  legend(&shpinput, "shpinput", 610);
  legend(&shpconfirm, "shpconfirm", 630);
  legend(&shpproc, "shpproc", 650);
  legend(&shpstop, "shpstop", 670);

  // A label is added only when the caption is not empty. The edit always sits 52 pixels right of
  // its row, bound read-only to the browse set.
  Panel2 = AddOn<ui::Panel>(this, tabBrowserOrder, "Panel2", {0, 0, 700, 64}, ui::Align::Bottom);
  struct Detail {
    ui::DBEdit** edit;
    const char* name;
    const char* field;
    const char* caption;
    int left, top;
  } details[] = {{&dbActOrderNo, "dbActOrderNo", "act_order_no", "医嘱号", 4, 4},
                 {&dbSpecification, "dbSpecification", "drug_specification", "规格", 150, 4},
                 {&dbChargeAmount, "dbChargeAmount", "charge_amount", "领量", 300, 4},
                 {&dbExecUnitName, "dbExecUnitName", "exec_unit_name", "执行科室", 420, 4},
                 {&dbInstruction, "dbInstruction", "instruction", "备注", 4, 24},
                 {&dbSelfBuyName, "dbSelfBuyName", "self_buy_name", "费用标志", 300, 24},
                 {&dbFitFlag, "dbFitFlag", "fit_flag", "适应症", 420, 24},
                 {&dbSigner1, "dbSigner1", "n_signer1", "", 4, 44},
                 {&dbSigner2, "dbSigner2", "n_signer2", "", 150, 44},
                 {&dbConfirmOpera, "dbConfirmOpera", "confirm_opera", "", 300, 44}};
  for (auto& d : details) {
    if (*d.caption) ui::Add<ui::Label>(this, Panel2, "", {d.left, d.top + 2, 50, 14}, d.caption);
    auto* e = ui::Add<ui::DBEdit>(this, Panel2, d.name, {d.left + 52, d.top, 90, 18});
    e->SetDataSource(dm.dtsBrowserOrder);
    e->SetDataField(d.field);
    e->SetReadOnly(true);
    e->SetTabStop(false);
    *d.edit = e;
  }

  grd_BorwserOrder = AddOn<ui::DBGrid>(this, tabBrowserOrder, "grd_BorwserOrder", {}, ui::Align::Client);
  grd_BorwserOrder->SetDataSource(dm.dtsBrowserOrder);
  grd_BorwserOrder->ReadOnly = true;
  // These run after the browse grid exists because they fill it and its menus.
  BuildBrowseColumns();
  BuildHintMenus();
  BuildListCommands();
}

// ---------------------------------------------------------------- creation

void TfrmMainInput::FormCreate() {
  // The base form is set up before any of the window's own steps.
  TfrmChildprintForm::FormCreate();
  auto& s = Session();
  auto& state = EntryState();
  auto& dm = *dmYzInput;

  // 1. A left press anywhere hands the keyboard focus back to the host.
  ForwardClicksToHost();
  // 2. The drug-knowledge library, told who works where.
  if (DrugLibraryLoad()) {
    // The record is rebuilt from the field definitions on each creation, so it holds exactly one
    // row.
    cdsInitData->Close();
    cdsInitData->CreateDataSet();
    cdsInitData->AppendRecord({Variant(s.settings.appserver), Variant(s.user_code), Variant(std::string()),
                               Variant(s.employee_name), Variant(s.admiss_dept), Variant(s.admiss_ward),
                               Variant(s.ward_name)});
    DrugLibraryInit(cdsInitData->Data());
  }
  // 3. The server time at opening.
  {
    // Connects, reads the server time and disconnects, so no connection stays open after this
    // step.
    dm.dmcinput->Connect();
    VariantArray none;
    Variant now = dm.dmcinput->Call("GetSysDateTime", none);
    dm.dmcinput->Disconnect();
    state.serverTimeAtOpen = now.ToDateTime();
    met_time->SetText(state.serverTimeAtOpen.Format("yyyy-mm-dd hh:nn"));
  }
  // 4. Permissions.
  dmcUserInterFace->Connect();
  state.ovhk_input_negative = dmPatient->CheckUserFunc(s.user_name, s.settings.subsys_id, "ovhk_input_negative");
  // The negation turns the "not auto show" permission into a flag for showing supply defaults.
  state.supplyDefaults = !dmPatient->CheckUserFunc(s.user_name, s.settings.subsys_id, "ovhk_NotAutoShowSupplyInfo");
  // 5. The browse page first.
  pgeYzMain->SetActivePage(tabBrowserOrder);
  lbl_dept->SetCaption(s.ward_name);
  // 6. The ward's arrears floor.
  if (std::fabs(s.settings.OWE_LIMIT - (-13.13)) > 0.00001) {
    try {
      auto& owe = *dm.cdsOweLimit;
      owe.Close();
      owe.GetParams().ParamByName("p_dept_sn").SetAsString(s.admiss_dept);
      owe.GetParams().ParamByName("p_ward_sn").SetAsString(s.admiss_ward);
      owe.Open();
      // Every row the query returns for the dept and ward gets the session's floor.
      for (owe.First(); !owe.Eof(); owe.Next()) {
        owe.Edit();
        owe.FieldByName("owe_limit").SetValue(Variant(s.settings.OWE_LIMIT));
        owe.Post();
      }
      // ApplyUpdates returns the error count, and any error is turned into an exception so it
      // reaches the same catch.
      if (owe.ApplyUpdates(0) > 0) throw Error("arrears floor not applied");
    } catch (const std::exception&) {
      // The floor stays as it was on the server; the pending change is dropped so that it is
      // not sent again by a later apply.
      if (dm.cdsOweLimit->Active()) dm.cdsOweLimit->CancelUpdates();
      ShowBox("给病人置欠费下限时出错！", box::kHint, box::kOk);
    }
  }
  // 7. The bed set and the bed list's ward.
  dm.cdsPatientInfo->Close();
  dm.cdsPatientInfo->CreateDataSet();
  // The parameters are cleared before the two are added, so a second creation does not leave
  // duplicates.
  twEdtActPatient->Params.Clear();
  twEdtActPatient->Params.Add(data::Param("p_dept", data::FieldType::String, Variant(s.admiss_dept)));
  twEdtActPatient->Params.Add(data::Param("p_ward", data::FieldType::String, Variant(s.admiss_ward)));
  // 8. Unit names, exclusive items, order configuration.
  dm.cdsypunit->Open();
  dm.cds_exclusive_code->Open();
  dm.cds_yz_configure->Open();
  // FindField returns null when the configuration has no such field, and stop_confirm then keeps
  // its earlier value.
  if (data::Field* f = dm.cds_yz_configure->FindField("stop_confirm")) stop_confirm = f->AsString();
  orderingDoctor = s.user_code;
  // 9. Scroll reactions and flags.
  savedActOrderScroll_ = dm.cdsActOrder->AfterScroll;
  state.scrollFollow = true;
  entryCheck = false;
  dataSaved = true;
  // 10. Long/temporary chosen by the frequency only.
  if (s.settings.yz_frequence == "1") grp_long_once->SetEnabled(false);
  // 11. Editing waits for a patient.
  for (ui::ToolButton* b : {btndelete, btnsave, btn_affirm, btncancel}) b->SetEnabled(false);
  // 12. Window settings and the own-template permission.
  {
    os::ProfileFile ini(SettingsPath());
    state.show_fitflag_message = ini.ReadBool("user", "show_fitflag_message", false);
    state.noconfirm_show = ini.ReadString("user", "noconfirm_show", "0");
  }
  state.yz_only_input_own_pattern =
      dmPatient->CheckUserFunc(s.user_name, s.settings.subsys_id, "yz_only_input_own_pattern");
  dmcUserInterFace->Disconnect();
  // 13. The store choice.
  if (rgp_group_no->OnClick) rgp_group_no->OnClick(*rgp_group_no);
  // 14. The save button's menu follows what the library offers.
  if (DrugLibraryHas("KnowledgeBase")) {
    btnsave->Style = ui::ToolButtonStyle::DropDown;
    btnsave->DropdownMenu = ppYpHint;
  } else if (DrugLibraryHas("YpZyClearAlert")) {
    btnsave->Style = ui::ToolButtonStyle::DropDown;
    btnsave->DropdownMenu = ppmywzx;
  } else {
    btnsave->Style = ui::ToolButtonStyle::Button;
    btnsave->DropdownMenu = nullptr;
  }
  // 15. Legend colours.
  for (ui::Shape* sh : {shpinput, shpYzinput}) sh->SetBrushColor(s.settings.yz_input);
  for (ui::Shape* sh : {shpconfirm, shpYzconfirm}) sh->SetBrushColor(s.settings.yz_confirm);
  for (ui::Shape* sh : {shpproc, shpYzproc}) sh->SetBrushColor(s.settings.yz_proc);
  for (ui::Shape* sh : {shpstop, shpYzstop}) sh->SetBrushColor(s.settings.yz_stop);
  // The list is typed explicitly because the four controls are of different types.
  for (ui::WinControl* c : std::initializer_list<ui::WinControl*>{pnl_patientinfo, tbrGeneral, tbrButtonBase, pnl_space})
    c->SetColor(ui::clBtnFace);
  // 16. The route list's tag.
  edt_supply->SetSqlTag(s.settings.supply_sql_tag);
  // 17. Prescribing authorization resumes a running grant.
  authorize = new TAuthorize(this, s.settings.appserver, s.user_code, s.order_class, s.order_flag);
  authorize->LoadCurrentAuthorization();
  OnShow = [this](ui::Component&) { ShowInputMethod(); };
  // End and Home switch the order name's input method; the caption follows on release.
  KeyPreview = true;
  OnKeyUp = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    if (key == ui::VK_END || key == ui::VK_HOME) ShowInputMethod();
  };
}

void TfrmMainInput::ForwardClicksToHost() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* w = dynamic_cast<ui::WinControl*>(Components(i));
    if (!w) continue;
    // Nothing is sent when the session has no host window; otherwise each left press sends
    // WM_SETFOCUS to it.
    w->OnMouseDown = [](ui::Component&, ui::MouseButton button, ui::ShiftState, int, int) {
      if (button == ui::MouseButton::Left && Session().host_window)
        os::SendMessage(static_cast<os::HWND>(Session().host_window), os::WM_SETFOCUS, 0, 0);
    };
  }
}

void TfrmMainInput::FormDestroy() {
  // Resets only a handle that still names this window, so a newer window's registration stays in
  // place.
  if (g_entryWindow.get() == this) g_entryWindow.reset();
  // The authorization object is owned by the window and goes with it (stopping its timer).
  if (CurrentPatientModule() == dmPatient) SetCurrentPatientModule(nullptr);
}

}  // namespace yz
