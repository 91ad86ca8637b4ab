/*
 * Parses report expressions into a tree and evaluates the tree against an Environment of named
 * functions and, optionally, a FieldReader for data fields. Environment holds the built-in
 * functions, constant values defined as functions with no arguments, and parameter functions named
 * Params_..., whose raw texts are also kept for SQL literals. Parser is recursive descent (or,
 * and, not, comparison, + and -, * and /, unary minus, primary) and folds each run of one
 * precedence level into a single Binary chain. Evaluator resolves a name first as a function, then
 * as a field. Errors from both stages are thrown as yz::Error naming the expression.
 */
#include "platform/report/expr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz::report {

namespace {

// Function names are stored and looked up in lower case, so "Upper" and "UPPER" find the same
// function.
std::string Key(std::string_view name) { return text::Lower(name); }

constexpr std::string_view kParamPrefix = "params_";

// Text is true when it is non-empty, so '0' counts as true. Null and unassigned are false, and
// kinds not listed are true.
bool Truthy(const Variant& v) {
  switch (v.Type()) {
    case VarType::Bool: return v.ToBool();
    case VarType::Int:
    case VarType::Int64:
    case VarType::Double: return v.ToDouble() != 0;
    case VarType::Text: return !v.ToString().empty();
    case VarType::Null:
    case VarType::Unassigned: return false;
    default: return true;
  }
}

void NeedArgs(std::string_view fn, const std::vector<Variant>& args, size_t n) {
  if (args.size() != n)
    throw Error("Function " + std::string(fn) + " expects " + std::to_string(n) + " argument(s), got " +
                std::to_string(args.size()));
}

}  // namespace

Environment::Environment() {
  Define("if", [](const std::vector<Variant>& a) {
    NeedArgs("if", a, 3);
    // Eval computes every argument before the call, so both branches of if are evaluated and an
    // error in either one fails the whole expression.
    return Truthy(a[0]) ? a[1] : a[2];
  });
  Define("trim", [](const std::vector<Variant>& a) {
    NeedArgs("trim", a, 1);
    return Variant(text::Trim(a[0].ToString()));
  });
  Define("upper", [](const std::vector<Variant>& a) {
    NeedArgs("upper", a, 1);
    return Variant(text::Upper(a[0].ToString()));
  });
  Define("lower", [](const std::vector<Variant>& a) {
    NeedArgs("lower", a, 1);
    return Variant(text::Lower(a[0].ToString()));
  });
  Define("copy", [](const std::vector<Variant>& a) {
    NeedArgs("copy", a, 3);
    int start = a[1].ToInt(), count = a[2].ToInt();
    // Start is 1-based and clamped. For example, copy('abcdef', 0, 3) uses start 1 and gives
    // 'abc'.
    if (start < 1) start = 1;
    if (count <= 0) return Variant(std::string());
    return Variant(text::Substr(a[0].ToString(), static_cast<size_t>(start - 1), static_cast<size_t>(count)));
  });
  Define("length", [](const std::vector<Variant>& a) {
    NeedArgs("length", a, 1);
    return Variant(static_cast<int>(text::Length(a[0].ToString())));
  });
  Define("str", [](const std::vector<Variant>& a) {
    NeedArgs("str", a, 1);
    return Variant(a[0].ToString());
  });
  Define("date", [](const std::vector<Variant>& a) {
    NeedArgs("date", a, 0);
    return Variant(GetClock().Now().DatePart());
  });
  Define("time", [](const std::vector<Variant>& a) {
    NeedArgs("time", a, 0);
    return Variant(DateTime(GetClock().Now().TimePart()));
  });
  Define("now", [](const std::vector<Variant>& a) {
    NeedArgs("now", a, 0);
    return Variant(GetClock().Now());
  });
  Define("formatdatetime", [](const std::vector<Variant>& a) {
    NeedArgs("formatdatetime", a, 2);
    // A null date gives empty text instead of a conversion error.
    if (a[1].IsNull()) return Variant(std::string());
    return Variant(a[1].ToDateTime().Format(a[0].ToString()));
  });
}

