// The dose-unit list of the current order: the units its drug may be dosed in, each with its
// factor, rebuilt when a drug is chosen (with the new order's default dose, route and
// frequency) and when the edit list moves to another row (captions only, the row unchanged).
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"

namespace yz {
// Looks the trimmed code up in the unit dictionary, opening the dictionary on first use; an
// unknown code gives an empty name. The guard is held only for this lookup.
std::string TfrmMainInput::UnitName(const std::string& code) {
  auto& units = *dmYzInput->cdsypunit;
  if (!units.Active()) units.Open();
  data::CursorGuard hold(units);
  return units.Locate("code", Variant(text::Trim(code))) ? units.FieldByName("name").AsString() : std::string();
}

// Appends one row to the dose-unit list: the code, its dictionary name (empty if unknown) and its
// factor. It does not check whether the code is already listed.
void TfrmMainInput::AddUnitRow(const std::string& code, double factor) {
  auto& list = *dmYzInput->cdsdoseage_unit;
  list.Append();
  list.FieldByName("real_data").SetAsString(code);
  list.FieldByName("display_data").SetAsString(UnitName(code));
  list.FieldByName("fvalue").SetAsFloat(factor);
  list.Post();
}

// The mini unit, then the weight and the volume unit of the drug record, each when it has one.
void TfrmMainInput::AddRecordUnits(data::DataSet& drug) {
  // The list is emptied first, so it holds only this drug's record units; InitialDataSet may
  // append the pack unit after this.
  dmYzInput->cdsdoseage_unit->EmptyDataSet();
  ForEachDoseUnit(drug, [this](const std::string& code, double factor) { AddUnitRow(code, factor); });
}

// Reopens the drug record for the code and serial. It returns false when no record matches, and
// both callers then stop, leaving the unit list and captions as they were.
bool TfrmMainInput::OpenDrugRecord(const std::string& code, const std::string& serial) {
  auto& drug = *dmYzInput->cdsypdict;
  drug.Close();
  drug.GetParams().ParamByName("sCode").SetAsString(code);
  drug.GetParams().ParamByName("sSerial").SetAsString(serial);
  drug.Open();
  return !drug.IsEmpty();
}

// The quantity-unit name fills both edt1 and edt2.
void TfrmMainInput::ShowUnitCaptions(const std::string& doseUnitName, const std::string& quantityUnitName) {
  edtdoseage_unit->SetText(doseUnitName);
  edt1->SetText(quantityUnitName);
  edt2->SetText(quantityUnitName);
}

// The dose-unit combo offers the names of the list, the row's own unit chosen.
void TfrmMainInput::FillDoseUnitCombo() {
  auto& list = *dmYzInput->cdsdoseage_unit;
  std::vector<std::string> names;
  data::CursorGuard hold(list);
  for (list.First(); !list.Eof(); list.Next()) names.push_back(list.FieldByName("display_data").AsString());
  cbxdoseage->Items = std::move(names);
  cbxdoseage->SetItemIndex(cbxdoseage->Items.IndexOf(edtdoseage_unit->Text()));
}

// Only two modes do anything: "doseage_unit" after a dictionary item is chosen, and "scroll" when
// the edit list moves. Any other mode returns at once.
void TfrmMainInput::InitialDataSet(const std::string& mode) {
  auto& a = *dmYzInput->cdsActOrder;
  auto& drug = *dmYzInput->cdsypdict;
  auto& list = *dmYzInput->cdsdoseage_unit;
  auto setUnit = [&](const std::string& code) {
    a.FieldByName("doseage_unit").SetAsString(code);
    edtdoseage_unit->SetText(UnitName(code));
  };

  if (mode == "doseage_unit") {
    auto& item = *dmYzInput->cds_order_zd;
    // Non-drug items get no dose unit, and SetEnable(false) turns the inputs off.
    if (!IsDrugType(item.FieldByName("医嘱类型").AsString())) {
      edtdoseage_unit->SetText("");
      SetEnable(false);
      return;
    }
    SetEnable(true);
    EnsureEditing(a);
    if (a.FieldByName("supply_code").IsNull()) a.FieldByName("supply_code").SetAsString("001");
    // Reset before the record is read, so a drug without a record keeps "0".
    lowdosageFlag = "0";
    if (!OpenDrugRecord(item.FieldByName("医嘱码").AsString(), item.FieldByName("药品序列号").AsString())) return;
    EnsureEditing(a);
    std::string mini = text::Trim(drug.FieldByName("mini_unit").AsString());
    a.FieldByName("mini_unit").SetAsString(mini);
    a.FieldByName("drug_specification").SetValue(drug.FieldByName("drug_spec").Value());
    lowdosageFlag = drug.FieldByName("lowdosage_flag").AsString();
    // A ward-stock item ("d") stays on the ward's account unless its quantity may be
    // fractional.
    if (lowdosageFlag == "1") a.FieldByName("self_buy").SetAsString("4");
    else if (text::Trim(a.FieldByName("order_type").AsString()) != "d") a.FieldByName("self_buy").SetAsString("0");
    else a.FieldByName("self_buy").SetAsString("3");
    // MarkWardStockDrug may post the row, which is why editing state is taken again right after
    // it.
    MarkWardStockDrug();
    EnsureEditing(a);
    a.FieldByName("drug_occ").SetAsFloat(1);
    a.FieldByName("charge_amount").SetAsFloat(1);
    AddRecordUnits(drug);
    std::string miniName = UnitName(mini);

    // When DefaultDose yields no dose, the row falls back to a dose of 1 in the drug's mini unit.
    const StartDose start = DefaultDose(drug);
    a.FieldByName("doseage").SetValue(start.dose);
    setUnit(start.unit);
    edt1->SetText(miniName);
    edt2->SetText(miniName);
    if (a.FieldByName("doseage").IsNull()) {
      a.FieldByName("doseage").SetAsFloat(1);
      setUnit(mini);
    }

    // Dictionary defaults override the start dose. Supply route and frequency are taken only for
    // rows whose parent_no is null; a parent_no of 0 still counts as a child here. Editing state
    // is taken again after EdtjlExit.
    if (EntryState().supplyDefaults) {
      bool child = !a.FieldByName("parent_no").IsNull();
      if (!drug.FieldByName("order_dosage").IsNull() && !drug.FieldByName("dosage_unit").IsNull()) {
        a.FieldByName("doseage").SetValue(drug.FieldByName("order_dosage").Value());
        setUnit(text::Trim(drug.FieldByName("dosage_unit").AsString()));
        edt1->SetText(miniName);
        edt2->SetText(miniName);
        EdtjlExit();
        EnsureEditing(a);
      }
      if (!BlankField(drug.FieldByName("supply_code")) && !child)
        a.FieldByName("supply_code").SetAsString(drug.FieldByName("supply_code").AsString());
      if (!BlankField(drug.FieldByName("frequ_code")) && !child)
        a.FieldByName("frequ_code").SetAsString(text::Trim(drug.FieldByName("frequ_code").AsString()));
    }

    // A blank pack unit offers nothing to choose.
    std::string pack = text::Trim(drug.FieldByName("pack_unit").AsString());
    // With a serial other than "00", a pack size above 1 and a non-blank pack unit, the pack unit
    // is appended with factor 1. It becomes the dose unit with a dose of 1, and both quantity
    // captions show its name.
    if (text::Trim(a.FieldByName("serial").AsString()) != "00" && drug.FieldByName("pack_size").AsFloat() > 1 &&
        !pack.empty()) {
      AddUnitRow(pack, 1);
      EnsureEditing(a);
      a.FieldByName("doseage").SetAsFloat(1);
      setUnit(pack);
      std::string packName = UnitName(pack);
      edt1->SetText(packName);
      edt2->SetText(packName);
    }
    FillDoseUnitCombo();
    return;
  }

  // Scroll mode only rebuilds the list and captions; the row's values are not changed.
  if (mode != "scroll") return;
  if (!a.Active() || a.IsEmpty()) return;
  if (text::Trim(edtyzname->Text()).empty() && !a.FieldByName("order_name").IsNull())
    edtyzname->ShowText(a.FieldByName("order_name").AsString());
  std::string status = a.FieldByName("status_flag").AsString();
  // Input stays possible only for rows in entry status "1" or with no status yet.
  pnl_input->SetEnabled(status == "1" || a.FieldByName("status_flag").IsNull());
  // The quantity rules of the row moved to follow its own drug: its low-dosage flag and its
  // prescription upper limit (none for a treatment item or a drug without a record).
  lowdosageFlag = "0";
  prescriptionLimit = 0;
  if (!IsDrugType(a.FieldByName("order_type").AsString())) {
    ShowUnitCaptions("", "");
    SetEnable(false);
    return;
  }
  SetEnable(true);
  if (!OpenDrugRecord(a.FieldByName("order_code").AsString(), a.FieldByName("serial").AsString())) return;
  lowdosageFlag = drug.FieldByName("lowdosage_flag").AsString();
  // The limit is truncated to a whole number, so 2.9 becomes 2.
  if (data::Field* limit = drug.FindField("limit_amount"); limit && !limit->IsNull())
    prescriptionLimit = static_cast<int>(limit->AsFloat());
  AddRecordUnits(drug);
  data::CursorGuard hold(list);
  // The quantity captions show the name of the row's mini unit, when the list has it.
  if (list.Locate("real_data", Variant(text::Trim(a.FieldByName("mini_unit").AsString())))) {
    edt1->SetText(list.FieldByName("display_data").AsString());
    edt2->SetText(list.FieldByName("display_data").AsString());
  }
  // A row without a dose unit shows its mini unit instead.
  std::string unit = a.FieldByName("doseage_unit").IsNull() ? a.FieldByName("mini_unit").AsString()
                                                             : a.FieldByName("doseage_unit").AsString();
  if (list.Locate("real_data", Variant(text::Trim(unit))))
    edtdoseage_unit->SetText(list.FieldByName("display_data").AsString());
  std::string pack = text::Trim(drug.FieldByName("pack_unit").AsString());
  // Unlike the choice path, this path adds the pack unit without checking the pack size.
  if (text::Trim(a.FieldByName("serial").AsString()) != "00" && !pack.empty()) {
    AddUnitRow(pack, 1);
    // When the row is dosed in its pack unit, the dose and quantity captions both show the pack
    // name.
    if (text::Trim(a.FieldByName("doseage_unit").AsString()) == pack && list.Locate("real_data", Variant(pack))) {
      std::string name = list.FieldByName("display_data").AsString();
      ShowUnitCaptions(name, name);
    }
  }
  FillDoseUnitCombo();
}

// A temporary drug the ward keeps in stock is given from the ward stock, once.
void TfrmMainInput::MarkWardStockDrug() {
  // Only temporary orders (flag "0") whose serial is not "**" are considered.
  auto& a = *dmYzInput->cdsActOrder;
  if (a.FieldByName("long_once_flag").AsString() != "0" || text::Trim(a.FieldByName("serial").AsString()) == "**")
    return;
  auto& stock = *dmYzInput->cds_yp_ward_dtug;
  // The ward-stock list is opened once with the session's department and ward, and later calls
  // reuse it as loaded.
  if (!stock.Active()) {
    stock.GetParams().ParamByName("pdept").SetAsString(Session().admiss_dept);
    stock.GetParams().ParamByName("pward").SetAsString(Session().admiss_ward);
    stock.Open();
  }
  data::CursorGuard hold(stock);
  // Matches on order code and serial, ignoring case. A drug the ward does not stock leaves the row
  // unchanged.
  if (!stock.Locate("charge_code;serial", {a.FieldByName("order_code").Value(), a.FieldByName("serial").Value()},
                    data::loCaseInsensitive))
    return;
  EnsureEditing(a);
  // Marks the row as ward stock with a once-only frequency, then posts it.
  a.FieldByName("self_buy").SetAsString("3");
  a.FieldByName("frequ_code").SetAsString("ONCE");
  a.Post();
}

}  // namespace yz
