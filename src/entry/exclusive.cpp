// Exclusive orders: an item that ends other orders when it begins. A total exclusion stops every
// running repeated order written before it, a group exclusion those of its exclusion group. Each
// stopped order remembers its former stop and the order that stopped it, so deleting or
// re-choosing the exclusive order puts the stop back exactly.
#include <set>

#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"

namespace yz {

namespace {

// A repeated order still running: not once-only, not stopped.
bool RunningRepeated(data::DataSet& a) {
  std::string frequency = Trimmed(a, "frequ_code");
  return frequency != "ONCE" && frequency != "ST" && a.FieldByName("status_flag").AsString() != "5";
}

// The item codes of the exclusion group `code` belongs to; empty when it belongs to none.
// Codes match whole ("025" is not "02579").
std::set<std::string> ExclusionGroup(data::DataSet& table, const std::string& code) {
  std::set<std::string> codes;
  if (!table.Active()) return codes;
  data::CursorGuard hold(table, data::CursorGuard::kKeepFilter);
  table.SetFiltered(false);
  std::string group;
  bool found = false;
  for (table.First(); !table.Eof() && !found; table.Next()) {
    if (Trimmed(table, "order_code") != code) continue;
    group = Trimmed(table, "exclu_code");
    found = true;
  }
  if (!found) return codes;
  for (table.First(); !table.Eof(); table.Next())
    if (Trimmed(table, "exclu_code") == group) codes.insert(Trimmed(table, "order_code"));
  return codes;
}

}  // namespace

// The orders written before the exclusive row just inserted stop when it starts.
void TfrmMainInput::ExclusiveProcessing() {
  auto& s = Session();
  auto& a = *dmYzInput->cdsActOrder;
  SetScrollFollow(false);
  // A refused post ends the stop before any other row is changed.
  if (a.State() != data::DataSetState::Browse) a.Post();
  const Variant start = a.FieldByName("start_time").Value();
  const Variant number = a.FieldByName("act_order_no").Value();
  const std::string type = Trimmed(a, "exclusive_type");
  const int row = a.RecNo();
  std::set<std::string> group;
  if (type == "2") {
    stext_info->SetCaption("全排医嘱正在处理，请稍侯......");
    ShowBox("该条医嘱为全排医嘱", box::kHint, box::kOk);
  } else {
    group = ExclusionGroup(*dmYzInput->cds_exclusive_code, Trimmed(a, "order_code"));
    if (group.empty()) {
      a.Edit();
      return;
    }
    bool multi = type == "3";
    stext_info->SetCaption(multi ? "多组排斥医嘱正在处理，请稍侯......" : "单组排斥医嘱正在处理，请稍侯......");
    ShowBox(multi ? "该条医嘱为多组排斥医嘱" : "该条医嘱为单组排斥医嘱", box::kHint, box::kOk);
  }
  // Without a start there is no time to stop the others at.
  if (!start.IsNull()) {
    const DateTime from = start.ToDateTime();
    const bool confirmAtOnce = stop_confirm == "0";
    QuietWalk quiet(*this);
    data::CursorGuard hold(a);
    for (a.First(); !a.Eof() && a.RecNo() < row; a.Next()) {
      if (!RunningRepeated(a)) continue;
      if (type != "2" && !group.count(Trimmed(a, "order_code"))) continue;
      // An order that stops at or before the exclusive order starts keeps its own stop.
      const data::Field& stop = a.FieldByName("end_time_2");
      if (!stop.IsNull() && stop.AsDateTime() <= from) continue;
      a.Edit();
      // The users of a stop replaced here, to give them back with the stop.
      if (!stop.IsNull())
        exclusiveStopUsers_[{number.ToInt64(), static_cast<int64_t>(a.FieldByName("act_order_no").AsFloat())}] = {
            a.FieldByName("stop_doctor").Value(), a.FieldByName("stop_opera").Value(),
            a.FieldByName("stop_confirm_opera").Value()};
      a.FieldByName("exclu_back_time").SetValue(stop.Value());
      a.FieldByName("end_time_2").SetValue(start);
      a.FieldByName("end_time").SetValue(start);
      a.FieldByName("stop_doctor").SetAsString(s.user_code);
      a.FieldByName("stop_opera").SetAsString(s.user_code);
      if (confirmAtOnce) a.FieldByName("stop_confirm_opera").SetAsString(s.user_code);
      a.FieldByName("exclu_act_order_no").SetValue(number);
      a.Post();
    }
  }
  a.Edit();
}

// The exclusive row's start moved: the orders it stopped stop at the new start.
void TfrmMainInput::ExclusiveRestop() {
  auto& a = *dmYzInput->cdsActOrder;
  if (a.State() != data::DataSetState::Browse) a.Post();
  const Variant start = a.FieldByName("start_time").Value();
  const Variant number = a.FieldByName("act_order_no").Value();
  if (start.IsNull() || number.IsNull()) return;
  const int row = a.RecNo();
  QuietWalk quiet(*this);
  data::CursorGuard hold(a);
  for (a.First(); !a.Eof() && a.RecNo() < row; a.Next()) {
    const data::Field& by = a.FieldByName("exclu_act_order_no");
    if (by.IsNull() || by.AsFloat() != number.ToDouble() || !RunningRepeated(a)) continue;
    a.Edit();
    a.FieldByName("end_time_2").SetValue(start);
    a.FieldByName("end_time").SetValue(start);
    a.Post();
  }
}

// Every order the exclusive order `orderNo` stopped gets its former stop back; an order that had
// none loses its stop and its stopping users. The users of a former stop come back with it when
// this window replaced them (an exclusive order saved and deleted later keeps the users it set).
void TfrmMainInput::ExclusiveUndo(int64_t orderNo) {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active()) return;
  if (a.State() != data::DataSetState::Browse) a.Post();
  QuietWalk quiet(*this);
  data::CursorGuard hold(a, data::CursorGuard::kKeepFilter);
  // Rows the display filter hides were stopped too.
  a.SetFiltered(false);
  for (a.First(); !a.Eof(); a.Next()) {
    const data::Field& by = a.FieldByName("exclu_act_order_no");
    if (by.IsNull() || static_cast<int64_t>(by.AsFloat()) != orderNo) continue;
    a.Edit();
    Variant back = a.FieldByName("exclu_back_time").Value();
    a.FieldByName("end_time_2").SetValue(back);
    a.FieldByName("end_time").SetValue(back);
    a.FieldByName("exclu_act_order_no").Clear();
    a.FieldByName("exclu_back_time").Clear();
    static const char* const kUsers[] = {"stop_doctor", "stop_opera", "stop_confirm_opera"};
    auto users = exclusiveStopUsers_.find({orderNo, static_cast<int64_t>(a.FieldByName("act_order_no").AsFloat())});
    if (back.IsNull()) {
      for (const char* f : kUsers) a.FieldByName(f).Clear();
    } else if (users != exclusiveStopUsers_.end()) {
      for (size_t i = 0; i < 3; ++i) a.FieldByName(kUsers[i]).SetValue(users->second[i]);
    }
    if (users != exclusiveStopUsers_.end()) exclusiveStopUsers_.erase(users);
    a.Post();
  }
}

}  // namespace yz
