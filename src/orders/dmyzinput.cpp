// The order data module: connections, record sets with their fields and parameters, data
// sources, and the creation and destruction steps.
#include "orders/dmyzinput.h"

#include "framework/session.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz {

namespace {

using data::FieldKind;
using data::FieldType;

// ProgIDs of the remote server objects the connections are created with; the three SQL-tag
// connections (dmc_zd, dmc_sql, dmc_bedzd) share one.
constexpr const char* kYzData = "qz_DataCom.qz_YzData";
constexpr const char* kYzConfig = "qz_LogicCom.qz_com_yz_Config";
constexpr const char* kTagSql = "jx_mts_tagsql.jx_mts_tag_sql";
constexpr const char* kYzConfiger = "qz_DataCom.rt_comYzConfiger";
constexpr const char* kDetailCharge = "yz_data.rt_com_yz_zy_detail_charge";
constexpr const char* kOrderCharge = "yz_data.yzNewInputData";
constexpr const char* kConStr = "pj_con_str.Con_Str";

// The module that CurrentOrderModule answers. The constructor sets it just before Create and
// clears it when Create throws; the destructor clears it only if it still points at the module
// being destroyed.
TdmYzInput* g_current = nullptr;

// Fills one field definition. A size of 0 is passed through unchanged for types whose size is not
// given, and the kind defaults to a plain data field.
data::FieldDef Def(const char* name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data) {
  data::FieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.kind = kind;
  return d;
}

// Adds a field built by Def to ds and returns the added field, so callers can chain setters such
// as SetReadOnly on it.
data::Field& Add(data::DataSet& ds, const char* name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data) {
  return ds.AddField(Def(name, type, size, kind));
}

// Builds a string lookup field: the value of keyField in ds is matched against listKey in list,
// and listResult of the matching row is shown. For example, lookup_bed of cdsPatientInfo takes
// bed_no and finds the cdsZd row whose 床号 equals it.
data::Field& AddLookup(data::DataSet& ds, const char* name, const char* keyField, data::DataSet* list,
                       const char* listKey, const char* listResult, int size = 0) {
  data::FieldDef d = Def(name, FieldType::String, size, FieldKind::Lookup);
  d.keyFields = keyField;
  d.lookupDataSet = list;
  d.lookupKeyFields = listKey;
  d.lookupResultField = listResult;
  return ds.AddField(d);
}

// Creates one parameter on ds for each pair, in list order, with no value set.
void Params(data::ClientDataSet& ds, std::initializer_list<std::pair<const char*, FieldType>> list) {
  for (const auto& [name, type] : list) ds.GetParams().CreateParam(type, name);
}

// The two-column layout of every local code list: real_data holds the stored code and display_data
// the shown text. The AppendRecord calls in Create fill values in this column order.
void CodeList(data::DataSet& ds, int size = 0) {
  Add(ds, "real_data", FieldType::String, size);
  Add(ds, "display_data", FieldType::String, size);
}

}  // namespace

// Returns null when no module has been created or the current one has been destroyed.
TdmYzInput* CurrentOrderModule() { return g_current; }

// Keeps the raw pointer, plus a weak handle when the host is a ui::Component, so that Host can
// return null once that component is freed. A host that is not a component is kept only as the raw
// pointer.
void TdmYzInput::SetHost(OrderEntryHost* host) {
  host_ = host;
  auto* component = dynamic_cast<ui::Component*>(host);
  hostRef_ = component;
  // Stored separately because a null weak handle alone cannot tell "component freed" apart from
  // "host was never a component".
  hostIsComponent_ = component != nullptr;
}

