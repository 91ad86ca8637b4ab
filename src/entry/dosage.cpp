// The dose of a drug order: a dose in any unit of the drug becomes the per-dose quantity and the
// quantity to draw in the drug's mini unit, checked against the prescription upper limit.
#include "entry/mainform.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

#include <cmath>

namespace yz {

bool TfrmMainInput::UpperLimitCheck() {
  if (prescriptionLimit <= 0) return true;
  auto& a = *dmYzInput->cdsActOrder;
  auto quantity = static_cast<int64_t>(a.FieldByName("charge_amount").AsFloat());
  if (quantity <= 0 || prescriptionLimit >= quantity) return true;
  return ShowBox("药品领量超过处方上限，是否继续！", box::kHint, box::kYesNo) == box::kAnswerYes;
}

bool TfrmMainInput::EdtjlExit() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return true;
  std::string status = a.FieldByName("status_flag").AsString();
  if (status > "1") return true;
  std::string type = a.FieldByName("order_type").AsString();
  data::Field& dose = a.FieldByName("doseage");
  if ((dose.IsNull() || dose.AsFloat() == 0) && (type == "c" || type == "d" || type == "f")) {
    if (a.State() == data::DataSetState::Browse) a.Edit();
    dose.SetAsFloat(1);
    ui::App().MessageBox("剂量不能为空或 0 ！", "提示", ui::MsgIcon::None, ui::mbOK);
    FocusControl("edtjl");
    return false;
  }
  auto& list = *dmYzInput->cdsdoseage_unit;
  if (!list.Active() ||
      !list.Locate("display_data", Variant(text::Trim(edtdoseage_unit->Text())), data::loPartialKey))
    return true;
  // A unit without a usable factor cannot turn the dose into a quantity: nothing is computed.
  double factor = list.FieldByName("fvalue").AsFloat();
  if (list.FieldByName("fvalue").IsNull() || !(factor > 0)) return true;
  if (a.State() == data::DataSetState::Browse) a.Edit();
  double perDose = dose.AsFloat() / factor;
  if (lowdosageFlag != "1" && a.FieldByName("self_buy").AsString() != "4") {
    a.FieldByName("charge_amount").SetAsFloat(std::ceil(perDose));
  } else {
    a.FieldByName("charge_amount").SetAsFloat(perDose);
    a.FieldByName("self_buy").SetAsString("4");
  }
  a.FieldByName("drug_occ").SetAsFloat(perDose);
  if (!UpperLimitCheck()) {
    FocusControl("edtjl");
    return false;
  }
  return true;
}

}  // namespace yz
