// A step of item insertion whose window comes later. It says so plainly and stops the
// insertion; it does not pretend to have done its work.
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

}  // namespace yz
