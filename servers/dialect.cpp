/*
 * Translates statement texts written with top, isnull, convert, getdate, dbo. functions, `+` on
 * text, `[name]` quoting, `:name` parameters and the `*=`/`=*` outer join into SQLite or
 * PostgreSQL text, and refuses, by throwing Error, any construct it does not know. Parse turns the
 * text into a tree of nodes in which each parenthesised part is one Group. ConvertDateTimeValues
 * may then wrap the values an insert or update writes into date-time columns. An Emitter walks the
 * tree: it turns top into limit, rewrites outer joins, maps the functions and collects the
 * parameter names in the order they are written, handing each Group to a sub-emitter so that
 * PostgreSQL's `$n` numbering runs on across levels. TranslateSqlOnce keeps the results, and
 * WithRowLimit adds a row limit to a plain select.
 */
#include "servers/dialect.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>

#include "platform/base/text.h"
#include "platform/base/variant.h"

namespace yz::servers {
namespace {

// Space stands for any run of whitespace or a comment, collapsed to one blank; Group nodes make
// the token list a tree, one level per pair of parentheses.
enum class Tk { Space, Word, String, Number, Param, Op, Comma, Dot, Quoted, Group };

struct Node {
  Tk kind = Tk::Space;
  std::string text;          // as written (Quoted: the bare name)
  std::vector<Node> items;   // Group: the contents between the parentheses
  // Used wherever a word is compared with the lower-case lists below.
  std::string lower() const { return text::Lower(text); }
};

// Every unsupported construct ends translation with this exception, so a caller never gets partly
// translated text.
[[noreturn]] void Refuse(const std::string& construct) { throw Error("SQL construct not supported: " + construct); }

// Parentheses nest at most this deep; translation recurses once per level.
constexpr size_t kMaxNesting = 100;

// Bytes from 0x80 up count as word characters, so UTF-8 letters stay inside one word; '#', '@' and
// '$' are read into the word only so that Parse can see it whole and refuse it.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '@' || c == '$' || c >= 0x80; }

// Splits text into tokens and nests parenthesised parts into groups.
std::vector<Node> Parse(std::string_view s) {
  // One token list per open parenthesis, the bottom one being the top level; a ')' turns the top
  // list into a Group node of the list below it.
  std::vector<std::vector<Node>> stack(1);
  size_t i = 0;
  auto push = [&](Tk k, std::string t) { stack.back().push_back(Node{k, std::move(t), {}}); };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      size_t j = i;
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      // Every run of whitespace becomes a single blank, so the output never keeps line breaks.
      push(Tk::Space, " ");
      i = j;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      // The comment runs to the newline; the newline itself is read on the next round as
      // whitespace.
      push(Tk::Space, " ");
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) Refuse("unterminated comment");
      i = end + 2;
      push(Tk::Space, " ");
    } else if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'' &&
                             (i == 0 || !IsWordChar(static_cast<unsigned char>(s[i - 1]))))) {
      // Skips the N of N'text', so the literal comes out without the prefix; an N that ends a
      // longer word was not taken as a prefix by the test above.
      if (c != '\'') ++i;
      size_t j = i + 1;
      std::string lit = "'";
      for (;;) {
        if (j >= s.size()) Refuse("unterminated text literal");
        if (s[j] == '\'') {
          // A doubled quote is an escape inside the literal and is kept as written, so 'it''s'
          // stays one String node.
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            lit += "''";
            j += 2;
            continue;
          }
          break;
        }
        lit += s[j++];
      }
      lit += "'";
      // SQLite would read two literals that touch ('a''b', x'41') as one text or as bytes.
      auto& level = stack.back();
      if (!level.empty() && (level.back().kind == Tk::String || level.back().kind == Tk::Quoted ||
                             (level.back().kind == Tk::Word && text::SameText(level.back().text, "x"))))
        Refuse("text literal directly after " + level.back().text);
      push(Tk::String, lit);
      // Moves past the closing quote.
      i = j + 1;
    } else if (c == '"' || c == '[') {
      char close = c == '"' ? '"' : ']';
      // Quoted names have no escape: the first closing character ends the name.
      size_t end = s.find(close, i + 1);
      if (end == std::string_view::npos) Refuse(std::string("unterminated quoted name"));
      auto& level = stack.back();
      if (!level.empty() && (level.back().kind == Tk::String || level.back().kind == Tk::Quoted))
        Refuse("quoted name directly after " + level.back().text);
      // Only the bare name is kept; EmitNode writes it back in double quotes, so [a b] comes out
      // as "a b".
      push(Tk::Quoted, std::string(s.substr(i + 1, end - i - 1)));
      i = end + 1;
    } else if (c == ':' && i + 1 < s.size() && (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      push(Tk::Param, std::string(s.substr(i + 1, j - i - 1)));
      i = j;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      push(Tk::Number, std::string(s.substr(i, j - i)));
      i = j;
    } else if (IsWordChar(c)) {
      size_t j = i;
      while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      std::string w(s.substr(i, j - i));
      if (w[0] == '@') Refuse("variable " + w);
      if (w[0] == '#') Refuse("temporary table " + w);
      // SQLite reads '$name', and '@name' or '#name' inside a word, as parameters.
      if (w[0] == '$' || w.find_first_of("@#") != std::string::npos) Refuse("name " + w);
      push(Tk::Word, w);
      i = j;
    } else if (c == '(') {
      // The bottom level counts too, so at most kMaxNesting parentheses can be open at once; the
      // next '(' is refused.
      if (stack.size() > kMaxNesting) Refuse("parentheses nested deeper than " + std::to_string(kMaxNesting));
      stack.emplace_back();
      ++i;
    } else if (c == ')') {
      if (stack.size() == 1) Refuse("unbalanced ')'");
      // The Group node's text stays empty; its contents live only in items.
      Node g{Tk::Group, "", std::move(stack.back())};
      stack.pop_back();
      stack.back().push_back(std::move(g));
      ++i;
    } else if (c == ',') {
      push(Tk::Comma, ",");
      ++i;
    } else if (c == '.') {
      push(Tk::Dot, ".");
      ++i;
    } else if (c == ';') {
      // A trailing semicolon is allowed; several statements in one text are not.
      size_t j = i + 1;
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      // Anything but whitespace after ';' is refused; a trailing ';' leaves no token behind.
      if (j < s.size()) Refuse("several statements in one text");
      i = j;
    } else {
      // No two of these pairs share their two characters, so at most one matches; for "a<=b" the
      // op is "<=" and i moves on by 2.
      static const char* two[] = {"*=", "=*", "<=", ">=", "<>", "!=", "||", "!<", "!>"};
      std::string op(1, static_cast<char>(c));
      for (const char* t : two)
        if (s.substr(i, 2) == t) op = t;
      if (op == "!<" || op == "!>") Refuse("operator " + op);
      if (op.size() == 1 && std::string_view("=<>+-*/%").find(static_cast<char>(c)) == std::string_view::npos)
        Refuse(std::string("character '") + static_cast<char>(c) + "'");
      push(Tk::Op, op);
      i += op.size();
    }
  }
  // A '(' that was never closed leaves more than one level on the stack.
  if (stack.size() != 1) Refuse("unbalanced '('");
  return std::move(stack[0]);
}

