// Filter expressions: parsed once into a tree bound to field indices, then evaluated per row
// against the row's values without looking names up again. Parentheses, 'not', unary minus and
// function arguments nest at most 100 levels deep (deeper text is refused as invalid); chains of
// 'and' / 'or' may be of any length.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/data/types.h"

namespace yz::data::filter {

struct Node;

// How names in the text map to the dataset's fields.
struct Binding {
  std::function<int(std::string_view)> resolve;  // field index, or -1 when missing
  std::function<FieldType(int)> typeOf;
};

class Expression {
 public:
  // Throws yz::Error naming the text when it does not parse or names a missing field.
  static std::unique_ptr<Expression> Parse(std::string_view text, const Binding& binding);
  ~Expression();

  // True when the row (one value per field index) passes.
  bool Match(const std::vector<Variant>& row) const;
  // Field indices the expression reads.
  const std::vector<int>& Fields() const { return fields_; }
  const std::string& Text() const { return text_; }

 private:
  Expression() = default;
  int Compile(const Node* n, int onTrue, int onFalse);
  std::unique_ptr<Node> root_;
  // The tree as a list of tests, each naming where to go on true and on false (another test,
  // or kPass/kFail): and, or and not become jumps, so a row is matched in one loop.
  struct Step {
    const Node* test;
    int onTrue, onFalse;
  };
  static constexpr int kPass = -1, kFail = -2;
  std::vector<Step> steps_;
  int entry_ = kFail;
  std::vector<int> fields_;
  std::string text_;
};

// SQL-style pattern match: '%' any run of characters, '_' exactly one character.
bool Like(std::string_view s, std::string_view pattern, bool caseInsensitive = false);

}  // namespace yz::data::filter
