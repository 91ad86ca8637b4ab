// Order groups: a parent order and the child orders that share its frequency, times and
// urgency. A child is added to the current order, an order is attached to an earlier parent,
// a group is copied as new orders, and a group template chosen as the item is written as new
// orders, each through the template dialog.
#include <cmath>
#include <map>

#include "entry/mainform.h"
#include "orders/rows.h"
#include "entry/patterndlg.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz {

void TfrmMainInput::WireGroups() {
  btn_AddChildOrder->OnClick = [this](ui::Component&) { btn_AddChildOrderClick(); };
  BitBtn4->OnClick = [this](ui::Component&) { BitBtn4Click(); };
  DblCbxParent->OnDropDown = [this](ui::Component&) { DblCbxParentDropDown(); };
  DblCbxParent->OnCloseUp = [this](ui::Component&) { DblCbxParentCloseUp(); };
}

// ---------------------------------------------------------------- child orders

void TfrmMainInput::btn_AddChildOrderClick() {
  auto& a = *dmYzInput->cdsActOrder;
  HeldOrderScroll heldScroll(*this);
  btnsave->SetEnabled(true);
  if (!EditPageShowing() || !a.Active()) return;
  if (a.State() != data::DataSetState::Browse) a.Post();
  if (a.IsEmpty()) {
    ui::App().MessageBox("没有父医嘱，不能增加子医嘱，请先录入父医嘱。", "警告", ui::MsgIcon::Warning, ui::mbOK);
    return;
  }
  if (Trimmed(a, "order_code").empty()) {
    ShowPlain("父医嘱名称不能为空！");
    return;
  }
  if (Trimmed(a, "Serial") == "**") {
    ShowBox("父医嘱为诊疗项目，不能增加子医嘱，请核对！", box::kHint, box::kOk);
    return;
  }
  // A child current gives a sibling: the new child joins the same parent.
  double parent = 0;
  if (HasParent(a)) {
    parent = a.FieldByName("parent_no").AsFloat();
  } else {
    parent = a.FieldByName("act_order_no").AsFloat();
    parentGroupNo_ = Trimmed(a, "group_no");
    auto& list = *dmYzInput->cds_actorder_parent;
    if (list.Active()) {
      list.SetFiltered(false);
      if (!list.Locate("act_order_no", Variant(parent))) {
        list.Append();
        list.FieldByName("act_order_no").SetAsFloat(parent);
        list.FieldByName("order_name").SetValue(a.FieldByName("order_name").Value());
        list.Post();
      }
    }
  }
  const std::string frequency = Trimmed(a, "frequ_code");
  const Variant longOnce = a.FieldByName("long_once_flag").Value();
  const Variant emergency = a.FieldByName("emergency_flag").Value();
  const Variant start = a.FieldByName("start_time").Value();
  const Variant stop = a.FieldByName("end_time_2").Value();
  a.Append();
  a.FieldByName("parent_no").SetAsFloat(parent);
  a.FieldByName("frequ_code").SetAsString(frequency);
  a.FieldByName("long_once_flag").SetValue(longOnce);
  a.FieldByName("emergency_flag").SetValue(emergency);
  a.FieldByName("status_flag").SetAsString("1");
  a.FieldByName("supply_code").SetAsString("079");
  a.FieldByName("start_time").SetValue(start);
  a.FieldByName("order_time").SetValue(start);
  if (!stop.IsNull()) a.FieldByName("end_time_2").SetValue(stop);
  edt_frequency->RefreshDisplay();
  edt_supply->RefreshDisplay();
  FocusControl("edtyzname");
}