TdmYzInput::TdmYzInput(ui::Component* owner, OrderEntryHost* host) : TDataModule(owner, "dmYzInput") {
  SetHost(host);
  // Each connection is owned by the module and carries a name. Create finds the connections again
  // by walking the module's components.
  auto conn = [this](const char* name, const char* progId) { return new TDCOMConnection(this, name, progId); };
  dmcWsOrder = conn("dmcWsOrder", kYzData);
  dmcinput = conn("dmcinput", kYzConfig);
  dmc_zd = conn("dmc_zd", kTagSql);
  dmc_sql = conn("dmc_sql", kTagSql);
  dmc_bedzd = conn("dmc_bedzd", kTagSql);
  dmc_yz_config = conn("dmc_yz_config", kYzConfiger);
  dmcDetailCharge = conn("dmcDetailCharge", kDetailCharge);
  dmcOrderCharge = conn("dmcOrderCharge", kOrderCharge);
  dmcGetPy = conn("dmcGetPy", kConStr);

  // Creates a set owned by the module. With a connection, the set is bound to that provider name
  // on the server. Without one, it is a local set that is filled by CreateDataSet, SetData or
  // code.
  auto set = [this](const char* name, TDCOMConnection* c = nullptr, const char* provider = nullptr) {
    auto* ds = new TClientDataSet(this, name);
    if (c) ds->Bind(c, provider);
    return ds;
  };
  // Local code lists first: the order sets' lookup fields point at them.
  cdsfee = set("cdsfee");
  CodeList(*cdsfee, 20);
  Params(*cdsfee, {{"scode", FieldType::String}});
  cdsSelfBuyDict = set("cdsSelfBuyDict");
  CodeList(*cdsSelfBuyDict, 20);
  Params(*cdsSelfBuyDict, {{"scode", FieldType::String}});
  cds_status = set("cds_status");
  CodeList(*cds_status);
  cdsdoseage_unit = set("cdsdoseage_unit");
  CodeList(*cdsdoseage_unit);
  Add(*cdsdoseage_unit, "fvalue", FieldType::Float);
  // cdsypunit must exist before BuildBrowserFields, because the browse copy's lookup_doseage_unit
  // stores this pointer.
  cdsypunit = set("cdsypunit", dmcWsOrder, "dsp_yp_unit");

  cdsActOrder = set("cdsActOrder", dmcWsOrder, "dspInputOrder");
  Params(*cdsActOrder, {{"ppid", FieldType::String}, {"ptimes", FieldType::Word}});
  // Rows of the act order set are kept ordered by act_order_no.
  cdsActOrder->SetIndexFieldNames("act_order_no");
  // Must run after cdsfee, cdsdoseage_unit and cds_status are created, since the lookup rows store
  // those pointers at build time.
  BuildActOrderFields();
  cdsBrowserOrder = set("cdsBrowserOrder", dmcWsOrder, "dspBrowserOrder");
  Params(*cdsBrowserOrder, {{"ppid", FieldType::String}, {"ptimes", FieldType::Word}});
  cdsBrowserOrder->SetIndexFieldNames("act_order_no");
  // Has no connection: the parent list is filled from the browse copy's rows.
  cds_actorder_parent = set("cds_actorder_parent");
  // Builds the fields of both cdsBrowserOrder and cds_actorder_parent, so both sets and cdsypunit
  // must already exist.
  BuildBrowserFields();
  cds_actorder_parent->SetIndexFieldNames("act_order_no");

  cds_order_zd = set("cds_order_zd", dmc_zd, "DSP_dict");
  Params(*cds_order_zd, {{"py_code", FieldType::String}, {"d_code", FieldType::String}, {"order_code", FieldType::String},
                         {"order_name", FieldType::String}, {"order_code", FieldType::String}, {"yp_zy", FieldType::String},
                         {"yp_zc", FieldType::String}, {"yp_dsy", FieldType::String}, {"yp_kf", FieldType::String},
                         {"yp_cydy", FieldType::String}});
  cdsSQL = set("cdsSQL", dmc_sql, "DSP_dict");
  cdsZd = set("cdsZd", dmc_bedzd, "DSP_dict");
  {
    // Unlike the sets filled through Params, cdsZd's parameters are created with their values
    // already set.
    auto& p = cdsZd->GetParams();
    const std::pair<const char*, const char*> values[] = {{"py_code", "%"}, {"d_code", "%"}, {"code", "*"},
                                                          {"name", "%"},    {"code", "*"},   {"p_dept", "%"},
                                                          {"p_ward", "%"}};
    for (const auto& [name, value] : values) p.Add(data::Param(name, FieldType::String, Variant(value)));
  }
  cdsPatientInfo = set("cdsPatientInfo");
  Add(*cdsPatientInfo, "bed_no", FieldType::String, 8);
  // cdsZd is created above so that this lookup can store its pointer.
  AddLookup(*cdsPatientInfo, "lookup_bed", "bed_no", cdsZd, "床号", "床号");
  cds_yz_configure = set("cds_yz_configure", dmc_yz_config, "dspYzConfigure");
  cdsypdict = set("cdsypdict", dmcWsOrder, "dsp_yp_dict");
  Params(*cdsypdict, {{"sCode", FieldType::String}, {"sSerial", FieldType::String}});
  cds_exclusive_code = set("cds_exclusive_code", dmcWsOrder, "dsp_yz_exclusive_order");
  cds_exclusive_code->SetFilter("trim(order_code )  like '02579'");
  // The filter is applied locally to the fetched rows once it is switched on.
  cds_exclusive_code->SetFiltered(true);
  cdsOweLimit = set("cdsOweLimit", dmcWsOrder, "dspSetOweLimit");
  Params(*cdsOweLimit, {{"p_dept_sn", FieldType::String}, {"p_ward_sn", FieldType::String}});
  cdsSupplyInfo = set("cdsSupplyInfo", dmcWsOrder, "dspSupplyInfo");
  Params(*cdsSupplyInfo, {{"p_code", FieldType::String}});
  cdsSingleOrderCharge = set("cdsSingleOrderCharge", dmcWsOrder, "dspSingleOrderCharge");
  Params(*cdsSingleOrderCharge, {{"p_order_code", FieldType::String}});
  {
    auto& s = *cdsSingleOrderCharge;
    Add(s, "name", FieldType::FixedChar, 60);
    Add(s, "charge_price", FieldType::Float);
    Add(s, "amount", FieldType::Float);
    // COLUMN1 and COLUMN2 are read-only, so edits through a bound control are refused for them.
    Add(s, "COLUMN1", FieldType::String, 2).SetReadOnly(true);
    Add(s, "COLUMN2", FieldType::String, 2).SetReadOnly(true);
    Add(s, "exec_unit", FieldType::FixedChar, 7);
    Add(s, "charge_group", FieldType::String, 10);
  }
  // Has no connection; Create step 4 fills it from the packet that GetOrderCharge returns.
  adoOrderCharge = set("adoOrderCharge");
  cdsChargeCheck = set("cdsChargeCheck", dmcDetailCharge, "dspSingleChargeCount");
  Params(*cdsChargeCheck, {{"pid", FieldType::String}, {"times", FieldType::SmallInt}, {"charge_code", FieldType::String},
                           {"serial", FieldType::String}});
  cdsFiticd = set("cdsFiticd", dmcWsOrder, "dspFitIcd");
  Params(*cdsFiticd, {{"code", FieldType::String}});
  cdsFitFlag = set("cdsFitFlag", dmcWsOrder, "dspFitFlag");
  cds_yp_ward_dtug = set("cds_yp_ward_dtug", dmcWsOrder, "dsp_yp_ward_dtug");
  Params(*cds_yp_ward_dtug, {{"pdept", FieldType::String}, {"pward", FieldType::String}});
  cds_pattern = set("cds_pattern", dmcWsOrder, "dsp_yz_pattern");
  Params(*cds_pattern, {{"spatter_code", FieldType::String}});
  {
    auto& p = *cds_pattern;
    for (const char* name : {"pattern_code"}) Add(p, name, FieldType::String, 10);
    Add(p, "act_order_no", FieldType::Float);
    Add(p, "order_code", FieldType::String, 6);
    Add(p, "serial", FieldType::String, 2);
    Add(p, "order_name", FieldType::String, 128);
    Add(p, "frequ_code", FieldType::String, 30);
    Add(p, "order_type", FieldType::String, 1);
    Add(p, "supply_code", FieldType::String, 3);
    Add(p, "drug_specification", FieldType::String, 32);
    Add(p, "doseage", FieldType::Float);
    Add(p, "doseage_unit", FieldType::String, 4);
    Add(p, "charge_amount", FieldType::Float);
    Add(p, "drug_occ", FieldType::Float);
    Add(p, "mini_unit", FieldType::String, 4);
    Add(p, "parent_no", FieldType::Float);
    Add(p, "group_no", FieldType::String, 6);
    Add(p, "instruction", FieldType::String, 128);
    Add(p, "discription", FieldType::String, 128);
    Add(p, "frequency", FieldType::String, 32);
    Add(p, "supply_name", FieldType::String, 32);
    Add(p, "doseageunit", FieldType::String, 16);
    Add(p, "miniunit", FieldType::String, 16);
    Add(p, "select_flag", FieldType::String, 3, FieldKind::InternalCalc);
  }
  // A local set of old and new number pairs; Create step 2 creates its storage.
  cdsPatternNo = set("cdsPatternNo");
  Add(*cdsPatternNo, "old_no", FieldType::Float);
  Add(*cdsPatternNo, "new_no", FieldType::Float);
  cds_yz_comment = set("cds_yz_comment", dmcWsOrder, "dsp_comment");
  cds_operatetime = set("cds_operatetime", dmcWsOrder, "dsp_op_time");
  cds_mzfs = set("cds_mzfs", dmcWsOrder, "dsp_mzfs");
  cds_mzfs->SetIndexFieldNames("name");
  // A local set; Create appends and posts its one row.
  cdsSingleOrder = set("cdsSingleOrder");
  {
    auto& s = *cdsSingleOrder;
    Add(s, "patient_id", FieldType::String, 12);
    Add(s, "admiss_times", FieldType::SmallInt);
    Add(s, "act_order_no", FieldType::Float);
    Add(s, "order_code", FieldType::String, 6);
    Add(s, "Serial", FieldType::String, 2);
    Add(s, "order_name", FieldType::String, 64);
    Add(s, "frequ_code", FieldType::String, 12);
    Add(s, "supply_code", FieldType::String, 3);
    Add(s, "order_type", FieldType::String, 1);
    Add(s, "charge_amount", FieldType::Float);
    Add(s, "doseage", FieldType::String, 16);  // "0.125" whole, never cut to "0.12"
    Add(s, "lookup_supply", FieldType::String, 30);
    Add(s, "start_time", FieldType::DateTime);
    Add(s, "end_time_2", FieldType::DateTime);
    Add(s, "doseaseunitlookup", FieldType::String);
    Add(s, "status_flag", FieldType::String);
    Add(s, "parent_no", FieldType::Float);
    Add(s, "long_once_flag", FieldType::String);
  }

  // Each data source is owned by the module and bound to one set; the windows bind their controls
  // to these sources.
  auto src = [this](const char* name, data::DataSet* ds) { return new TDataSource(this, name, ds); };
  dtsactorder = src("dtsactorder", cdsActOrder);
  dtsBrowserOrder = src("dtsBrowserOrder", cdsBrowserOrder);
  dts_order_zd = src("dts_order_zd", cds_order_zd);
  dts_actorder_parent = src("dts_actorder_parent", cds_actorder_parent);
  dtsSingleOrderCharge = src("dtsSingleOrderCharge", cdsSingleOrderCharge);
  dtsFiticd = src("dtsFiticd", cdsFiticd);
  dtsFitFlag = src("dtsFitFlag", cdsFitFlag);
  dtsZd = src("dtsZd", cdsZd);
  dtsPatientInfo = src("dtsPatientInfo", cdsPatientInfo);
  dts_pattern = src("dts_pattern", cds_pattern);
  dts_yz_comment = src("dts_yz_comment", cds_yz_comment);
  dts_mzfs = src("dts_mzfs", cds_mzfs);
  dts_operatetime = src("dts_operatetime", cds_operatetime);

  // Attached only after every field exists. These run on each post and delete of cdsActOrder.
  cdsActOrder->BeforePost = [this](data::DataSet& ds) { ActOrderBeforePost(ds); };
  cdsActOrder->BeforeDelete = [this](data::DataSet& ds) { ActOrderBeforeDelete(ds); };
  cdsActOrder->AfterPost = [this](data::DataSet& ds) { ActOrderAfterPost(ds); };
  // The handler's answer is returned to the set and decides what happens to a row the server
  // refused.
  cdsActOrder->OnReconcileError = [this](data::DataSet& row, const std::string& error, data::UpdateKind kind) {
    return ActOrderReconcileError(row, error, kind);
  };

  AttachDisplayHandlers();

  // Set before Create so that code reached during the creation steps can already find this module
  // through CurrentOrderModule.
  g_current = this;
  try {
    Create();
  } catch (...) {
    g_current = nullptr;
    throw;
  }
}

