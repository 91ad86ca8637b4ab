// The SQL dialect translator: any text translates or is refused with an error. A translation
// keeps every parameter (one '?' per name, in order) and leaves SQLite nothing else to read as a
// parameter; every text literal of the input stands in the output.
#include <cctype>

#include "platform/base/error.h"
#include "servers/dialect.h"
#include "target.h"

namespace {

// The text literals of a SQL text, and the parameter marks outside them and outside comments.
struct Scan {
  std::vector<std::string> literals;
  size_t marks = 0;      // '?'
  size_t sigils = 0;     // ':', '@', '#' before a name, '$' starting one: what SQLite would bind
};

// A character of a SQLite name ('$' continues a name; it starts a parameter).
bool IdChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

Scan ScanSql(std::string_view s) {
  Scan out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {  // a comment to the end of the line
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (c == '[') {  // a bracketed name
      size_t end = s.find(']', i + 1);
      i = end == std::string_view::npos ? s.size() : end;
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      std::string lit;
      while (j < s.size()) {
        if (s[j] == c && j + 1 < s.size() && s[j + 1] == c) {
          lit += s.substr(j, 2);
          j += 2;
        } else if (s[j] == c) {
          break;
        } else {
          lit += s[j++];
        }
      }
      if (c == '\'') out.literals.push_back(lit);
      i = j;
    } else if (c == '?') {
      ++out.marks;
    } else if ((c == ':' || c == '@' || c == '#' || (c == '$' && (i == 0 || !IdChar(s[i - 1])))) && i + 1 < s.size() &&
               (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_' ||
                static_cast<unsigned char>(s[i + 1]) >= 0x80)) {
      ++out.sigils;
    }
  }
  return out;
}

}  // namespace

YZ_FUZZ_TARGET(dialect) {
  std::string_view in = yz::fuzz::Text(data, size);
  yz::servers::TranslatedSql t;
  try {
    t = yz::servers::TranslateSql(in);
  } catch (const yz::Error&) {
    return 0;
  }
  Scan out = ScanSql(t.sql);
  YZ_FUZZ_CHECK(out.marks == t.params.size());
  YZ_FUZZ_CHECK(out.sigils == 0);
  for (const auto& p : t.params) YZ_FUZZ_CHECK(!p.empty());
  // Each literal of the output is one of the input's, in the same order.
  Scan src = ScanSql(in);
  size_t k = 0;
  for (const auto& lit : out.literals) {
    while (k < src.literals.size() && src.literals[k] != lit) ++k;
    YZ_FUZZ_CHECK(k < src.literals.size());
    ++k;
  }
  return 0;
}