// Case-insensitive; a Quoted node never matches, so "[from]" is not read as the keyword.
bool IsWord(const Node& n, std::string_view w) { return n.kind == Tk::Word && text::SameText(n.text, w); }

// Index of the next non-space node at or after i (size when none).
size_t NextSolid(const std::vector<Node>& v, size_t i) {
  while (i < v.size() && v[i].kind == Tk::Space) ++i;
  return i;
}
// Answers npos when only spaces, or nothing, come before i.
size_t PrevSolid(const std::vector<Node>& v, size_t i) {  // before i; npos when none
  while (i > 0) {
    --i;
    if (v[i].kind != Tk::Space) return i;
  }
  return std::string::npos;
}

// EmitWord refuses these wherever one appears as a bare word, even as a column name; a quoted name
// with the same text passes.
const std::vector<std::string> kRefusedWords = {"exec", "execute", "declare", "raiserror", "print", "goto",
                                                "nolock", "holdlock", "readpast", "openquery", "openrowset",
                                                "compute", "pivot", "unpivot", "merge", "output", "rowcount"};

// A word from this list followed by a group is never taken as a function call, e.g. "in (1, 2)" or
// "values (...)".
const std::vector<std::string> kKeywords = {"in", "exists", "values", "as", "on", "and", "or", "not", "from",
                                            "join", "select", "where", "when", "then", "else", "by", "is",
                                            "union", "all", "case", "like", "set", "having", "over", "using",
                                            "distinct", "into", "table", "update", "between", "end", "with"};

// Functions that mean the same in both dialects.
const std::vector<std::string> kSameFunctions = {"count", "sum", "min", "max", "avg", "abs", "round", "upper",
                                                 "lower", "ltrim", "rtrim", "replace", "coalesce", "nullif",
                                                 "cast", "ifnull", "substr", "length", "trim",
                                                 "date", "julianday", "yz_days"};