TdmYzInput::~TdmYzInput() {
  // Only this instance clears the global; a module that became current later stays current.
  if (g_current == this) g_current = nullptr;
  // The three local code lists are released first; the lookup fields pointing at them let go.
  for (TClientDataSet** list : {&cdsfee, &cdsdoseage_unit, &cds_status}) {
    // Each pointer is set to null after its list is deleted.
    delete *list;
    *list = nullptr;
  }
}

void TdmYzInput::BuildActOrderFields() {
  using enum FieldType;
  constexpr FieldKind Calc = FieldKind::Calculated, Internal = FieldKind::InternalCalc;
  auto& a = *cdsActOrder;
  // The name lookups edited with drop-down lookup edits get their code-and-name store from the
  // edit; until then they answer null.
  data::AddFields(a, {
      {"act_order_no", Float},         {"order_name", String, 128},      {"patient_id", FixedChar, 12},
      {"admiss_times", SmallInt},      {"order_code", FixedChar, 6},     {"Serial", FixedChar, 2},
      {"order_time", DateTime},        {"enter_time", DateTime},         {"confirm_time", DateTime},
      {"start_time", DateTime},        {"end_time", DateTime},           {"end_time_2", DateTime},
      {"performance_time", DateTime},  {"order_doctor", FixedChar, 5},   {"stop_doctor", FixedChar, 5},
      {"enter_oper", FixedChar, 5},    {"modifier", FixedChar, 5},       {"confirm_opera", FixedChar, 5},
      {"stop_opera", FixedChar, 5},    {"stop_confirm_opera", FixedChar, 5},
      {"frequ_code", FixedChar, 30},   {"order_type", FixedChar, 1},     {"status_flag", FixedChar, 1},
      {"supply_code", FixedChar, 3},   {"drug_specification", String, 32},
      {"doseage", Float},              {"doseage_unit", String, 4},      {"charge_amount", Float},
      {"drug_occ", Float},             {"print_order_change", FixedChar, 1},
      {"parent_no", Float},            {"print_order", FixedChar, 1},    {"exclusive_type", FixedChar, 1},
      {"exclu_back_time", DateTime},   {"exclu_act_order_no", Float},    {"pay_self", FixedChar, 1},
      {"group_no", FixedChar, 6},      {"infant_flag", FixedChar, 1},    {"emergency_flag", FixedChar, 1},
      {"ope_flag", FixedChar, 1},      {"self_buy", FixedChar, 1},       {"instruction", String, 128},
      {"discription", String, 128},    {"deleted_flag", FixedChar, 1},
      data::LookupRow("lookup_fee", "self_buy", cdsfee, "real_data", "display_data"),
      data::LookupRow("lookup_order", "order_code", nullptr, "", "", 128),
      data::LookupRow("doseaseunitlookup", "doseage_unit", cdsdoseage_unit, "real_data", "display_data"),
      data::LookupRow("lookup_doctor", "order_doctor", nullptr, "", ""),
      data::LookupRow("look_enterman", "enter_oper", nullptr, "", ""),
      data::LookupRow("lookup_stopman", "stop_doctor", nullptr, "", ""),
      data::LookupRow("lookup_confirmman", "confirm_opera", nullptr, "", ""),
      data::LookupRow("lookup_status", "status_flag", cds_status, "real_data", "display_data"),
      {"alter_print_order", Float},    {"back_flag", FixedChar, 1},      {"exec_unit", String, 7},
      data::LookupRow("exec_unit_lookup", "exec_unit", nullptr, "", ""),
      {"dosa_display", String, 12, Calc},
      {"long_once_flag", FixedChar, 1},
      data::LookupRow("lookup_supply", "supply_code", nullptr, "", "", 30),
      data::LookupRow("lookup_frequency", "frequ_code", nullptr, "", "", 30),
      {"fit_flag", FixedChar, 1},      {"mini_unit", String, 4},
      {"drug_flag", String, 1, Internal},          {"ypts_check", Integer, 0, Internal},
      {"poison_print_flag", String, 1, Internal},  {"stop_doctor_name", String, 20, Internal},
  });
  // These settings come after AddFields because they address fields that it created.
  a.FieldByName("order_time").SetDisplayWidth(12);
  // Date and hour:minute mask. The parts after the semicolons are the literal-saving flag and the
  // blank character "_".
  a.FieldByName("order_time").SetEditMask("9999-99-99 99:99;1;_");
  // Same layout as order_time, with seconds added.
  a.FieldByName("start_time").SetEditMask("9999-99-99 99:99:99;1;_");
  a.FieldByName("end_time_2").SetEditMask("9999-99-99 99:99;1;_");
  a.FieldByName("frequ_code").SetDisplayWidth(30);
  // Message given when a constraint on frequ_code is broken.
  a.FieldByName("frequ_code").SetConstraintErrorMessage("医嘱必须有频率");
  a.FieldByName("supply_code").SetDisplayWidth(30);
  a.FieldByName("lookup_order").SetDisplayWidth(128);
}

