// The rows of the current template: choosing an item (a drug with its dose units and default
// dose, a treatment, a herbal item), converting a dose into amounts, and the parent row.
#include <cmath>
#include <cstdio>

#include "framework/showbox.h"
#include "orders/rows.h"
#include "templates/groupinput.h"

namespace yz {

namespace {

// A column of the chosen list row, or empty when the list has no such column.
std::string Col(data::DataSet& ds, const char* name) {
  data::Field* f = ds.FindField(name);
  return f && !f->IsNull() ? text::Trim(f->AsString()) : std::string();
}

// A row number as filter text: whole numbers without a decimal point.
std::string NumberText(double n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", n);
  return buf;
}

}  // namespace

// ---- dose units

std::string Tfrm_groupyz_input::UnitName(const std::string& code) {
  if (code.empty()) return {};
  auto& units = *cdsypunit;
  if (!units.Active()) units.Open();
  data::CursorGuard hold(units);
  for (units.First(); !units.Eof(); units.Next())
    if (text::StartsWith(text::Trim(units.FieldByName("code").AsString()), code))
      return units.FieldByName("name").AsString();
  return {};
}

bool Tfrm_groupyz_input::OpenDrug(const std::string& code, const std::string& serial) {
  auto& drug = *cdsypdict;
  drug.Close();
  drug.GetParams().ParamByName("sCode").SetAsString(code);
  drug.GetParams().ParamByName("sSerial").SetAsString(serial);
  drug.Open();
  return !drug.IsEmpty();
}

void Tfrm_groupyz_input::BuildUnitList() {
  auto& list = *cdsdoseage_unit;
  list.EmptyDataSet();
  ForEachDoseUnit(*cdsypdict, [&](const std::string& code, double factor) {
    list.AppendRecord({Variant(code), Variant(UnitName(code)), Variant(factor)});
  });
}

void Tfrm_groupyz_input::ClearUnits() {
  cdsdoseage_unit->EmptyDataSet();
  ShowUnitTexts("", "");
}

void Tfrm_groupyz_input::ShowUnitTexts(const std::string& doseUnit, const std::string& miniUnit) {
  edtdoseage_unit->SetText(doseUnit);
  edt1->SetText(miniUnit);
  edt2->SetText(miniUnit);
}

void Tfrm_groupyz_input::EnableDrugFields(bool on) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{edtgg, edtjl, edtyl, edt_supply, cbxdoseage})
    c->SetEnabled(on);
}

// ---- choosing an item

bool Tfrm_groupyz_input::StartItem(const std::string& orderCode) {
  if (!HeadHasCode()) return false;
  auto& c = *cds_pattern_order;
  const std::string code = HeadCode();
  if (c.FieldByName("act_order_no").IsNull()) {
    EnsureEditing(c);
    c.FieldByName("act_order_no").SetValue(dmc_pattern->Call("Get_p_act_order_no"));
    c.FieldByName("pattern_code").SetAsString(code);
    c.Post();
  }
  const Variant number = c.FieldByName("act_order_no").Value();
  // A new item replaces everything entered for the row before.
  EnsureEditing(c);
  for (int i = 0; i < c.FieldCount(); ++i)
    if (data::Field& f = c.FieldAt(i); f.Kind() == data::FieldKind::Data) f.Clear();
  c.FieldByName("order_code").SetAsString(orderCode);
  c.FieldByName("pattern_code").SetAsString(code);
  c.FieldByName("act_order_no").SetValue(number);
  return true;
}

void Tfrm_groupyz_input::twedt_group_orderDBEditEnter() {
  auto& item = *cds_order_zd;
  const std::string code = Col(item, "医嘱码"), serial = Col(item, "药品序列号"), type = Col(item, "医嘱类型");
  if (!StartItem(code)) return;
  auto& c = *cds_pattern_order;
  c.FieldByName("order_name").SetAsString(Col(item, "医嘱名"));
  c.FieldByName("serial").SetAsString(serial);
  c.FieldByName("order_type").SetAsString(type);
  c.FieldByName("group_no").SetAsString(Col(item, "库号"));
  c.FieldByName("frequ_code").SetAsString("ONCE");
  if (IsDrugType(type)) {
    EnableDrugFields(true);
    if (OpenDrug(code, serial)) {
      auto& drug = *cdsypdict;
      const std::string mini = Trimmed(drug, "mini_unit");
      c.FieldByName("mini_unit").SetAsString(mini);
      c.FieldByName("drug_specification").SetValue(drug.FieldByName("drug_spec").Value());
      c.FieldByName("drug_occ").SetAsFloat(1);
      c.FieldByName("charge_amount").SetAsFloat(1);
      BuildUnitList();
      const StartDose start = DefaultDose(drug);
      c.FieldByName("doseage").SetValue(start.dose);
      c.FieldByName("doseage_unit").SetAsString(start.unit);
      ShowUnitTexts(UnitName(start.unit), UnitName(mini));
    }
  } else {
    ClearUnits();
    EnableDrugFields(false);
  }
  twDBEditDD1->RefreshDisplay();
  edt_supply->RefreshDisplay();
  cbxFlag->SetEnabled(false);
}