// Exact comparison, so callers pass lower-case words.
bool In(const std::vector<std::string>& list, const std::string& w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// The call ConvertDateTimeValues puts around a value: no text parses into this name.
constexpr const char* kToDateTime = "\x01yz_dt";

// The name at i (word or quoted, the last part of a dotted name); i moves past it. Empty when
// there is none.
std::string NameAt(const std::vector<Node>& v, size_t& i) {
  // For "dbo.t" the loop reads dbo, then t, and answers "t"; i is left on the first solid node
  // after the name.
  std::string name;
  i = NextSolid(v, i);
  while (i < v.size() && (v[i].kind == Tk::Word || v[i].kind == Tk::Quoted)) {
    name = v[i].text;
    size_t d = NextSolid(v, i + 1);
    if (d >= v.size() || v[d].kind != Tk::Dot) {
      i = d;
      break;
    }
    i = NextSolid(v, d + 1);
  }
  return name;
}

// The nodes of v split at its commas.
std::vector<std::vector<Node>> CommaParts(std::vector<Node>& v, size_t b, size_t e) {
  // The nodes are moved out of v, leaving moved-from nodes in [b, e); callers pass a copy or
  // rebuild the sequence. Commas inside nested groups are not split on, since they sit inside
  // Group nodes.
  std::vector<std::vector<Node>> parts(1);
  for (size_t i = b; i < e; ++i) {
    if (v[i].kind == Tk::Comma) parts.emplace_back();
    else parts.back().push_back(std::move(v[i]));
  }
  return parts;
}

// A value written into a date-time column, as yz_dt(value), the spaces around it kept outside.
std::vector<Node> ToDateTime(std::vector<Node> value) {
  // Leading blanks stay before yz_dt and trailing ones after the group: " :d " becomes " "
  // yz_dt(:d) " "; a value made only of blanks is left as it is.
  size_t b = NextSolid(value, 0), e = value.size();
  if (b == e) return value;
  while (value[e - 1].kind == Tk::Space) --e;
  std::vector<Node> out(std::make_move_iterator(value.begin()), std::make_move_iterator(value.begin() + static_cast<long>(b)));
  out.push_back(Node{Tk::Word, kToDateTime, {}});
  out.push_back(Node{Tk::Group, "",
                     std::vector<Node>(std::make_move_iterator(value.begin() + static_cast<long>(b)),
                                       std::make_move_iterator(value.begin() + static_cast<long>(e)))});
  for (size_t k = e; k < value.size(); ++k) out.push_back(std::move(value[k]));
  return out;
}

// Puts yz_dt(...) around the values an insert ... values or an update ... set writes into
// date-time columns (dialect.h); the statement is changed only when it is read whole as one of
// the two, other statements stay as they are.
void ConvertDateTimeValues(std::vector<Node>& statement, const DateTimeColumns& isDateTime) {
  size_t i = NextSolid(statement, 0);
  if (i >= statement.size() || !(IsWord(statement[i], "insert") || IsWord(statement[i], "update"))) return;
  // Works on a copy, so each early return below leaves the statement exactly as parsed.
  std::vector<Node> seq = statement;
  auto join = [](std::vector<std::vector<Node>>& parts) {
    std::vector<Node> out;
    for (size_t k = 0; k < parts.size(); ++k) {
      if (k) out.push_back(Node{Tk::Comma, ",", {}});
      for (auto& n : parts[k]) out.push_back(std::move(n));
    }
    return out;
  };
  if (IsWord(seq[i], "insert")) {
    size_t j = NextSolid(seq, i + 1);
    if (j < seq.size() && IsWord(seq[j], "into")) ++j;
    std::string table = NameAt(seq, j);
    // Only "insert [into] t (columns) values ..." is converted; an insert with no column list or
    // with a select is left as it is.
    if (table.empty() || j >= seq.size() || seq[j].kind != Tk::Group) return;
    size_t v = NextSolid(seq, j + 1);
    if (v >= seq.size() || !IsWord(seq[v], "values")) return;
    // One or more rows: (...), (...)
    std::vector<size_t> rows;
    // Each row group must be followed by a comma or by the end of the statement; anything else
    // after the rows leaves the statement unchanged.
    for (size_t g = NextSolid(seq, v + 1);; g = NextSolid(seq, g + 1)) {
      if (g >= seq.size() || seq[g].kind != Tk::Group) return;
      rows.push_back(g);
      g = NextSolid(seq, g + 1);
      if (g == seq.size()) break;
      if (seq[g].kind != Tk::Comma) return;
    }
    std::vector<std::string> columns;
    // A copy, because CommaParts moves from it and the column list Group must still be emitted.
    std::vector<Node> list = seq[j].items;
    for (auto& part : CommaParts(list, 0, list.size())) {
      size_t at = 0;
      columns.push_back(NameAt(part, at));
      // A part holding more than one name, e.g. an expression, is not a plain column list.
      if (at != part.size()) return;  // not a plain column list
    }
    std::vector<bool> dateTimes;
    for (const auto& c : columns) dateTimes.push_back(isDateTime(table, c));
    if (std::find(dateTimes.begin(), dateTimes.end(), true) == dateTimes.end()) return;
    for (size_t g : rows) {
      auto values = CommaParts(seq[g].items, 0, seq[g].items.size());
      // A row whose value count differs from the column count drops the whole conversion,
      // including any rows already changed in seq.
      if (values.size() != columns.size()) return;
      for (size_t k = 0; k < values.size(); ++k)
        if (dateTimes[k]) values[k] = ToDateTime(std::move(values[k]));
      // The parts are joined again with bare commas, so blanks that stood next to the commas are
      // lost.
      seq[g].items = join(values);
    }
    statement = std::move(seq);
  } else if (IsWord(seq[i], "update")) {
    size_t j = i + 1;
    std::string table = NameAt(seq, j);
    // The table name must be followed directly by set; with an alias, as in "update t a set",
    // NameAt stops at "a" and nothing is changed.
    if (table.empty() || j >= seq.size() || !IsWord(seq[j], "set")) return;
    size_t b = j + 1, e = b;
    while (e < seq.size() && !IsWord(seq[e], "where") && !IsWord(seq[e], "from")) ++e;
    auto sets = CommaParts(seq, b, e);
    for (auto& part : sets) {
      size_t at = 0;
      std::string column = NameAt(part, at);
      // Every assignment must be "name = value"; one that is not stops the conversion. For "a.b =
      // ..." the column looked up is b.
      if (column.empty() || at >= part.size() || part[at].kind != Tk::Op || part[at].text != "=") return;
      if (!isDateTime(table, column)) continue;
      std::vector<Node> value(std::make_move_iterator(part.begin() + static_cast<long>(at) + 1),
                              std::make_move_iterator(part.end()));
      // The part keeps the column and '=' and takes the wrapped value after them.
      part.resize(at + 1);
      for (auto& n : ToDateTime(std::move(value))) part.push_back(std::move(n));
    }
    // Rebuilt from the nodes before the set list, the joined assignments and everything from the
    // where or from onward.
    std::vector<Node> out(std::make_move_iterator(seq.begin()), std::make_move_iterator(seq.begin() + static_cast<long>(b)));
    for (auto& n : join(sets)) out.push_back(std::move(n));
    for (size_t k = e; k < seq.size(); ++k) out.push_back(std::move(seq[k]));
    statement = std::move(out);
  }
}

// Writes one level of nodes as text for the target and records the parameter names. Each Group
// goes to a sub-emitter whose base counts the parameters already written, so "a = :x and b in
// (:y)" becomes "a = $1 and b in ($2)" with params [x, y].
class Emitter {
 public:
  // base: the parameters before this part of the statement (PostgreSQL numbers them).
  explicit Emitter(SqlTarget target, size_t base = 0) : target_(target), base_(base) {}
  // One entry per occurrence, duplicates included, in the order they stand in the output.
  std::vector<std::string> params;

  std::string Emit(std::vector<Node> seq) {
    // Top is taken before the outer-join rewrite and only for this level; a subquery's top is
    // handled by its own sub-emitter.
    std::string top = TakeTop(seq);
    RewriteOuterJoins(seq);
    std::string out;
    for (size_t i = 0; i < seq.size(); ++i) out += EmitNode(seq, i);
    // "select top 5 a from t" becomes "select a from t limit 5".
    if (!top.empty()) out = text::TrimRight(out) + " limit " + top;
    return out;
  }

 private:
  // Removes "top n" following "select" [distinct|all]; answers n.
  std::string TakeTop(std::vector<Node>& seq) {
    for (size_t i = 0; i < seq.size(); ++i) {
      if (!IsWord(seq[i], "select")) continue;
      size_t j = NextSolid(seq, i + 1);
      if (j < seq.size() && (IsWord(seq[j], "distinct") || IsWord(seq[j], "all"))) j = NextSolid(seq, j + 1);
      if (j >= seq.size() || !IsWord(seq[j], "top")) continue;
      size_t k = NextSolid(seq, j + 1);
      std::string n;
      // Accepts "top 5" and "top (5)"; a parameter or an expression as the count is refused.
      if (k < seq.size() && seq[k].kind == Tk::Number) n = seq[k].text;
      else if (k < seq.size() && seq[k].kind == Tk::Group && seq[k].items.size() == 1 && seq[k].items[0].kind == Tk::Number)
        n = seq[k].items[0].text;
      else Refuse("top without a number");
      if (n.find('.') != std::string::npos) Refuse("top " + n);
      size_t after = NextSolid(seq, k + 1);
      // "top n percent" and "top n with ties" are refused.
      if (after < seq.size() && (IsWord(seq[after], "percent") || IsWord(seq[after], "with")))
        Refuse("top " + n + " " + text::Lower(seq[after].text));
      // Removes top, its count and the blanks after them; the blank before top stays.
      seq.erase(seq.begin() + static_cast<long>(j), seq.begin() + static_cast<long>(after));
      // Only the select of this level; a second one belongs to a union and cannot take a limit.
      for (size_t m = i + 1; m < seq.size(); ++m)
        if (IsWord(seq[m], "union")) Refuse("top in a union");
      return n;
    }
    return {};
  }

  // Moves the nodes [b, e) of seq into parts split at each comma (or 'and').
  static std::vector<std::vector<Node>> SplitOn(std::vector<Node>& seq, size_t b, size_t e, bool byAnd) {
    std::vector<std::vector<Node>> parts(1);
    for (size_t i = b; i < e; ++i) {
      bool sep = byAnd ? IsWord(seq[i], "and") : seq[i].kind == Tk::Comma;
      // 'or' would join conditions across the split; 'between x and y' would be cut at its 'and'.
      if (byAnd && IsWord(seq[i], "or")) Refuse("outer join operator '*=' combined with 'or'");
      if (byAnd && IsWord(seq[i], "between")) Refuse("outer join operator '*=' combined with 'between'");
      if (sep) parts.emplace_back();
      else parts.back().push_back(std::move(seq[i]));
    }
    return parts;
  }

  // Joins the texts of the solid nodes with single blanks; a Group adds only its empty text. Used
  // for the size and style of convert and for error texts.
  static std::string Trimmed(const std::vector<Node>& part, size_t* solidCount = nullptr) {
    std::vector<const Node*> solid;
    for (const auto& n : part)
      if (n.kind != Tk::Space) solid.push_back(&n);
    if (solidCount) *solidCount = solid.size();
    std::string s;
    for (const auto* n : solid) s += (s.empty() ? "" : " ") + n->text;
    return s;
  }

  // Rewrites "from a x, b y where x.k *= y.k and ..." into "from a x left join b y on x.k = y.k where ...".
  void RewriteOuterJoins(std::vector<Node>& seq) {
    // Only operators at this level count; one inside a group is rewritten by that group's own
    // emitter.
    bool any = false;
    for (const auto& n : seq)
      if (n.kind == Tk::Op && (n.text == "*=" || n.text == "=*")) any = true;
    if (!any) return;
    // from is the first from, where the first where after it, whereEnd the first group, order,
    // having, union or limit after that, or the end.
    size_t from = seq.size(), where = seq.size(), whereEnd = seq.size();
    for (size_t i = 0; i < seq.size(); ++i) {
      if (from == seq.size() && IsWord(seq[i], "from")) from = i;
      else if (from != seq.size() && where == seq.size() && IsWord(seq[i], "where")) where = i;
      else if (where != seq.size() && seq[i].kind == Tk::Word &&
               In({"group", "order", "having", "union", "limit"}, seq[i].lower())) {
        whereEnd = i;
        break;
      }
    }
    if (from == seq.size() || where == seq.size()) Refuse("outer join operator '*=' outside a where clause");
    for (size_t i = from + 1; i < where; ++i)
      if (IsWord(seq[i], "join")) Refuse("outer join operator '*=' mixed with join");
    // Tables of the from list by alias.
    struct Entry {
      std::vector<Node> nodes;
      std::string alias;
      std::vector<std::vector<Node>> conds;
      bool inner = false;
    };
    std::vector<Entry> tables;
    for (auto& part : SplitOn(seq, from + 1, where, false)) {
      Entry e;
      std::vector<std::string> words;
      for (const auto& n : part)
        if (n.kind == Tk::Word || n.kind == Tk::Quoted) words.push_back(n.text);
      if (words.empty()) Refuse("outer join operator '*=' with an unnamed table");
      e.alias = words.back();
      e.nodes = std::move(part);
      tables.push_back(std::move(e));
    }
    auto findTable = [&](const std::string& alias) -> Entry* {
      for (auto& t : tables)
        if (text::SameText(t.alias, alias)) return &t;
      return nullptr;
    };
    std::vector<std::vector<Node>> kept;
    // With "x.k *= y.k" the right side y is the optional table; with "=*" it is the left side.
    // Several conditions on one table join its on clause with 'and'.
    for (auto& cond : SplitOn(seq, where + 1, whereEnd, true)) {
      size_t opAt = cond.size();
      for (size_t i = 0; i < cond.size(); ++i)
        if (cond[i].kind == Tk::Op && (cond[i].text == "*=" || cond[i].text == "=*")) opAt = i;
      if (opAt == cond.size()) {
        kept.push_back(std::move(cond));
        continue;
      }
      // Both sides must be qualified columns: alias . column
      auto side = [&](size_t b, size_t e) -> std::string {
        std::vector<const Node*> solid;
        for (size_t i = b; i < e; ++i)
          if (cond[i].kind != Tk::Space) solid.push_back(&cond[i]);
        // Each side must be exactly alias, dot, column; "x.k + 1" is refused.
        if (solid.size() != 3 || solid[1]->kind != Tk::Dot) Refuse("outer join operator '*=' on an expression");
        return solid[0]->text;
      };
      std::string left = side(0, opAt), right = side(opAt + 1, cond.size());
      std::string innerAlias = cond[opAt].text == "*=" ? right : left;
      Entry* inner = findTable(innerAlias);
      if (!inner || !findTable(cond[opAt].text == "*=" ? left : right))
        Refuse("outer join operator '*=' naming an unknown table alias");
      // The condition now belongs to an on clause and becomes a plain equality.
      cond[opAt].text = "=";
      inner->inner = true;
      inner->conds.push_back(std::move(cond));
    }
    // The new from and where parts, as nodes emitted in order with the rest of the statement,
    // so that parameters are numbered in the order they stand in the translated text.
    std::vector<Node> out;
    out.reserve(seq.size() + 8);
    // Everything up to and including the from word is kept as it was.
    for (size_t i = 0; i <= from; ++i) out.push_back(std::move(seq[i]));
    auto word = [&](const char* w) {
      out.push_back(Node{Tk::Space, " ", {}});
      out.push_back(Node{Tk::Word, w, {}});
      out.push_back(Node{Tk::Space, " ", {}});
    };
    auto append = [&](std::vector<Node>& part) {
      size_t b = NextSolid(part, 0), e = part.size();
      while (e > b && part[e - 1].kind == Tk::Space) --e;
      for (size_t i = b; i < e; ++i) out.push_back(std::move(part[i]));
    };
    out.push_back(Node{Tk::Space, " ", {}});
    bool first = true;
    // Tables that are nobody's optional side stay a comma list in their order; each optional table
    // then follows as a left join. "from a x, b y where x.k *= y.k and x.n = 1" becomes "from a x
    // left join b y on x.k = y.k where x.n = 1".
    for (auto& t : tables) {
      if (t.inner) continue;
      if (!first) out.push_back(Node{Tk::Comma, ",", {}}), out.push_back(Node{Tk::Space, " ", {}});
      append(t.nodes);
      first = false;
    }
    if (first) Refuse("outer join operator '*=' without an outer table");
    for (auto& t : tables) {
      if (!t.inner) continue;
      word("left");
      out.push_back(Node{Tk::Word, "join", {}});
      out.push_back(Node{Tk::Space, " ", {}});
      append(t.nodes);
      for (size_t c = 0; c < t.conds.size(); ++c) {
        word(c == 0 ? "on" : "and");
        append(t.conds[c]);
      }
    }
    bool firstKept = true;
    for (auto& k : kept) {
      // Conditions made only of blanks are dropped, and when every condition went into an on
      // clause no where is written.
      if (NextSolid(k, 0) == k.size()) continue;
      word(firstKept ? "where" : "and");
      firstKept = false;
      append(k);
    }
    out.push_back(Node{Tk::Space, " ", {}});
    // Everything from whereEnd on (order by, union and so on) follows unchanged.
    for (size_t i = whereEnd; i < seq.size(); ++i) out.push_back(std::move(seq[i]));
    seq = std::move(out);
  }

  // Writes a sequence without the top and outer-join handling of Emit, trimmed; used for the
  // expression inside convert.
  std::string EmitSeq(std::vector<Node> seq) {
    std::string s;
    for (size_t i = 0; i < seq.size(); ++i) s += EmitNode(seq, i);
    return text::Trim(s);
  }

  std::string EmitGroup(Node& g) {
    // The sub-emitter numbers its parameters after the ones this level has written so far.
    Emitter sub(target_, base_ + params.size());
    std::string inner = sub.Emit(std::move(g.items));
    params.insert(params.end(), sub.params.begin(), sub.params.end());
    return "(" + inner + ")";
  }

 public:
  // EmitWord may move i onto a group it has written itself, so the caller's loop does not write
  // that group a second time.
  std::string EmitNode(std::vector<Node>& seq, size_t& i) {
    Node& n = seq[i];
    switch (n.kind) {
      case Tk::Space:
      case Tk::Comma:
      case Tk::Dot:
      case Tk::String:
      case Tk::Number:
        return n.text;
      case Tk::Quoted:
        // Double quotes inside the name are doubled, so the name survives requoting.
        return "\"" + text::ReplaceAll(n.text, "\"", "\"\"") + "\"";
      case Tk::Param:
        params.push_back(n.text);
        // Numbered after the push, so the first parameter of the whole statement is $1.
        return target_ == SqlTarget::Postgres ? "$" + std::to_string(base_ + params.size()) : "?";
      case Tk::Group:
        return EmitGroup(n);
      case Tk::Op: {
        // Any outer-join operator the rewrite left in place, e.g. one after group by, is refused
        // here.
        if (n.text == "*=" || n.text == "=*") Refuse("outer join operator '" + n.text + "' here");
        // '+' becomes '||' when a text literal stands on either side: 'a' + name gives 'a' ||
        // name, while a + b stays '+'.
        if (n.text == "+") {
          size_t p = PrevSolid(seq, i), q = NextSolid(seq, i + 1);
          bool textSide = (p != std::string::npos && seq[p].kind == Tk::String) || (q < seq.size() && seq[q].kind == Tk::String);
          return textSide ? "||" : "+";
        }
        return n.text;
      }
      case Tk::Word:
        return EmitWord(seq, i);
    }
    return n.text;
  }

 private:
  std::string EmitWord(std::vector<Node>& seq, size_t& i) {
    Node& n = seq[i];
    std::string w = n.lower();
    // Refused even when the word is meant as a column or table name.
    if (In(kRefusedWords, w)) Refuse(w);
    size_t next = NextSolid(seq, i + 1);
    // dbo.name(...)
    if (w == "dbo" && next < seq.size() && seq[next].kind == Tk::Dot) {
      size_t nameAt = NextSolid(seq, next + 1);
      if (nameAt >= seq.size() || seq[nameAt].kind != Tk::Word) Refuse("dbo. without a name");
      std::string fn = seq[nameAt].lower();
      size_t g = NextSolid(seq, nameAt + 1);
      if (g >= seq.size() || seq[g].kind != Tk::Group) Refuse("dbo." + seq[nameAt].text + " used as a table");
      if (!In(DatabaseFunctions(), fn)) Refuse("function dbo." + seq[nameAt].text);
      i = g;
      return "dbo_" + fn + EmitGroup(seq[g]);
    }
    // A group right after the word, with no blank between, makes a call.
    bool call = next < seq.size() && seq[next].kind == Tk::Group && next == i + 1;
    // With blanks between, the word still counts as a call unless it is a keyword or follows into
    // or table, as in "insert into t (a, b)".
    if (!call && next < seq.size() && seq[next].kind == Tk::Group && !In(kKeywords, w)) {
      size_t p = PrevSolid(seq, i);
      bool tableName = p != std::string::npos && (IsWord(seq[p], "into") || IsWord(seq[p], "table"));
      call = !tableName;
    }
    // SQLite's LIKE ignores the case of ASCII letters, which the searches rely on.
    if (target_ == SqlTarget::Postgres && w == "like") return "ilike";
    // Words that are not calls keep the case they were written in.
    if (!call || In(kKeywords, w)) return n.text;
    size_t p = PrevSolid(seq, i);
    // A word after a dot, or the table of an insert column list, is a name and not a call.
    if (p != std::string::npos && (IsWord(seq[p], "into") || IsWord(seq[p], "table") || seq[p].kind == Tk::Dot))
      return n.text;  // insert into t (cols) / a table name
    Node& g = seq[next];
    // The marker from ConvertDateTimeValues becomes yz_dt(...) on both targets.
    if (n.text == kToDateTime) {
      i = next;
      return "yz_dt" + EmitGroup(g);
    }
    if (w == "getdate") {
      // getdate must have empty parentheses.
      if (NextSolid(g.items, 0) != g.items.size()) Refuse("getdate with arguments");
      i = next;
      return "yz_getdate()";
    }
    // isnull(a, b) becomes ifnull(a, b) on SQLite and coalesce(a, b) on PostgreSQL.
    if (w == "isnull") {
      i = next;
      return (target_ == SqlTarget::Postgres ? "coalesce" : "ifnull") + EmitGroup(g);
    }
    if (target_ == SqlTarget::Postgres && w == "ifnull") {
      i = next;
      return "coalesce" + EmitGroup(g);
    }
    // julianday passes as a shared function on SQLite but is refused on PostgreSQL.
    if (target_ == SqlTarget::Postgres && w == "julianday") Refuse("function julianday (PostgreSQL)");
    if (w == "len") {
      i = next;
      return "length" + EmitGroup(g);
    }
    if (w == "substring") {
      i = next;
      return "substr" + EmitGroup(g);
    }
    if (w == "convert") {
      i = next;
      return EmitConvert(g);
    }
    // The name is written as it stands and i is not moved, so the caller's loop writes the
    // argument group next.
    if (In(kSameFunctions, w)) return n.text;
    // Any other function name is refused.
    Refuse("function " + n.text);
  }

  // Fixed for the whole statement and handed on to every sub-emitter.
  SqlTarget target_;
  // Parameters written before this emitter's part; nonzero only in sub-emitters.
  size_t base_;

  // convert(type[(n)], expr[, style])
  std::string EmitConvert(Node& g) {
    auto args = SplitOn(g.items, 0, g.items.size(), false);
    if (args.size() < 2 || args.size() > 3) Refuse("convert with " + std::to_string(args.size()) + " arguments");
    std::vector<Node> typeNodes;
    for (auto& n : args[0])
      if (n.kind != Tk::Space) typeNodes.push_back(n);
    if (typeNodes.empty() || typeNodes[0].kind != Tk::Word) Refuse("convert without a type");
    std::string type = typeNodes[0].lower();
    std::string size;
    if (typeNodes.size() > 1) {
      // The type may be followed only by one group holding its size; for numeric(10,2) the size
      // text is "10 , 2" and is not used.
      if (typeNodes.size() != 2 || typeNodes[1].kind != Tk::Group) Refuse("convert type " + Trimmed(args[0]));
      size = Trimmed(typeNodes[1].items);
    }
    std::string style;
    if (args.size() == 3) style = Trimmed(args[2]);
    // The expression is written by a sub-emitter so that its parameters keep their place in the
    // numbering.
    Emitter sub(target_, base_ + params.size());
    std::string expr = sub.EmitSeq(std::move(args[1]));
    params.insert(params.end(), sub.params.begin(), sub.params.end());
    if (type == "varchar" || type == "char" || type == "nvarchar" || type == "nchar") {
      std::string value;
      // Styles 121/21 use yz_dt121, 120/20 use yz_dt120, 23 keeps the first 10 characters of
      // yz_dt121, and no style uses yz_text.
      if (style == "121" || style == "21") value = "yz_dt121(" + expr + ")";
      else if (style == "120" || style == "20") value = "yz_dt120(" + expr + ")";
      else if (style == "23") value = "substr(yz_dt121(" + expr + "),1,10)";
      else if (style.empty()) value = "yz_text(" + expr + ")";
      else Refuse("convert style " + style);
      // With no size given, as in convert(varchar, x), the text is cut to 30 characters.
      if (size.empty()) size = "30";
      int64_t n = 0;
      // The size must be a positive integer; "varchar(0)" and "varchar(10,2)" are refused.
      if (!ParseInteger(size, &n) || n <= 0) Refuse("convert to " + type + "(" + size + ")");
      return "substr(" + value + ",1," + size + ")";
    }
    // A style is accepted only with the text types.
    if (!style.empty()) Refuse("convert style " + style + " to " + type);
    if (type == "datetime" || type == "smalldatetime" || type == "date") return "yz_dt(" + expr + ")";
    if (type == "int" || type == "integer" || type == "smallint" || type == "bigint" || type == "tinyint")
      return "cast(" + expr + " as integer)";
    if (type == "numeric" || type == "decimal" || type == "float" || type == "real" || type == "money")
      return "cast(" + expr + " as real)";
    Refuse("convert to " + type);
  }
};

}  // namespace