// The parent list offers the drug orders before the current one that have no parent and are
// not stopped, and "no parent".
void TfrmMainInput::DblCbxParentDropDown() {
  auto& a = *dmYzInput->cdsActOrder;
  auto& list = *dmYzInput->cds_actorder_parent;
  if (!a.Active() || a.IsEmpty()) return;
  const data::Field& current = a.FieldByName("act_order_no");
  // A row not numbered yet comes after every numbered one.
  const std::string before = current.IsNull() ? "" : "act_order_no<" + WholeNumberText(current.AsFloat()) + " and ";
  data::CursorGuard hold(a);
  list.SetFiltered(false);
  list.SetData(a.Data());
  list.SetIndexFieldNames("act_order_no");
  list.SetFilter(before + "parent_no is null and status_flag<>'5' and Serial <> '**'");
  list.SetFiltered(true);
  list.Append();
  list.FieldByName("order_name").SetAsString("  ");
  list.FieldByName("act_order_no").SetAsFloat(0);
  list.Post();
}

void TfrmMainInput::DblCbxParentCloseUp() {
  auto& a = *dmYzInput->cdsActOrder;
  auto& list = *dmYzInput->cds_actorder_parent;
  if (!a.Active() || a.IsEmpty()) return;
  if (a.State() == data::DataSetState::Browse) a.Edit();
  if (HasParent(a) && list.Active() && !list.IsEmpty() && list.FieldByName("act_order_no").AsFloat() != 0) {
    a.FieldByName("frequ_code").SetValue(list.FieldByName("frequ_code").Value());
    a.FieldByName("long_once_flag").SetValue(list.FieldByName("long_once_flag").Value());
  } else if (grp_long_once->Enabled()) {
    a.FieldByName("long_once_flag").SetAsString(std::to_string(grp_long_once->ItemIndex()));
  }
}

// ---------------------------------------------------------------- the template dialog

// The executing department the order item's fee items name (the last one wins), or `ward`.
std::string TfrmMainInput::FeeExecUnit(const std::string& orderCode, const std::string& ward, double* total) {
  auto& fees = *dmYzInput->cdsSingleOrderCharge;
  fees.Close();
  fees.GetParams().ParamByName("p_order_code").SetAsString(orderCode);
  fees.Open();
  std::string unit = ward;
  // Money in fixed point: each price rounded to four decimals, the sum kept in ten-thousandths.
  int64_t sum = 0;
  for (fees.First(); !fees.Eof(); fees.Next()) {
    std::string u = Trimmed(fees, "exec_unit");
    if (!u.empty() && u != "0000000") unit = u;
    int64_t price = std::llround(fees.FieldByName("charge_price").AsFloat() * 10000.0);
    sum += std::llround(static_cast<double>(price) * fees.FieldByName("amount").AsFloat());
  }
  if (total) *total = static_cast<double>(sum) / 10000.0;
  return unit;
}

// The current row the item was chosen on goes when this insertion numbered it; an existing
// order being re-chosen gets its pending changes back instead (it is never deleted).
void TfrmMainInput::DropChoiceRow() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  const data::Field& no = a.FieldByName("act_order_no");
  const bool ours = !no.IsNull() && static_cast<int64_t>(no.AsFloat()) == insertionOrderNo &&
                    (a.State() == data::DataSetState::Insert || a.UpdateStatus() == data::RowStatus::Inserted);
  if (ours) {
    a.Delete();
  } else if (a.State() != data::DataSetState::Browse) {
    a.Cancel();
  }
}

