/*
 * Parses filter text into a tree of Nodes bound to field indices, then matches rows against that
 * tree. Parser reads the text by recursive descent from 'or' down to primaries, keeping one token
 * of lookahead. While parsing it resolves names through the Binding, records each field index it
 * reads, gives quoted literals the compared field's type and marks the shapes Leaf can answer
 * directly. Expression::Parse then flattens and, or and not into Steps with jump targets, and
 * Match runs those Steps in one loop, calling Leaf on each test node. Test, Eval and View form the
 * general walk: View reads text operands in place, and Eval builds values only when it must.
 */
#include "platform/data/filter.h"

#include <algorithm>
#include <cctype>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz::data::filter {

namespace {

// Or and And keep their operands in terms; Not, the functions and Neg keep theirs in a;
// comparisons and likes keep both sides in a and b; Field and Literal are leaves.
enum class Op { Or, And, Not, Eq, Ne, Lt, Gt, Le, Ge, Like, NotLike, IsNull, IsNotNull, Field, Literal, Trim,
                Upper, Lower, Neg };

// Byte length of the UTF-8 sequence that lead byte c starts, so that '_' and a widening '%' step
// over a whole character; a continuation byte or invalid byte counts as 1. E.g. 0xC3 gives 2 and
// 0xE2 gives 3.
size_t Utf8Len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

// Bytewise comparison and prefix test of the short texts filters mostly see (codes, flags),
// without a library call per row; long texts go to memcmp.
int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  // Past 16 shared bytes the library compare does the work, and its result is squeezed to -1, 0 or
  // 1 like the loop's.
  if (n > 16) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  for (size_t i = 0; i < n; ++i) {
    // Bytes compare as unsigned, so any byte from 0x80 up sorts after every ASCII character.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the shared part matches, the shorter text sorts first, so "ab" < "abc".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Uses the same split as CompareBytes: prefixes up to 16 bytes are checked byte by byte, and
// longer ones by a substring compare. An empty prefix matches any text.
bool StartsWith(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  if (prefix.size() > 16) return s.substr(0, prefix.size()) == prefix;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (s[i] != prefix[i]) return false;
  return true;
}

// Folding uses std::tolower on single bytes in the current C locale, so multibyte UTF-8 letters
// only match exactly.
bool CharEq(char a, char b, bool ci) {
  if (!ci) return a == b;
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

// What an operand read as text is: null, a text (read in place), or some other value.
enum class Read { Null, Text, Other };

// One node of the parsed tree. op decides which members matter, and the parser fills the prefix
// and quick members once so that per-row work can skip steps.
struct Node {
  Op op;
  std::unique_ptr<Node> a, b;
  std::vector<std::unique_ptr<Node>> terms;  // Or, And: every term of the chain, in order
  // Field: index into the row from Binding::resolve; -1 for other kinds.
  int field = -1;
  Variant value;    // literal
  std::string str;  // a text literal's text, kept ready for like patterns
  mutable std::string folded;  // upper/lower: the last text folded, its buffer reused row after row
  // like with a text literal that is a plain prefix ("abc%": no '_', no other '%'): the prefix,
  // tested as the start of the text
  bool likePrefix = false;
  std::string prefix;
  // The shapes most filters are made of, tested without the general walk: a like of a plain
  // prefix on a field or its trimmed text, a field's text compared with a text, a field
  // compared with a number. Anything else (and a value of another kind) takes the walk.
  enum class Quick : unsigned char { None, Prefix, TrimmedPrefix, Text, Number } quick = Quick::None;
  // Row index read by a quick shape; it has meaning only while quick is not None.
  int quickField = -1;
  std::string quickText;  // the text a field is compared with
  double number = 0;      // the number a field is compared with

  // Evaluates to a value; a field or literal answers a reference without copying.
  const Variant& Eval(const std::vector<Variant>& row, Variant& tmp) const;
  // Reads a text operand without building a value: a text field or literal where it lies, and
  // trim, upper and lower of one. Anything else answers Other (and is evaluated as a value).
  Read View(const std::vector<Variant>& row, std::string_view* out) const;
  // Answers true or false for a row. Nulls and values that fail to convert answer false instead of
  // throwing.
  bool Test(const std::vector<Variant>& row) const;
  // Test, with the quick shapes answered here.
  bool Leaf(const std::vector<Variant>& row) const;
};

// Greedy matching that backtracks only to the last '%' seen. On a mismatch, the text position
// after that '%' moves on one character and matching resumes just past the '%'. E.g. s "abcbd", p
// "a%bd": after 'a', '%' sets starS 1; 'b' matches, then 'c' fails against 'd', so retry from
// s[2], then s[3], where "bd" matches, and the pattern is used up, giving true.
bool Like(std::string_view s, std::string_view p, bool ci) {
  size_t si = 0, pi = 0;
  size_t starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      starP = ++pi;
      starS = si;
      continue;
    }
    if (pi < p.size() && p[pi] == '_') {
      // '_' consumes a whole UTF-8 character of the text, not one byte.
      si += Utf8Len(static_cast<unsigned char>(s[si]));
      ++pi;
      continue;
    }
    if (pi < p.size() && CharEq(s[si], p[pi], ci)) {
      ++si;
      ++pi;
      continue;
    }
    if (starP == std::string_view::npos) return false;
    // Let the last '%' swallow one more character and retry.
    starS += Utf8Len(static_cast<unsigned char>(s[starS]));
    si = starS;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

namespace {

// The text without the blanks and control characters at its ends, as trim() gives it.
std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

// Turns a three-way result c into the answer of comparison op. Ge is the fallthrough, so any other
// op answers c >= 0.
bool Compared(Op op, int c) {
  switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    default: return c >= 0;
  }
}

}  // namespace

// Quick shapes apply only when the field holds text (or a number, for Number). A null or a value
// of another kind falls through to Test, which applies the full rules; a null field, for instance,
// answers false there.
inline bool Node::Leaf(const std::vector<Variant>& row) const {
  if (quick == Quick::None) return Test(row);
  const Variant& v = row[static_cast<size_t>(quickField)];
  switch (quick) {
    case Quick::Prefix:
    case Quick::TrimmedPrefix:
      if (const std::string* t = v.TextPtr()) {
        std::string_view x = quick == Quick::TrimmedPrefix ? Trimmed(*t) : std::string_view(*t);
        // The same prefix test, inverted, serves NotLike.
        return StartsWith(x, prefix) == (op == Op::Like);
      }
      break;
    case Quick::Text:
      if (const std::string* t = v.TextPtr()) return Compared(op, CompareBytes(*t, quickText));
      break;
    case Quick::Number:
      if (v.IsNumeric()) {
        double d = v.ToDouble();
        // Both sides compare as doubles, so an int field and the literal 5, stored as a double,
        // compare by value.
        return Compared(op, d < number ? -1 : d > number ? 1 : 0);
      }
      break;
    default: break;
  }
  return Test(row);
}

// Answers a reference into the row, into this node's literal, or into tmp, so the caller's tmp
// must outlive its use of the result. Functions fold a value of any kind through its text form,
// and a null stays null. Comparisons and logic fall back to Test and answer a bool.
const Variant& Node::Eval(const std::vector<Variant>& row, Variant& tmp) const {
  switch (op) {
    case Op::Field: return row[static_cast<size_t>(field)];
    case Op::Literal: return value;
    case Op::Trim:
    case Op::Upper:
    case Op::Lower: {
      // The operand gets its own scratch value, because tmp is about to be overwritten with this
      // node's result.
      Variant t;
      const Variant& v = a->Eval(row, t);
      if (v.IsNull()) {
        tmp = Variant();
        return tmp;
      }
      std::string s = v.ToString();
      tmp = Variant(op == Op::Trim ? text::Trim(s) : op == Op::Upper ? text::Upper(s) : text::Lower(s));
      return tmp;
    }
    case Op::Neg: {
      Variant t;
      const Variant& v = a->Eval(row, t);
      tmp = v.IsNull() ? Variant() : Variant(-v.ToDouble());
      return tmp;
    }
    default:
      tmp = Variant(Test(row));
      return tmp;
  }
}

// out is set only when Text is answered. For Upper and Lower it points into folded, so it stays
// valid only until this same node folds again.
Read Node::View(const std::vector<Variant>& row, std::string_view* out) const {
  switch (op) {
    case Op::Field:
    case Op::Literal: {
      const Variant& v = op == Op::Field ? row[static_cast<size_t>(field)] : value;
      if (v.IsNull()) return Read::Null;
      const std::string* t = v.TextPtr();
      if (!t) return Read::Other;
      *out = *t;
      return Read::Text;
    }
    case Op::Trim:
    case Op::Upper:
    case Op::Lower: {
      Read r = a->View(row, out);
      if (r != Read::Text) return r;
      if (op == Op::Trim) {
        *out = Trimmed(*out);
        return Read::Text;
      }
      folded.assign(out->data(), out->size());
      // Only ASCII letters are folded; other bytes, UTF-8 sequences included, are copied
      // unchanged.
      for (auto& c : folded) {
        if (op == Op::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (op == Op::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      *out = folded;
      return Read::Text;
    }
    default:
      return Read::Other;
  }
}

bool Node::Test(const std::vector<Variant>& row) const {
  switch (op) {
    case Op::Or:
      // Terms go through Leaf so that quick shapes inside a chain stay quick; evaluation stops at
      // the first term that decides.
      for (auto& t : terms)
        if (t->Leaf(row)) return true;
      return false;
    case Op::And:
      for (auto& t : terms)
        if (!t->Leaf(row)) return false;
      return true;
    case Op::Not: return !a->Leaf(row);
    case Op::IsNull:
    case Op::IsNotNull: {
      Variant t;
      bool n = a->Eval(row, t).IsNull();
      return op == Op::IsNull ? n : !n;
    }
    case Op::Like:
    case Op::NotLike: {
      std::string_view xs, ys;
      Read rx = a->View(row, &xs);
      // A null text side makes both like and not like false.
      if (rx == Read::Null) return false;
      // The precomputed prefix stands in for the pattern, so b is never read.
      if (likePrefix && rx == Read::Text) return StartsWith(xs, prefix) == (op == Op::Like);
      Read ry = b->View(row, &ys);
      if (ry == Read::Null) return false;
      // Both sides are text read in place, so no values are built.
      if (rx == Read::Text && ry == Read::Text) return Like(xs, ys) == (op == Op::Like);
      // Other kinds, such as a number field, are matched through their text form.
      Variant ta, tb;
      const Variant& x = a->Eval(row, ta);
      const Variant& y = b->Eval(row, tb);
      if (x.IsNull() || y.IsNull()) return false;
      // A text literal pattern is taken from str directly instead of being converted again.
      bool m = b->op == Op::Literal && y.IsText() ? Like(x.ToString(), b->str) : Like(x.ToString(), y.ToString());
      return op == Op::Like ? m : !m;
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
      int c;
      std::string_view xs, ys;
      // b is viewed only when a is text; otherwise both sides are evaluated as values.
      Read rx = a->View(row, &xs), ry = rx == Read::Text ? b->View(row, &ys) : Read::Other;
      if (rx == Read::Null || ry == Read::Null) return false;
      if (rx == Read::Text && ry == Read::Text) {
        // Two texts compare bytewise, as values do.
        c = CompareBytes(xs, ys);
      } else {
        Variant ta, tb;
        const Variant& x = a->Eval(row, ta);
        const Variant& y = b->Eval(row, tb);
        if (x.IsNull() || y.IsNull()) return false;
        // Values that Variant::Compare cannot convert to each other make the comparison false
        // instead of throwing.
        try {
          c = Variant::Compare(x, y);
        } catch (const ConvertError&) {
          return false;
        }
      }
      return Compared(op, c);
    }
    // Anything else used as a test, such as a field, literal or function, passes when its value
    // converts to true; null and unconvertible values fail.
    default: {
      Variant t;
      const Variant& v = Eval(row, t);
      if (v.IsNull()) return false;
      try {
        return v.ToBool();
      } catch (const ConvertError&) {
        return false;
      }
    }
  }
}

namespace {

enum class Tok { End, Ident, String, Number, LParen, RParen, Eq, Ne, Lt, Gt, Le, Ge, Minus, Comma };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  // Byte offset of the token's first character in the text, shown 1-based in error messages.
  size_t pos = 0;
};

// Recursive descent with one token of lookahead in tok_. Precedence from loosest to tightest is
// or, and, not, then a predicate (comparison, is null, like) over primaries.
class Parser {
 public:
  static constexpr int kMaxDepth = 100;

  Parser(std::string_view src, const Binding& binding, std::vector<int>& fields)
      : src_(src), binding_(binding), fields_(fields) {
    // Reads the first token so parsing can start.
    Advance();
  }

  std::unique_ptr<Node> ParseAll() {
    auto n = ParseOr();
    // After one whole expression only the end may remain, so "a = 1 b" fails at "b".
    if (tok_.kind != Tok::End) Fail("unexpected '" + tok_.text + "'");
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error("Invalid filter expression \"" + std::string(src_) + "\": " + what + " at position " +
                std::to_string(tok_.pos + 1));
  }

  // Skips blanks and control bytes, reads one token starting at pos_, and leaves pos_ just past
  // it. At the end of the text it leaves an End token with empty text.
  void Advance() {
    size_t i = pos_;
    while (i < src_.size() && static_cast<unsigned char>(src_[i]) <= ' ') ++i;
    tok_ = Token{};
    tok_.pos = i;
    quotedIdent_ = false;
    if (i >= src_.size()) {
      pos_ = i;
      return;
    }
    char c = src_[i];
    auto single = [&](Tok k, size_t len) {
      tok_.kind = k;
      tok_.text = std::string(src_.substr(i, len));
      pos_ = i + len;
    };
    if (c == '(') return single(Tok::LParen, 1);
    if (c == ')') return single(Tok::RParen, 1);
    if (c == ',') return single(Tok::Comma, 1);
    if (c == '=') return single(Tok::Eq, 1);
    if (c == '<') {
      // Both "<>" and "!=" give Ne; a lone '!' is an unexpected character.
      if (i + 1 < src_.size() && src_[i + 1] == '>') return single(Tok::Ne, 2);
      if (i + 1 < src_.size() && src_[i + 1] == '=') return single(Tok::Le, 2);
      return single(Tok::Lt, 1);
    }
    if (c == '>') {
      if (i + 1 < src_.size() && src_[i + 1] == '=') return single(Tok::Ge, 2);
      return single(Tok::Gt, 1);
    }
    if (c == '!' && i + 1 < src_.size() && src_[i + 1] == '=') return single(Tok::Ne, 2);
    if (c == '-') return single(Tok::Minus, 1);
    // Either quote may delimit text, and a doubled quote inside stands for one, so 'it''s' reads
    // as it's.
    if (c == '\'' || c == '"') {
      std::string s;
      size_t j = i + 1;
      for (;;) {
        if (j >= src_.size()) {
          // The error points at the opening quote.
          tok_.pos = i;
          Fail("unterminated text");
        }
        if (src_[j] == c) {
          if (j + 1 < src_.size() && src_[j + 1] == c) {
            s += c;
            j += 2;
            continue;
          }
          break;
        }
        s += src_[j++];
      }
      tok_.kind = Tok::String;
      tok_.text = std::move(s);
      pos_ = j + 1;
      return;
    }
    // A number token is any run of digits and dots; ParseNumber checks its form when the primary
    // is built.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < src_.size() &&
                                                        std::isdigit(static_cast<unsigned char>(src_[i + 1])))) {
      size_t j = i;
      while (j < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[j])) || src_[j] == '.')) ++j;
      return single(Tok::Number, j - i);
    }
    // [name] quotes an identifier: everything up to the first ']' is the name, and it is never
    // taken as a keyword.
    if (c == '[') {
      size_t j = src_.find(']', i + 1);
      if (j == std::string_view::npos) Fail("missing ']'");
      tok_.kind = Tok::Ident;
      tok_.text = std::string(src_.substr(i + 1, j - i - 1));
      pos_ = j + 1;
      quotedIdent_ = true;
      return;
    }
    // Bytes from 0x80 up count as letters, so UTF-8 names need no brackets.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      size_t j = i;
      while (j < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[j])) || src_[j] == '_' ||
                                 static_cast<unsigned char>(src_[j]) >= 0x80))
        ++j;
      return single(Tok::Ident, j - i);
    }
    tok_.kind = Tok::End;
    Fail(std::string("unexpected character '") + c + "'");
  }

  // Keywords match without regard to case and only when unbracketed, so [and] names a field.
  bool IsKeyword(std::string_view kw) const {
    return tok_.kind == Tok::Ident && !quotedIdent_ && text::SameText(tok_.text, kw);
  }

  static std::unique_ptr<Node> Make(Op op, std::unique_ptr<Node> a = nullptr, std::unique_ptr<Node> b = nullptr) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->a = std::move(a);
    n->b = std::move(b);
    return n;
  }

  // A chain "a or b or c" is one node with its terms in a list, so that neither evaluating nor
  // freeing it recurses once per term.
  std::unique_ptr<Node> ParseOr() {
    auto n = ParseAnd();
    // A single term is returned as it is, without a one-term chain.
    if (!IsKeyword("or")) return n;
    auto chain = Make(Op::Or);
    chain->terms.push_back(std::move(n));
    while (IsKeyword("or")) {
      Advance();
      chain->terms.push_back(ParseAnd());
    }
    return chain;
  }

  std::unique_ptr<Node> ParseAnd() {
    auto n = ParseNot();
    if (!IsKeyword("and")) return n;
    auto chain = Make(Op::And);
    chain->terms.push_back(std::move(n));
    while (IsKeyword("and")) {
      Advance();
      chain->terms.push_back(ParseNot());
    }
    return chain;
  }

  // Counts one level of nesting (parentheses, not, unary minus, a function's argument) while
  // it lives; deeper than kMaxDepth is refused before the stack could run out.
  struct Level {
    explicit Level(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    // The count is undone on return and when an exception unwinds.
    ~Level() { --p_.depth_; }
    Parser& p_;
  };

  std::unique_ptr<Node> ParseNot() {
    if (IsKeyword("not")) {
      Level level(*this);
      Advance();
      // 'not' recurses once per occurrence, so each one counts as a level.
      return Make(Op::Not, ParseNot());
    }
    return ParsePredicate();
  }

  // Parses one primary and at most one comparison, is null or like after it. Comparisons do not
  // chain: in "a < b < c" the second '<' is left for the caller and fails as unexpected.
  std::unique_ptr<Node> ParsePredicate() {
    auto lhs = ParsePrimary();
    Op op;
    switch (tok_.kind) {
      case Tok::Eq: op = Op::Eq; break;
      case Tok::Ne: op = Op::Ne; break;
      case Tok::Lt: op = Op::Lt; break;
      case Tok::Gt: op = Op::Gt; break;
      case Tok::Le: op = Op::Le; break;
      case Tok::Ge: op = Op::Ge; break;
      default:
        if (IsKeyword("is")) {
          Advance();
          bool neg = false;
          if (IsKeyword("not")) {
            neg = true;
            Advance();
          }
          if (!IsKeyword("null")) Fail("'null' expected after 'is'");
          Advance();
          return Make(neg ? Op::IsNotNull : Op::IsNull, std::move(lhs));
        }
        if (IsKeyword("like")) {
          Advance();
          return Prefixed(Make(Op::Like, std::move(lhs), ParsePrimary()));
        }
        // At this point 'not' can only start 'not like'.
        if (IsKeyword("not")) {
          Advance();
          if (!IsKeyword("like")) Fail("'like' expected after 'not'");
          Advance();
          return Prefixed(Make(Op::NotLike, std::move(lhs), ParsePrimary()));
        }
        return lhs;
    }
    Advance();
    auto rhs = ParsePrimary();
    // "x = null" and "x <> null" test for null.
    if ((op == Op::Eq || op == Op::Ne) && rhs->op == Op::Literal && rhs->value.IsNull())
      return Make(op == Op::Eq ? Op::IsNull : Op::IsNotNull, std::move(lhs));
    // The same applies with null on the left, as in "null = x".
    if ((op == Op::Eq || op == Op::Ne) && lhs->op == Op::Literal && lhs->value.IsNull())
      return Make(op == Op::Eq ? Op::IsNull : Op::IsNotNull, std::move(rhs));
    // Both orders are tried, so a quoted literal takes the field's type whether it stands on the
    // left or the right.
    CoerceLiteral(*lhs, *rhs);
    CoerceLiteral(*rhs, *lhs);
    auto n = Make(op, std::move(lhs), std::move(rhs));
    // Quick shapes need the field on the left. A date-time literal, or a field on the right as in
    // "5 < x", leaves quick at None.
    if (n->a->op == Op::Field && n->b->op == Op::Literal && n->b->value.IsNumeric()) {
      n->number = n->b->value.ToDouble();
      n->quick = Node::Quick::Number;
      n->quickField = n->a->field;
    } else if (n->a->op == Op::Field && n->b->op == Op::Literal && n->b->value.IsText()) {
      n->quick = Node::Quick::Text;
      n->quickField = n->a->field;
      n->quickText = *n->b->value.TextPtr();
    }
    return n;
  }

  // Marks a like whose pattern is a text literal made of a prefix and one final '%'.
  static std::unique_ptr<Node> Prefixed(std::unique_ptr<Node> n) {
    const Node& p = *n->b;
    if (p.op != Op::Literal || !p.value.IsText()) return n;
    const std::string& t = p.str;
    // The first '%' or '_' must be the last character. E.g. "ab%" gives prefix "ab", and "%" alone
    // gives an empty prefix that matches any text; "a_c%" and "a%c%" are left to Like.
    if (t.empty() || t.back() != '%' || t.find_first_of("%_") != t.size() - 1) return n;
    n->likePrefix = true;
    n->prefix = t.substr(0, t.size() - 1);
    const Node& x = *n->a;
    // Only a bare field or trim of a field becomes a quick shape; upper or lower of a field still
    // uses the prefix, but through Test and View.
    if (x.op == Op::Field || (x.op == Op::Trim && x.a->op == Op::Field)) {
      n->quick = x.op == Op::Field ? Node::Quick::Prefix : Node::Quick::TrimmedPrefix;
      n->quickField = x.op == Op::Field ? x.field : x.a->field;
    }
    return n;
  }

  // A quoted literal against a typed field takes the field's type once, here, so rows compare
  // numbers as numbers and date-times as date-times.
  void CoerceLiteral(const Node& fieldSide, Node& lit) {
    if (fieldSide.op != Op::Field || lit.op != Op::Literal || !lit.value.IsText()) return;
    FieldType t = binding_.typeOf(fieldSide.field);
    std::string s = lit.value.ToString();
    if (IsNumericType(t)) {
      double d;
      // Text that does not parse as a number, compared with a numeric field, is a parse error
      // rather than a per-row false.
      if (!ParseNumber(s, &d)) Fail("'" + s + "' is not a number");
      lit.value = Variant(d);
    } else if (t == FieldType::DateTime) {
      auto dt = DateTime::Parse(text::Trim(s));
      if (!dt) Fail("'" + s + "' is not a date");
      lit.value = Variant(*dt);
    } else if (t == FieldType::Boolean) {
      // For a boolean field only true or false convert; other text, and literals against fields of
      // other types, stay text.
      if (text::SameText(s, "true")) lit.value = Variant(true);
      else if (text::SameText(s, "false")) lit.value = Variant(false);
    }
  }

  std::unique_ptr<Node> ParsePrimary() {
    switch (tok_.kind) {
      case Tok::LParen: {
        Level level(*this);
        Advance();
        auto n = ParseOr();
        if (tok_.kind != Tok::RParen) Fail("')' expected");
        Advance();
        return n;
      }
      case Tok::String: {
        auto n = Make(Op::Literal);
        n->value = Variant(tok_.text);
        // The text is also kept in str, which Test and Prefixed read for like patterns.
        n->str = tok_.text;
        Advance();
        return n;
      }
      case Tok::Number: {
        auto n = Make(Op::Literal);
        double d;
        if (!ParseNumber(tok_.text, &d)) Fail("bad number '" + tok_.text + "'");
        n->value = Variant(d);
        Advance();
        return n;
      }
      case Tok::Minus: {
        Level level(*this);
        Advance();
        auto inner = ParsePrimary();
        // A minus before a number literal folds into it, so -5 is one literal and can still form a
        // Number quick shape.
        if (inner->op == Op::Literal && inner->value.IsNumeric()) {
          inner->value = Variant(-inner->value.ToDouble());
          return inner;
        }
        return Make(Op::Neg, std::move(inner));
      }
      case Tok::Ident: {
        if (!quotedIdent_) {
          if (text::SameText(tok_.text, "null")) {
            Advance();
            // null becomes a literal holding an empty Variant, which ParsePredicate turns into is
            // null tests when it is compared with = or <>.
            return Make(Op::Literal);
          }
          if (text::SameText(tok_.text, "true") || text::SameText(tok_.text, "false")) {
            auto n = Make(Op::Literal);
            n->value = Variant(text::SameText(tok_.text, "true"));
            Advance();
            return n;
          }
          // Function names are known only when unbracketed and must be followed by '('. The
          // argument may be any full expression.
          for (auto [name, op] : {std::pair{"trim", Op::Trim}, {"upper", Op::Upper}, {"lower", Op::Lower}}) {
            if (text::SameText(tok_.text, name)) {
              Advance();
              if (tok_.kind != Tok::LParen) Fail(std::string("'(' expected after ") + name);
              Level level(*this);
              Advance();
              auto arg = ParseOr();
              if (tok_.kind != Tok::RParen) Fail("')' expected");
              Advance();
              return Make(op, std::move(arg));
            }
          }
          // Keywords cannot stand as unbracketed field names, even when the binding has a field of
          // that name.
          static constexpr std::string_view kReserved[] = {"and", "or", "not", "like", "is"};
          for (auto kw : kReserved)
            if (text::SameText(tok_.text, kw)) Fail("unexpected '" + tok_.text + "'");
        }
        int idx = binding_.resolve(tok_.text);
        if (idx < 0) {
          // A word followed by '(' is a function call we do not know.
          size_t save = pos_;
          Token t = tok_;
          Advance();
          if (tok_.kind == Tok::LParen) {
            tok_ = t;
            Fail("unknown function '" + t.text + "'");
          }
          pos_ = save;
          tok_ = t;
          Fail("field '" + t.text + "' not found");
        }
        auto n = Make(Op::Field);
        n->field = idx;
        // Each field index is recorded once, in order of first use.
        if (std::find(fields_.begin(), fields_.end(), idx) == fields_.end()) fields_.push_back(idx);
        Advance();
        return n;
      }
      case Tok::End: Fail("unexpected end of text");
      default: Fail("unexpected '" + tok_.text + "'");
    }
  }

  std::string_view src_;
  const Binding& binding_;
  std::vector<int>& fields_;
  // Where the next token starts; tok_ holds the current one.
  size_t pos_ = 0;
  Token tok_;
  bool quotedIdent_ = false;
  // Current nesting, kept by Level.
  int depth_ = 0;
};

}  // namespace

