// Choosing what is ordered: the pharmacy the order name's list offers, the prescribing-right
// checks, and the insertion that turns the chosen list row into a complete new order row
// (number, patient, times, doctor, flags, fee class, route, frequency, description, executing
// department), or re-fills an existing order with another item.
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/dmpatient.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "knowledge/druglibrary.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

#include <vector>

namespace yz {
namespace {

// A column of the chosen list row, or empty when the list has no such column.
std::string Col(data::DataSet& ds, const char* name) {
  data::Field* f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsString() : std::string();
}

}  // namespace

// ---- the pharmacy the item list offers

void TfrmMainInput::SetPharmacyParams(const std::string& zy, const std::string& zc, const std::string& dsy,
                                      const std::string& kf, const std::string& cydy) {
  auto set = [&](const char* name, const std::string& v) {
    if (data::Param* p = edtyzname->Params.FindParam(name)) p->SetAsString(v);
  };
  set("yp_zy", zy);
  set("yp_zc", zc);
  set("yp_dsy", dsy);
  set("yp_kf", kf);
  set("yp_cydy", cydy);
}

void TfrmMainInput::rgp_group_noClick() {
  const auto& st = Session().settings;
  switch (rgp_group_no->ItemIndex()) {
    case 0:
      SetPharmacyParams(st.yp_cydy, st.yp_cydy, st.yp_cydy, st.yp_cydy, st.yp_cydy);
      break;
    case 1:
      SetPharmacyParams(st.yp_pjzx, st.yp_pjzx, st.yp_pjzx, st.yp_pjzx, st.yp_pjzx);
      break;
    default:
      SetPharmacyParams(st.yp_zy, st.yp_zc, st.yp_dsy, st.yp_kf, st.yp_zy);
  }
}

void TfrmMainInput::chkCydyClick() {
  const auto& st = Session().settings;
  auto& params = edtyzname->Params;
  std::string zc = params.ParamByName("yp_zc").AsString(), dsy = params.ParamByName("yp_dsy").AsString();
  if (chkCydy->Checked()) SetPharmacyParams(st.yp_cydy, zc, dsy, st.yp_cydy, st.yp_cydy);
  else SetPharmacyParams(st.yp_zy, zc, dsy, st.yp_kf, st.yp_zy);
}

// ---- times and doctor

void TfrmMainInput::RefreshTimeTexts() {
  const std::string& flag = Session().settings.starttime_falg;
  auto serverTimeText = [&] {
    dmYzInput->dmcinput->Disconnect();
    dmYzInput->dmcinput->Connect();
    VariantArray none;
    std::string t = dmYzInput->dmcinput->Call("GetSysTime", none).ToString();
    dmYzInput->dmcinput->Disconnect();
    return t;
  };
  if (flag == "1") {
    orderTimeText = serverTime.Format("yyyy-mm-dd hh:nn:ss");
  } else {
    auto kept = DateTime::Parse(text::Trim(orderTimeText));
    bool today = kept && kept->Format("yyyy-mm-dd") == serverTime.Format("yyyy-mm-dd");
    if (!today) orderTimeText = serverTimeText();
  }
  if (flag != "2" || text::Trim(startTimeText).empty()) startTimeText = orderTimeText;
}

void TfrmMainInput::Edt_doctorDBEditEnter() {
  data::DataSet* list = edt_doctor->ListSource() ? edt_doctor->ListSource()->GetDataSet() : nullptr;
  data::Field* code = list && list->Active() && !list->IsEmpty() ? list->FindField("编号") : nullptr;
  orderingDoctor = code && !code->IsNull() ? text::Trim(code->AsString()) : Session().user_code;
}

// ---- item insertion

// The fixed rules several branches share.
std::string TfrmMainInput::PaySelfFor(const std::string& expensive) const {
  return expensive == "1" && suprice_flag == "1" ? "1" : "0";
}

void TfrmMainInput::FillCommonFlags(data::DataSet& a, const std::string& expensive) {
  a.FieldByName("pay_self").SetAsString(PaySelfFor(expensive));
  a.FieldByName("infant_flag").SetAsString(RightText(Session().patient_id, 2) == "00" ? "0" : "1");
  a.FieldByName("emergency_flag").SetAsString(a.FieldByName("emergency_flag").AsString() == "1" ? "1" : "0");
  if (text::Trim(a.FieldByName("frequ_code").AsString()).empty()) a.FieldByName("frequ_code").SetAsString("ONCE");
}

// The kind of order number the ward gives out.
std::string TfrmMainInput::OrderNumberKind() {
  return Session().settings.act_order_no_table == "yz_configure_yz" ? "new1" : "new";
}

// A new order number (0 is asked again twice); 0 after its box when none came.
int64_t TfrmMainInput::NextOrderNumber() {
  int64_t number = 0;
  for (int attempt = 0; attempt < 3 && number == 0; ++attempt) {
    VariantArray args{Variant(OrderNumberKind())};
    Variant answer = dmYzInput->dmcinput->Call("GetOrdercode", args);
    number = answer.IsNull() ? 0 : answer.ToInt64();
  }
  if (number == 0)
    ui::App().MessageBox("取新的医嘱号时出错，请检查数据库中的数据。", "错误", ui::MsgIcon::Error, ui::mbOK);
  return number;
}

// The row takes a new order number. False (after its box) when none came.
bool TfrmMainInput::NumberNewRow(data::DataSet& a, const std::string& type, const std::string& expensive) {
  const int64_t number = NextOrderNumber();
  insertionOrderNo = number;
  if (number == 0) return false;
  a.FieldByName("act_order_no").SetAsFloat(static_cast<double>(number));
  a.FieldByName("alter_print_order").SetAsFloat(static_cast<double>(number));
  a.FieldByName("pay_self").SetAsString(PaySelfFor(expensive));
  a.FieldByName("self_buy").SetAsString(type == "d" ? "3" : "0");
  ApplyLongOnceChoice();
  EnsureEditing(a);
  return true;
}

void TfrmMainInput::RefillExistingRow(data::DataSet& a, const std::string& type, const std::string& expensive) {
  Variant number = a.FieldByName("act_order_no").Value();
  // An exclusive order re-chosen first gives back the stops it set on other orders; a group
  // template chosen over it leaves it as it was, stops included (DropChoiceRow).
  std::string ownExclusive = text::Trim(a.FieldByName("exclusive_type").AsString());
  if (type != "e" && !ownExclusive.empty() && ownExclusive != "0" && ownExclusive != "1") {
    ExclusiveUndo(number.ToInt64());
    EnsureEditing(a);
  }
  // A stop another exclusive order set on this row stays with it (re-choosing the item is not
  // undoing that order), with the fields its undo restores it from.
  std::vector<const char*> kept = {"act_order_no", "frequ_code"};
  if (!a.FieldByName("exclu_act_order_no").IsNull())
    kept.insert(kept.end(), {"exclu_act_order_no", "exclu_back_time", "end_time", "end_time_2", "stop_doctor",
                             "stop_opera", "stop_confirm_opera"});
  for (int i = 0; i < a.FieldCount(); ++i) {
    data::Field& f = a.FieldAt(i);
    if (!f.IsData()) continue;
    bool keep = false;
    for (const char* k : kept) keep = keep || text::SameText(f.FieldName(), k);
    if (!keep) f.Clear();
  }
  // The row was an order before this insertion (saved or not): this insertion numbered nothing,
  // so a template chosen over it, or abandoned, never deletes it.
  insertionOrderNo = 0;
  a.FieldByName("alter_print_order").SetValue(number);
  a.FieldByName("deleted_flag").SetAsString("0");
  a.FieldByName("pay_self").SetAsString(PaySelfFor(expensive));
  if (type == "d") {
    a.FieldByName("self_buy").SetAsString("3");
    a.FieldByName("supply_code").SetAsString("005");
  } else {
    a.FieldByName("self_buy").SetAsString("0");
  }
  ApplyLongOnceChoice();
  EnsureEditing(a);
}

void TfrmMainInput::Refuse(const std::string& text) {
  ShowBox(text, box::kHint, box::kOk);
  FocusControl("edtyzname");
  throw Abort();
}

void TfrmMainInput::EdtyznameDBEditEnter() {
  auto& s = Session();
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& item = *dm.cds_order_zd;
  if (!a.Active()) return;

  // 1-2. The pharmacy, then the chosen row.
  rgp_group_noClick();
  operationText.clear();
  btnsave->SetEnabled(true);
  std::string code, type, exclusive, store, description, expensive, poison, serial, name;
  if (!item.IsEmpty() && !item.FieldByName("医嘱码").IsNull()) {
    data::Field* stock = item.FindField("库存");
    // A stock of null is an item without stock (a treatment): no warning.
    if (stock && !stock->IsNull() && stock->AsFloat() <= 0) {
      ShowPlain("此药库存不足！");
      FocusControl("edtyzname");
    }
    code = text::Trim(Col(item, "医嘱码"));
    type = Col(item, "医嘱类型");
    exclusive = Col(item, "排斥类型");
    store = Col(item, "库号");
    description = Col(item, "医嘱描述");
    expensive = Col(item, "贵重");
    poison = Col(item, "毒麻");
    serial = Col(item, "药品序列号");
    name = Col(item, "医嘱名");
  }

  // 3. Prescribing rights.
  if ((s.order_flag == "0" || s.order_flag.empty()) && serial != "**") Refuse("您无药品处方权，请向带教医师申请授权");
  if (s.order_flag < "2" && poison > "0") Refuse("您无权开毒麻类药品");
  if (s.order_class < text::Trim(Col(item, "yp_order_class"))) Refuse("您无权开此种抗生素类药品");

  // 4-5. Server time, then the order and start time texts.
  dm.dmcinput->Disconnect();
  dm.dmcinput->Connect();
  struct Disconnect {
    TDCOMConnection* c;
    ~Disconnect() { c->Disconnect(); }
  } disconnect{dm.dmcinput};
  {
    VariantArray none;
    serverTime = dm.dmcinput->Call("GetSysDateTime", none).ToDateTime();
  }
  RefreshTimeTexts();
  dm.dmcinput->Connect();

  // 6. A stop or change-department order is registered as a case first.
  auto configured = [&](const char* column) {
    if (!dm.cds_yz_configure->Active()) dm.cds_yz_configure->Open();
    data::Field* f = dm.cds_yz_configure->FindField(column);
    return f ? text::Trim(f->AsString()) : std::string();
  };
  std::string stopCode = configured("stop_order_code"), changeCode = configured("change_dept_order_code");
  if (!code.empty() && (code == stopCode || code == changeCode)) {
    auto& p = *cdsCurrentPatient;
    bool registered = knowledge::CaseRegister(s.settings.appserver, s.settings.hospital, s.settings.subsys_id,
                                              s.user_code, p.FieldByName("patient_id").AsString(),
                                              p.FieldByName("admiss_times").AsInteger());
    if (!registered) {
      a.Cancel();
      return;
    }
  }
  suprice_flag = configured("suprice_flag");
  // An operation's name comes from its dialog before the row is touched: abandoning the dialog
  // abandons the insertion and leaves the row as it was (an exclusive order chosen on it before
  // keeps the stops it set on other orders).
  std::string trimmedType = text::Trim(type);
  if (trimmedType == "9") {
    SetEnable(false);
    operationText = ComposeOperationText(name);
    if (operationText.empty()) {
      a.Cancel();
      return;
    }
  }
  // 7-8. The number: a new one, or the existing order's own.
  EnsureEditing(a);
  if (!a.FieldByName("act_order_no").IsNull() && a.FieldByName("act_order_no").AsFloat() != 0) {
    RefillExistingRow(a, trimmedType, expensive);
  } else if (!NumberNewRow(a, trimmedType, expensive)) {
    // No row keeps an empty order number: the insertion ends here.
    a.Cancel();
    FocusControl("edtyzname");
    throw Abort();
  }
  // 9-11. Doctor and route.
  if (orderingDoctor.empty()) a.FieldByName("order_doctor").Clear();
  else a.FieldByName("order_doctor").SetAsString(orderingDoctor);
  bool hasParent = !a.FieldByName("parent_no").IsNull() && a.FieldByName("parent_no").AsFloat() != 0;
  if (rgp_group_no->ItemIndex() == 1 && !hasParent) a.FieldByName("supply_code").SetAsString("004");
  if (!IsDrugType(type)) a.FieldByName("supply_code").Clear();

  // 12. The branch of the item's type.
  if (trimmedType == "e") {
    InsertGroupTemplate();
    return;
  }
  if (trimmedType == "9") {
    if (!InsertOperation(a, item, name, code, type, exclusive, store, expensive, description)) return;
  } else {
    InsertOrdinary(a, item, name, code, type, exclusive, store, expensive, poison, serial, description);
  }

  // 13. Description.
  if (IsDrugType(type)) a.FieldByName("discription").SetAsString(itemDescription);
  else PriceDescription(a, item, code);
  // 14. Executing department: the ward, or the first fee item's own department.
  EnsureEditing(a);
  a.FieldByName("exec_unit").SetAsString(CurrentPatientWard());
  if (!IsDrugType(type)) {
    auto& fees = *dm.cdsSingleOrderCharge;
    if (fees.Active() && !fees.IsEmpty()) {
      for (fees.First(); !fees.Eof(); fees.Next()) {
        std::string unit = text::Trim(fees.FieldByName("exec_unit").AsString());
        if (!unit.empty() && unit != "0000000") {
          a.FieldByName("exec_unit").SetAsString(unit);
          break;
        }
      }
      fees.First();
    }
  }
  // 15. An exclusive item stops the orders it excludes.
  if (exclusive != "1" && exclusive != "0") ExclusiveProcessing();
  // 16-20. Follow again, quantity, limit, route name, and the row posted.
  EntryState().scrollFollow = true;
  EnsureEditing(a);
  if (a.FieldByName("charge_amount").IsNull()) a.FieldByName("charge_amount").SetAsFloat(1);
  // The limit is the chosen item's own: a drug chosen before on this row leaves none behind
  // (a treatment item has none).
  prescriptionLimit = 0;
  if (serial != "**") {
    if (data::Field* limit = item.FindField("处方上限"))
      prescriptionLimit = limit->IsNull() ? 0 : static_cast<int>(limit->AsFloat());
  }
  if (!text::Trim(a.FieldByName("supply_code").AsString()).empty()) edt_supply->RefreshDisplay();
  a.Post();
  stext_info->SetCaption("处理完毕");
}

void TfrmMainInput::InsertOrdinary(data::DataSet& a, data::DataSet& /*item*/, const std::string& name,
                                   const std::string& code, const std::string& type, const std::string& exclusive,
                                   const std::string& store, const std::string& expensive,
                                   const std::string& poison, const std::string& serial,
                                   const std::string& description) {
  auto& s = Session();
  auto& dm = *dmYzInput;
  SetEnable(true);
  EnsureEditing(a);
  if (text::Trim(type) == "d") a.FieldByName("self_buy").SetAsString("3");
  a.FieldByName("patient_id").SetAsString(s.patient_id);
  a.FieldByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
  a.FieldByName("order_code").SetAsString(code);
  a.FieldByName("order_name").SetAsString(name);
  a.FieldByName("Serial").SetAsString(serial);
  SetTimeField(a, "order_time", orderTimeText);
  if (a.FieldByName("start_time").IsNull()) SetTimeField(a, "start_time", startTimeText);
  a.FieldByName("enter_time").SetValue(Variant(serverTime));
  a.FieldByName("enter_oper").SetAsString(s.user_code);
  if (orderingDoctor.empty()) a.FieldByName("order_doctor").Clear();
  else a.FieldByName("order_doctor").SetAsString(orderingDoctor);
  a.FieldByName("order_type").SetAsString(type);
  a.FieldByName("fit_flag").SetAsString("0");
  a.FieldByName("status_flag").SetAsString("1");
  a.FieldByName("print_order").SetAsString("0");
  a.FieldByName("exclusive_type").SetAsString(exclusive);
  a.FieldByName("group_no").SetAsString(store);
  a.FieldByName("drug_flag").SetAsString(poison);
  FillCommonFlags(a, expensive);
  a.FieldByName("ope_flag").SetAsString("0");
  InitialDataSet("doseage_unit");
  EnsureEditing(a);

  itemDescription = description;
  if (s.settings.add_information == "1") {
    std::string sql = "select dbo.Get_yz_addinform(" + text::SqlLiteral(code) + "," + text::SqlLiteral(serial) + "," +
                      text::SqlLiteral(s.patient_id) + "," + std::to_string(SessionAdmissTimes()) + "," +
                      text::SqlLiteral(ResponceType()) + ") as addinfo from a_hospital ";
    auto& answer = dm.Query(sql);
    std::string info = answer.IsEmpty() ? std::string() : Col(answer, "addinfo");
    if (!info.empty()) {
      ShowBox(info, box::kHint, box::kOk);
      itemDescription = "(" + info + ")" + itemDescription;
    }
  }
  EnsureEditing(a);
  a.FieldByName("discription").SetAsString(itemDescription);

  if (serial != "**") {
    auto& fit = *dm.cdsFiticd;
    fit.Close();
    fit.GetParams().ParamByName("code").SetAsString(code);
    fit.Open();
    if (!fit.IsEmpty()) {
      grdSingleOrderCharge->Hide();
      std::string responce = dmPatient->cdsGetSinglePatient->Active() && !dmPatient->cdsGetSinglePatient->IsEmpty()
                                 ? Col(*dmPatient->cdsGetSinglePatient, "responce_type")
                                 : std::string();
      if (!responce.empty() && responce[0] == '9' && EntryState().show_fitflag_message) {
        int answer = ShowBox("此药品是适应症用药，请问是否是适应症期间用药？", box::kHint, box::kYesNo);
        EnsureEditing(a);
        a.FieldByName("fit_flag").SetAsString(answer == box::kAnswerYes ? "0" : "1");
      }
    }
  } else {
    grdSingleOrderCharge->Show();
  }
}

bool TfrmMainInput::InsertOperation(data::DataSet& a, data::DataSet& /*item*/, const std::string& /*name*/,
                                    const std::string& code, const std::string& type, const std::string& exclusive,
                                    const std::string& store, const std::string& expensive,
                                    const std::string& description) {
  auto& s = Session();
  // The name was composed in the operation dialog before the row was numbered.
  if (operationText.empty()) {
    a.Cancel();
    return false;
  }
  EnsureEditing(a);
  a.FieldByName("order_name").SetAsString(operationText);
  a.FieldByName("patient_id").SetAsString(s.patient_id);
  a.FieldByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
  a.FieldByName("order_code").SetAsString(code);
  SetTimeField(a, "order_time", orderTimeText);
  a.FieldByName("enter_time").SetValue(Variant(serverTime));
  SetTimeField(a, "start_time", startTimeText);
  if (orderingDoctor.empty()) a.FieldByName("order_doctor").Clear();
  else a.FieldByName("order_doctor").SetAsString(orderingDoctor);
  a.FieldByName("Serial").SetAsString("**");
  a.FieldByName("enter_oper").SetAsString(s.user_code);
  a.FieldByName("order_type").SetAsString(type);
  a.FieldByName("status_flag").SetAsString("1");
  a.FieldByName("print_order").SetAsString("0");
  a.FieldByName("exclusive_type").SetAsString(exclusive);
  a.FieldByName("group_no").SetAsString(store);
  a.FieldByName("fit_flag").SetAsString("0");
  FillCommonFlags(a, expensive);
  a.FieldByName("ope_flag").SetAsString("1");
  a.FieldByName("discription").SetAsString(description);
  itemDescription = description;
  return true;
}

void TfrmMainInput::PriceDescription(data::DataSet& a, data::DataSet& item, const std::string& code) {
  std::string price = Col(item, "价格");
  EnsureEditing(a);
  a.FieldByName("discription").SetAsString(price.empty() ? itemDescription : price + "元 " + itemDescription);
  auto& fees = *dmYzInput->cdsSingleOrderCharge;
  fees.Close();
  fees.GetParams().ParamByName("p_order_code").SetAsString(code);
  fees.Open();
  grdSingleOrderCharge->Show();
}

void TfrmMainInput::SetTimeField(data::DataSet& a, const char* field, const std::string& textValue) {
  if (auto t = DateTime::Parse(text::Trim(textValue))) a.FieldByName(field).SetValue(Variant(*t));
  else a.FieldByName(field).Clear();
}

std::string TfrmMainInput::CurrentPatientWard() const {
  if (cdsCurrentPatient->Active() && !cdsCurrentPatient->IsEmpty()) {
    for (const char* name : {"ward", "admiss_ward"})
      if (data::Field* f = cdsCurrentPatient->FindField(name); f && !f->IsNull()) return text::Trim(f->AsString());
  }
  return Session().admiss_ward;
}

// Leaving the name field: a typed name that no longer matches the row's item is inserted
// again from the list's current row; an order without code or name keeps the focus.
void TfrmMainInput::edtyznameExit() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!EditPageShowing() || !a.Active() || a.IsEmpty()) return;
  RefreshLookupNames();
  auto& item = *dmYzInput->cds_order_zd;
  if (text::Trim(a.FieldByName("order_type").AsString()) != "9" &&
      text::Trim(a.FieldByName("lookup_order").AsString()) != text::Trim(a.FieldByName("order_name").AsString())) {
    // Only a list row with a code can be inserted; otherwise the row stays as it is.
    if (item.Active() && !item.IsEmpty() && !item.FieldByName("医嘱码").IsNull()) {
      try {
        EdtyznameDBEditEnter();
      } catch (const Abort&) {
      }
      RefreshLookupNames();
    }
  }
  // The focus comes back once the move that left the field is over, so the field is entered
  // afresh (its list and typing start as on any entry).
  if (text::Trim(a.FieldByName("order_code").AsString()).empty() ||
      text::Trim(a.FieldByName("order_name").AsString()).empty()) {
    ui::Weak<TfrmMainInput> self(this);
    ui::App().Post([self] {
      if (self) self->FocusControl("edtyzname");
    });
  }
}

void TfrmMainInput::RefreshLookupNames() {
  for (TtwDBEditDD* e : {edtyzname, edt_frequency, edt_supply, edtExecUnit, edt_doctor}) e->RefreshDisplay();
}

}  // namespace yz