// The only names accepted after "dbo."; EmitWord writes them as dbo_<name>.
const std::vector<std::string>& DatabaseFunctions() {
  static const std::vector<std::string> names = {"get_yz_limit", "get_yz_addinform", "get_yz_stop_limit"};
  return names;
}

// limited is set when top or limit occurs at the top level, before Emit removes top; one inside a
// subquery does not count.
TranslatedSql TranslateSql(std::string_view textIn, SqlTarget target, const DateTimeColumns* dateTime) {
  Emitter e(target);
  TranslatedSql out;
  std::vector<Node> top = Parse(textIn);
  if (dateTime) ConvertDateTimeValues(top, *dateTime);
  for (const auto& n : top)
    if (IsWord(n, "top") || IsWord(n, "limit")) out.limited = true;
  out.sql = text::Trim(e.Emit(std::move(top)));
  out.params = std::move(e.params);
  return out;
}

const TranslatedSql& TranslateSqlOnce(const std::string& textIn, SqlTarget target, const DateTimeColumns* dateTime) {
  // Four caches: bit 0 of the index marks PostgreSQL, bit 1 the date-time conversion; within one
  // cache the key is the text alone, so the first translation of a text with a converter is reused
  // for any converter.
  static std::unordered_map<std::string, TranslatedSql> done[4];
  auto& cache = done[(target == SqlTarget::Postgres ? 1 : 0) + (dateTime ? 2 : 0)];
  auto it = cache.find(textIn);
  if (it != cache.end()) return it->second;
  TranslatedSql t = TranslateSql(textIn, target, dateTime);  // a refused text is not remembered
  // Once a cache holds 256 texts it is emptied before the next insert; a reference answered
  // earlier stays valid only until its cache is emptied.
  if (cache.size() >= 256) cache.clear();          // ad-hoc texts do not pile up
  return cache.emplace(textIn, std::move(t)).first->second;
}

// Adds "limit rows" only when rows is positive, the text has no top or limit and it starts with
// "select" followed by whitespace: "select a from t" with 50 gives "select a from t limit 50",
// while a text starting with "with" or "(" is answered unchanged.
std::string WithRowLimit(const TranslatedSql& t, int rows) {
  if (rows <= 0 || t.limited || t.sql.size() < 7 || !text::SameText(t.sql.substr(0, 6), "select") ||
      !std::isspace(static_cast<unsigned char>(t.sql[6])))
    return t.sql;
  return t.sql + " limit " + std::to_string(rows);
}

}  // namespace yz::servers