Expression::~Expression() = default;

// Keeps its own copy of the text and parses from it, so error messages and Text() refer to the
// same string; an empty or all-blank text is refused before parsing. Compile runs once here, and
// root_ must stay alive because the Steps point into it.
std::unique_ptr<Expression> Expression::Parse(std::string_view text, const Binding& binding) {
  std::unique_ptr<Expression> e(new Expression());
  e->text_ = std::string(text);
  if (text::Trim(text).empty()) throw Error("Invalid filter expression \"" + std::string(text) + "\": it is empty");
  Parser p(e->text_, binding, e->fields_);
  e->root_ = p.ParseAll();
  e->entry_ = e->Compile(e->root_.get(), kPass, kFail);
  return e;
}

// Compiles backwards: the steps of the later terms exist before those that jump to them. A
// test's own result is two-valued (a null compares false), so "not" only swaps the targets.
int Expression::Compile(const Node* n, int onTrue, int onFalse) {
  if (n->op == Op::And) {
    int next = onTrue;
    // And: each term's true target is the first step of the next term, and its false target is
    // onFalse. E.g. for "a and b", b becomes step 0 (pass, fail), then a becomes step 1 (0, fail),
    // and the entry is 1.
    for (size_t k = n->terms.size(); k-- > 0;) next = Compile(n->terms[k].get(), next, onFalse);
    return next;
  }
  if (n->op == Op::Or) {
    int next = onFalse;
    // Or mirrors And: true jumps to onTrue, and false moves on to the next term.
    for (size_t k = n->terms.size(); k-- > 0;) next = Compile(n->terms[k].get(), onTrue, next);
    return next;
  }
  if (n->op == Op::Not) return Compile(n->a.get(), onFalse, onTrue);
  // Any other node is one step tested by Leaf. A step's targets are always earlier steps or
  // kPass/kFail, so Match moves to lower indices and ends.
  steps_.push_back(Step{n, onTrue, onFalse});
  return static_cast<int>(steps_.size()) - 1;
}

// Follows jumps from entry_ until a negative target; each step runs at most once per row.
bool Expression::Match(const std::vector<Variant>& row) const {
  int at = entry_;
  while (at >= 0) {
    const Step& s = steps_[static_cast<size_t>(at)];
    at = s.test->Leaf(row) ? s.onTrue : s.onFalse;
  }
  return at == kPass;
}

}  // namespace yz::data::filter
