// Undoing orders past entry (confirmed, executed, stopped): each order is checked and collected
// from the browse list, and after a question the collection is erased on the server in one
// call; both order lists are then read again.
#include "entry/mainform.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz {

namespace {

void RefuseUndo(const std::string& text) { ShowBox(text, box::kError, box::kOk); }

}  // namespace

// The collection of orders to erase, made on first use.
void TfrmMainInput::OpenUndoCollection() {
  auto& c = *cdsTempSave;
  if (c.Active()) return;
  if (c.FieldCount() == 0)
    data::AddFields(c, {{"act_order_no", data::FieldType::Float},
                        {"exclusive_type", data::FieldType::String, 1},
                        {"patient_id", data::FieldType::String, 12},
                        {"admiss_times", data::FieldType::SmallInt},
                        {"frequ_code", data::FieldType::String, 30}});
  c.CreateDataSet();
}

// The reason the server gives why `orderNo` may not be undone; empty when it may.
std::string TfrmMainInput::UndoRefusal(int64_t orderNo) {
  auto& check = *cdsCheckPageNO;
  check.Close();
  check.GetParams().Clear();
  check.GetParams().Add(data::Param("@RETURN_VALUE", data::FieldType::Integer, Variant()));
  check.GetParams().Add(data::Param("@act_order_no", data::FieldType::Integer, Variant(orderNo)));
  check.Open();
  std::string reason = check.IsEmpty() || check.FieldCount() == 0 ? std::string() : check.FieldAt(0).AsString();
  check.Close();
  return text::Trim(reason);
}

void TfrmMainInput::btncancelClick() {
  auto& s = Session();
  auto& a = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  if (!browse.Active() || browse.IsEmpty()) return;
  const Variant number = browse.FieldByName("act_order_no").Value();
  if (!a.Active() || !a.Locate("act_order_no", number, data::loCaseInsensitive)) {
    RefuseUndo("浏览数据与编辑数据不符，请检查后重试！");
    return;
  }
  if (a.IsEmpty()) return;
  if (a.FieldByName("status_flag").AsString() <= "1") {
    RefuseUndo("录入状态的医嘱不需要撤销！");
    return;
  }
  auto& server = *dmYzInput->dmcinput;
  server.Disconnect();
  server.Connect();
  VariantArray none;
  DateTime now = server.Call("GetSysDateTime", none).ToDateTime();
  server.Disconnect();
  const data::Field& start = a.FieldByName("start_time");
  if (!start.IsNull()) {
    if (a.FieldByName("long_once_flag").AsString() == "1") {
      if (start.AsDateTime() + 1.0 < now) return RefuseUndo("超过一天的长期医嘱不允许撤销！");
    } else if (start.AsDateTime() + 3.0 < now) {
      return RefuseUndo("超过三天的临时医嘱不允许撤销！");
    }
  }
  if (cdsCurrentPatient->Active() && !cdsCurrentPatient->IsEmpty()) {
    data::Field* lock = cdsCurrentPatient->FindField("lock_order_fee");
    if (lock && text::Trim(lock->AsString()) == "1") return RefuseUndo("病人的费用已经锁定，医嘱不允许撤销！");
  }

  OpenUndoCollection();
  auto& c = *cdsTempSave;
  const int64_t orderNo = static_cast<int64_t>(number.ToDouble());
  auto mark = [&](const char* value) {
    browse.Edit();
    browse.FieldByName("check").SetAsString(value);
    browse.Post();
  };
  // A row is marked exactly while its order is collected.
  if (c.Locate("act_order_no", Variant(static_cast<double>(orderNo)))) {
    c.Delete();
    mark("0");
  } else {
    std::string reason = UndoRefusal(orderNo);
    if (!reason.empty()) return RefuseUndo(reason);
    c.Append();
    c.FieldByName("act_order_no").SetAsFloat(static_cast<double>(orderNo));
    c.FieldByName("exclusive_type").SetValue(a.FieldByName("exclusive_type").Value());
    c.FieldByName("patient_id").SetValue(a.FieldByName("patient_id").Value());
    c.FieldByName("admiss_times").SetValue(a.FieldByName("admiss_times").Value());
    c.FieldByName("frequ_code").SetValue(a.FieldByName("frequ_code").Value());
    c.Post();
    mark("1");
  }
  if (c.IsEmpty()) return;
  if (ShowBox("撤销以后不可恢复，是否确认撤销？", box::kHint, box::kYesNo) != box::kAnswerYes) {
    // Declined: this order leaves the collection, so a later undo never erases it unasked.
    if (c.Locate("act_order_no", Variant(static_cast<double>(orderNo)))) c.Delete();
    if (browse.FieldByName("act_order_no").Value() == number) mark("0");
    return;
  }
  dmcSave->Connect();
  VariantArray args{c.Data().ToVariant(), Variant(s.user_code)};
  if (!dmcSave->Call("UpdateErase", args).ToBool()) {
    ShowBox("撤消失败！", box::kHint, box::kOk);
    return;
  }
  c.EmptyDataSet();
  // Changes still pending go to the server before the lists are read again.
  if (a.ChangeCount() > 0 || a.State() != data::DataSetState::Browse) SaveOrders();
  ReloadOrders();
  ShowBox("撤消成功！", box::kHint, box::kOk);
}

}  // namespace yz
