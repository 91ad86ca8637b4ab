/*
 * Adapts a data::DataSet to the report layout's row source. Navigation and field reads go to the
 * dataset, and a closed dataset reads as empty. BindDataSet hands the layout a new adapter under
 * the dataset's Name.
 */
#include "platform/report/dataset_rows.h"

#include "platform/data/dataset.h"

namespace yz::report {

// A closed dataset has no rows.
void DataSetRows::First() {
  if (ds_.Active()) ds_.First();
}
void DataSetRows::Next() { ds_.Next(); }
// A closed dataset reports end of rows, so a report loop over it stops at once.
bool DataSetRows::Eof() const { return !ds_.Active() || ds_.Eof(); }
bool DataSetRows::HasField(std::string_view name) const { return ds_.FindField(name) != nullptr; }
// HasField lets callers test for a name before asking for its value.
Variant DataSetRows::Value(std::string_view name) const { return ds_.FieldByName(name).Value(); }
std::string DataSetRows::Text(std::string_view name) const { return ds_.FieldByName(name).DisplayText(); }

void BindDataSet(Layout& layout, yz::data::DataSet& ds) {
  layout.BindRows(std::make_shared<DataSetRows>(ds), ds.Name);
}

}  // namespace yz::report
