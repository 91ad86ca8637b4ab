#include "platform/base/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz {

std::string FormatNumber(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  // %.15g keeps at most 15 significant digits and switches to exponent form for very small or very
  // large magnitudes, e.g. 0.00001 gives "1e-05" and 1e20 gives "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  double a = std::fabs(v);
  // Only exponent forms of magnitudes in [1e-15, 1e15) are rewritten; values outside that range
  // keep the exponent, so 1e20 stays "1e+20".
  if (s.find('e') != std::string::npos && a >= 1e-15 && a < 1e15) {
    // Write it out in full: decimals enough for 15 significant digits, trailing zeros cut.
    int exp10 = static_cast<int>(std::floor(std::log10(a)));
    // Example: v = 0.00001234 gives log10 about -4.9, exp10 -5 and decimals 19, so "%.19f" prints
    // "0.0000123400000000000", which the zero cut below turns into "0.00001234".
    int decimals = 14 - exp10;
    // Clamped at zero so that %.*f is never given a negative precision.
    if (decimals < 0) decimals = 0;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    s = buf;
    // Zeros are cut only when a decimal point is present, so "1000" keeps its zeros; a bare
    // trailing "." is removed as well.
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
  }
  if (s == "-0") s = "0";
  return s;
}

bool ParseNumber(std::string_view s, double* out) {
  std::string t = text::Trim(s);
  if (t.empty()) return false;
  // Only digits, signs, a point and exponent letters pass, so texts that strtod would otherwise
  // take, such as "inf", "nan" or "0x1p3", are refused before it runs.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  // errno is cleared first because strtod only sets it; ERANGE marks a value out of range for a
  // double, and that is refused.
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  // end must reach the end of the trimmed text: strtod stops at the first character it cannot use,
  // so "1-2" stops after "1" and fails.
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  *out = d;
  return true;
}

bool ParseInteger(std::string_view s, int64_t* out) {
  std::string t = text::Trim(s);
  if (t.empty()) return false;
  bool neg = false;
  size_t i = 0;
  // One leading sign is taken; it is applied only after the digits, to the unsigned magnitude.
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    i = 1;
  }
  int base = 10;
  // A lone "0" does not match "0x" and stays decimal. "$" is the other hexadecimal prefix, e.g.
  // "$FF" gives 255.
  if (t.compare(i, 2, "0x") == 0 || t.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (i < t.size() && t[i] == '$') {
    base = 16;
    i += 1;
  }
  // A sign or prefix with no digit after it, such as "-" or "0x", is refused.
  if (i >= t.size()) return false;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Refuses before v * base + d could pass UINT64_MAX.
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  // Decimal magnitudes must fit INT64_MAX; hexadecimal ones may use all 64 bits, so
  // "$FFFFFFFFFFFFFFFF" comes out as -1 through the cast.
  if (base == 10 && v > static_cast<uint64_t>(INT64_MAX)) return false;
  // Negated as an unsigned pattern: "-$8000000000000000" is the smallest integer, not an overflow.
  *out = static_cast<int64_t>(neg ? 0 - v : v);
  return true;
}

std::string Variant::ToString() const {
  switch (Type()) {
    case VarType::Unassigned:
    case VarType::Null: return "";
    case VarType::Bool: return std::get<bool>(v_) ? "True" : "False";
    case VarType::Int: return std::to_string(std::get<int32_t>(v_));
    case VarType::Int64: return std::to_string(std::get<int64_t>(v_));
    case VarType::Double: return FormatNumber(std::get<double>(v_));
    case VarType::Text: return std::get<std::string>(v_);
    case VarType::DateTime: return std::get<DateTime>(v_).ToString();
    case VarType::Bytes: return std::get<Bytes>(v_).data;
    // Elements are joined with commas and no brackets, each through its own ToString, so nested
    // arrays flatten into the same list.
    case VarType::Array: {
      std::string r;
      for (auto& e : *std::get<std::shared_ptr<VariantArray>>(v_)) {
        if (!r.empty()) r += ",";
        r += e.ToString();
      }
      return r;
    }
  }
  return "";
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::Unassigned:
    case VarType::Null: return 0;
    case VarType::Bool: return std::get<bool>(v_) ? 1 : 0;
    case VarType::Int: return std::get<int32_t>(v_);
    case VarType::Int64: return static_cast<double>(std::get<int64_t>(v_));
    case VarType::Double: return std::get<double>(v_);
    // A date-time converts to its Days() count.
    case VarType::DateTime: return std::get<DateTime>(v_).Days();
    case VarType::Text: {
      const auto& s = std::get<std::string>(v_);
      double d;
      // A blank text counts as 0; any other text must pass ParseNumber, so "1,5" or "12 kg" throw.
      if (text::Trim(s).empty()) return 0;
      if (!ParseNumber(s, &d)) throw ConvertError("'" + s + "' is not a valid floating point value");
      return d;
    }
    // Reached by Bytes and Array.
    default: throw ConvertError("Could not convert variant of type " + Debug() + " into type Double");
  }
}

int64_t Variant::ToInt64() const {
  switch (Type()) {
    case VarType::Int: return std::get<int32_t>(v_);
    case VarType::Int64: return std::get<int64_t>(v_);
    case VarType::Text: {
      const auto& s = std::get<std::string>(v_);
      if (text::Trim(s).empty()) return 0;
      int64_t i;
      // ParseInteger is tried first, so "0x10" gives 16 and large decimals keep every digit; only
      // then ParseNumber, rounded by llround, so "2.5" gives 3 and "-2.5" gives -3.
      if (ParseInteger(s, &i)) return i;
      double d;
      if (ParseNumber(s, &d)) return static_cast<int64_t>(std::llround(d));
      throw ConvertError("'" + s + "' is not a valid integer value");
    }
    default: return static_cast<int64_t>(std::llround(ToDouble()));
  }
}