void TfrmMainInput::InsertGroupTemplate() {
  auto& s = Session();
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& item = *dm.cds_order_zd;
  const std::string code = text::Trim(item.FieldByName("医嘱码").AsString());
  // 1. Another ward's template, where doctors keep to their own.
  if (EntryState().yz_only_input_own_pattern) {
    data::Field* ward = item.FindField("ward_sn");
    std::string w = ward ? text::Trim(ward->AsString()) : std::string();
    if (!w.empty() && w != CurrentPatientWard()) {
      ShowBox("不能使用别的科室的成组医嘱。", box::kHint, box::kOk);
      DropChoiceRow();
      throw Abort();
    }
  }
  // 2. The group's own executing department.
  data::Field* execField = item.FindField("exec_unit");
  const std::string groupExec = execField ? text::Trim(execField->AsString()) : std::string();
  // 3-5. The dialog with the template's rows.
  ui::Owned<Tdlg_dlgyz_group_pattern> dialog(ui::Create<Tdlg_dlgyz_group_pattern>(this, dm));
  dialog->Prepare(orderingDoctor);
  auto& rows = *dm.cds_pattern;
  rows.Close();
  rows.GetParams().ParamByName("spatter_code").SetAsString(code);
  rows.Open();
  if (dialog->ShowModal() != ui::mrOk) {
    DropChoiceRow();
    FocusControl("edtyzname");
    throw Abort();
  }
  // 6. The dialog's start and doctor for every row.
  orderTimeText = startTimeText = text::Trim(dialog->edt_StartTime->Text());
  orderingDoctor = dialog->DoctorCode();
  // 7. The row the template was chosen on makes way for the template's rows.
  DropChoiceRow();
  // 8. The ticked rows, numbered in template order; a child points at its parent's new number.
  std::map<int64_t, int64_t> newNumber;  // template row -> new order
  const std::string ward = CurrentPatientWard();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (rows.FieldByName("select_flag").AsString() != "1") continue;
    int64_t number = NextOrderNumber();
    if (number == 0) break;  // the rows written so far stay
    newNumber[static_cast<int64_t>(rows.FieldByName("act_order_no").AsFloat())] = number;
    const std::string type = Trimmed(rows, "order_type");
    a.Last();
    a.Append();
    a.FieldByName("act_order_no").SetAsFloat(static_cast<double>(number));
    a.FieldByName("alter_print_order").SetAsFloat(static_cast<double>(number));
    ApplyLongOnceChoice();
    if (a.State() == data::DataSetState::Browse) a.Edit();
    a.FieldByName("patient_id").SetAsString(s.patient_id);
    a.FieldByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
    a.FieldByName("order_code").SetAsString(Trimmed(rows, "order_code"));
    a.FieldByName("order_name").SetValue(rows.FieldByName("order_name").Value());
    const std::string frequency = Trimmed(rows, "frequ_code");
    a.FieldByName("frequ_code").SetAsString(frequency.empty() ? "ONCE" : frequency);
    a.FieldByName("Serial").SetValue(rows.FieldByName("serial").Value());
    SetTimeField(a, "order_time", orderTimeText);
    a.FieldByName("enter_time").SetValue(Variant(serverTime));
    SetTimeField(a, "start_time", startTimeText);
    a.FieldByName("enter_oper").SetAsString(s.user_code);
    a.FieldByName("order_doctor").SetAsString(orderingDoctor);
    a.FieldByName("fit_flag").SetAsString("0");
    a.FieldByName("order_type").SetAsString(type);
    if (IsDrugType(type)) {
      for (const char* f : {"drug_specification", "doseage", "doseage_unit", "drug_occ", "mini_unit"})
        a.FieldByName(f).SetValue(rows.FieldByName(f).Value());
      const std::string supply = Trimmed(rows, "supply_code");
      a.FieldByName("supply_code").SetAsString(supply.empty() ? "001" : supply);
    }
    const data::Field& amount = rows.FieldByName("charge_amount");
    a.FieldByName("charge_amount").SetAsFloat(amount.IsNull() || amount.AsFloat() == 0 ? 1 : amount.AsFloat());
    for (const char* f : {"instruction", "discription"})
      if (!rows.FieldByName(f).IsNull()) a.FieldByName(f).SetValue(rows.FieldByName(f).Value());
    a.FieldByName("status_flag").SetAsString("1");
    a.FieldByName("print_order").SetAsString("0");
    a.FieldByName("group_no").SetValue(rows.FieldByName("group_no").Value());
    const data::Field& parent = rows.FieldByName("parent_no");
    if (!parent.IsNull() && parent.AsFloat() != 0) {
      auto found = newNumber.find(static_cast<int64_t>(parent.AsFloat()));
      // A child whose parent was not written stands alone.
      if (found != newNumber.end()) a.FieldByName("parent_no").SetAsFloat(static_cast<double>(found->second));
    }
    for (const char* f : {"pay_self", "ope_flag", "emergency_flag"}) a.FieldByName(f).SetAsString("0");
    a.FieldByName("infant_flag").SetAsString(RightText(s.patient_id, 2) == "00" ? "0" : "1");
    double total = 0;
    std::string unit = FeeExecUnit(Trimmed(rows, "order_code"), ward, &total);
    a.FieldByName("exec_unit").SetAsString(groupExec.empty() ? unit : groupExec);
    // A treatment row is described by its fees; a drug row keeps its item's description.
    if (!IsDrugType(type)) a.FieldByName("discription").SetAsString(FormatNumber(total) + "元");
    a.Post();
    dm.CopyToBrowseList();
  }
  RefreshLookupNames();
  // 9. The last row written stays current.
  a.Last();
  stext_info->SetCaption("处理完毕");
}