void TdmYzInput::BuildBrowserFields() {
  using enum FieldType;
  constexpr FieldKind Calc = FieldKind::Calculated, Internal = FieldKind::InternalCalc;
  // The parent list gets the browse copy's served fields, so both are built from one table;
  // the browse copy alone adds its lookup and display fields.
  for (data::DataSet* ds : {static_cast<data::DataSet*>(cdsBrowserOrder), static_cast<data::DataSet*>(cds_actorder_parent)}) {
    const bool browse = ds == cdsBrowserOrder;
    // For the parent list, a row wrapped in `only` becomes a row whose name is null.
    auto only = [browse](data::FieldRow row) { return browse ? row : data::FieldRow{nullptr}; };
    // Rebuilt on each pass because `only` gives a different result for each set.
    std::initializer_list<data::FieldRow> rows = {
        {"patient_id", FixedChar, 12},   {"admiss_times", SmallInt},       {"order_code", FixedChar, 6},
        {"start_time", DateTime},        {"order_name", String, 128},      {"charge_amount", Float},
        {"lookup_frequency", String, 16},  {"lookup_supply", String, 32},  {"doseage", Float},
        {"doseage_unit", String, 4},     {"d_signer1", String, 32},        {"n_signer1", String, 32},
        {"d_signer2", String, 32},       {"n_signer2", String, 32},        {"end_time", DateTime},
        {"act_order_no", Float},         {"parent_no", Float},             {"parentno", Float},
        {"status_flag", FixedChar, 1},   {"frequ_code", FixedChar, 10},    {"order_type", FixedChar, 1},
        {"alter_print_order", Float},
        only(data::LookupRow("lookup_doseage_unit", "doseage_unit", cdsypunit, "code", "name")),
        only({"display_order_name", String, 128, Internal}),
        {"instruction", String, 128},    {"long_once_flag", FixedChar, 1},
        only({"long_once_flag_name", String, 4, Calc}),
        only({"status_name", String, 4, Calc}),
        only({"check", String, 4, Internal}),
        {"drug_specification", String, 32},  {"self_buy", FixedChar, 1},  {"exec_unit", FixedChar, 7},
        {"exec_unit_name", String, 32},
        only({"self_buy_name", String, 6, Calc}),
        {"infant_flag", FixedChar, 1},   {"pay_self", FixedChar, 1},       {"ope_flag", FixedChar, 1},
        {"emergency_flag", FixedChar, 1},  {"confirm_opera", String, 32},  {"start_time_mm_dd", String, 61},
        {"start_time_tt", String, 5},    {"end_time_mm_dd", String, 61},   {"end_time_tt", String, 5},
        {"fit_flag", FixedChar, 1},      {"end_time_2", DateTime},         {"Serial", FixedChar, 2},
        only({"ypts_check", Integer, 0, Internal}),
    };
    data::AddFields(*ds, rows);
    // parentno is read-only in both sets.
    ds->FieldByName("parentno").SetReadOnly(true);
  }
}

