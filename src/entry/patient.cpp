// The entry window's current patient: loading it, the bed checks, the unconfirmed-items
// prompt, the banner's money figures and the choices by bed.
#include <cstdio>

#include "entry/dialogs.h"
#include "entry/library.h"
#include "entry/mainform.h"
#include "framework/dmpatient.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"

namespace yz {

namespace {
// The 64-byte buffer is ample for two decimals, and snprintf cuts the text short rather than
// writing past the buffer; 1234.5 becomes "1234.50".
std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A money field of the first row, 0 when there is no row or the value is null.
double FirstValue(data::DataSet& set, const char* field) {
  // The cursor is moved to the first row as a side effect, so callers see the set positioned at
  // its start afterwards.
  if (!set.Active() || set.IsEmpty()) return 0;
  set.First();
  data::Field* f = set.FindField(field);
  return f && !f->IsNull() ? f->AsFloat() : 0;
}

// Closing first makes the query run again with the new parameter values even when the set was
// already open.
void OpenWith(TClientDataSet& set, std::initializer_list<std::pair<const char*, Variant>> params) {
  set.Close();
  for (const auto& [name, value] : params) set.GetParams().ParamByName(name).SetValue(value);
  set.Open();
}
}  // namespace

// Posts any half-edited order row before the orders are reloaded, so that edit is not dropped.
// PatientIn() chooses between the in-patient query and the discharged-patient query. A false from
// LoadPatient stops everything, including the button enabling at the end.
void TfrmMainInput::OpenSessionPatient() {
  auto& dm = *dmYzInput;
  DrugLibraryClearAlert();
  auto& act = *dm.cdsActOrder;
  if (act.Active() && !act.IsEmpty() && act.State() != data::DataSetState::Browse) act.Post();
  bool in = PatientIn();
  TClientDataSet& set = in ? *dmPatient->cdsGetSinglePatient : *dmPatient->cdsGetSingleoutPatient;
  if (!LoadPatient(set, in)) return;
  ReloadOrders();
  ShowPatientMoney(set);
  if (act.Active()) {
    HeldOrderScroll heldScroll(*this);
    data::CursorGuard hold(act);
    act.Last();
    act.First();
    hold.KeepPosition();
  }
  for (ui::ToolButton* b : {btnnew, btndelete, btnsave, btn_affirm, btncancel}) b->SetEnabled(true);
}

// Loads the session patient from `set` into the current patient; false when the bed check
// refused the patient (the start-up stops there).
bool TfrmMainInput::LoadPatient(TClientDataSet& set, bool in) {
  auto& s = Session();
  set.Close();
  set.GetParams().ParamByName("patient_id").SetAsString(s.patient_id);
  set.GetParams().ParamByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
  set.Open();
  // Zero or several rows show the hint and return true, so OpenSessionPatient still goes on to
  // reload the orders and show the money.
  if (set.RecordCount() != 1) {
    ShowBox("病人数据错误。", box::kHint, box::kOk);
    return true;
  }
  cdsCurrentPatient->SetData(set.Data());
  // A discharged patient only gets the bed number shown; the bed check, the patient-info row and
  // the drug library are skipped for it.
  if (!in) {
    edt_bed_no->SetText(cdsCurrentPatient->FieldByName("bed_no").AsString());
    return true;
  }
  if (CheckBedStatus()) return false;
  edt_bed_no->SetText(cdsCurrentPatient->FieldByName("bed_no").AsString());
  auto& info = *dmYzInput->cdsPatientInfo;
  // cdsPatientInfo is rebuilt to hold exactly one row carrying only the bed number, which
  // twEdtActPatient displays and twEdtActPatientDBEditEnter reads back.
  if (!info.Active()) info.CreateDataSet();
  if (!info.IsEmpty()) info.EmptyDataSet();
  info.Append();
  info.FieldByName("bed_no").SetAsString(cdsCurrentPatient->FieldByName("bed_no").AsString());
  info.Post();
  twEdtActPatient->RefreshDisplay();
  DrugLibrarySendPatient(cdsCurrentPatient->Data());
  return true;
}

bool TfrmMainInput::CheckBedStatus() {
  // The status is trimmed, so " 5" counts as 5. True means refused. The current patient is emptied
  // and both order sets are closed, so no orders stay visible without a patient.
  std::string status = text::Trim(cdsCurrentPatient->FieldByName("bed_status").AsString());
  if (status != "5" && status != "6") return false;
  cdsCurrentPatient->EmptyDataSet();
  if (dmYzInput->cdsBrowserOrder->Active()) dmYzInput->cdsBrowserOrder->Close();
  if (dmYzInput->cdsActOrder->Active()) dmYzInput->cdsActOrder->Close();
  BitBtn1->SetEnabled(false);
  ShowBox(status == "5" ? "病人处于转科状态，请先整理床位再处理医嘱" : "病人处于入院状态，请先整理床位再处理医嘱",
          box::kHint, box::kOk);
  return true;
}

void TfrmMainInput::cdsCurrentPatientAfterOpen() {
  auto& p = *cdsCurrentPatient;
  if (p.IsEmpty()) return;
  // Unless noconfirm_show is "1", the unconfirmed-items dialog loads them for this patient and is
  // shown only when LoadUnconfirmed returns true. startTimeText is cleared whenever the patient
  // has a row.
  if (EntryState().noconfirm_show != "1") {
    ui::Owned<TdlgCheck> dlg(ui::Create<TdlgCheck>(this));
    if (dlg->LoadUnconfirmed(p.FieldByName("patient_id").AsString(), p.FieldByName("admiss_times").AsInteger()))
      dlg->ShowModal();
  }
  startTimeText.clear();
}

void TfrmMainInput::ShowPatientMoney(data::DataSet& patientSet, bool alwaysFromAccounts) {
  auto& s = Session();
  // When neither flag asks for accounts, total and balance come from the patient row itself and
  // the deposit label is left as it was. Otherwise both are queried: a deposit of 5000 and charges
  // of 1234.5 show 1234.50 and a balance of 3765.50.
  if (!alwaysFromAccounts && s.settings.calc_balance != "1") {
    lb_tatolcharge->SetCaption("总费用：" + Fixed2(FirstValue(patientSet, "total_charge")));
    lb_balance->SetCaption("余额：" + Fixed2(FirstValue(patientSet, "balance")));
    return;
  }
  // The queries are keyed by the session patient, not by patientSet, so the session must already
  // hold the patient being shown.
  Variant id(s.patient_id), times(SessionAdmissTimes());
  OpenWith(*dmPatient->cdsDeposit, {{"p_id", id}, {"p_times", times}});
  double deposit = FirstValue(*dmPatient->cdsDeposit, "depo_amount");
  lb_deposit->SetCaption("押金：" + FormatNumber(deposit));
  OpenWith(*dmPatient->cdsChargeAll, {{"p_id", id}, {"p_times", times}});
  double total = FirstValue(*dmPatient->cdsChargeAll, "charge");
  lb_tatolcharge->SetCaption("总费用：" + Fixed2(total));
  lb_balance->SetCaption("余额：" + Fixed2(deposit - total));
}

// The window works for the patient chosen by bed from now on: orders, new orders, money and
// printing all follow the current patient, so the banner never shows one patient over
// another patient's orders.
void TfrmMainInput::TakeChosenPatient() {
  auto& s = Session();
  // The session is updated before ShowPatientMoney, which queries by Session().patient_id. Passing
  // true forces that account query even when calc_balance is not "1".
  s.patient_id = text::Trim(cdsCurrentPatient->FieldByName("patient_id").AsString());
  s.admiss_times = text::Trim(cdsCurrentPatient->FieldByName("admiss_times").AsString());
  s.in_out = "in";
  edt_bed_no->SetText(cdsCurrentPatient->FieldByName("bed_no").AsString());
  DrugLibrarySendPatient(cdsCurrentPatient->Data());
  ReloadOrders();
  ShowPatientMoney(*cdsCurrentPatient, true);
}

void TfrmMainInput::edt_bed_noKeyDown() {
  auto& s = Session();
  auto& act = *dmYzInput->cdsActOrder;
  if (act.Active() && !act.IsEmpty() && act.State() != data::DataSetState::Browse) act.Post();
  // Pending orders of the present patient are saved before the window changes patient.
  if (act.Active() && act.ChangeCount() > 0 && !SaveOrders()) return;
  auto& list = *dmPatient->cdsActPatient;
  if (list.Active() && list.ChangeCount() > 0) {
    int point = list.SavePoint();
    // ApplyUpdates(0) returns the number of failed updates. On any failure the set is rolled back
    // to the save point, so the changes stay pending, and the patient change still goes ahead.
    if (list.ApplyUpdates(0) > 0) {
      list.SetSavePoint(point);
      ShowPlain("保存失败，请检查数据后重试。");
    }
  }
  // " 12a " becomes "12A"; the search is limited to the session's department and ward, and only a
  // single matching row is taken.
  std::string bed = text::Upper(text::Trim(edt_bed_no->Text()));
  if (!bed.empty()) {
    auto& byBed = *dmPatient->cdsGetSinglePatient_bybedno;
    OpenWith(byBed, {{"pdept_sn", Variant(s.admiss_dept)}, {"pward_sn", Variant(s.admiss_ward)}, {"pbed_no", Variant(bed)}});
    if (byBed.RecordCount() == 1) {
      cdsCurrentPatient->SetData(byBed.Data());
      // A refused bed returns before the cursor walk below and leaves the five buttons as they
      // were.
      if (CheckBedStatus()) return;
      TakeChosenPatient();
      for (ui::ToolButton* b : {btnnew, btndelete, btnsave, btn_affirm, btncancel}) b->SetEnabled(true);
    } else {
      ShowPlain("getpatient");
    }
  } else {
    ShowPlain("getpatient");
  }
  if (act.Active()) {
    data::CursorGuard hold(act);
    act.Last();
    act.First();
    hold.KeepPosition();
  }
}

void TfrmMainInput::twEdtActPatientDBEditEnter() {
  auto& s = Session();
  auto& info = *dmYzInput->cdsPatientInfo;
  if (info.State() != data::DataSetState::Browse) info.Post();
  std::string bed = info.FieldByName("bed_no").AsString();
  auto& act = *dmYzInput->cdsActOrder;
  if (act.Active() && act.State() == data::DataSetState::Insert) act.Post();
  if (act.Active() && act.ChangeCount() > 0 && !SaveOrders()) return;
  auto& byBed = *dmPatient->cdsGetSinglePatient_bybedno;
  OpenWith(byBed, {{"pdept_sn", Variant(s.admiss_dept)},
                   {"pward_sn", Variant(s.admiss_ward)},
                   {"pbed_no", Variant(bed + std::string(2 * text::Length(bed), ' '))}});
  if (byBed.IsEmpty()) {
    ShowBox("病人数据错误。", box::kHint, box::kOk);
    if (edt_bed_no->CanFocus()) edt_bed_no->SetFocus();
    return;
  }
  cdsCurrentPatient->SetData(byBed.Data());
  // Affirm and cancel are enabled only while the edit page is not showing.
  bool browse = !EditPageShowing();
  btn_affirm->SetEnabled(browse);
  btncancel->SetEnabled(browse);
  // When several rows share the bed, the picker works on dtsCurrentPatient, and the record left
  // current when it closes is the one kept below.
  if (cdsCurrentPatient->RecordCount() > 1) {
    ui::Owned<TfrmChooseBabyNew> picker(ui::Create<TfrmChooseBabyNew>(this, dtsCurrentPatient));
    picker->ShowModal();
  }
  if (CheckBedStatus()) return;
  // The chosen row stays current: keep only it, so everything that reads the current patient
  // reads the chosen one.
  data::DataPacket chosen = cdsCurrentPatient->Data();
  int rec = cdsCurrentPatient->RecNo();
  if (cdsCurrentPatient->RecordCount() > 1) {
    data::DataPacket one = chosen;
    // RecNo counts from 1, so record 2 is rows[1]; at() throws if the number falls outside the
    // rows.
    one.rows = {chosen.rows.at(static_cast<size_t>(rec - 1))};
    cdsCurrentPatient->SetData(one);
  }
  TakeChosenPatient();
  auto& single = *dmPatient->cdsGetSinglePatient;
  // cdsGetSinglePatient is reopened for the newly chosen session patient so it matches the current
  // patient.
  single.Close();
  single.GetParams().ParamByName("patient_id").SetAsString(s.patient_id);
  single.GetParams().ParamByName("admiss_times").SetValue(Variant(SessionAdmissTimes()));
  single.Open();
  for (ui::Control* c : std::initializer_list<ui::Control*>{btnToBrowse, BitBtn1, btnsave}) c->SetEnabled(true);
  twEdtActPatient->RefreshDisplay();
}

}  // namespace yz