// ---------------------------------------------------------------- group copy

void TfrmMainInput::BitBtn4Click() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty() || Trimmed(a, "order_code").empty() || Trimmed(a, "order_name").empty()) return;
  HeldOrderScroll heldScroll(*this);
  if (a.State() != data::DataSetState::Browse) a.Post();
  const double group = HasParent(a) ? a.FieldByName("parent_no").AsFloat() : a.FieldByName("act_order_no").AsFloat();
  int64_t firstCopy = 0;
  {
    data::CursorGuard hold(a, data::CursorGuard::kKeepFilter);
    a.SetFilter("(act_order_no = " + WholeNumberText(group) + ") or (parent_no = " + WholeNumberText(group) + ")");
    a.SetFiltered(true);
    if (a.RecordCount() > 1) firstCopy = CopyGroup();
  }
  if (firstCopy != 0) a.Locate("act_order_no", Variant(static_cast<double>(firstCopy)));
}

// Copies the rows of the (filtered) act order list the doctor ticks; the first copy's number,
// 0 when nothing was copied.
int64_t TfrmMainInput::CopyGroup() {
  auto& s = Session();
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& rows = *dm.cds_pattern;
  SetEnable(false);
  struct Finally {
    TdmYzInput& dm;
    ~Finally() {
      try {
        dm.cds_actorder_parent->SetData(dm.cdsActOrder->Data());
      } catch (...) {
      }
      dm.dmcinput->Disconnect();
    }
  } finally{dm};
  ui::Owned<Tdlg_dlgyz_group_pattern> dialog(ui::Create<Tdlg_dlgyz_group_pattern>(this, dm));
  dialog->Prepare(orderingDoctor);
  rows.Close();
  rows.GetParams().ParamByName("spatter_code").SetAsString("XXXXXX");
  rows.Open();
  rows.EmptyDataSet();
  // The group's rows, as they are now, each ticked.
  std::vector<std::map<std::string, Variant>> sources;
  for (a.First(); !a.Eof(); a.Next()) {
    std::map<std::string, Variant> source;
    rows.Append();
    for (int i = 0; i < a.FieldCount(); ++i) {
      const data::Field& from = a.FieldAt(i);
      if (!from.IsData()) continue;
      source[text::Lower(from.FieldName())] = from.Value();
      data::Field* to = rows.FindField(from.FieldName());
      if (to && to->IsData()) to->SetValue(from.Value());
    }
    rows.FieldByName("select_flag").SetAsString("1");
    rows.Post();
    sources.push_back(std::move(source));
  }
  if (dialog->ShowModal() != ui::mrOk) return 0;
  // The group's parent must be among the rows copied; only then are numbers taken.
  rows.First();
  if (rows.FieldByName("select_flag").AsString() != "1") {
    ShowBox("必须选择父医嘱！", box::kHint, box::kOk);
    return 0;
  }
  std::vector<size_t> chosen;
  size_t index = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++index)
    if (rows.FieldByName("select_flag").AsString() == "1") chosen.push_back(index);
  const int count = static_cast<int>(chosen.size());
  VariantArray args{Variant(OrderNumberKind()), Variant(count)};
  Variant answer = dm.dmcinput->Call("GetMulOrdercode", args);
  const int64_t last = answer.IsNull() ? 0 : answer.ToInt64();
  if (last == 0) {
    ui::App().MessageBox("取新的医嘱号时出错，请检查数据库中的数据。", "错误", ui::MsgIcon::Error, ui::mbOK);
    return 0;
  }
  orderingDoctor = dialog->DoctorCode();
  VariantArray none;
  const Variant now = dm.dmcinput->Call("GetSysDateTime", none);
  auto& pairs = *dm.cdsPatternNo;
  if (!pairs.Active()) pairs.CreateDataSet();
  pairs.EmptyDataSet();
  std::map<int64_t, int64_t> newNumber;
  int64_t next = last - count + 1, first = next;
  a.SetFiltered(false);
  const std::string ward = CurrentPatientWard();
  for (size_t i : chosen) {
    auto& src = sources[i];
    auto value = [&](const char* f) { return src[text::Lower(f)]; };
    auto str = [&](const char* f) { return text::Trim(value(f).ToString()); };
    const int64_t old = static_cast<int64_t>(value("act_order_no").ToDouble());
    const int64_t number = next++;
    newNumber[old] = number;
    pairs.Append();
    pairs.FieldByName("old_no").SetAsFloat(static_cast<double>(old));
    pairs.FieldByName("new_no").SetAsFloat(static_cast<double>(number));
    pairs.Post();
    a.Last();
    a.Append();
    a.FieldByName("act_order_no").SetAsFloat(static_cast<double>(number));
    a.FieldByName("alter_print_order").SetAsFloat(static_cast<double>(number));
    a.FieldByName("patient_id").SetAsString(s.patient_id);
    a.FieldByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
    for (const char* f : {"order_code", "order_name", "frequ_code"}) a.FieldByName(f).SetValue(value(f));
    ApplyLongOnceChoice();
    if (a.State() == data::DataSetState::Browse) a.Edit();
    a.FieldByName("Serial").SetValue(value("Serial"));
    // The order time: the kept one, or (keeping starts) the start, else the server's.
    std::string when = text::Trim(orderTimeText);
    if (s.settings.starttime_falg == "2") when = text::Trim(startTimeText);
    if (when.empty()) {
      VariantArray none;
      when = dm.dmcinput->Call("GetSysTime", none).ToString();
    }
    SetTimeField(a, "order_time", when);
    SetTimeField(a, "start_time", when);
    a.FieldByName("enter_time").SetValue(now);
    a.FieldByName("enter_oper").SetAsString(s.user_code);
    a.FieldByName("order_doctor").SetAsString(orderingDoctor);
    const std::string type = str("order_type");
    a.FieldByName("order_type").SetAsString(type);
    a.FieldByName("charge_amount").SetValue(value("charge_amount"));
    if (IsDrugType(type))
      for (const char* f : {"drug_specification", "doseage", "doseage_unit", "drug_occ", "mini_unit"})
        a.FieldByName(f).SetValue(value(f));
    for (const char* f : {"supply_code", "instruction"})
      if (!value(f).IsNull()) a.FieldByName(f).SetValue(value(f));
    a.FieldByName("status_flag").SetAsString("1");
    a.FieldByName("print_order").SetAsString("0");
    a.FieldByName("group_no").SetValue(value("group_no"));
    const Variant parent = value("parent_no");
    if (!parent.IsNull() && parent.ToDouble() > 0) {
      auto found = newNumber.find(static_cast<int64_t>(parent.ToDouble()));
      a.FieldByName("parent_no").SetAsFloat(found != newNumber.end() ? static_cast<double>(found->second) : 0);
    } else {
      a.FieldByName("parent_no").SetAsFloat(0);
    }
    for (const char* f : {"pay_self", "ope_flag", "fit_flag", "emergency_flag"}) a.FieldByName(f).SetAsString("0");
    a.FieldByName("discription").SetAsString(value("discription").ToString());
    a.FieldByName("infant_flag").SetAsString(RightText(s.patient_id, 2) == "00" ? "0" : "1");
    a.FieldByName("exec_unit").SetAsString(FeeExecUnit(str("order_code"), ward, nullptr));
    a.Post();
  }
  dataSaved = false;
  return first;
}

}  // namespace yz
