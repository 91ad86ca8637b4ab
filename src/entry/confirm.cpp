// Confirming orders: the marked rows of the browse list become confirmed orders (a stop they
// carry confirmed with them) at the server's time, and the browse list is read again.
#include "entry/mainform.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz {

// The current edit row confirmed by the session user at the server's time.
void TfrmMainInput::ConfirmOrderRow() {
  auto& s = Session();
  auto& a = *dmYzInput->cdsActOrder;
  auto& server = *dmYzInput->dmcinput;
  server.Disconnect();
  server.Connect();
  VariantArray none;
  Variant now = server.Call("GetSysDateTime", none);
  server.Disconnect();
  a.Edit();
  a.FieldByName("confirm_time").SetValue(now);
  a.FieldByName("confirm_opera").SetAsString(s.user_code);
  if (!a.FieldByName("end_time_2").IsNull()) {
    a.FieldByName("end_time").SetValue(a.FieldByName("end_time_2").Value());
    a.FieldByName("stop_opera").SetAsString(s.user_code);
    a.FieldByName("stop_confirm_opera").SetAsString(s.user_code);
    a.FieldByName("stop_doctor").SetValue(a.FieldByName("order_doctor").Value());
  }
  a.FieldByName("status_flag").SetAsString("2");
  a.Post();
}

void TfrmMainInput::btn_affirmClick() {
  auto& s = Session();
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& browse = *dm.cdsBrowserOrder;
  // A treatment item with fees is never confirmed with a negative quantity (-0.5 included).
  if (s.settings.OrderInputN == "1" && dm.adoOrderCharge->Active() && !dm.adoOrderCharge->IsEmpty() &&
      a.Active() && !a.IsEmpty() && a.FieldByName("charge_amount").AsFloat() < 0) {
    ShowBox("诊疗类（含费用）医嘱不能录入负数", box::kHint, box::kOk);
    FocusControl("edtll");
    return;
  }
  if (!cdsCurrentPatient->Active()) return;
  ui::App().SetCursor(ui::crHourGlass);
  SetScrollFollow(false);
  struct Finally {
    TfrmMainInput* w;
    data::DataSet& a;
    ~Finally() {
      w->SetScrollFollow(true);
      // Saved only when nothing is left unapplied (stops entered and not saved, a failed
      // confirmation).
      w->dataSaved = a.Active() ? a.ChangeCount() == 0 && a.State() == data::DataSetState::Browse : true;
      ui::App().SetCursor(ui::crDefault);
    }
  } finally{this, a};
  if (EditPageShowing()) {
    ShowBox("请存盘后到浏览界面或医嘱确认窗口确认!", box::kHint, box::kOk);
    ResumeOrderScroll();
    return;
  }
  if (!a.Active() || !browse.Active()) return;
  if (a.State() != data::DataSetState::Browse) a.Post();

  HeldOrderScroll heldScroll(*this);
  // The browse list's moves here must not move the act order set; its filter and place come
  // back at the end (filtering on, as the browse list always is).
  data::HeldEvent browseScroll(browse.AfterScroll);
  const std::string filter = browse.Filter();
  const Variant at = browse.IsEmpty() ? Variant() : browse.FieldByName("act_order_no").Value();
  browse.DisableControls();
  a.DisableControls();
  struct Restore {
    data::DataSet &browse, &a;
    std::string filter;
    Variant at;
    ~Restore() {
      try {
        if (browse.Active()) {
          browse.SetFilter(filter);
          browse.SetFiltered(true);
          if (!at.IsNull()) browse.Locate("act_order_no", at);
        }
      } catch (...) {
      }
      browse.EnableControls();
      a.EnableControls();
    }
  } restore{browse, a, filter, at};

  browse.SetFilter("check ='1'");
  browse.SetFiltered(true);
  if (browse.IsEmpty()) {
    ShowBox("没有选定需要确认的医嘱！", box::kHint, box::kOk);
    return;
  }
  // The marked orders are listed first: confirming one may touch the browse list.
  std::vector<Variant> marked;
  for (browse.First(); !browse.Eof(); browse.Next()) marked.push_back(browse.FieldByName("act_order_no").Value());
  // Only new and confirmed orders are confirmed: an executed or stopped order keeps its state.
  int confirmed = 0;
  for (const Variant& no : marked) {
    if (!a.Locate("act_order_no", no, data::loCaseInsensitive)) continue;
    const std::string status = a.FieldByName("status_flag").AsString();
    if (status != "1" && status != "2") continue;
    ConfirmOrderRow();
    ++confirmed;
  }
  if (confirmed == 0) {
    ShowBox("没有选定需要确认的医嘱！", box::kHint, box::kOk);
    return;
  }
  int errors = 0;
  std::exception_ptr failure;
  try {
    errors = a.ApplyUpdates(0);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure || errors > 0 || a.ChangeCount() > 0) {
    ShowBox("医嘱确认失败！", box::kHint, box::kOk);
    if (failure) std::rethrow_exception(failure);
    return;
  }
  ShowBox("医嘱确认成功！", box::kHint, box::kOk);
  // The browse list read again; a server that cannot answer leaves it as it was (its error
  // shown), never empty.
  const data::DataPacket before = browse.Data();
  browse.Close();
  try {
    browse.GetParams().ParamByName("ppid").SetAsString(s.patient_id);
    browse.GetParams().ParamByName("ptimes").SetValue(Variant(SessionAdmissTimes()));
    browse.Open();
  } catch (...) {
    browse.SetData(before);
    browse.SetIndexFieldNames("act_order_no");
    throw;
  }
  browse.SetIndexFieldNames("act_order_no");
  browse.First();
  browse.Last();
}

}  // namespace yz