void TdmYzInput::Create() {
  auto& s = Session();
  // 1. Every connection goes to the session's server; the SQL-tag connections stay open.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TDCOMConnection*>(Components(i));
    if (!c) continue;
    c->SetComputerName(AppServerName());
    // Only these three are connected in this step; dmcOrderCharge is connected in step 4, and the
    // rest only get the server name here.
    if (c == dmc_zd || c == dmc_sql || c == dmc_bedzd) c->Connect();
  }
  // 2. Pairs of old and new order numbers of a group copy.
  cdsPatternNo->CreateDataSet();
  // 3. Drugs kept in the ward stock.
  cds_yp_ward_dtug->Close();
  // The parameters are set while the set is closed, so the following Open fetches with the
  // session's admission department and ward.
  cds_yp_ward_dtug->GetParams().ParamByName("pdept").SetAsString(s.admiss_dept);
  cds_yp_ward_dtug->GetParams().ParamByName("pward").SetAsString(s.admiss_ward);
  cds_yp_ward_dtug->Open();
  // 4. Fee items of every order item, fetched once and filtered locally later.
  dmcOrderCharge->Connect();
  {
    // GetOrderCharge is called with an empty argument array.
    VariantArray args;
    Variant packet = dmcOrderCharge->Call("GetOrderCharge", args);
    // adoOrderCharge is local, so its rows remain after the connection is closed just below.
    adoOrderCharge->SetData(data::DataPacket::FromVariant(packet));
  }
  dmcOrderCharge->Disconnect();
  // 5. Fee classes; "4" and "5" are named only by the browse copy.
  cdsfee->CreateDataSet();
  // Each pair is a code then a name, matching real_data and display_data; code "0" gets a blank
  // name.
  const std::pair<const char*, const char*> fees[] = {{"1", "自备"}, {"2", "嘱托"}, {"3", "基数药"}, {"0", " "}};
  for (const auto& [code, name] : fees) cdsfee->AppendRecord({Variant(code), Variant(name)});
  // Loaded from cdsfee's data right after its rows are appended, so both lists start with the same
  // four codes.
  cdsSelfBuyDict->SetData(cdsfee->Data());
  // 6. Indication answers.
  cdsFitFlag->Open();
  // 7. Dose units of the current drug, filled per row.
  cdsdoseage_unit->CreateDataSet();
  // 8. Order states.
  cds_status->CreateDataSet();
  // Codes "1" to "5"; "3" and "4" share the same name.
  const std::pair<const char*, const char*> states[] = {{"1", "录入"}, {"2", "确认"}, {"3", "执行"}, {"4", "执行"}, {"5", "停止"}};
  for (const auto& [code, name] : states) cds_status->AppendRecord({Variant(code), Variant(name)});
  // 9. The template rows' calculated-field handler.
  patternCalcFields = cds_pattern->OnCalcFields;
  // 10. One empty row for the drug-knowledge library.
  cdsSingleOrder->CreateDataSet();
  // Append followed by Post leaves one posted row with every field null.
  cdsSingleOrder->Append();
  cdsSingleOrder->Post();
}

