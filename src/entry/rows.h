// Small reads and writes of order rows that every part of the entry window shares.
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

}  // namespace yz