int32_t Variant::ToInt() const { return static_cast<int32_t>(ToInt64()); }

bool Variant::ToBool() const {
  switch (Type()) {
    case VarType::Unassigned:
    case VarType::Null: return false;
    case VarType::Bool: return std::get<bool>(v_);
    case VarType::Text: {
      const auto& s = std::get<std::string>(v_);
      // Only "true" or "false" in any case, "1", "0" and the empty text are accepted; "yes" or "
      // 1" throw.
      if (text::SameText(s, "true") || s == "1") return true;
      if (text::SameText(s, "false") || s == "0" || s.empty()) return false;
      throw ConvertError("'" + s + "' is not a valid boolean value");
    }
    default: return ToDouble() != 0;
  }
}

DateTime Variant::ToDateTime() const {
  switch (Type()) {
    case VarType::Unassigned:
    case VarType::Null: return DateTime(0);
    case VarType::DateTime: return std::get<DateTime>(v_);
    case VarType::Text: return DateTime::ParseOrThrow(std::get<std::string>(v_));
    default: {
      // Numbers are read as a day count and checked by InRange before becoming a DateTime.
      double d = ToDouble();
      if (!DateTime::InRange(d)) throw ConvertError("Variant " + Debug() + " is not a date and time (years 1 to 9999)");
      return DateTime(d);
    }
  }
}

const Bytes& Variant::AsBytes() const {
  if (Type() != VarType::Bytes) throw ConvertError("Variant " + Debug() + " is not a byte array");
  return std::get<Bytes>(v_);
}

const VariantArray& Variant::AsArray() const {
  if (Type() != VarType::Array) throw ConvertError("Variant " + Debug() + " is not an array");
  return *std::get<std::shared_ptr<VariantArray>>(v_);
}

VariantArray& Variant::AsArray() {
  if (Type() != VarType::Array) throw ConvertError("Variant " + Debug() + " is not an array");
  auto& p = std::get<std::shared_ptr<VariantArray>>(v_);
  // Every copy of the Variant shares the array; a mutable access while another copy holds it first
  // gives this one its own copy, so changes do not show in the others.
  if (p.use_count() > 1) p = std::make_shared<VariantArray>(*p);  // copy on write
  return *p;
}

bool operator==(const Variant& a, const Variant& b) {
  // Bool is kept out of the numeric comparison, so true == 1 is false because the types differ,
  // while Int 1 == Double 1.0 is true.
  if (a.IsNumeric() && b.IsNumeric() && a.Type() != VarType::Bool && b.Type() != VarType::Bool)
    return a.ToDouble() == b.ToDouble();
  if (a.Type() != b.Type()) return false;
  // Arrays compare element by element with this same operator.
  if (a.Type() == VarType::Array) return a.AsArray() == b.AsArray();
  return a.v_ == b.v_;
}

int Variant::Compare(const Variant& a, const Variant& b, bool ci) {
  bool an = a.IsNull(), bn = b.IsNull();
  // Unassigned counts as null here too, so either sorts before every value and two of them compare
  // equal.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  auto cmpd = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (a.IsText() && b.IsText()) {
    const auto& x = std::get<std::string>(a.v_);
    const auto& y = std::get<std::string>(b.v_);
    if (ci) return text::CompareText(x, y);
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Once either side is a date-time, a text side is parsed as a date; if a text does not parse,
  // both sides are compared as texts, case-insensitively whatever ci says.
  if (a.Type() == VarType::DateTime || b.Type() == VarType::DateTime) {
    auto ta = a.IsText() ? DateTime::Parse(a.ToString()) : std::optional<DateTime>(a.ToDateTime());
    auto tb = b.IsText() ? DateTime::Parse(b.ToString()) : std::optional<DateTime>(b.ToDateTime());
    if (ta && tb) return cmpd(ta->Days(), tb->Days());
    return text::CompareText(a.ToString(), b.ToString());
  }
  double x, y;
  bool ok = true;
  if (a.IsText()) ok = ParseNumber(std::get<std::string>(a.v_), &x);
  else x = a.ToDouble();
  if (ok && b.IsText()) ok = ParseNumber(std::get<std::string>(b.v_), &y);
  else if (ok) y = b.ToDouble();
  // Otherwise both sides are read as numbers; a text that does not parse, such as "abc" against 5,
  // makes the pair compare as the texts "abc" and "5".
  if (ok) return cmpd(x, y);
  int c = ci ? text::CompareText(a.ToString(), b.ToString()) : a.ToString().compare(b.ToString());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string Variant::Debug() const {
  switch (Type()) {
    case VarType::Unassigned: return "unassigned";
    case VarType::Null: return "null";
    // Quotes inside are doubled, as SQL writes them, so that 'A''B%' cannot be misread.
    case VarType::Text: return "'" + text::ReplaceAll(std::get<std::string>(v_), "'", "''") + "'";
    // Bytes show only their length, and arrays show their comma-joined elements in brackets.
    case VarType::Bytes: return "bytes(" + std::to_string(std::get<Bytes>(v_).data.size()) + ")";
    case VarType::Array: return "[" + ToString() + "]";
    default: return ToString();
  }
}

}  // namespace yz