// The set is closed before the command text is replaced, so Open runs the new text. Every call
// reuses cdsSQL, so the previous result is gone after the next query.
data::ClientDataSet& TdmYzInput::Query(const std::string& sql) {
  cdsSQL->Close();
  cdsSQL->SetCommandText(sql);
  cdsSQL->Open();
  return *cdsSQL;
}

void TdmYzInput::PropagateToChildren(const std::string& fieldName, const Variant& value, const std::string& orderNo) {
  auto& a = *cdsActOrder;
  // An inactive or empty set has no current order, so nothing is changed.
  if (!a.Active() || a.IsEmpty()) return;
  // Only a current row that is itself a parent goes on: parent_no must be null, Serial must not be
  // "**", and status_flag must not be "5".
  if (!a["parent_no"].IsNull() || a["Serial"].AsString() == "**" || a["status_flag"].AsString() == "5") return;
  double no = 0;
  // orderNo is trimmed and must parse as a number; otherwise nothing is changed. For example, " 12
  // " gives no = 12.
  if (!ParseNumber(text::Trim(orderNo), &no)) return;
  // Finds the first row whose parent_no equals no. A null act_order_no means there is no child, so
  // the filter is never touched.
  if (a.Lookup("parent_no", {Variant(no)}, "act_order_no").IsNull()) return;

  // Saved so that the combined filter below can be built from the current filter text and state.
  const std::string oldFilter = a.Filter();
  const bool oldFiltered = a.Filtered();
  // The guard restores the filter, filter state and position when it leaves scope, including when
  // a Post throws.
  data::CursorGuard keep(a, data::CursorGuard::kKeepFilter);
  std::string child = "parent_no=" + FormatNumber(no);
  // The list's filter is kept whole: "a or b and child" would reach every row of a.
  a.SetFilter(oldFiltered && !text::Trim(oldFilter).empty() ? "(" + oldFilter + ") and " + child : child);
  a.SetFiltered(true);
  a.First();
  // Walks only the filtered child rows. Each row is put in edit state, gets the value and is
  // posted before the cursor moves on.
  while (!a.Eof()) {
    a.Edit();
    a.FieldByName(fieldName).SetValue(value);
    a.Post();
    a.Next();
  }
}

}  // namespace yz