// Defining a name again replaces the earlier function.
void Environment::Define(std::string_view name, Function fn) { fns_[Key(name)] = std::move(fn); }

void Environment::DefineValue(std::string_view name, Variant value) {
  // The value is captured by the lambda, so later changes by the caller do not reach it.
  Define(name, [value](const std::vector<Variant>& a) {
    if (!a.empty()) throw Error("This function takes no arguments");
    return value;
  });
}

const Environment::Function* Environment::Find(std::string_view name) const {
  auto it = fns_.find(Key(name));
  return it == fns_.end() ? nullptr : &it->second;
}

void Environment::ClearParamFunctions() {
  for (auto it = fns_.begin(); it != fns_.end();) {
    // Keys are lower-cased, so a name defined as "Params_x" is stored as "params_x" and matches
    // the lower-case prefix.
    if (it->first.starts_with(kParamPrefix))
      it = fns_.erase(it);
    else
      ++it;
  }
  paramNames_.clear();
  paramValues_.clear();
}

void Environment::SetParamFunctions(const std::vector<std::pair<std::string, std::string>>& params) {
  // Each call replaces the whole set of parameter functions, not just the names it lists.
  ClearParamFunctions();
  for (const auto& [rawName, rawValue] : params) {
    std::string name = "Params_" + text::Trim(rawName);
    std::string value = text::Trim(rawValue);
    std::string key = Key(name);
    // Duplicates that differ only in case keep the first spelling and position, and the last value
    // wins. For example, ("a", "1") then ("A", "2") gives the name Params_a with the value "2".
    if (!paramValues_.count(key)) paramNames_.push_back(name);
    paramValues_[key] = value;
    DefineValue(name, Variant(value));
  }
}

std::vector<std::string> Environment::ParamFunctionNames() const { return paramNames_; }

std::string Environment::ParamLiteral(std::string_view name) const {
  auto it = paramValues_.find(Key(name));
  if (it == paramValues_.end()) throw Error("No parameter function '" + std::string(name) + "'");
  // Looked up by the full name including the Params_ prefix. The trimmed raw text is quoted for
  // SQL.
  return text::SqlLiteral(it->second);
}

// ---------------------------------------------------------------- parser

struct Expression::Node {
  enum Kind { Literal, Name, Call, Unary, Binary } kind = Literal;
  Variant value;          // Literal
  std::string name;       // Name, Call; operator for Unary
  // Binary: the terms of the chain. Unary: the single operand.
  std::vector<std::shared_ptr<const Node>> args;  // Call args; operands
  // Binary: a chain "a op1 b op2 c ..." of one precedence level, applied from the left; ops[i]
  // stands between args[i] and args[i + 1]. Evaluating a chain does not recurse per term.
  std::vector<std::string> ops;
};

namespace {

using NodeP = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

class Parser {
 public:
  // Counts parentheses, not, unary minus and call argument lists. Chains of one operator do not
  // add depth.
  static constexpr int kMaxDepth = 100;
  explicit Parser(std::string_view s) : s_(s) {}

  NodeP ParseAll() {
    NodeP n = Or();
    Skip();
    // Anything left after a complete expression, such as ")" or a second comparison, is an error.
    if (p_ < s_.size()) Fail("unexpected '" + std::string(s_.substr(p_, 1)) + "'");
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    std::string msg = "Expression '";
    // The position is 1-based and points where parsing stopped.
    msg.append(s_).append("': ").append(what).append(" at position ").append(std::to_string(p_ + 1));
    throw Error(msg);
  }
  void Skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
  }
  static bool IdentStart(char c) {
    // Bytes of 0x80 and above may start a name, so names written in UTF-8 are accepted.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  }
  // A dot inside a name keeps "table.field" as one identifier.
  static bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }

  // Matches a keyword operator (and/or/not) as a whole word.
  bool Word(std::string_view w) {
    Skip();
    if (s_.size() - p_ < w.size()) return false;
    if (!text::SameText(s_.substr(p_, w.size()), w)) return false;
    // The keyword must end at a non-name character, so "order" is not read as "or" followed by
    // "der".
    if (p_ + w.size() < s_.size() && IdentChar(s_[p_ + w.size()])) return false;
    p_ += w.size();
    return true;
  }
  bool Sym(std::string_view sym) {
    Skip();
    if (s_.substr(p_, sym.size()) == sym) {
      p_ += sym.size();
      return true;
    }
    return false;
  }
  // Adds "op b" to the chain that a starts (a becomes a chain when it is not one yet).
  static void Chain(std::shared_ptr<Node>& chain, NodeP& first, std::string op, NodeP b) {
    if (!chain) {
      chain = std::make_shared<Node>();
      chain->kind = Node::Binary;
      chain->args.push_back(std::move(first));
    }
    chain->ops.push_back(std::move(op));
    chain->args.push_back(std::move(b));
  }
  static NodeP Done(std::shared_ptr<Node>& chain, NodeP& first) { return chain ? NodeP(chain) : first; }

  // Counts one level of nesting while it lives; deeper than kMaxDepth is refused.
  struct Level {
    explicit Level(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    ~Level() { --p_.depth_; }
    Parser& p_;
  };

