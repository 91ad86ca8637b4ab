// The two order lists of the entry window: reloading them for the patient, the scroll
// reactions held back during bulk work, the type and range filters, and applying changes.
#include "entry/mainform.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz {

int64_t SessionAdmissTimes() {
  int64_t times = 0;
  if (!ParseInteger(text::Trim(Session().admiss_times), &times))
    throw Error("'" + Session().admiss_times + "' is not a valid admission number");
  return times;
}

void TfrmMainInput::DetachOrderScroll() {
  auto& a = *dmYzInput->cdsActOrder;
  if (a.AfterScroll) savedActOrderScroll_ = a.AfterScroll;
  a.AfterScroll = nullptr;
}

void TfrmMainInput::ResumeOrderScroll() {
  auto& a = *dmYzInput->cdsActOrder;
  a.AfterScroll = savedActOrderScroll_;
  if (a.AfterScroll && a.Active()) a.AfterScroll(a);
}

void TfrmMainInput::ReloadOrders() {
  if (!PatientIn()) return;
  auto& s = Session();
  Variant id(s.patient_id), times(SessionAdmissTimes());
  for (TClientDataSet* set : {dmYzInput->cdsBrowserOrder, dmYzInput->cdsActOrder}) {
    data::CursorGuard hold(*set);
    set->Close();
    set->GetParams().ParamByName("ppid").SetValue(id);
    set->GetParams().ParamByName("ptimes").SetValue(times);
    set->Open();
    set->SetIndexFieldNames("act_order_no");
    hold.KeepPosition();
  }
  rgp_order_typeClick();
}

void TfrmMainInput::rgp_order_typeClick() {
  if (!cdsCurrentPatient->Active()) return;
  static const char* const kTypeParts[] = {"",
                                           "long_once_flag='1'",
                                           "long_once_flag='0'",
                                           "Serial='**'",
                                           "Serial <> '**'",
                                           "status_flag = '1'",
                                           "end_time_2 is not null"};
  int type = rgp_order_type->ItemIndex();
  std::string typePart = type >= 0 && type < 7 ? kTypeParts[type] : "";
  std::string rangePart = rgp_order_range->ItemIndex() == 1 ? CurrentRangeFilter() : "";
  std::string filter = !typePart.empty() && !rangePart.empty() ? typePart + " and " + rangePart
                                                                 : (typePart.empty() ? rangePart : typePart);
  auto& browse = *dmYzInput->cdsBrowserOrder;
  auto& act = *dmYzInput->cdsActOrder;
  if (!browse.Active() || !act.Active()) return;
  browse.SetFilter(filter);
  browse.SetFiltered(true);
  act.SetFilter("status_flag < '5'");
  act.SetFiltered(true);
  data::CursorGuard hold(browse);
  browse.Last();
  hold.KeepPosition();
}

// Orders not stopped, or stopped ones that started on or after the day the window opened.
std::string TfrmMainInput::CurrentRangeFilter() const {
  return "((status_flag < '5') or ((status_flag = '5') and (start_time >= '" +
         EntryState().serverTimeAtOpen.Format("yyyy-mm-dd") + "')))";
}

void TfrmMainInput::rgp_order_rangeClick() {
  auto& act = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  if (!act.Active() || !browse.Active()) return;
  DetachOrderScroll();
  struct Resume {
    TfrmMainInput* w;
    ~Resume() { w->ResumeOrderScroll(); }
  } resume{this};
  bool current = rgp_order_range->ItemIndex() == 1;
  act.SetFilter(current ? "status_flag < '5'" : "");
  act.SetFiltered(true);
  browse.SetFilter(current ? CurrentRangeFilter() : "");
  browse.SetFiltered(true);
  if (!current) {
    data::CursorGuard hold(browse);
    browse.Last();
    hold.KeepPosition();
  }
}

void TfrmMainInput::btnnewClick() {
  if (!cdsCurrentPatient->Active()) {
    ShowBox("请先选择病人", box::kHint, box::kOk);
    return;
  }
  auto& act = *dmYzInput->cdsActOrder;
  if (act.Active() && !act.IsEmpty()) {
    if (act.State() != data::DataSetState::Browse) act.Post();
    // Leaving the stop-time edit first runs the order name's exit check.
    if (edt_endtime->Focused()) {
      SelectNext(edt_endtime, true, true);
      if (edtyzname->CanFocus()) edtyzname->SetFocus();
    }
  }
  NewOrder();
  dataSaved = false;
}

void TfrmMainInput::NewOrder() {
  auto& act = *dmYzInput->cdsActOrder;
  DetachOrderScroll();
  struct Resume {
    TfrmMainInput* w;
    ~Resume() {
      w->ResumeOrderScroll();
      w->btnToBrowse->SetEnabled(false);
    }
  } resume{this};
  if (!cdsCurrentPatient->Active() || cdsCurrentPatient->IsEmpty()) {
    ShowBox("请先选取病人 ", box::kHint, box::kOk);
    return;
  }
  if (!EditPageShowing()) pgeYzMain->SetActivePage(tabYzEdit);
  if (!act.Active()) {
    ShowBox("请先选取病人 ", box::kHint, box::kOk);
    return;
  }
  if (!act.IsEmpty() && act.State() != data::DataSetState::Browse) act.Post();
  pnl_input->SetEnabled(true);
  act.Last();
  entryCheck = true;
  if (grd_orderDir->CanFocus()) grd_orderDir->SetFocus();
  act.Append();
  act.FieldByName("charge_amount").SetValue(Variant(1));
  if (!edtyzname->CanFocus()) edtyzname->SetEnabled(true);
  if (edtyzname->CanFocus()) edtyzname->SetFocus();
}

void TfrmMainInput::btnsaveClick() {
  if (SaveOrders()) dataSaved = true;
}

bool TfrmMainInput::SaveOrders() {
  auto& act = *dmYzInput->cdsActOrder;
  if (!act.Active()) return true;
  if (act.State() != data::DataSetState::Browse) act.Post();
  if (act.ChangeCount() == 0) return true;
  entryCheck = true;
  DetachOrderScroll();
  struct Resume {
    TfrmMainInput* w;
    ~Resume() { w->ResumeOrderScroll(); }
  } resume{this};
  stext_info->SetCaption("正在保存医嘱...");
  int errors = act.ApplyUpdates(0);
  entryCheck = false;
  if (errors > 0 || act.ChangeCount() > 0) {
    // Rejected rows stay pending (the reconcile handling said why); nothing is lost.
    stext_info->SetCaption("");
    return false;
  }
  // The browse list shows what the server now holds.
  auto& browse = *dmYzInput->cdsBrowserOrder;
  if (browse.Active()) {
    data::CursorGuard hold(browse);
    browse.Close();
    browse.Open();
    browse.SetIndexFieldNames("act_order_no");
  }
  dataSaved = true;
  stext_info->SetCaption("");
  return true;
}

}  // namespace yz
