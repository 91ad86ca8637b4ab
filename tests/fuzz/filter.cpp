// Filter expressions over a record set's fields: any text parses or is refused with an error,
// and a parsed filter tests rows without failing.
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/filter.h"
#include "target.h"

using namespace yz;

// The resolver finds a name in kNames with SameText, so the case of the letters doesn't matter,
// and answers -1 for an unknown name; typeOf reads kTypes at the same index, so both tables must
// stay in step, five entries each.
YZ_FUZZ_TARGET(filter) {
  static const char* const kNames[] = {"order_name", "act_order_no", "start_time", "doseage", "parent_no"};
  static const data::FieldType kTypes[] = {data::FieldType::String, data::FieldType::Integer, data::FieldType::DateTime,
                                           data::FieldType::Float, data::FieldType::String};
  data::filter::Binding binding;
  binding.resolve = [](std::string_view name) {
    for (int i = 0; i < 5; ++i)
      if (text::SameText(name, kNames[i])) return i;
    return -1;
  };
  binding.typeOf = [](int i) { return kTypes[i]; };
  std::unique_ptr<data::filter::Expression> e;
  try {
    e = data::filter::Expression::Parse(fuzz::Text(data, size), binding);
  } catch (const Error&) {
    return 0;
  }
  // The first row holds ordinary values. The second holds an empty string, INT32_MIN, a null date,
  // -1e300 and a numeric text in a string field, so comparisons meet nulls, extreme numbers and
  // mixed kinds.
  const std::vector<Variant> rows[] = {
      {Variant("阿司匹林"), Variant(1), Variant(DateTime::FromParts(2024, 5, 6, 8)), Variant(0.5), Variant()},
      {Variant(""), Variant(INT32_MIN), Variant(), Variant(-1e300), Variant("100")},
  };
  for (const auto& row : rows) {
    // A yz::Error on one row is an accepted answer and the next row is still tried; any other
    // exception leaves the target as a fault.
    try {
      e->Match(row);
    } catch (const Error&) {
    }
  }
  return 0;
}
