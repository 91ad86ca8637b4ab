// The dose of a drug order: a dose in any unit of the drug becomes the per-dose quantity and the
// quantity to draw in the drug's mini unit, checked against the prescription upper limit.
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/dmpatient.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

#include <cmath>

namespace yz {
namespace {

// A quantity rounded up to whole units; a value within a hair of a whole number (a quotient
// such as 7.000000000000001) is that number.
double CeilQuantity(double q) {
  double whole = std::round(q);
  return std::fabs(q - whole) < 1e-9 ? whole : std::ceil(q);
}

}  // namespace

bool TfrmMainInput::UpperLimitCheck() {
  if (prescriptionLimit <= 0) return true;
  auto& a = *dmYzInput->cdsActOrder;
  // The real quantity is compared: 10.4 is above a limit of 10.
  double quantity = a.FieldByName("charge_amount").AsFloat();
  if (quantity <= 0 || prescriptionLimit >= quantity) return true;
  return ShowBox("药品领量超过处方上限，是否继续！", box::kHint, box::kYesNo) == box::kAnswerYes;
}

// The row of the dose-unit list named by the unit text: an exact name first, else the first
// name beginning with it.
bool TfrmMainInput::LocateDoseUnit(const std::string& unitText) {
  auto& list = *dmYzInput->cdsdoseage_unit;
  if (!list.Active()) return false;
  std::string name = text::Trim(unitText);
  return list.Locate("display_data", Variant(name)) || list.Locate("display_data", Variant(name), data::loPartialKey);
}

// The factor of the dose-unit list's current row; false (after saying so) when it cannot
// turn a dose into a quantity.
bool TfrmMainInput::UsableFactor(double* factor) {
  auto& list = *dmYzInput->cdsdoseage_unit;
  *factor = list.FieldByName("fvalue").AsFloat();
  if (!list.FieldByName("fvalue").IsNull() && *factor > 0) return true;
  ShowBox("剂量单位“" + text::Trim(list.FieldByName("display_data").AsString()) +
              "”没有换算系数，不能计算领量，请检查药品字典。",
          box::kHint, box::kOk);
  FocusControl("edtjl");
  return false;
}

void TfrmMainInput::SetQuantities(double perDose) {
  auto& a = *dmYzInput->cdsActOrder;
  EnsureEditing(a);
  if (lowdosageFlag != "1" && a.FieldByName("self_buy").AsString() != "4") {
    a.FieldByName("charge_amount").SetAsFloat(CeilQuantity(perDose));
  } else {
    a.FieldByName("charge_amount").SetAsFloat(perDose);
    a.FieldByName("self_buy").SetAsString("4");
  }
  a.FieldByName("drug_occ").SetAsFloat(perDose);
}

bool TfrmMainInput::EdtjlExit() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return true;
  if (a.FieldByName("status_flag").AsString() > "1") return true;
  data::Field& dose = a.FieldByName("doseage");
  if ((dose.IsNull() || dose.AsFloat() == 0) && IsDrugType(a.FieldByName("order_type").AsString())) {
    EnsureEditing(a);
    dose.SetAsFloat(1);
    ui::App().MessageBox("剂量不能为空或 0 ！", "提示", ui::MsgIcon::None, ui::mbOK);
    FocusControl("edtjl");
    return false;
  }
  if (!LocateDoseUnit(edtdoseage_unit->Text())) return true;
  double factor = 0;
  if (!UsableFactor(&factor)) return false;
  SetQuantities(dose.AsFloat() / factor);
  if (!UpperLimitCheck()) {
    FocusControl("edtjl");
    return false;
  }
  return true;
}

