// Small reads and writes of order rows that the entry window and the template editor share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/data/dataset.h"

namespace yz {

// The order types of drugs (western, patent, herbal preparation).
inline bool IsDrugType(std::string_view type) { return type == "c" || type == "d" || type == "f"; }

// Puts a row being looked at into edit state (a row already edited or inserted stays so).
inline void EnsureEditing(data::DataSet& ds) {
  if (ds.State() == data::DataSetState::Browse) ds.Edit();
}

inline std::string Trimmed(data::DataSet& ds, const char* field) {
  return text::Trim(ds.FieldByName(field).AsString());
}

// An order number as whole-number text (for filters and the library); "" for none.
inline std::string WholeNumberText(double n) { return std::to_string(static_cast<int64_t>(n)); }
inline std::string WholeNumberText(const data::Field& f) {
  return f.IsNull() ? std::string() : WholeNumberText(f.AsFloat());
}

// The row belongs to a parent order (its parent number is neither null nor 0).
inline bool HasParent(data::DataSet& a) {
  const data::Field& p = a.FieldByName("parent_no");
  return !p.IsNull() && p.AsFloat() != 0;
}

// A text field that is null or blank.
inline bool BlankField(const data::Field& f) { return f.IsNull() || text::Trim(f.AsString()).empty(); }

// The units a drug may be dosed in, from its dictionary record: the mini unit (factor 1), then
// the weight unit and the volume unit, each when the record has one (its factor: how many of
// that unit one mini unit holds). `add(code, factor)` runs for each.
template <class Add>
void ForEachDoseUnit(data::DataSet& drug, Add add) {
  add(Trimmed(drug, "mini_unit"), 1.0);
  if (!BlankField(drug.FieldByName("weight_unit")))
    add(Trimmed(drug, "weight_unit"), drug.FieldByName("weight").AsFloat());
  if (!BlankField(drug.FieldByName("vol_unit"))) add(Trimmed(drug, "vol_unit"), drug.FieldByName("volum").AsFloat());
}

// The dose a new drug order starts with: one mini unit when the record has neither a weight
// nor a volume unit, else its weight in the weight unit when that is not blank, else its volume.
struct StartDose {
  Variant dose;
  std::string unit;
};
inline StartDose DefaultDose(data::DataSet& drug) {
  if (drug.FieldByName("weight_unit").IsNull() && drug.FieldByName("vol_unit").IsNull())
    return {Variant(1.0), Trimmed(drug, "mini_unit")};
  if (!BlankField(drug.FieldByName("weight_unit")))
    return {drug.FieldByName("weight").Value(), Trimmed(drug, "weight_unit")};
  return {drug.FieldByName("volum").Value(), Trimmed(drug, "vol_unit")};
}

}  // namespace yz
