// The group template editor's data, view, opening and closing.
#include "templates/groupinput.h"

#include "framework/session.h"
#include "framework/twdbgriddd.h"
#include "platform/base/text.h"

namespace yz {

namespace {
// The server each connection binds to. Number keys from kNumberServer come through
// Get_p_act_order_no, the providers of the datasets come from kTemplateServer, the item dictionary
// DSP_dict comes from kTagServer, and CheckUserFunc is answered through kUserServer.
constexpr const char* kNumberServer = "yz_logic1.yzcom_inputgroup";
constexpr const char* kTemplateServer = "yz_data.rt_comYzNeedZd";
constexpr const char* kCodeServer = "pj_con_str.Con_Str";
constexpr const char* kTagServer = "jx_mts_tagsql.jx_mts_tag_sql";
constexpr const char* kUserServer = "user_manage_server.dll_user_manage_server";

// A field may be a lookup field as well as a data field, for example LookUpFlag or
// doseaseunitlookup.
struct Column {
  const char* field;
  const char* title;
  int width;
};

// Both grids are made read-only, so values are edited only through the bound edits above each
// grid.
void AddColumns(ui::DBGrid& grid, std::initializer_list<Column> columns) {
  grid.ReadOnly = true;
  for (const Column& c : columns) grid.AddColumn(c.field, c.title, c.width);
}

// The label sits 3 pixels below `top`, so that its 14-high text lines up with a 21-high edit
// placed at the same top.
ui::Label* AddCaption(ui::Component* owner, ui::WinControl* parent, const char* text, int left, int top) {
  return ui::Add<ui::Label>(owner, parent, "", {left, top + 3, 60, 14}, text);
}
}  // namespace

Tfrm_groupyz_input::Tfrm_groupyz_input(ui::Component* owner) : TfrmChildForm(owner, "frm_groupyz_input") {
  SetCaption("成组医嘱录入");
  SetBounds(0, 0, 1000, 640);
  // This must run before the panels are built, because they hand ds_pattern, ds_pattern_order,
  // ds_order_zd and ds_order_parent to their controls, and those pointers would still be unset
  // otherwise.
  BuildData();

  btnAdd = ui::Add<ui::ToolButton>(this, tbrButtonBase, "btnAdd", {}, "增加&A");
  btnAdd->OnClick = [this](ui::Component&) { btnAddClick(); };
  btnDelete = ui::Add<ui::ToolButton>(this, tbrButtonBase, "btnDelete", {}, "删除&D");
  btnDelete->OnClick = [this](ui::Component&) { btnDeleteClick(); };
  btnSave = ui::Add<ui::ToolButton>(this, tbrButtonBase, "btnSave", {}, "保存&S");
  btnSave->OnClick = [this](ui::Component&) { btnSaveClick(); };
  btnQuit = ui::Add<ui::ToolButton>(this, tbrButtonBase, "btnQuit", {}, "退出&E");
  btnQuit->OnClick = [this](ui::Component&) { btnQuitClick(); };

  // Panel2 is client-aligned, so it fills whatever this bottom strip and the left-aligned Panel3
  // leave.
  stext_info = ui::Add<ui::Panel>(this, stgChildStage, "stext_info");
  stext_info->SetAlign(ui::Align::Bottom);
  stext_info->SetHeight(20);
  BuildHeadPanel();
  BuildContentPanel();
}

Tfrm_groupyz_input::~Tfrm_groupyz_input() {
  // The lookup field of the herbal switch points at the local list: let it go first.
  delete cdsCyFlag;
  // The pointer is cleared so that anything touching the list later in teardown finds null and not
  // the freed object.
  cdsCyFlag = nullptr;
  // This is the list behind doseaseunitlookup on cds_pattern_order, and it is released early for
  // the same reason.
  delete cdsdoseage_unit;
  cdsdoseage_unit = nullptr;
}

// Builds the connections and datasets with their fields, parameters and handlers, but opens
// nothing; FormCreate does the connecting and opening.
void Tfrm_groupyz_input::BuildData() {
  using enum data::FieldType;
  // Four of these stay connected from FormCreate until FormClose. Dmc_User_Manage is connected
  // only for the single permission call.
  dmc_pattern = new TDCOMConnection(this, "dmc_pattern", kNumberServer);
  dmcPattern = new TDCOMConnection(this, "dmcPattern", kTemplateServer);
  dmcGetPyCode = new TDCOMConnection(this, "dmcGetPyCode", kCodeServer);
  dmc_zd = new TDCOMConnection(this, "dmc_zd", kTagServer);
  Dmc_User_Manage = new TDCOMConnection(this, "Dmc_User_Manage", kUserServer);

  // Local lists first: the lookup fields of the templates point at them.
  cdsCyFlag = new TClientDataSet(this, "cdsCyFlag");
  // The display list for cy_flag: code "0" or "1" next to its text. It is filled in FormCreate
  // before cds_pattern opens.
  data::AddFields(*cdsCyFlag, {{"real_data", String, 1}, {"display_data", String, 10}});
  cdsdoseage_unit = new TClientDataSet(this, "cdsdoseage_unit");
  // One record per dose unit of the current drug: the unit code, its name and the factor fvalue.
  // BuildUnitList refills it for each drug, and cbxdoseageCloseUp divides the dose by fvalue.
  data::AddFields(*cdsdoseage_unit, {{"real_data", String, 8}, {"display_data", String, 20}, {"fvalue", Float}});

  cds_pattern = new TClientDataSet(this, "cds_pattern");
  cds_pattern->Bind(dmcPattern, "dsp_pattern");
  // ShowItemEdit treats a trimmed cy_flag of "1" as herbal. The LookUpFlag field shows and sets
  // cy_flag through cdsCyFlag.
  data::AddFields(*cds_pattern, {{"pattern_code", String, 6},
                                 {"pattern_name", String, 128},
                                 {"py_code", String, 8},
                                 {"d_code", String, 8},
                                 {"sort_code", SmallInt},
                                 {"cy_flag", String, 1},
                                 data::LookupRow("LookUpFlag", "cy_flag", cdsCyFlag, "real_data", "display_data", 10),
                                 {"exec_unit", String, 7},
                                 data::LookupRow("lookupexec", "exec_unit", nullptr, "", "", 40),
                                 {"dept_sn", String, 7},
                                 {"ward_sn", String, 7}});
  ds_pattern = new TDataSource(this, "ds_pattern", cds_pattern);

  cds_pattern_order = new TClientDataSet(this, "cds_pattern_order");
  cds_pattern_order->Bind(dmcPattern, "dsp_yz_pattern");
  // The rows are fetched for one template at a time through the template code given in
  // spatter_code.
  cds_pattern_order->GetParams().Add(data::Param("spatter_code", String));
  // act_order_no numbers a row with a value from Get_p_act_order_no. parent_no holds the
  // act_order_no of another row, or null when the row has no parent.
  data::AddFields(*cds_pattern_order,
                  {{"pattern_code", String, 6},
                   {"act_order_no", Float},
                   {"order_code", String, 6},
                   {"serial", String, 2},
                   {"order_name", String, 128},
                   {"order_type", String, 1},
                   {"frequ_code", String, 10},
                   {"supply_code", String, 3},
                   {"drug_specification", String, 32},
                   {"doseage", Float},
                   {"doseage_unit", String, 4},
                   {"charge_amount", Float},
                   {"drug_occ", Float},
                   {"mini_unit", String, 2},
                   {"parent_no", Float},
                   {"group_no", String, 6},
                   {"instruction", String, 128},
                   {"discription", String, 128},
                   data::LookupRow("lookup_ordername", "order_code", nullptr, "", "", 128),
                   data::LookupRow("lookup_ordernameCy", "order_code", nullptr, "", "", 128),
                   data::LookupRow("lookup_fre", "frequ_code", nullptr, "", "", 32),
                   data::LookupRow("lookup_supply", "supply_code", nullptr, "", "", 30),
                   data::LookupRow("doseaseunitlookup", "doseage_unit", cdsdoseage_unit, "real_data", "display_data",
                                   20)});
  ds_pattern_order = new TDataSource(this, "ds_pattern_order", cds_pattern_order);

  // This has no provider and no fields: DBLookupComboBox1Enter copies the data of
  // cds_pattern_order into it each time the combo is entered.
  cds_order_parent = new TClientDataSet(this, "cds_order_parent");
  ds_order_parent = new TDataSource(this, "ds_order_parent", cds_order_parent);
  // Holds one drug, looked up by code and serial; OpenDrug closes it, sets both parameters and
  // reopens it.
  cdsypdict = new TClientDataSet(this, "cdsypdict");
  cdsypdict->Bind(dmcPattern, "dsp_yp_dict");
  cdsypdict->GetParams().Add(data::Param("sCode", String));
  cdsypdict->GetParams().Add(data::Param("sSerial", String));
  cdsypunit = new TClientDataSet(this, "cdsypunit");
  cdsypunit->Bind(dmcPattern, "dsp_yp_unit");
  // One dictionary shared by every lookup edit through ds_order_zd. The item handlers read its
  // chosen row by column captions such as 医嘱码.
  cds_order_zd = new TClientDataSet(this, "cds_order_zd");
  cds_order_zd->Bind(dmc_zd, "DSP_dict");
  ds_order_zd = new TDataSource(this, "ds_order_zd", cds_order_zd);

  // Moving in the template list first goes through PatternBeforeScroll, which may stop the move,
  // then PatternAfterScroll. Moving in the rows refreshes the units and the type switch.
  cds_pattern->BeforeScroll = [this](data::DataSet&) { PatternBeforeScroll(); };
  cds_pattern->AfterScroll = [this](data::DataSet&) { PatternAfterScroll(); };
  cds_pattern->BeforePost = [this](data::DataSet&) { PatternBeforePost(); };
  cds_pattern_order->AfterScroll = [this](data::DataSet&) { ContentAfterScroll(); };
}

void Tfrm_groupyz_input::BuildHeadPanel() {
  Panel3 = ui::Add<ui::Panel>(this, stgChildStage, "Panel3");
  Panel3->SetAlign(ui::Align::Left);
  Panel3->SetWidth(420);
  // Entering the left panel points the tool bar's add, delete and save at the templates.
  Panel3->OnEnter = [this](ui::Component&) { ActivatePanel(false); };
  lblPatternTitle = ui::Add<ui::Label>(this, Panel3, "lblPatternTitle", {4, 4, 120, 16}, "组定义");

  AddCaption(this, Panel3, "组名称", 4, 26);
  twedt_group = ui::Add<ui::DBEdit>(this, Panel3, "twedt_group", {70, 26, 200, 21});
  twedt_group->SetDataSource(ds_pattern);
  twedt_group->SetDataField("pattern_name");
  twedt_group->OnEnter = [this](ui::Component&) {
    // Entering the name of a template that has no code yet starts a new template, so typing a name
    // creates one. Nothing happens before cds_pattern is opened.
    if (cds_pattern->Active() && !HeadHasCode()) AddHead();
  };
  AddCaption(this, Panel3, "类型", 280, 26);
  // Bound to LookUpFlag, so a choice here writes cy_flag. The item handlers disable it once a row
  // has an item, which keeps the kind of the template fixed.
  cbxFlag = ui::Add<ui::DBLookupComboBox>(this, Panel3, "cbxFlag", {320, 26, 90, 21});
  cbxFlag->SetDataSource(ds_pattern);
  cbxFlag->SetDataField("LookUpFlag");
  AddCaption(this, Panel3, "执行科室", 4, 52);
  // Arguments in order: edit name, pop-up grid name, bounds, edited source, key field, shown
  // lookup field, list source, tag, and the captions of the code and name columns.
  twedt_ename = AddLookupEdit(this, Panel3,
                              {"twedt_ename", "grd_ename", {70, 52, 200, 21}, ds_pattern, "exec_unit", "lookupexec",
                               ds_order_zd, 164, "部门编码", "部门名称"});
  DBEdit3 = ui::Add<ui::DBEdit>(this, Panel3, "DBEdit3", {280, 52, 40, 21});
  DBEdit3->SetDataSource(ds_pattern);
  DBEdit3->SetDataField("sort_code");
  // Stays bound to sort_code but is never shown.
  DBEdit3->Hide();

  grpQuery = ui::Add<ui::GroupBox>(this, Panel3, "grpQuery", {4, 78, 410, 46}, "查询依据");
  edt_query = ui::Add<ui::Edit>(this, grpQuery, "edt_query", {8, 18, 150, 21});
  edt_query->OnChange = [this](ui::Component&) { edt_queryChange(); };
  btn_pattern = ui::Add<ui::RadioButton>(this, grpQuery, "btn_pattern", {170, 20, 70, 17}, "组名称");
  btn_py_code = ui::Add<ui::RadioButton>(this, grpQuery, "btn_py_code", {245, 20, 70, 17}, "拼音码");
  btn_d_code = ui::Add<ui::RadioButton>(this, grpQuery, "btn_d_code", {320, 20, 80, 17}, "自定义码");
  // The pinyin code is the search column chosen at start. Both typing and switching the column
  // rerun edt_queryChange.
  btn_py_code->SetChecked(true);
  for (ui::RadioButton* r : {btn_pattern, btn_py_code, btn_d_code})
    r->OnClick = [this](ui::Component&) { edt_queryChange(); };

  DBGrid1 = ui::Add<ui::DBGrid>(this, Panel3, "DBGrid1", {4, 130, 410, 460});
  // Both this grid and the edits use ds_pattern, so clicking a row scrolls cds_pattern and goes
  // through the scroll handlers.
  DBGrid1->SetDataSource(ds_pattern);
  AddColumns(*DBGrid1, {{"pattern_code", "组医嘱码", 60},
                        {"pattern_name", "组名称", 120},
                        {"py_code", "拼音码", 60},
                        {"d_code", "自定义码", 60},
                        {"LookUpFlag", "类型", 50},
                        {"lookupexec", "执行科室", 80}});
}

void Tfrm_groupyz_input::BuildContentPanel() {
  Panel2 = ui::Add<ui::Panel>(this, stgChildStage, "Panel2");
  Panel2->SetAlign(ui::Align::Client);
  // Entering the right panel points the tool bar at the rows and picks the item edit for the
  // template's kind.
  Panel2->OnEnter = [this](ui::Component&) { ActivatePanel(true); };
  lblContentTitle = ui::Add<ui::Label>(this, Panel2, "lblContentTitle", {4, 4, 120, 16}, "组内容定义");
  auto bound = [this](const char* name, const char* field, ui::Bounds b) {
    auto* e = ui::Add<ui::DBEdit>(this, Panel2, name, b);
    e->SetDataSource(ds_pattern_order);
    e->SetDataField(field);
    return e;
  };
  // Every lookup in this panel draws its list from ds_order_zd and writes into ds_pattern_order.
  auto lookup = [this](const char* name, const char* grid, ui::Bounds b, const char* key, const char* field, int tag,
                       const char* code, const char* text) {
    return AddLookupEdit(this, Panel2, {name, grid, b, ds_pattern_order, key, field, ds_order_zd, tag, code, text});
  };

  AddCaption(this, Panel2, "医嘱名称", 4, 26);
  twedt_group_order = lookup("twedt_group_order", "grd_group_order", {70, 26, 240, 21}, "order_code",
                             "lookup_ordername", 118, "医嘱码", "医嘱名");
  twedt_group_order->ColumnWidth = "170,100,45,230,100,60";
  for (const char* p : {"yp_zy", "yp_zc", "yp_dsy", "yp_kf", "yp_cydy"})
    twedt_group_order->Params.Add(data::Param(p, data::FieldType::String, Variant("%")));
  twedt_group_order->OnDBEditEnter = [this](ui::Component&) { twedt_group_orderDBEditEnter(); };
  // Placed on the same spot as twedt_group_order; ShowItemEdit shows exactly one of the two.
  twedt_group_ordercy = lookup("twedt_group_ordercy", "grd_group_ordercy", {70, 26, 240, 21}, "order_code",
                               "lookup_ordernameCy", 321, "编码", "名称");
  twedt_group_ordercy->Params.Add(data::Param("group_no", data::FieldType::String, Variant("%")));
  twedt_group_ordercy->Params.Add(data::Param("infusion_flag", data::FieldType::String, Variant("%")));
  twedt_group_ordercy->OnDBEditEnter = [this](ui::Component&) { twedt_group_ordercyDBEditEnter(); };
  twedt_group_ordercy->Hide();

  AddCaption(this, Panel2, "频率", 320, 26);
  twDBEditDD1 = lookup("twDBEditDD1", "grd_fre", {360, 26, 100, 21}, "frequ_code", "lookup_fre", 132, "频率码",
                       "频率名称");
  AddCaption(this, Panel2, "给药方式", 4, 52);
  edt_supply = lookup("edt_supply", "grd_supply", {70, 52, 120, 21}, "supply_code", "lookup_supply", 128,
                      "给药方式码", "给药方式名称");
  AddCaption(this, Panel2, "药品规格", 200, 52);
  edtgg = bound("edtgg", "drug_specification", {260, 52, 120, 21});
  AddCaption(this, Panel2, "剂量", 4, 78);
  edtjl = bound("edtjl", "doseage", {70, 78, 60, 21});
  // Choosing a unit writes doseage_unit through the lookup. On close-up, charge_amount and
  // drug_occ are recomputed from it.
  cbxdoseage = ui::Add<ui::DBLookupComboBox>(this, Panel2, "cbxdoseage", {134, 78, 70, 21});
  cbxdoseage->SetDataSource(ds_pattern_order);
  cbxdoseage->SetDataField("doseaseunitlookup");
  cbxdoseage->OnCloseUp = [this](ui::Component&) { cbxdoseageCloseUp(); };
  // Read-only unit names: ShowUnitTexts puts the dose unit here and the mini unit into edt1 and
  // edt2, beside the per-use amount and the quantity.
  edtdoseage_unit = ui::Add<ui::Edit>(this, Panel2, "edtdoseage_unit", {208, 78, 50, 21});
  AddCaption(this, Panel2, "每次用量", 264, 78);
  edtyl = bound("edtyl", "drug_occ", {324, 78, 50, 21});
  edt1 = ui::Add<ui::Edit>(this, Panel2, "edt1", {378, 78, 40, 21});
  AddCaption(this, Panel2, "领量", 424, 78);
  edtll = bound("edtll", "charge_amount", {460, 78, 50, 21});
  edt2 = ui::Add<ui::Edit>(this, Panel2, "edt2", {514, 78, 40, 21});
  for (ui::Edit* e : {edtdoseage_unit, edt1, edt2}) e->SetReadOnly(true);
  AddCaption(this, Panel2, "父医嘱", 4, 104);
  // parent_no is matched against act_order_no in ds_order_parent, whose contents are rebuilt on
  // each entry. Closing the list copies the parent's frequency.
  DBLookupComboBox1 = ui::Add<ui::DBLookupComboBox>(this, Panel2, "DBLookupComboBox1", {70, 104, 240, 21});
  DBLookupComboBox1->SetDataSource(ds_pattern_order);
  DBLookupComboBox1->SetDataField("parent_no");
  DBLookupComboBox1->ListSource = ds_order_parent;
  DBLookupComboBox1->KeyField = "act_order_no";
  DBLookupComboBox1->ListField = "order_name;act_order_no";
  DBLookupComboBox1->OnEnter = [this](ui::Component&) { DBLookupComboBox1Enter(); };
  DBLookupComboBox1->OnCloseUp = [this](ui::Component&) { DBLookupComboBox1CloseUp(); };
  AddCaption(this, Panel2, "医生嘱托", 4, 130);
  DBEdit11 = bound("DBEdit11", "instruction", {70, 130, 240, 21});
  AddCaption(this, Panel2, "医嘱描述", 320, 130);
  DBEdit12 = bound("DBEdit12", "discription", {380, 130, 180, 21});

  DBGrid2 = ui::Add<ui::DBGrid>(this, Panel2, "DBGrid2", {4, 160, 560, 430});
  DBGrid2->SetDataSource(ds_pattern_order);
  AddColumns(*DBGrid2, {{"order_name", "医嘱名称", 140},     {"drug_specification", "药品规格", 80},
                        {"frequ_code", "频率码", 50},        {"lookup_supply", "给药方式", 70},
                        {"doseage", "剂量", 40},             {"doseaseunitlookup", "剂量单位", 50},
                        {"charge_amount", "领用量", 45},     {"drug_occ", "用量", 40},
                        {"pattern_code", "组医嘱码", 60},    {"order_type", "医嘱类型", 50},
                        {"order_code", "医嘱码", 50},        {"serial", "药品序列号", 60},
                        {"instruction", "嘱托", 80},         {"discription", "描述", 80},
                        {"mini_unit", "mini_unit", 40},      {"parent_no", "parent_no", 40},
                        {"group_no", "group_no", 40},        {"act_order_no", "act_order_no", 50}});
}

// Entering a panel makes its commands the tool bar's: its title is enabled, the other's not.
void Tfrm_groupyz_input::ActivatePanel(bool content) {
  // Records which panel the tool bar's commands act on.
  contentActive_ = content;
  lblContentTitle->SetEnabled(content);
  lblPatternTitle->SetEnabled(!content);
  // Checked on every entry, because the current template and its cy_flag may have changed since
  // the last one.
  if (content) ShowItemEdit();
}

// The item edit of the current template's kind: the herbal list for a herbal template.
void Tfrm_groupyz_input::ShowItemEdit() {
  // Herbal only when the list is open, has rows, and the trimmed cy_flag is "1". A flag of " 1"
  // counts as herbal, while an empty list or a flag of "0" gives the general item edit.
  const bool herbal = cds_pattern->Active() && !cds_pattern->IsEmpty() &&
                      text::Trim(cds_pattern->FieldByName("cy_flag").AsString()) == "1";
  twedt_group_ordercy->SetVisible(herbal);
  twedt_group_order->SetVisible(!herbal);
}

void Tfrm_groupyz_input::FormCreate() {
  TfrmChildForm::FormCreate();
  SetUpLookupEdits(*this);
  auto& s = Session();
  // The item lists offer the workstation's pharmacies.
  auto set = [](TtwDBEditDD* e, const char* name, const std::string& v) {
    if (data::Param* p = e->Params.FindParam(name)) p->SetAsString(v);
  };
  set(twedt_group_order, "yp_zy", s.settings.yp_zy);
  set(twedt_group_order, "yp_zc", s.settings.yp_zc);
  set(twedt_group_order, "yp_dsy", s.settings.yp_dsy);
  set(twedt_group_order, "yp_kf", s.settings.yp_kf);
  set(twedt_group_order, "yp_cydy", s.settings.yp_cydy);
  set(twedt_group_ordercy, "group_no", s.settings.yp_cy);

  for (TDCOMConnection* c : {dmc_pattern, dmcPattern, dmcGetPyCode, dmc_zd}) c->Connect();
  // Created empty here; each chosen drug fills it.
  cdsdoseage_unit->CreateDataSet();
  cdsypunit->Open();
  // Filled before cds_pattern opens so that LookUpFlag has its texts from the first row on.
  cdsCyFlag->CreateDataSet();
  cdsCyFlag->AppendRecord({Variant("0"), Variant("非草药")});
  cdsCyFlag->AppendRecord({Variant("1"), Variant("草药")});

  if (!Dmc_User_Manage->Connected()) Dmc_User_Manage->Connect();
  // Asks the user service whether this user, in this subsystem, holds the function that limits
  // editing to one's own templates.
  VariantArray args{Variant(s.user_name), Variant(s.settings.subsys_id), Variant("yz_only_alter_own_pattern")};
  ownOnly_ = Dmc_User_Manage->Call("CheckUserFunc", args).ToBool();
  // Disconnected after this one call; no other code here uses the connection.
  Dmc_User_Manage->Disconnect();

  cds_pattern->Open();
  if (ownOnly_) {
    // Shows only the templates whose dept_sn and ward_sn match the session's admission department
    // and ward. The filter is kept in baseFilter_ and returned by BaseFilter().
    baseFilter_ = "dept_sn like " + text::SqlLiteral(s.admiss_dept) + " and ward_sn like " +
                  text::SqlLiteral(s.admiss_ward);
    cds_pattern->SetFilter(baseFilter_);
    cds_pattern->SetFiltered(true);
  }
  // The form opens with the template panel active and the general item edit.
  ActivatePanel(false);
}

void Tfrm_groupyz_input::FormClose(ui::CloseAction& action) {
  // When the user cancels, or the save fails, the close is refused and the connections stay open.
  if (!SaveOrDropChanges()) {
    action = ui::CloseAction::None;
    return;
  }
  TfrmChildForm::FormClose(action);
  cds_pattern->Close();
  for (TDCOMConnection* c : {dmc_pattern, dmcPattern, dmcGetPyCode, dmc_zd}) c->Disconnect();
  // Set after the base handler has run, so the form is freed whatever that handler left in action.
  action = ui::CloseAction::Free;
}

// Goes through FormClose, so quitting also asks about unsaved changes.
void Tfrm_groupyz_input::btnQuitClick() { Close(); }

}  // namespace yz