bool TfrmMainInput::cbxdoseageCloseUp() {
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  auto& list = *dm.cdsdoseage_unit;
  if (!a.Active() || a.IsEmpty()) return true;
  auto limitCheck = [&] {
    if (UpperLimitCheck()) return true;
    FocusControl("edtjl");
    return false;
  };
  // The combo stands for the row's unit: choosing another unit edits the row, as typing would.
  if (a.State() == data::DataSetState::Browse && cbxdoseage->ItemIndex() >= 0 &&
      a.FieldByName("status_flag").AsString() <= "1" &&
      text::Trim(cbxdoseage->Items[static_cast<size_t>(cbxdoseage->ItemIndex())]) !=
          text::Trim(edtdoseage_unit->Text()))
    a.Edit();
  if (a.State() == data::DataSetState::Browse) return limitCheck();
  a.Post();
  if (a.FieldByName("status_flag").AsString() > "1") return true;
  // The unit chosen in the combo is the list row of that name.
  if (cbxdoseage->ItemIndex() >= 0) LocateDoseUnit(cbxdoseage->Items[static_cast<size_t>(cbxdoseage->ItemIndex())]);
  if (!list.Active() || list.IsEmpty() || list.FieldByName("display_data").IsNull()) return limitCheck();
  double factor = 0;
  if (!UsableFactor(&factor)) return false;
  EnsureEditing(a);
  a.FieldByName("doseage_unit").SetValue(list.FieldByName("real_data").Value());
  // A unit choice rounds up again unless the drug's quantity may be fractional.
  double perDose = a.FieldByName("doseage").AsFloat() / factor;
  if (lowdosageFlag != "1") {
    a.FieldByName("charge_amount").SetAsFloat(CeilQuantity(perDose));
  } else {
    a.FieldByName("charge_amount").SetAsFloat(perDose);
    a.FieldByName("self_buy").SetAsString("4");
  }
  a.FieldByName("drug_occ").SetAsFloat(perDose);
  edtdoseage_unit->SetText(list.FieldByName("display_data").AsString());
  std::string serial = text::Trim(a.FieldByName("serial").AsString());
  if (serial == "00") return limitCheck();
  if (!OpenDrugRecord(a.FieldByName("order_code").AsString(), serial)) return limitCheck();
  auto& drug = *dm.cdsypdict;
  if (drug.FieldByName("pack_size").AsFloat() == 1) return true;
  std::string packName = text::Trim(UnitName(drug.FieldByName("pack_unit").AsString()));
  std::string miniName = UnitName(drug.FieldByName("mini_unit").AsString());
  EnsureEditing(a);
  if (packName != text::Trim(edtdoseage_unit->Text())) {
    edt1->SetText(miniName);
    edt2->SetText(miniName);
    a.FieldByName("self_buy").SetAsString("2");
    cbxfee->SetEnabled(false);
  } else {
    edt1->SetText(packName);
    edt2->SetText(packName);
    a.FieldByName("self_buy").SetAsString("0");
    cbxfee->SetEnabled(true);
  }
  if (lowdosageFlag == "1") a.FieldByName("self_buy").SetAsString("4");
  return limitCheck();
}

bool TfrmMainInput::edtllExit() {
  auto& s = Session();
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return true;
  // Only an entered order's quantity is the doctor's to change; the focus may leave the field
  // after the list has already moved to a confirmed order.
  if (a.FieldByName("status_flag").AsString() > "1") return true;
  if (!UpperLimitCheck()) {
    FocusControl("edtll");
    return false;
  }
  std::string quantityText = text::Trim(edtll->Text());
  bool drug = text::Trim(a.FieldByName("serial").AsString()) != "**";
  if (drug && !quantityText.empty() && a.FieldByName("charge_amount").AsFloat() < 0 &&
      !EntryState().ovhk_input_negative) {
    auto& patient = *dmPatient->cdsGetSinglePatient;
    auto& charged = *dmYzInput->cdsChargeCheck;
    charged.Close();
    charged.GetParams().ParamByName("pid").SetAsString(patient.Active() && !patient.IsEmpty()
                                                            ? patient.FieldByName("patient_id").AsString()
                                                            : s.patient_id);
    charged.GetParams().ParamByName("times").SetValue(
        patient.Active() && !patient.IsEmpty() ? patient.FieldByName("admiss_times").Value()
                                               : Variant(SessionAdmissTimes()));
    charged.GetParams().ParamByName("charge_code").SetAsString(a.FieldByName("order_code").AsString());
    charged.GetParams().ParamByName("serial").SetAsString(a.FieldByName("serial").AsString());
    charged.Open();
    if (!charged.IsEmpty()) {
      if (charged.FieldByName("amount").AsFloat() < std::fabs(a.FieldByName("charge_amount").AsFloat())) {
        ShowBox("该种药最多可以退" + text::Trim(charged.FieldByName("amount").AsString()), box::kHint, box::kOk);
        FocusControl("edtll");
      }
    } else {
      ShowBox("该病人没有用过规格为" + text::Trim(a.FieldByName("drug_specification").AsString()) + "的" +
                  text::Trim(a.FieldByName("order_name").AsString()) + ",不能退",
              box::kHint, box::kOk);
      FocusControl("edtll");
    }
  }
  if (quantityText == "0" || quantityText.empty()) {
    EnsureEditing(a);
    a.FieldByName("charge_amount").SetAsFloat(1);
  }
  return true;
}

void TfrmMainInput::cbxfeeCloseUp() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  if (a.State() == data::DataSetState::Browse) return;
  a.Post();
  if (a.FieldByName("self_buy").AsString() != "4") return;
  a.Edit();
  a.FieldByName("charge_amount").SetValue(a.FieldByName("drug_occ").Value());
  a.Post();
}

}  // namespace yz
