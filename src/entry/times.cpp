// The times and frequency of the current order: the order and start time texts new orders take,
// the stop time with its checks, the server's stop limit and its spread over the order group,
// the long/temporary flag following the frequency, and copying a parent's start and frequency
// to its children.
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz {

namespace {

constexpr const char* kTimeFormat = "yyyy-mm-dd hh:nn:ss";

void PostIfEditing(data::DataSet& ds) {
  if (ds.State() != data::DataSetState::Browse) ds.Post();
}

bool OnceOnly(const std::string& frequency) { return frequency == "ONCE" || frequency == "ST"; }

// Two field values alike (a null is like a null only).
bool Same(const Variant& x, const Variant& y) { return x.IsNull() ? y.IsNull() : !y.IsNull() && x == y; }

}  // namespace

void TfrmMainInput::WireTimes() {
  edt_OrderTime->OnExit = [this](ui::Component&) { edt_OrderTimeExit(); };
  edt_starttime->OnExit = [this](ui::Component&) { Edt_starttimeExit(); };
  edt_endtime->OnEnter = [this](ui::Component&) {
    auto& a = *dmYzInput->cdsActOrder;
    stopAtEntry_ = a.Active() && !a.IsEmpty() ? a.FieldByName("end_time_2").Value() : Variant();
  };
  edt_endtime->OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    if (key == ui::VK_RETURN) edt_endtimeKeyDown();
  };
  edt_endtime->OnExit = [this](ui::Component&) { Edt_endtimeExit(); };
  edt_frequency->OnExit = [this](ui::Component&) { edt_frequencyExit(); };
  chkPaySelf->OnClick = [this](ui::Component&) { DBCheckBox1Click(); };
}

void TfrmMainInput::edt_OrderTimeExit() {
  if (!text::Trim(orderTimeText).empty()) return;
  dmYzInput->dmcinput->Disconnect();
  dmYzInput->dmcinput->Connect();
  VariantArray none;
  orderTimeText = dmYzInput->dmcinput->Call("GetSysTime", none).ToString();
}

// The start time left: new orders take it (in the keep-start mode), an exclusive order moves
// the stops it set, a parent drug order's children start with it.
void TfrmMainInput::Edt_starttimeExit() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  PostIfEditing(a);
  const data::Field& start = a.FieldByName("start_time");
  startTimeText = start.IsNull() ? std::string() : start.AsDateTime().Format(kTimeFormat);
  if (!start.IsNull()) {
    std::string exclusive = Trimmed(a, "exclusive_type");
    if (!a.FieldByName("exclusive_type").IsNull() && exclusive != "1" && exclusive != "0") {
      ExclusiveRestop();
    } else if (exclusive != "1") {
      CopyToChildren("start_time", start.Value());
    }
  }
  SetScrollFollow(true);
}

void TfrmMainInput::edt_endtimeKeyDown() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  if (DateTime::Parse(text::Trim(edt_endtime->Text()))) return;
  EnsureEditing(a);
  a.FieldByName("end_time_2").Clear();
  edt_endtime->Reset();
}

// False when the stop time was refused (cleared, the focus back in the stop field). A temporary
// order's stop moves to the day its frequency allows.
bool TfrmMainInput::StopTimeCheck() {
  auto& a = *dmYzInput->cdsActOrder;
  data::Field& stop = a.FieldByName("end_time_2");
  const data::Field& start = a.FieldByName("start_time");
  if (stop.IsNull() || start.IsNull()) return true;
  DateTime from = start.AsDateTime(), to = stop.AsDateTime();
  if (to < from) {
    EnsureEditing(a);
    stop.Clear();
    ui::App().MessageBox("停止时间必须大或等于开始时间！", "警告", ui::MsgIcon::Warning, ui::mbOK);
    FocusControl("edt_endtime");
    return false;
  }
  if (a.FieldByName("long_once_flag").AsString() != "0") return true;
  if (to - from <= 1.0) return true;
  EnsureEditing(a);
  stop.SetAsDateTime(OnceOnly(Trimmed(a, "frequ_code")) ? from : from + 1.0);
  return true;
}