  NodeP Or() {
    NodeP n = And();
    std::shared_ptr<Node> chain;
    while (Word("or")) Chain(chain, n, "or", And());
    return Done(chain, n);
  }
  NodeP And() {
    NodeP n = Not();
    std::shared_ptr<Node> chain;
    while (Word("and")) Chain(chain, n, "and", Not());
    return Done(chain, n);
  }
  NodeP Not() {
    if (Word("not")) {
      Level level(*this);
      auto n = std::make_shared<Node>();
      n->kind = Node::Unary;
      n->name = std::string("not", 3);
      n->args = {Not()};
      return n;
    }
    return Cmp();
  }
  NodeP Cmp() {
    NodeP n = Add();
    // Two-character operators come first so "<=" is not read as "<" followed by "=". Only one
    // comparison is taken: in "a < b < c" the second "<" is left over and ParseAll fails.
    for (std::string_view op : {"<=", ">=", "<>", "=", "<", ">"}) {
      if (Sym(op)) {
        std::shared_ptr<Node> chain;
        Chain(chain, n, std::string(op), Add());
        return chain;
      }
    }
    return n;
  }
  NodeP Add() {
    NodeP n = Mul();
    std::shared_ptr<Node> chain;
    for (;;) {
      if (Sym("+"))
        Chain(chain, n, "+", Mul());
      else if (Sym("-"))
        Chain(chain, n, "-", Mul());
      else
        return Done(chain, n);
    }
  }
  NodeP Mul() {
    NodeP n = Unary();
    std::shared_ptr<Node> chain;
    for (;;) {
      if (Sym("*"))
        Chain(chain, n, "*", Unary());
      else if (Sym("/"))
        Chain(chain, n, "/", Unary());
      else
        return Done(chain, n);
    }
  }
  NodeP Unary() {
    // Minus nests on itself, so "--5" is a negation of a negation. In "a - -b" the second minus is
    // reached through Mul.
    if (Sym("-")) {
      Level level(*this);
      auto n = std::make_shared<Node>();
      n->kind = Node::Unary;
      n->name = std::string(1, '-');
      n->args = {Unary()};
      return n;
    }
    return Primary();
  }
  NodeP Primary() {
    Skip();
    if (p_ >= s_.size()) Fail("unexpected end");
    char c = s_[p_];
    auto n = std::make_shared<Node>();
    if (c == '(') {
      Level level(*this);
      ++p_;
      NodeP inner = Or();
      if (!Sym(")")) Fail("missing ')'");
      // Parentheses only group and add no node of their own.
      return inner;
    }
    if (c == '\'' || c == '"') {
      ++p_;
      std::string v;
      for (;;) {
        if (p_ >= s_.size()) Fail("unterminated text");
        if (s_[p_] == c) {
          // A doubled quote inside text stands for one quote: 'it''s' gives it's.
          if (p_ + 1 < s_.size() && s_[p_ + 1] == c) {
            v += c;
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        v += s_[p_++];
      }
      n->value = Variant(std::move(v));
      return n;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t start = p_;
      while (p_ < s_.size() && ((s_[p_] >= '0' && s_[p_] <= '9') || s_[p_] == '.')) ++p_;
      std::string_view num = s_.substr(start, p_ - start);
      double d = 0;
      if (!ParseNumber(num, &d)) Fail("bad number '" + std::string(num) + "'");
      // A literal without a dot that fits 32 bits becomes Int. Otherwise it is Double, so
      // "3000000000" is a Double.
      if (num.find('.') == std::string_view::npos && d >= -2147483648.0 && d <= 2147483647.0)
        n->value = Variant(static_cast<int>(d));
      else
        n->value = Variant(d);
      return n;
    }
    if (IdentStart(c)) {
      size_t start = p_;
      while (p_ < s_.size() && IdentChar(s_[p_])) ++p_;
      n->name = std::string(s_.substr(start, p_ - start));
      n->kind = Node::Name;
      // A name followed by "(" is a call, and "f()" calls with no arguments. A bare name is
      // resolved at evaluation time.
      if (Sym("(")) {
        Level level(*this);
        n->kind = Node::Call;
        if (!Sym(")")) {
          do {
            n->args.push_back(Or());
          } while (Sym(","));
          if (!Sym(")")) Fail("missing ')'");
        }
      }
      return n;
    }
    Fail("unexpected '" + std::string(1, c) + "'");
  }

  std::string_view s_;
  size_t p_ = 0;
  int depth_ = 0;
};

// Holds only references, so it lives just for one Evaluate call.
struct Evaluator {
  const Environment& env;
  const FieldReader* fields;
  const std::string& text;

  [[noreturn]] void Fail(const std::string& what) const { throw Error("Expression '" + text + "': " + what); }

  Variant Eval(const Node& n) const {
    switch (n.kind) {
      case Node::Literal: return n.value;
      case Node::Name:
      case Node::Call: {
        std::vector<Variant> args;
        args.reserve(n.args.size());
        // Arguments are evaluated left to right before the name is resolved.
        for (const auto& a : n.args) args.push_back(Eval(*a));
        // A function shadows a field with the same name.
        if (const auto* fn = env.Find(n.name)) {
          try {
            return (*fn)(args);
          } catch (const Error& e) {
            // A function's error is thrown again with the function name in front.
            Fail(n.name + ": " + e.what());
          }
        }
        if (n.kind == Node::Name) {
          std::string_view field = n.name;
          // A dotted name that is not a field falls back to the part after its last dot, so
          // "orders.total" reads the field "total".
          if (fields && !fields->HasField(field)) {
            auto dot = field.rfind('.');
            if (dot != std::string_view::npos) field = field.substr(dot + 1);
          }
          if (fields && fields->HasField(field)) return fields->Value(field);
        }
        // Unknown calls end here too, because only a bare Name is tried as a field.
        Fail("unknown name '" + n.name + "'");
      }
      case Node::Unary: {
        Variant v = Eval(*n.args[0]);
        if (n.name == "not") return Variant(!Truthy(v));
        try {
          // The smallest 32-bit integer has no 32-bit negation: it turns 64-bit.
          if (v.Type() == VarType::Int && v.ToInt() == INT32_MIN) return Variant(-static_cast<int64_t>(INT32_MIN));
          if (v.Type() == VarType::Int) return Variant(-v.ToInt());
          return Variant(-v.ToDouble());
        } catch (const Error& e) {
          Fail(e.what());
        }
      }
      case Node::Binary: return Binary(n);
    }
    return Variant();
  }

  Variant Binary(const Node& n) const {
    const std::string& first = n.ops[0];
    // The parser builds a chain of or-terms only in Or and of and-terms only in And, so the first
    // operator names the whole chain. The result is always Bool.
    if (first == "and" || first == "or") {
      // One chain holds one of the two; each term is evaluated only while the answer is open.
      bool isOr = first == "or";
      for (const auto& a : n.args)
        if (Truthy(Eval(*a)) == isOr) return Variant(isOr);
      return Variant(!isOr);
    }
    Variant acc = Eval(*n.args[0]);
    // The chain folds from the left: "10 - 3 - 2" is (10 - 3) - 2, which is 5.
    for (size_t i = 0; i < n.ops.size(); ++i) acc = Apply(n.ops[i], acc, Eval(*n.args[i + 1]));
    return acc;
  }

  Variant Apply(const std::string& op, const Variant& a, const Variant& b) const {
    try {
      if (op == "+") {
        // Text on either side concatenates, so 'a' + 1 gives "a1", and two nulls give text as
        // well.
        if (a.IsText() || b.IsText() || (a.IsNull() && b.IsNull())) return Variant(a.ToString() + b.ToString());
        if (a.Type() == VarType::DateTime) return Variant(a.ToDateTime() + b.ToDouble());
        // Two Ints are added in 64 bits, so 2147483647 + 1 gives 2147483648 as Int64 rather than
        // wrapping.
        if (a.Type() == VarType::Int && b.Type() == VarType::Int)
          return Variant(static_cast<int64_t>(a.ToInt()) + b.ToInt());
        return Variant(a.ToDouble() + b.ToDouble());
      }
      if (op == "-") {
        if (a.Type() == VarType::Int && b.Type() == VarType::Int)
          return Variant(static_cast<int64_t>(a.ToInt()) - b.ToInt());
        return Variant(a.ToDouble() - b.ToDouble());
      }
      // Multiplication and division always produce a Double, so 2 * 3 gives 6.0.
      if (op == "*") return Variant(a.ToDouble() * b.ToDouble());
      if (op == "/") {
        double d = b.ToDouble();
        if (d == 0) Fail("division by zero");
        return Variant(a.ToDouble() / d);
      }
      // Any other operator is a comparison decided by Variant::Compare.
      int c = Variant::Compare(a, b);
      if (op == "=") return Variant(c == 0);
      if (op == "<>") return Variant(c != 0);
      if (op == "<") return Variant(c < 0);
      if (op == ">") return Variant(c > 0);
      if (op == "<=") return Variant(c <= 0);
      if (op == ">=") return Variant(c >= 0);
    } catch (const ConvertError& e) {
      Fail(e.what());
    }
    Fail("unknown operator " + op);
  }
};

}  // namespace

Expression Expression::Parse(std::string_view text) {
  Expression e;
  e.text_ = std::string(text);
  // A blank expression is refused before parsing.
  if (text::Trim(text).empty()) throw Error("Expression is empty");
  // The parser views e.text_, which lives through the parse. The nodes keep their own copies of
  // names and values.
  e.root_ = Parser(e.text_).ParseAll();
  return e;
}

Variant Expression::Evaluate(const Environment& env, const FieldReader* fields) const {
  // A default-constructed Expression has no tree to evaluate.
  if (!root_) throw Error("Expression was not parsed");
  return Evaluator{env, fields, text_}.Eval(*root_);
}

Variant Evaluate(std::string_view text, const Environment& env, const FieldReader* fields) {
  // This parses the text again on every call. Code that evaluates one expression often can call
  // Parse once and keep the Expression.
  return Expression::Parse(text).Evaluate(env, fields);
}

}  // namespace yz::report
