// Report expressions: any text parses or is refused; a parsed expression evaluates to a value
// or fails with the expression's error, over fields of every kind.
#include <climits>
#include <map>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/report/expr.h"
#include "target.h"

using namespace yz;

namespace {
struct Fields : report::FieldReader {
  std::map<std::string, Variant> values{{"n", Variant(INT32_MIN)},
                                        {"big", Variant(static_cast<int64_t>(INT64_MIN))},
                                        {"name", Variant("王'五")},
                                        {"none", Variant()},
                                        {"d", Variant(DateTime::FromParts(1800, 1, 1, 6))},
                                        {"x", Variant(1e300)}};
  bool HasField(std::string_view k) const override { return values.count(text::Lower(k)) > 0; }
  Variant Value(std::string_view k) const override { return values.at(text::Lower(k)); }
};
}  // namespace

YZ_FUZZ_TARGET(expr) {
  static const report::Environment env;
  static const Fields fields;
  try {
    report::Expression e = report::Expression::Parse(fuzz::Text(data, size));
    e.Evaluate(env, &fields).ToString();
  } catch (const Error&) {
  }
  return 0;
}