// The stop time left: the server's stop limit, then the stop (or its removal) reaches the
// order's group.
void TfrmMainInput::Edt_endtimeExit() {
  auto& s = Session();
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  if (!StopTimeCheck()) return;
  data::Field& stop = a.FieldByName("end_time_2");
  const bool changed = !Same(stop.Value(), stopAtEntry_);
  stopAtEntry_ = stop.Value();
  const bool confirmAtOnce = stop_confirm == "0";
  auto stamp = [&](const Variant& when) {
    EnsureEditing(a);
    a.FieldByName("end_time_2").SetValue(when);
    a.FieldByName("end_time").SetValue(when);
    for (const char* f : {"stop_opera", "stop_doctor"}) {
      if (when.IsNull()) a.FieldByName(f).Clear();
      else a.FieldByName(f).SetAsString(s.user_code);
    }
    if (when.IsNull()) a.FieldByName("stop_confirm_opera").Clear();
    else if (confirmAtOnce) a.FieldByName("stop_confirm_opera").SetAsString(s.user_code);
  };
  // A row not numbered yet has no group and nothing on the server to limit.
  if (a.FieldByName("act_order_no").IsNull()) {
    if (changed) stamp(stop.Value());
    return;
  }
  // Tabbing through an empty stop changes nothing; only a stop really taken away is spread.
  if (stop.IsNull() && !changed) return;

  const std::string number = WholeNumberText(a.FieldByName("act_order_no"));
  if (!stop.IsNull() && s.settings.yz_limit == "1") {
    auto& answer = dmYzInput->Query("select dbo.Get_yz_stop_limit(" + number + ") as limit_info from a_hospital ");
    data::Field* info = answer.IsEmpty() ? nullptr : answer.FindField("limit_info");
    std::string limit = info ? text::Trim(info->AsString()) : std::string();
    if (!limit.empty()) {
      EnsureEditing(a);
      a.FieldByName("end_time_2").Clear();
      a.FieldByName("end_time").Clear();
      stopAtEntry_ = Variant();
      ShowBox(limit, box::kHint, box::kOk);
      FocusControl("edt_endtime");
      return;
    }
  }
  const Variant when = stop.Value();
  stamp(when);
  a.Post();

  // The group: with the right to stop a whole group, the row's parent, siblings and children;
  // otherwise its children.
  const data::Field& parentField = a.FieldByName("parent_no");
  const std::string parent =
      parentField.IsNull() || parentField.AsFloat() == 0 ? std::string("-1") : WholeNumberText(parentField);
  const std::string group = s.ovhk_yzstop_all ? "(parent_no = " + number + " or parent_no = " + parent +
                                                    " or act_order_no =" + parent + ") and act_order_no<>" + number
                                              : "parent_no='" + number + "'";
  QuietWalk quiet(*this);
  data::CursorGuard hold(a, data::CursorGuard::kKeepFilter);
  a.SetFilter(group);
  a.SetFiltered(true);
  for (a.First(); !a.Eof(); a.Next()) {
    if (a.FieldByName("status_flag").AsString() >= "5") continue;
    // A row already stopped at that time keeps its stopping users; a row without any stop is
    // left as it is.
    if (Same(a.FieldByName("end_time_2").Value(), when) && (!when.IsNull() || a.FieldByName("end_time").IsNull()))
      continue;
    stamp(when);
    a.Post();
  }
}

// The frequency left: an empty one is ONCE, the long/temporary flag follows the choice or the
// frequency, and a parent drug order's children take it.
void TfrmMainInput::edt_frequencyExit() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty() || text::Trim(a.FieldByName("order_code").AsString()).empty()) return;
  if (Trimmed(a, "frequ_code").empty()) {
    EnsureEditing(a);
    a.FieldByName("frequ_code").SetAsString("ONCE");
    a.Post();
    RefreshLookupNames();
  }
  const std::string frequency = Trimmed(a, "frequ_code");
  const std::string& mode = Session().settings.yz_frequence;
  if (mode == "0") {
    int choice = grp_long_once->ItemIndex();
    // A long-term order given a once-only frequency stops a day after it starts.
    if (choice == 1 && OnceOnly(frequency) && a.FieldByName("end_time_2").IsNull() &&
        !a.FieldByName("start_time").IsNull()) {
      EnsureEditing(a);
      DateTime stop = a.FieldByName("start_time").AsDateTime() + 1.0;
      a.FieldByName("end_time_2").SetAsDateTime(stop);
      if (stop_confirm == "0") a.FieldByName("end_time").SetAsDateTime(stop);
    }
    if (choice == 0 || choice == 1) {
      EnsureEditing(a);
      a.FieldByName("long_once_flag").SetAsString(choice == 1 ? "1" : "0");
    }
  } else {
    EnsureEditing(a);
    a.FieldByName("long_once_flag").SetAsString(OnceOnly(frequency) ? "0" : "1");
    a.Post();
  }
  CopyToChildren("frequ_code", Variant(frequency));
  edt_frequency->RefreshDisplay();
}

void TfrmMainInput::DBCheckBox1Click() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty() || a.FieldByName("act_order_no").IsNull() || !chkPaySelf->Checked()) return;
  EnsureEditing(a);
  a.FieldByName("frequ_code").SetAsString("ONCE");
}

// A parent drug order that is not stopped hands one field to each of its children.
void TfrmMainInput::CopyToChildren(const char* field, const Variant& value) {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.FieldByName("parent_no").IsNull() || Trimmed(a, "Serial") == "**" ||
      a.FieldByName("status_flag").AsString() == "5" || a.FieldByName("act_order_no").IsNull())
    return;
  PostIfEditing(a);
  const std::string children = "parent_no=" + WholeNumberText(a.FieldByName("act_order_no"));
  QuietWalk quiet(*this);
  data::CursorGuard hold(a, data::CursorGuard::kKeepFilter);
  const bool filtered = a.Filtered() && !text::Trim(a.Filter()).empty();
  a.SetFilter(filtered ? "(" + a.Filter() + ") and " + children : children);
  a.SetFiltered(true);
  for (a.First(); !a.Eof(); a.Next()) {
    if (Same(a.FieldByName(field).Value(), value)) continue;
    a.Edit();
    a.FieldByName(field).SetValue(value);
    a.Post();
  }
}

}  // namespace yz
