// Steps of item insertion whose windows come later. Each says so plainly and stops the
// insertion; none pretends to have done its work.
#include "entry/mainform.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"

namespace yz {

void TfrmMainInput::InsertGroupTemplate() {
  auto& a = *dmYzInput->cdsActOrder;
  if (a.State() != data::DataSetState::Browse) a.Cancel();
  ShowBox("组套医嘱的录入窗口尚未提供，请逐条录入医嘱。", box::kHint, box::kOk);
  throw Abort();
}

void TfrmMainInput::ExclusiveProcessing() {
  auto& a = *dmYzInput->cdsActOrder;
  if (a.State() != data::DataSetState::Browse) a.Cancel();
  ShowBox("排斥医嘱的处理尚未提供，此医嘱不能录入。", box::kHint, box::kOk);
  throw Abort();
}

void TfrmMainInput::ExclusiveUndo(int64_t) {
  ShowBox("排斥医嘱的处理尚未提供，排斥医嘱设置的停止不能恢复。", box::kHint, box::kOk);
  throw Abort();
}

}  // namespace yz