void Tfrm_groupyz_input::twedt_group_ordercyDBEditEnter() {
  auto& item = *cds_order_zd;
  const std::string code = Col(item, "编码"), serial = Col(item, "serial");
  if (!StartItem(code)) return;
  auto& c = *cds_pattern_order;
  c.FieldByName("order_name").SetAsString(Col(item, "名称"));
  c.FieldByName("serial").SetAsString(serial);
  c.FieldByName("order_type").SetAsString("z");
  c.FieldByName("group_no").SetAsString(Col(item, "group_no"));
  c.FieldByName("frequ_code").SetAsString("ONCE");
  EnableDrugFields(false);
  if (OpenDrug(code, serial)) {
    auto& drug = *cdsypdict;
    c.FieldByName("mini_unit").SetAsString(Trimmed(drug, "mini_unit"));
    c.FieldByName("drug_specification").SetValue(drug.FieldByName("drug_spec").Value());
    c.FieldByName("drug_occ").SetAsFloat(1);
    c.FieldByName("charge_amount").SetAsFloat(1);
  }
  twDBEditDD1->RefreshDisplay();
  cbxFlag->SetEnabled(false);
}

// Moving to a row shows its drug's units; any row that is not a western or patent drug has
// none and its drug fields are closed.
void Tfrm_groupyz_input::ContentAfterScroll() {
  UpdateFlagEnabled();
  auto& c = *cds_pattern_order;
  if (!c.Active() || c.IsEmpty()) return;
  const std::string type = Trimmed(c, "order_type");
  if (type != "c" && type != "d") {
    ClearUnits();
    EnableDrugFields(false);
    return;
  }
  EnableDrugFields(true);
  if (OpenDrug(Trimmed(c, "order_code"), Trimmed(c, "serial"))) BuildUnitList();
  else cdsdoseage_unit->EmptyDataSet();
  ShowUnitTexts(UnitName(Trimmed(c, "doseage_unit")), UnitName(Trimmed(c, "mini_unit")));
}

// A dose unit chosen for a row being edited: the amounts follow the dose in mini units, the
// quantity rounded up to whole mini units.
void Tfrm_groupyz_input::cbxdoseageCloseUp() {
  auto& c = *cds_pattern_order;
  if (!c.Active() || c.State() != data::DataSetState::Edit) return;
  c.Post();
  auto& list = *cdsdoseage_unit;
  const std::string unit = Trimmed(c, "doseage_unit");
  if (!list.Locate("real_data", Variant(unit)) || list.FieldByName("display_data").IsNull()) return;
  const double factor = list.FieldByName("fvalue").AsFloat();
  if (factor == 0 || std::isnan(factor)) {
    ShowBox("该剂量单位的换算系数为0，不能换算用量和领量！", box::kHint, box::kOk);
    return;
  }
  // Rounded to millionths first, so that 0.7 / 0.1 is 7 and not a hair above it.
  const double perUse = std::round(c.FieldByName("doseage").AsFloat() / factor * 1e6) / 1e6;
  c.Edit();
  c.FieldByName("charge_amount").SetAsFloat(std::ceil(perUse));
  c.FieldByName("drug_occ").SetAsFloat(perUse);
  edtdoseage_unit->SetText(list.FieldByName("display_data").AsString());
}

// ---- the parent row

// The parents offered: earlier rows that have no parent themselves, and "none".
void Tfrm_groupyz_input::DBLookupComboBox1Enter() {
  auto& c = *cds_pattern_order;
  auto& list = *cds_order_parent;
  if (!c.Active()) return;
  list.SetFiltered(false);
  list.SetData(c.Data());
  list.AppendRecord({});
  // "None" is number 0: it comes before every row and takes no frequency.
  list.Edit();
  list.FieldByName("act_order_no").SetAsFloat(0);
  list.Post();
  const data::Field& current = c.FieldByName("act_order_no");
  // A row not numbered yet comes after every numbered one.
  const std::string before = current.IsNull() ? "" : "act_order_no<" + NumberText(current.AsFloat()) + " and ";
  list.SetFilter(before + "parent_no=null");
  list.SetFiltered(true);
}

void Tfrm_groupyz_input::DBLookupComboBox1CloseUp() {
  auto& c = *cds_pattern_order;
  if (!c.Active() || c.IsEmpty()) return;
  data::Field& parent = c.FieldByName("parent_no");
  if (parent.IsNull()) return;
  EnsureEditing(c);
  if (parent.AsFloat() == 0) {
    parent.Clear();
    return;
  }
  const Variant frequency = cds_order_parent->Lookup("act_order_no", {parent.Value()}, "frequ_code");
  c.FieldByName("frequ_code").SetValue(frequency);
  twDBEditDD1->RefreshDisplay();
}

}  // namespace yz
