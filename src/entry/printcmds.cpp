// The entry window's print commands: "打印P" and its drop-down menu (the order sheets, the new
// orders) and the lists' "打印毒麻药单". Both windows print the patient the entry window shows.
#include "entry/mainform.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "printing/yzprintnew.h"
#include "printing/yzprintset.h"

namespace yz {

void TfrmMainInput::WirePrintCommands() {
  btnprint->OnClick = [this](ui::Component&) { PrintOldOrders(); };
  auto* old = PmOrderPrint->Items().AddItem("打印老医嘱", 0, [this](ui::Component&) { PrintOldOrders(); });
  old->SetName("PmOrderPrintOld");
  auto* fresh = PmOrderPrint->Items().AddItem("打印新开医嘱", 0, [this](ui::Component&) { PrintNewOrders(); });
  fresh->SetName("PmOrderPrintNew");
  // The menu is reached as the drop-down of "打印P".
  btnprint->Style = ui::ToolButtonStyle::DropDown;
  btnprint->DropdownMenu = PmOrderPrint;
}

bool TfrmMainInput::HasCurrentPatient() const {
  return cdsCurrentPatient->Active() && !cdsCurrentPatient->IsEmpty();
}

void TfrmMainInput::PrintOldOrders() {
  if (pgeMain->ActivePage() == tabOrderInput && !HasCurrentPatient()) {
    ShowBox("请选择一个病人", box::kHint, box::kOk);
    return;
  }
  ui::Owned<Tfrm_yzprintset> window(ui::Create<Tfrm_yzprintset>(this, cdsCurrentPatient));
  window->ShowModal();
}

void TfrmMainInput::PrintNewOrders() {
  if (pgeMain->ActivePage() == tabOrderInput && !HasCurrentPatient()) {
    ShowBox("请选择一个病人", box::kHint, box::kOk);
    return;
  }
  // The patient the window shows (after a choice by bed, that patient), not the session's.
  ui::Owned<TfrmYzPrintNew> window(ui::Create<TfrmYzPrintNew>(this));
  window->PatientId = text::Trim(cdsCurrentPatient->FieldByName("patient_id").AsString());
  window->AdmissTimes = cdsCurrentPatient->FieldByName("admiss_times").AsInteger();
  window->ShowModal();
}

void TfrmMainInput::PrintPoisonSheet() {
  if (!HasCurrentPatient()) {
    ShowBox("请选择一个病人", box::kHint, box::kOk);
    return;
  }
  data::DataSet& list = EditPageShowing() ? *dmYzInput->cdsActOrder : *dmYzInput->cdsBrowserOrder;
  if (!list.Active() || list.IsEmpty()) return;
  if (text::Trim(list.FieldByName("long_once_flag").AsString()) != "0") {
    ShowBox("非临时医嘱不能打印毒麻药品单", box::kHint, box::kOk);
    return;
  }
  data::Field& noField = list.FieldByName("act_order_no");
  const int orderNo = noField.IsNull() ? 0 : static_cast<int>(noField.Value().ToDouble());
  if (orderNo == 0) return;
  // A definition that cannot be loaded has said why in its box; the command ends there.
  if (!LoadReport(Session().settings.poison_report_code)) return;
  SetParamValue("order_no", std::to_string(orderNo));
  if (!OpenReportData()) return;
  TClientDataSet* rows = ReportDataSet();
  if (!rows->Active() || rows->IsEmpty()) {
    ShowBox("无毒麻药单需要打印", box::kHint, box::kOk);
    return;
  }
  PrintReport();
}

}  // namespace yz
