/*
 * Reads a line-based test script into statements and runs them against the loaded order-entry
 * module. ParseScript splits the text into lines, and ParseLine tokenizes each one and looks its
 * word up in the Words table: a row's parse function fills a Statement at load time, and its run
 * function executes it later. Modal blocks hang off the statement before them. A Runner walks the
 * statements in order and registers a callback with the module, so a modal window opened inside an
 * export runs its block. Every run step reports through Fail, Pass or Check, where the first
 * failure sticks and stops the run, and the boxes the module shows are tracked so none goes
 * unexamined.
 */
#include "script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "module.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"

namespace yzhost {

namespace text = yz::text;

// ---------------------------------------------------------------------------------------------
// Small helpers

std::vector<std::string> SplitTabs(const std::string& s) { return text::Split(s, '\t'); }

// Escapes only quote, backslash, tab, newline and return, so messages show blanks and line breaks
// unambiguously; every other byte, UTF-8 text included, passes through.
std::string Quoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\t': r += "\\t"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

namespace {

std::string JsonString(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          r += buf;
        } else {
          r += static_cast<char>(c);
        }
    }
  }
  return r + "\"";
}

// Removes every trailing \n and \r, so "a\r\n\n" becomes "a".
std::string StripTrailingNewlines(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// An empty text gives no lines rather than one empty line. Trailing newlines are dropped first, so
// "a\nb\n" gives two lines, and the \r that CRLF text leaves at each line's end is cut.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> r;
  if (s.empty()) return r;
  for (auto& l : text::Split(StripTrailingNewlines(s), '\n')) {
    r.push_back(!l.empty() && l.back() == '\r' ? l.substr(0, l.size() - 1) : l);
  }
  return r;
}

// The whole string must be the number: "12" and "-3" succeed, while "12x", " 12", "+1", "" and a
// value outside int's range (which from_chars reports as an error code) fail.
bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// A window name as the automation interface takes it: "*" is the focused window.
std::string WindowName(const std::string& w) { return w == "*" ? "" : w; }

// Box answers by name or number.
bool ParseAnswer(const std::string& s, int& out) {
  // The numbers are the same modal results that UncheckedBox maps back to OK, Cancel, Yes and No.
  // Names match in any case, and any other number is refused.
  static const struct {
    const char* name;
    int value;
  } names[] = {{"ok", 1}, {"cancel", 2}, {"yes", 6}, {"no", 7}};
  for (auto& n : names) {
    if (text::SameText(s, n.name)) {
      out = n.value;
      return true;
    }
  }
  return ParseInt(s, out) && (out == 1 || out == 2 || out == 6 || out == 7);
}

// The window a kind word of create/open stands for.
const char* KindWindow(const std::string& kind) {
  if (kind == "main") return "frmMainInput";
  if (kind == "group") return "frm_groupyz_input";
  if (kind == "config") return "frmConfigEdit";
  if (kind == "lookup") return "frmLookupDemo";
  // Null for any other word. The create and open parsers refuse a kind that gives null, so run
  // code can use the result for a stored kind without a check.
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tokens

struct Token {
  // The token's text with its quotes removed and escapes applied.
  std::string text;
  // Set for a "..." token, so that a quoted "=", "~" or "fails" is always data: Is() fails for it.
  bool quoted = false;
  bool Is(const char* s) const { return !quoted && text == s; }
};

// Splits a line at blanks, tabs and returns into words and quoted texts, appending them to out. It
// returns false with a message on an unclosed quote, a quote inside a word, or a closing quote
// followed directly by another character; out may then hold the tokens read before the fault.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A # counts only at the start of a token, so a word such as a#b keeps it, and so does a
    // quoted text.
    if (c == '#') break;  // a comment runs to the end of the line
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash as the last character leaves closed false, so the text is reported as
          // unclosed.
          if (i >= n) break;
          char e = line[i++];
          switch (e) {
            case '"': t.text += '"'; break;
            case '\\': t.text += '\\'; break;
            case 't': t.text += '\t'; break;
            case 'n': t.text += '\n'; break;
            default:  // kept as written, so that patterns read naturally: "\(", "\d"
              t.text += '\\';
              t.text += e;
          }
          continue;
        }
        t.text += d;
      }
      if (!closed) {
        error = "a quoted text has no closing quote";
        return false;
      }
      // For example "a"b is refused here, while "a" b gives two tokens.
      if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        error = "a blank must follow the closing quote of a text";
        return false;
      }
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
      // Quotes may only enclose a whole token, so ab"c is refused rather than read half-quoted.
      if (t.text.find('"') != std::string::npos) {
        error = "a quote inside the word " + t.text + " (put the whole text in quotes)";
        return false;
      }
    }
    out.push_back(std::move(t));
  }
  return true;
}

// A pattern (~) must compile. The regular-expression compiler recurses once per element and
// reads a repeat count or back-reference number without a bound, so a pattern is refused past
// kMaxPattern characters or with such a number beyond 9999.
constexpr size_t kMaxPattern = 1000;
// Scans the digit runs before compiling. A run counts when it follows a backslash (a
// back-reference) or sits between { and }, and more than four digits refuse the pattern: a{12345}
// and \12345 fail, while a{9999} and a plain 123456 outside braces pass the scan and go on to
// std::regex.
bool CompilePattern(const std::string& p, std::string& error) {
  if (p.size() > kMaxPattern) {
    error = "a pattern is at most " + std::to_string(kMaxPattern) + " characters long";
    return false;
  }
  bool inBraces = false;
  for (size_t i = 0; i < p.size();) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    bool counted = inBraces;
    if (c == '\\') {
      // A backslash before a non-digit skips both characters, so \{ never opens a count. A lone
      // backslash at the very end falls through, reads no digits, and is left to std::regex to
      // reject.
      if (i + 1 < p.size() && !std::isdigit(static_cast<unsigned char>(p[i + 1]))) {
        i += 2;  // an escaped character
        continue;
      }
      counted = true;  // a back-reference
      ++i;
    } else if (c == '{' || c == '}') {
      // A { starts counting digits and a } stops it; nesting is not tracked.
      inBraces = c == '{';
      ++i;
      continue;
    } else if (!std::isdigit(c)) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
    // Four digits at most: 9999 passes, 10000 is refused.
    if (counted && i - start > 4) {
      error = "bad pattern " + Quoted(p) + ": a repeat count or back-reference above 9999";
      return false;
    }
  }
  // The compiled expression is thrown away. This only proves the pattern compiles, and each place
  // that matches builds it again from the text.
  try {
    std::regex re(p);
  } catch (const std::regex_error& e) {
    error = "bad pattern " + Quoted(p) + ": " + e.what();
    return false;
  }
  return true;
}

// Reads "= VALUE" or "~ VALUE" from toks[i..]; the pair must end the line.
bool ReadMatch(const std::vector<Token>& toks, size_t i, Match& m, std::string& error, bool allowRegex = true) {
  if (i >= toks.size() || !(toks[i].Is("=") || toks[i].Is("~"))) {
    error = allowRegex ? "expected = \"text\" or ~ \"pattern\" here" : "expected = \"text\" here";
    return false;
  }
  m.regex = toks[i].Is("~");
  if (m.regex && !allowRegex) {
    error = "a pattern (~) is not allowed here";
    return false;
  }
  if (i + 1 >= toks.size()) {
    error = "the value to compare with is missing after " + toks[i].text;
    return false;
  }
  // A third token is refused, which catches a value with blanks written without quotes, such as =
  // a b.
  if (i + 2 < toks.size()) {
    error = "unexpected " + Quoted(toks[i + 2].text) + " after the value (put a text with blanks in quotes)";
    return false;
  }
  m.text = toks[i + 1].text;
  return !m.regex || CompilePattern(m.text, error);
}

// Splits a dotted name; every part must be non-empty.
bool SplitDots(const Token& t, std::vector<std::string>& parts) {
  // A quoted token is never a dotted name, and any empty part refuses the whole name.
  if (t.quoted) return false;
  parts = text::Split(t.text, '.');
  for (auto& p : parts) {
    if (p.empty()) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The words: one table row per word of the language (per kind of expectation), with how its
// arguments are read and what running it does. A new word is a new row.

namespace {

// A line being read into a statement: its tokens (the word first), where the arguments start
// (after "expect KIND" for an expectation), and readers that give every message the word's
// usage.
struct LineReader {
  const std::vector<Token>& toks;
  // Index of the first argument: 1 after an ordinary word, 2 after "expect KIND", and 1 for the
  // property expectation, whose dotted name stands where a kind would.
  size_t first;
  // The Verb's usage string; messages append it.
  const std::string& usage;
  std::string rest;  // the line after the word, for words that take it as it stands
  // The statement being filled; parse functions write its args, numbers and match.
  Statement& st;
  // Receives the message whenever a reader returns false.
  std::string& error;

  size_t cut = 0;  // trailing tokens already read ("fails = ...")
  // The arguments after first, minus any trailing fails clause that Fails has set aside.
  size_t Count() const { return toks.size() - first - cut; }
  const Token& Arg(size_t i) const { return toks[first + i]; }
  // Always returns false, so readers can write return Error(...).
  bool Error(std::string message) {
    error = std::move(message);
    return false;
  }
  // Checks the exact count only. Words with optional arguments test their own range first and call
  // Want with the minimum just to get the message; waitfor with three arguments, for example,
  // reports "too many arguments".
  bool Want(size_t count) {
    if (Count() == count) return true;
    return Error(std::string(Count() < count ? "missing arguments" : "too many arguments") + "; usage: " + usage);
  }
  bool Number(size_t i, int& out, const char* what) {
    // A quoted number is refused even when its text parses, so a quoted 5 is a text, not a count.
    if (ParseInt(Arg(i).text, out) && !Arg(i).quoted) return true;
    return Error(std::string(what) + " must be a whole number, found " + Quoted(Arg(i).text));
  }
  // WINDOW.CONTROL, where CONTROL may reach into owned components (WINDOW.dmYzInput.cdsActOrder)
  bool Control(size_t i) {
    // Pushes two args, the window ("" for *) and the rest joined back with dots:
    // frmMainInput.dmYzInput.cdsActOrder gives frmMainInput and dmYzInput.cdsActOrder.
    std::vector<std::string> p;
    if (!SplitDots(Arg(i), p) || p.size() < 2)
      return Error("expected WINDOW.CONTROL, found " + Quoted(Arg(i).text) + "; usage: " + usage);
    st.args.push_back(WindowName(p[0]));
    st.args.push_back(JoinDots(p, 1, p.size()));
    return true;
  }
  // WINDOW.PROPERTY or WINDOW.CONTROL.PROPERTY, the control path of any depth; the module
  // tells a component from a dotted property name (edt.Font.Name).
  bool Property(size_t i) {
    // Pushes three args: the window, the middle parts joined as the control path, and the last
    // part as the property. With only two parts the control path is "", so *.Caption gives "", ""
    // and Caption.
    std::vector<std::string> p;
    if (!SplitDots(Arg(i), p) || p.size() < 2)
      return Error("expected WINDOW.CONTROL.PROPERTY, found " + Quoted(Arg(i).text) + "; usage: " + usage);
    st.args.push_back(WindowName(p[0]));
    st.args.push_back(JoinDots(p, 1, p.size() - 1));
    st.args.push_back(p.back());
    return true;
  }
  // Joins p[from, to) with dots; an empty range gives "".
  static std::string JoinDots(const std::vector<std::string>& p, size_t from, size_t to) {
    std::string out;
    for (size_t j = from; j < to; ++j) out += (j > from ? "." : "") + p[j];
    return out;
  }
  // "= VALUE" or "~ VALUE" from argument i on, ending the line.
  bool Compare(size_t i, bool allowRegex = true) {
    // Marks the statement as carrying a value to Check; Fails clears the mark again, because there
    // the match describes a failure reason.
    st.hasMatch = true;
    return ReadMatch(toks, first + i, st.match, error, allowRegex);
  }
  // A regular expression that must compile.
  bool Pattern(const std::string& p) {
    // Used where a pattern is read outside ReadMatch, as for box texts and order calls.
    std::string e;
    return CompilePattern(p, e) || Error(e);
  }
  // An export line may end "fails = \"reason\"" or "fails ~ \"pattern\"": the export is
  // expected to fail with that reason. Reads it and leaves the arguments before it.
  bool Fails() {
    // Takes the first unquoted fails; Compare then needs = or ~ and one value that ends the line.
    // cut hides those tokens from Count: in init P A U fails = "x" there are six arguments, fails
    // is at 3, cut becomes 3, and Count then answers 3.
    for (size_t i = 0; i < Count(); ++i) {
      if (!Arg(i).Is("fails")) continue;
      if (!Compare(i + 1)) return false;
      st.expectFailure = true;
      // The match now holds the expected failure reason for ExportOutcome, not a value to Check.
      st.hasMatch = false;
      cut = Count() - i;
      return true;
    }
    return true;
  }
};

// "text" or ~ "pattern": what a call or an address is matched with.
bool ParseMatch(LineReader& l) {
  // One argument is a literal compared with the call's text field; two, starting with an unquoted
  // ~, form a pattern. Anything else is refused with the usage.
  if (l.Count() == 1) {
    l.st.match.text = l.Arg(0).text;
    return true;
  }
  if (l.Count() == 2 && l.Arg(0).Is("~")) return l.Compare(0);
  return l.Error("usage: " + l.usage);
}

// A pattern searches the whole tab-separated record. A literal must equal field 4 exactly, the
// field Dump names text, and a record with fewer than five fields never matches a literal.
bool MatchesCall(const Match& m, const std::vector<std::string>& f, const std::string& record) {
  if (m.regex) return std::regex_search(record, std::regex(m.text));
  return f.size() >= 5 && f[4] == m.text;
}

// Takes the first tab field, the name, from each line of the module's window listing; a null
// listing gives no names.
std::vector<std::string> WindowNames(const Module& m) {
  std::vector<std::string> names;
  const char* w = m.windows();
  for (auto& l : Lines(w ? w : "")) names.push_back(SplitTabs(l)[0]);
  return names;
}

}  // namespace

// A written file's path as yzhost prints it: a relative path is taken from the working
// directory (kept with --keep), and printed whole.
std::string WrittenPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// One row of the language: parse turns a LineReader into a Statement while the script is read, and
// run executes it later; Exec finds the row again by its name.
struct Verb {
  std::string name;   // the statement's verb: the word, or "expect-KIND" for an expectation
  std::string usage;  // how the line is written (also in yzhost --help)
  bool (*parse)(LineReader& l);
  bool (*run)(Runner& r, const Statement& st);  // null for the block lines modal and end
  bool wholeLine = false;                        // takes the rest of the line as it stands
};

// The table is a friend of the runner, so that the handlers reach the module and the checks.
struct Words {
  static const std::vector<Verb>& Table();
  // A linear search by verb name. The table is built once and never changes, so the returned
  // pointer stays valid for the process.
  static const Verb* Find(const std::string& name) {
    for (const Verb& v : Table())
      if (v.name == name) return &v;
    return nullptr;
  }
};

// Built on the first call as a function-local static; lambdas without captures convert to the
// plain function pointers Verb stores. Row order shows in WordsHelp, which prints usages in that
// order.
const std::vector<Verb>& Words::Table() {
  using R = Runner;
  using S = Statement;
  using L = LineReader;
  // Words without arguments.
  static const auto none = [](L& l) { return l.Want(0); };
  // "text"
  static const auto oneText = [](L& l) {
    if (!l.Want(1)) return false;
    l.st.args = {l.Arg(0).text};
    return true;
  };
  // SECTION KEY
  static const auto sectionAndKey = [](L& l) {
    if (!l.Want(2)) return false;
    l.st.args = {l.Arg(0).text, l.Arg(1).text};
    return true;
  };
  // WINDOW.CONTROL "text"
  static const auto controlAndText = [](L& l) {
    if (!l.Want(2) || !l.Control(0)) return false;
    l.st.args.push_back(l.Arg(1).text);
    return true;
  };
  static const std::vector<Verb> table = {
      // Setting up
      {"say", "say \"text\"", oneText,
       [](R& r, const S& st) {
         r.Print(st.args[0]);
         return true;
       }},
      {"ini", "ini SECTION KEY \"value\"",
       [](L& l) {
         if (!l.Want(3)) return false;
         l.st.args = {l.Arg(0).text, l.Arg(1).text, l.Arg(2).text};
         return true;
       },
       [](R& r, const S& st) {
         std::string e;
         // Edits omra.ini in the working directory; a failed write is a script error, not a failed
         // check.
         return WriteIniKey("omra.ini", st.args[0], st.args[1], st.args[2], e) || r.Fail(st, kScriptError, e);
       }},
      {"library", "library ypts full|lite|none  or  library yg_client on|off",
       [](L& l) {
         if (!l.Want(2)) return false;
         const std::string& lib = l.Arg(0).text;
         const std::string& how = l.Arg(1).text;
         // Only these pairs are accepted: ypts with full, lite or none, and yg_client with on or
         // off.
         bool ok = (lib == "ypts" && (how == "full" || how == "lite" || how == "none")) ||
                   (lib == "yg_client" && (how == "on" || how == "off"));
         if (!ok) return l.Error("usage: " + l.usage);
         l.st.args = {lib, how};
         return true;
       },
       [](R& r, const S& st) { return r.PlaceLibrary(st); }},
      {"sql", "sql STATEMENT",
       [](L& l) {
         // The rest of the line as it stands, unless it is one quoted text.
         std::string rest = l.rest;
         // The rest was trimmed by ParseLine, so empty means nothing followed the word.
         if (rest.empty()) return l.Error("sql needs a statement");
         // A statement starting with a quote is tokenized so escapes apply, and it must be exactly
         // one text. An unquoted statement is kept raw, so its quotes, blanks and any # reach the
         // module unchanged.
         if (rest[0] == '"') {
           std::vector<Token> toks;
           if (!Tokenize(rest, toks, l.error)) return false;
           if (toks.size() != 1) return l.Error("sql takes one quoted statement or the rest of the line");
           rest = toks[0].text;
         }
         l.st.args = {rest};
         return true;
       },
       [](R& r, const S& st) { return r.m_.sql(st.args[0].c_str()) != nullptr || r.ModuleFailed(st); }, true},
      {"time", "time \"yyyy-mm-dd hh:nn:ss\"",
       [](L& l) {
         // One quoted text, or the date and the time as two words.
         if (l.Count() == 2 && !l.Arg(0).quoted && !l.Arg(1).quoted) {
           l.st.args = {l.Arg(0).text + " " + l.Arg(1).text};
           return true;
         }
         if (!l.Want(1)) return false;
         l.st.args = {l.Arg(0).text};
         return true;
       },
       [](R& r, const S& st) { return r.Ok(st, r.m_.set_time(st.args[0].c_str())); }},
      {"advance", "advance MILLISECONDS",
       [](L& l) {
         if (!l.Want(1)) return false;
         const std::string& t = l.Arg(0).text;
         // Parses into st.big. Quoted, empty, partly numeric or out-of-range text is refused, and
         // a negative value is caught afterwards with a message of its own.
         auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), l.st.big);
         if (l.Arg(0).quoted || t.empty() || p != t.data() + t.size() || ec != std::errc())
           return l.Error("the milliseconds must be a whole number up to 9223372036854775807, found " + Quoted(t));
         return l.st.big >= 0 || l.Error("the clock cannot go back");
       },
       [](R& r, const S& st) { return r.Ok(st, r.m_.advance(st.big)); }},
      // Two workstations in step: one scenario marks a point reached, another waits for it
      // (the files are named relative to the working directory, or absolutely).
      {"mark", "mark \"file\"", oneText,
       [](R& r, const S& st) {
         // Making the file is the whole signal; an existing file is emptied.
         std::ofstream out(st.args[0]);
         return static_cast<bool>(out) || r.Fail(st, kScriptError, "cannot make the file " + st.args[0]);
       }},
      {"waitfor", "waitfor \"file\" [SECONDS]",
       [](L& l) {
         if (l.Count() < 1 || l.Count() > 2) return l.Want(1);
         l.st.args = {l.Arg(0).text};
         // Sixty seconds unless a second argument from 1 to 3600 is given.
         l.st.number = 60;
         if (l.Count() == 2) {
           int n = 0;
           if (!ParseInt(l.Arg(1).text, n) || n < 1 || n > 3600)
             return l.Error("SECONDS is a whole number from 1 to 3600");
           l.st.number = n;
         }
         return true;
       },
       [](R& r, const S& st) {
         auto end = std::chrono::steady_clock::now() + std::chrono::seconds(st.number);
         // Polls every 20 ms against a steady clock, so changes to the wall clock neither stretch
         // nor cut the wait. The file is left in place once found.
         while (!std::filesystem::exists(st.args[0])) {
           if (std::chrono::steady_clock::now() > end)
             return r.Fail(st, kFailed, "the file " + st.args[0] + " did not come within " +
                                            std::to_string(st.number) + " s");
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }
         return true;
       }},
      {"process", "process", none, [](R& r, const S& st) { return r.Ok(st, r.m_.process_messages()); }},
      {"fail", "fail NAME \"text\" (no text: the fault is removed)",
       [](L& l) {
         if (l.Count() < 1 || l.Count() > 2) return l.Want(1);
         // A missing text is stored as "", and the run step turns "" into a null pointer, so fail
         // NAME "" removes the fault too.
         l.st.args = {l.Arg(0).text, l.Count() == 2 ? l.Arg(1).text : ""};
         return true;
       },
       [](R& r, const S& st) {
         const std::string& text = st.args[1];
         return r.Ok(st, r.m_.fail_call(st.args[0].c_str(), text.empty() ? nullptr : text.c_str()));
       }},
      {"clearcalls", "clearcalls", none, [](R& r, const S& st) { return r.Ok(st, r.m_.clear_calls()); }},
      {"clearprints", "clearprints", none, [](R& r, const S& st) { return r.Ok(st, r.m_.clear_prints()); }},
      {"printfile", "printfile N \"path\" [PAGE]  (.png: one page, else every page as PDF; a relative path is in the working directory)",
       [](L& l) {
         if (l.Count() < 2 || l.Count() > 3) return l.Want(2);
         // Documents are numbered from 1 in scripts, and the run step passes number - 1. The page
         // defaults to 1.
         if (!l.Number(0, l.st.number, "the printed document's number")) return false;
         l.st.number2 = 1;
         if (l.Count() == 3 && !l.Number(2, l.st.number2, "the page")) return false;
         l.st.args = {l.Arg(1).text};
         return true;
       },
       [](R& r, const S& st) {
         std::string path = WrittenPath(st.args[0]);
         if (r.m_.print_write(st.number - 1, st.number2, path.c_str()) != 0) return r.ModuleFailed(st);
         r.Print("written: " + path);
         return true;
       }},
      {"clearboxes", "clearboxes", none,
       [](R& r, const S& st) {
         // boxes_ is emptied only after the module reports success, so its indexes keep matching
         // the module's list.
         if (r.m_.clear_boxes() != 0) return r.ModuleFailed(st);
         r.boxes_.clear();
         return true;
       }},

      // The exports
      {"init", "init PATIENT ADMISSION USER [FOURTH] [fails = \"reason\" | fails ~ \"pattern\"]",
       [](L& l) {
         if (!l.Fails()) return false;
         // Three or four arguments remain after Fails; Want(3) is only there for the message.
         if (l.Count() != 3 && l.Count() != 4) return l.Want(3);
         l.st.args = {l.Arg(0).text, l.Arg(1).text, l.Arg(2).text};
         l.st.number = 0;
         // The fourth argument defaults to 0 and must be an unquoted whole number.
         return l.Count() == 3 || l.Number(3, l.st.number, "the fourth argument");
       },
       [](R& r, const S& st) {
         // The export takes GBK, while scripts are UTF-8, so the three texts are converted first.
         std::string p = text::ToGbk(st.args[0]), t = text::ToGbk(st.args[1]), u = text::ToGbk(st.args[2]);
         // Boxes from this index on belong to the export; ExportOutcome searches them for the
         // reason.
         int before = r.m_.box_count();
         bool ok = r.m_.YzinputInitVariant(p.c_str(), t.c_str(), u.c_str(), st.number);
         // A modal block that failed during the export has already set code_, and its message
         // stands.
         if (r.code_ != kPassed) return false;
         return r.ExportOutcome(st, ok, before, "the session set-up");
       }},
      {"create", "create main|group|config|lookup [fails = \"reason\" | fails ~ \"pattern\"]",
       [](L& l) {
         if (!l.Fails() || !l.Want(1)) return false;
         l.st.args = {text::Lower(l.Arg(0).text)};
         if (!KindWindow(l.st.args[0]))
           return l.Error("unknown window kind " + Quoted(l.Arg(0).text) + " (main, group or config)");
         return true;
       },
       [](R& r, const S& st) {
         const std::string& kind = st.args[0];
         int before = r.m_.box_count();
         if (kind == "lookup") {
           // The lookup kind has no create export and is opened through open_demo instead.
           int rc = r.m_.open_demo("lookup");
           if (rc != 0 && !st.expectFailure) return r.ModuleFailed(st);
           return r.ExportOutcome(st, rc == 0, before, "creating the lookup demo window");
         }
         const char* info = nullptr;
         YzWindow host = r.m_.host_window();
         // Each kind's create export is handed the module's host window and reports its return
         // text through info.
         YzWindow w = kind == "main"    ? r.m_.MaininputCreateForm(host, &info)
                      : kind == "group" ? r.m_.GroupinputCreateForm(host, &info)
                                        : r.m_.ConfigEditCreateForm(host, &info);
         if (r.code_ != kPassed) return false;
         const char* exportName = kind == "main"    ? "MaininputCreateForm"
                                  : kind == "group" ? "GroupinputCreateForm"
                                                    : "ConfigEditCreateForm";
         // An export listed in the session's exports_without_window stops the run with a script
         // error before any outcome check.
         if (!r.NotBuiltYet(st, exportName, kind)) return false;
         // A null info or window, or a line that expects failure, is judged by ExportOutcome; only
         // a success that was expected goes on to check the return text.
         if (!info || !w || st.expectFailure) return r.ExportOutcome(st, info && w, before, exportName);
         return r.InfoCheck(st, info);
       }},
      {"open", "open main|group|config [fails ...] (then: modal WINDOW ... end)",
       [](L& l) {
         if (!l.Fails() || !l.Want(1)) return false;
         l.st.args = {text::Lower(l.Arg(0).text)};
         if (!KindWindow(l.st.args[0]))
           return l.Error("unknown window kind " + Quoted(l.Arg(0).text) + " (main, group or config)");
         // open refuses lookup, which KindWindow accepts for create.
         if (l.st.args[0] == "lookup") return l.Error("the lookup demo window is only created (create lookup)");
         return true;
       },
       [](R& r, const S& st) {
         const std::string& kind = st.args[0];
         const char* info = nullptr;
         int before = r.m_.box_count();
         bool ok = kind == "main"    ? r.m_.MaininputOpenWindow(&info)
                   : kind == "group" ? r.m_.GroupinputOpenWindow(&info)
                                     : r.m_.ConfigEditOpenWindow(&info);
         if (r.code_ != kPassed) return false;
         const char* exportName = kind == "main"    ? "MaininputOpenWindow"
                                  : kind == "group" ? "GroupinputOpenWindow"
                                                    : "ConfigEditOpenWindow";
         if (!r.NotBuiltYet(st, exportName, kind)) return false;
         // As for create: only an expected success reaches the return-text check.
         if (!info || !ok || st.expectFailure) return r.ExportOutcome(st, info && ok, before, exportName);
         return r.InfoCheck(st, info);
       }},
      {"new", "new", none, [](R& r, const S& st) { return r.Command(st, r.m_.btnNew); }},
      {"save", "save", none, [](R& r, const S& st) { return r.Command(st, r.m_.btnSave); }},
      {"delete", "delete", none, [](R& r, const S& st) { return r.Command(st, r.m_.btnDel); }},
      {"undo", "undo", none, [](R& r, const S& st) { return r.Command(st, r.m_.btnCancel); }},
      {"close", "close [= \"0\"|\"1\"]",
       [](L& l) {
         // Without arguments nothing is compared; with one, only = is allowed, and the value must
         // be "0" or "1".
         if (l.Count() == 0) return true;
         if (!l.Compare(0, false)) return false;
         const std::string& m = l.st.match.text;
         return m == "0" || m == "1" || l.Error("close answers \"0\" (closed) or \"1\" (kept open), not " + Quoted(m));
       },
       [](R& r, const S& st) {
         const char* answer = r.m_.btnClose();
         if (r.code_ != kPassed) return false;
         // A null answer fails the line even when no comparison was asked for.
         if (!answer) return r.Fail(st, kFailed, "btnClose handed back no answer");
         return !st.hasMatch || r.Check(st, answer);
       }},

      // Working a window
      {"focus", "focus WINDOW.CONTROL", [](L& l) { return l.Want(1) && l.Control(0); },
       [](R& r, const S& st) { return r.Ok(st, r.m_.focus(st.args[0].c_str(), st.args[1].c_str())); }},
      {"settext", "settext WINDOW.CONTROL \"text\"",
       controlAndText,
       [](R& r, const S& st) {
         return r.Ok(st, r.m_.set_text(st.args[0].c_str(), st.args[1].c_str(), st.args[2].c_str()));
       }},
      {"type", "type WINDOW.CONTROL \"text\"",
       controlAndText,
       [](R& r, const S& st) {
         return r.Ok(st, r.m_.type(st.args[0].c_str(), st.args[1].c_str(), st.args[2].c_str()));
       }},
      {"key", "key WINDOW[.CONTROL] KEY",
       [](L& l) {
         if (!l.Want(2)) return false;
         std::vector<std::string> p;
         // key takes a window alone or WINDOW.CONTROL, never a deeper path; a missing control is
         // sent as "".
         if (!SplitDots(l.Arg(0), p) || p.size() > 2)
           return l.Error("expected WINDOW or WINDOW.CONTROL, found " + Quoted(l.Arg(0).text) + "; usage: " + l.usage);
         l.st.args = {WindowName(p[0]), p.size() == 2 ? p[1] : "", l.Arg(1).text};
         return true;
       },
       [](R& r, const S& st) {
         return r.Ok(st, r.m_.key(st.args[0].c_str(), st.args[1].c_str(), st.args[2].c_str()));
       }},
      {"click", "click WINDOW.CONTROL", [](L& l) { return l.Want(1) && l.Control(0); },
       [](R& r, const S& st) { return r.Ok(st, r.m_.click(st.args[0].c_str(), st.args[1].c_str())); }},
      {"dblclick", "dblclick WINDOW.CONTROL", [](L& l) { return l.Want(1) && l.Control(0); },
       [](R& r, const S& st) { return r.Ok(st, r.m_.dblclick(st.args[0].c_str(), st.args[1].c_str())); }},
      {"menu", "menu WINDOW ITEM",
       [](L& l) {
         if (!l.Want(2)) return false;
         // A dotted or quoted first argument is refused, since menu names only a window.
         if (l.Arg(0).quoted || l.Arg(0).text.find('.') != std::string::npos)
           return l.Error("expected a window name, found " + Quoted(l.Arg(0).text) + "; usage: " + l.usage);
         l.st.args = {WindowName(l.Arg(0).text), l.Arg(1).text};
         return true;
       },
       [](R& r, const S& st) { return r.Ok(st, r.m_.menu(st.args[0].c_str(), st.args[1].c_str())); }},
      {"popup", "popup WINDOW.CONTROL \"caption|sub-caption\"",
       controlAndText,
       [](R& r, const S& st) {
         return r.Ok(st, r.m_.popup(st.args[0].c_str(), st.args[1].c_str(), st.args[2].c_str()));
       }},
      {"preset", "preset WINDOW.PROPERTY \"value\"  (no value: the preset is forgotten)",
       [](L& l) {
         // One argument forgets the preset and two set it; Want(2) only supplies the message.
         if (l.Count() < 1 || l.Count() > 2) return l.Want(2);
         std::vector<std::string> p;
         if (!SplitDots(l.Arg(0), p) || p.size() < 2)
           return l.Error("expected WINDOW.PROPERTY, found " + Quoted(l.Arg(0).text) + "; usage: " + l.usage);
         // * is refused because * means the focused window, and a preset names one that does not
         // exist yet.
         if (p[0] == "*") return l.Error("a preset names the window (it does not exist yet)");
         l.st.args = {p[0], LineReader::JoinDots(p, 1, p.size())};
         // number records whether a value was given, so an empty quoted value "" still sets an
         // empty preset rather than forgetting it.
         l.st.number = l.Count() == 2;
         if (l.Count() == 2) l.st.args.push_back(l.Arg(1).text);
         return true;
       },
       [](R& r, const S& st) {
         const char* value = st.number ? st.args[2].c_str() : nullptr;
         return r.Ok(st, r.m_.preset(st.args[0].c_str(), st.args[1].c_str(), value));
       }},
      {"cell", "cell WINDOW.GRID ROW COLUMN",
       [](L& l) {
         if (!l.Want(3) || !l.Control(0) || !l.Number(1, l.st.number, "the row") ||
             !l.Number(2, l.st.number2, "the column"))
           return false;
         // Rows count from 1 and columns from 0, so cell w.g 1 0 is the first row's first column.
         return (l.st.number >= 1 && l.st.number2 >= 0) || l.Error("rows count from 1 and columns from 0");
       },
       [](R& r, const S& st) {
         return r.Ok(st, r.m_.grid_cell(st.args[0].c_str(), st.args[1].c_str(), st.number, st.number2));
       }},
      {"set", "set WINDOW.CONTROL.PROPERTY \"value\"",
       [](L& l) {
         // With three arguments and an unquoted = second, the value is the third; otherwise there
         // must be exactly two.
         size_t valueAt = l.Count() == 3 && l.Arg(1).Is("=") ? 2 : 1;  // "set a.b.c = value" reads as well
         if (l.Count() != valueAt + 1) return l.Want(2);
         if (!l.Property(0)) return false;
         // The value follows window, control path and property as the fourth arg.
         l.st.args.push_back(l.Arg(valueAt).text);
         return true;
       },
       [](R& r, const S& st) {
         const auto& a = st.args;
         return r.Ok(st, r.m_.set(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str()));
       }},
      {"row", "row WINDOW.DATASET ROW",
       [](L& l) {
         if (!l.Want(2)) return false;
         std::vector<std::string> p;
         if (!SplitDots(l.Arg(0), p) || p.size() < 2)
           return l.Error("expected WINDOW.DATASET, found " + Quoted(l.Arg(0).text) + "; usage: " + l.usage);
         // Every part after the window is the dataset path, joined with dots.
         l.st.args = {WindowName(p[0]), text::Join({p.begin() + 1, p.end()}, ".")};
         if (!l.Number(1, l.st.number, "the row")) return false;
         return l.st.number >= 1 || l.Error("rows count from 1");
       },
       [](R& r, const S& st) {
         return r.Ok(st, r.m_.dataset_row(st.args[0].c_str(), st.args[1].c_str(), st.number));
       }},
      {"setfield", "setfield WINDOW.DATASET.FIELD \"value\"",
       [](L& l) {
         if (!l.Want(2)) return false;
         std::vector<std::string> p;
         if (!SplitDots(l.Arg(0), p) || p.size() < 3)
           return l.Error("expected WINDOW.DATASET.FIELD, found " + Quoted(l.Arg(0).text) + "; usage: " + l.usage);
         // The last part is the field and the parts between are the dataset path: w.dm.cds.NAME
         // gives w, dm.cds and NAME.
         l.st.args = {WindowName(p[0]), text::Join({p.begin() + 1, p.end() - 1}, "."), p.back(), l.Arg(1).text};
         return true;
       },
       [](R& r, const S& st) {
         const auto& a = st.args;
         return r.Ok(st, r.m_.set_field(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str()));
       }},
      {"closewindow", "closewindow WINDOW [OK|Cancel|Yes|No]",
       [](L& l) {
         if (l.Count() < 1 || l.Count() > 2) return l.Want(1);
         l.st.args = {WindowName(l.Arg(0).text)};
         // Without an answer, 0 is passed as the result.
         l.st.number = 0;
         if (l.Count() == 2 && !ParseAnswer(l.Arg(1).text, l.st.number))
           return l.Error("unknown modal result " + Quoted(l.Arg(1).text) + " (OK, Cancel, Yes, No, 1, 2, 6 or 7)");
         return true;
       },
       [](R& r, const S& st) { return r.Ok(st, r.m_.close(st.args[0].c_str(), st.number)); }},
      {"answer", "answer OK|Cancel|Yes|No ...",
       [](L& l) {
         if (l.Count() == 0) return l.Want(1);
         for (size_t i = 0; i < l.Count(); ++i) {
           int a;
           if (!ParseAnswer(l.Arg(i).text, a))
             return l.Error("unknown answer " + Quoted(l.Arg(i).text) + " (OK, Cancel, Yes, No, 1, 2, 6 or 7)");
           // Answers are kept as their numbers in text and turned back into ints with stoi at run
           // time.
           l.st.args.push_back(std::to_string(a));
         }
         return true;
       },
       [](R& r, const S& st) {
         for (auto& a : st.args)
           if (r.m_.queue_answer(std::stoi(a)) != 0) return r.ModuleFailed(st);
         return true;
       }},
      {"dump", "dump WHAT [json]",
       [](L& l) {
         if (l.Count() < 1 || l.Count() > 2) return l.Want(1);
         // The format word matches in any case and defaults to text.
         std::string fmt = l.Count() == 2 ? text::Lower(l.Arg(1).text) : "text";
         if (fmt != "json" && fmt != "text") return l.Error("dump writes text or json, not " + Quoted(l.Arg(1).text));
         l.st.args = {l.Arg(0).text, fmt};
         return true;
       },
       [](R& r, const S& st) { return r.Dump(st.args[0], st.args[1] == "json") == kPassed || r.ModuleFailed(st); }},

      // Block lines: the parser attaches a modal block to the line before it.
      {"modal", "modal WINDOW (then the lines that work it, then end)",
       [](L& l) {
         // Only records the window. Parser::Block attaches the body to the statement before it,
         // and no modal row is ever run by itself.
         if (!l.Want(1)) return false;
         l.st.args = {l.Arg(0).text};
         return true;
       },
       nullptr},
      {"end", "end", none, nullptr},

      // Expectations: "expect KIND ..." (the property form has no kind word).
      {"expect-prop", "expect WINDOW.CONTROL.PROPERTY = \"text\"",
       [](L& l) { return l.Property(0) && l.Compare(1); },
       [](R& r, const S& st) {
         // A null value from get is a module failure, reported with its last error rather than as
         // a mismatch.
         const char* v = r.m_.get(st.args[0].c_str(), st.args[1].c_str(), st.args[2].c_str());
         return v ? r.Check(st, v) : r.ModuleFailed(st);
       }},
      {"expect-field", "expect field WINDOW.DATASET.FIELD = \"text\"",
       [](L& l) {
         std::vector<std::string> p;
         // Needs at least three dotted parts; Compare then wants = or ~ and a value to end the
         // line.
         if (l.Count() < 1 || !SplitDots(l.Arg(0), p) || p.size() < 3)
           return l.Error("expected WINDOW.DATASET.FIELD; usage: " + l.usage);
         l.st.args = {WindowName(p[0]), text::Join({p.begin() + 1, p.end() - 1}, "."), p.back()};
         return l.Compare(1);
       },
       [](R& r, const S& st) {
         const char* v = r.m_.field(st.args[0].c_str(), st.args[1].c_str(), st.args[2].c_str());
         return v ? r.Check(st, v) : r.ModuleFailed(st);
       }},
      {"expect-grid",
       "expect grid WINDOW.GRID rows = \"N\"  or  expect grid WINDOW.GRID ROW = \"a | b\"  or  expect grid "
       "WINDOW.GRID ROW COLUMN [background|font|image] = \"text\"",
       [](L& l) {
         if (l.Count() < 3 || !l.Control(0)) return l.Count() >= 3 || l.Error("usage: " + l.usage);
         // st.number: the row (0: the row count); st.number2: the column (-1: the whole row);
         // args[2]: what of the cell (text, background, font, image).
         l.st.args.push_back("text");
         l.st.number2 = -1;
         size_t next = 1;
         // The rows form compares the grid's answer for row 0, its row count, with number2 left at
         // -1.
         if (l.Arg(1).Is("rows") && !l.Arg(1).quoted) {
           l.st.number = 0;
           next = 2;
         } else {
           if (!l.Number(1, l.st.number, "the row")) return false;
           if (l.st.number < 1) return l.Error("rows count from 1");
           next = 2;
           // The next unquoted word that is not = or ~ is the column. For example g 2 3 font = "x"
           // gives row 2, column 3 and font, while g 2 = "a | b" compares the whole row.
           if (l.Count() > 3 && !l.Arg(2).quoted && !l.Arg(2).Is("=") && !l.Arg(2).Is("~")) {
             if (!l.Number(2, l.st.number2, "the column")) return false;
             if (l.st.number2 < 0) return l.Error("columns count from 0");
             next = 3;
             if (l.Count() > 4 && !l.Arg(3).quoted && !l.Arg(3).Is("=") && !l.Arg(3).Is("~")) {
               const std::string& what = l.Arg(3).text;
               if (what != "background" && what != "font" && what != "image")
                 return l.Error("expected background, font or image, found " + Quoted(what));
               l.st.args[2] = what;
               next = 4;
             }
           }
         }
         return l.Compare(next);
       },
       [](R& r, const S& st) {
         const char* v = r.m_.grid_text(st.args[0].c_str(), st.args[1].c_str(), st.number, st.number2);
         if (!v) return r.ModuleFailed(st);
         std::string text = v;
         // Only a single cell's answer is split at tabs; a whole row or the row count is compared
         // as it comes.
         if (st.number > 0 && st.number2 >= 0) {
           std::vector<std::string> parts = SplitTabs(text);  // text, background, font, image
           size_t i = st.args[2] == "background" ? 1 : st.args[2] == "font" ? 2 : st.args[2] == "image" ? 3 : 0;
           // A missing part compares as "", so a cell with no image matches image = "".
           text = i < parts.size() ? parts[i] : "";
         }
         return r.Check(st, text);
       }},
      {"expect-box",
       "expect box [~] \"caption\" [~] \"text\" [icon error|warning|information|question|none] [buttons OK,Cancel,Yes,No]",
       [](L& l) {
         // args: caption, "~" for a caption pattern, icon, buttons.
         size_t i = 0;
         // Reads one text, optionally preceded by ~. An unquoted icon or buttons word where a text
         // is due means that text is missing.
         auto text = [&](std::string& out, bool& regex) {
           regex = i < l.Count() && l.Arg(i).Is("~");
           if (regex) ++i;
           if (i >= l.Count() || (!l.Arg(i).quoted && (l.Arg(i).Is("icon") || l.Arg(i).Is("buttons"))))
             return l.Error("usage: " + l.usage);
           out = l.Arg(i++).text;
           return !regex || l.Pattern(out);
         };
         std::string caption;
         bool captionRegex = false;
         // The caption goes to a local and the box text into st.match, so the text is handled like
         // every other compared value.
         if (!text(caption, captionRegex) || !text(l.st.match.text, l.st.match.regex)) return false;
         l.st.hasMatch = true;
         // An empty icon or buttons entry means that part is not compared.
         l.st.args = {caption, captionRegex ? "~" : "", "", ""};
         // The options come in word and value pairs, in any order; a later one overwrites an
         // earlier one of the same kind.
         for (; i < l.Count(); i += 2) {
           if (i + 1 >= l.Count()) return l.Error("usage: " + l.usage);
           const std::string& v = l.Arg(i + 1).text;
           if (l.Arg(i).Is("icon")) {
             static const char* icons[] = {"none", "error", "warning", "information", "question"};
             if (std::none_of(std::begin(icons), std::end(icons), [&](const char* x) { return text::SameText(x, v); }))
               return l.Error("unknown icon " + Quoted(v) + " (error, warning, information, question or none)");
             // Stored in lower case; ExpectBox compares icons ignoring case.
             l.st.args[2] = text::Lower(v);
           } else if (l.Arg(i).Is("buttons")) {
             // Written in any order; compared in the module's order OK, Cancel, Yes, No.
             static const char* order[] = {"OK", "Cancel", "Yes", "No"};
             auto given = text::Split(v, ',');
             std::vector<std::string> norm;
             // Normalizes the list to the module's order, so "no, yes" becomes "Yes,No". A
             // duplicate or unknown button leaves norm shorter than the given list, which refuses
             // it.
             for (const char* b : order)
               if (std::any_of(given.begin(), given.end(), [&](auto& g) { return text::SameText(text::Trim(g), b); }))
                 norm.push_back(b);
             if (norm.size() != given.size())
               return l.Error("unknown buttons " + Quoted(v) + " (a list of OK, Cancel, Yes, No: \"Yes,No\")");
             l.st.args[3] = text::Join(norm, ",");
           } else {
             return l.Error("expected icon or buttons, found " + Quoted(l.Arg(i).text) + "; usage: " + l.usage);
           }
         }
         return true;
       },
       [](R& r, const S& st) { return r.ExpectBox(st); }},
      {"expect-nobox", "expect nobox", none, [](R& r, const S& st) { return r.ExpectBox(st); }},
      {"expect-call", "expect call \"statement\"  or  expect call ~ \"pattern\"",
       ParseMatch,
       [](R& r, const S& st) { return r.ExpectCall(st); }},
      {"expect-nocall", "expect nocall \"statement\"  or  expect nocall ~ \"pattern\"",
       ParseMatch,
       [](R& r, const S& st) { return r.ExpectCall(st); }},
      {"expect-url", "expect url \"address\"  or  expect url ~ \"pattern\"",
       ParseMatch,
       [](R& r, const S& st) { return r.ExpectUrl(st); }},
      {"expect-calls", "expect calls = NUMBER",
       [](L& l) {
         // Only = is accepted, not ~. When Number fails, its own message is kept over the usage.
         if (l.Count() == 2 && l.Arg(0).Is("=") && l.Number(1, l.st.number, "the number of calls")) return true;
         return l.Error(l.error.empty() ? "usage: " + l.usage : l.error);
       },
       [](R& r, const S& st) {
         int n = r.m_.call_count();
         // The count must match exactly.
         if (n == st.number) return r.Pass(st);
         return r.Fail(st, kFailed, "expected " + std::to_string(st.number) + " calls, found " + std::to_string(n));
       }},
      {"expect-prints", "expect prints = NUMBER",
       [](L& l) {
         if (l.Count() == 2 && l.Arg(0).Is("=") && l.Number(1, l.st.number, "the number of documents")) return true;
         return l.Error(l.error.empty() ? "usage: " + l.usage : l.error);
       },
       [](R& r, const S& st) {
         int n = r.m_.print_count();
         if (n == st.number) return r.Pass(st);
         return r.Fail(st, kFailed,
                       "expected " + std::to_string(st.number) + " printed documents, found " + std::to_string(n));
       }},
      {"expect-print", "expect print N action|report|pages = \"text\"  or  expect print N page P = \"text\"",
       [](L& l) {
         if (l.Count() < 2 || !l.Number(0, l.st.number, "the printed document's number"))
           return l.Error(l.error.empty() ? "usage: " + l.usage : l.error);
         if (l.Arg(1).Is("page")) {
           // In the page form number2 is the page, passed to print as written, while the document
           // number becomes 0-based.
           if (l.Count() < 3 || !l.Number(2, l.st.number2, "the page")) return l.Error("usage: " + l.usage);
           l.st.args = {"page"};
           return l.Compare(3);
         }
         static const char* parts[] = {"action", "report", "pages"};
         for (int i = 0; i < 3; ++i)
           if (l.Arg(1).Is(parts[i])) {
             // For action, report and pages, number2 holds the index 0, 1 or 2 of the tab field to
             // compare.
             l.st.number2 = i;
             l.st.args = {parts[i]};
             return l.Compare(2);
           }
         return l.Error("usage: " + l.usage);
       },
       [](R& r, const S& st) {
         const bool page = st.args[0] == "page";
         // The record forms pass page 0 and split the answer at tabs; a page's text is compared
         // after trailing newlines are stripped.
         const char* v = r.m_.print(st.number - 1, page ? st.number2 : 0);
         if (!v) return r.ModuleFailed(st);
         if (page) return r.Check(st, StripTrailingNewlines(v));
         std::vector<std::string> f = SplitTabs(v);
         // A missing field compares as "".
         return r.Check(st, static_cast<size_t>(st.number2) < f.size() ? f[static_cast<size_t>(st.number2)] : "");
       }},
      {"expect-sql", "expect sql \"query\" = \"answer\"",
       [](L& l) {
         if (l.Count() < 1) return l.Error("usage: " + l.usage);
         l.st.args = {l.Arg(0).text};
         return l.Compare(1);
       },
       [](R& r, const S& st) {
         const char* v = r.m_.sql(st.args[0].c_str());
         // Trailing newlines are stripped before comparing, so a one-line answer compares as the
         // bare value.
         return v ? r.Check(st, StripTrailingNewlines(v)) : r.ModuleFailed(st);
       }},
      {"expect-session", "expect session KEY = \"text\"",
       [](L& l) {
         if (l.Count() < 1) return l.Error("usage: " + l.usage);
         l.st.args = {l.Arg(0).text};
         return l.Compare(1);
       },
       [](R& r, const S& st) {
         const char* v = r.m_.session(st.args[0].c_str());
         return v ? r.Check(st, v) : r.ModuleFailed(st);
       }},
      {"expect-ini", "expect ini SECTION KEY = \"text\"",
       [](L& l) {
         if (l.Count() < 2) return l.Error("usage: " + l.usage);
         l.st.args = {l.Arg(0).text, l.Arg(1).text};
         return l.Compare(2);
       },
       [](R& r, const S& st) {
         std::string value;
         // An unreadable file and a missing section both read as a missing key.
         if (!ReadIniKey("omra.ini", st.args[0], st.args[1], value))
           return r.Fail(st, kFailed, "expected " + Quoted(st.match.text) + ", found no key " + st.args[1] +
                                          " in section [" + st.args[0] + "] of omra.ini");
         return r.Check(st, value);
       }},
      {"expect-column", "expect column WINDOW.GRID COLUMN field|title|width|visible = \"text\"",
       [](L& l) {
         if (l.Count() < 4 || !l.Control(0)) return l.Count() >= 4 || l.Error("usage: " + l.usage);
         if (!l.Number(1, l.st.number, "the column")) return false;
         if (l.st.number < 0) return l.Error("columns count from 0");
         static const char* parts[] = {"field", "title", "width", "visible"};
         const std::string& what = l.Arg(2).text;
         // The part word matches in any case; its position, 0 to 3, becomes number2 and indexes
         // the |-separated column description.
         auto at = std::find_if(std::begin(parts), std::end(parts), [&](const char* x) { return text::SameText(x, what); });
         if (l.Arg(2).quoted || at == std::end(parts))
           return l.Error("expected field, title, width or visible, found " + Quoted(what));
         l.st.number2 = static_cast<int>(at - std::begin(parts));
         return l.Compare(3);
       },
       [](R& r, const S& st) { return r.ExpectColumn(st); }},
      {"expect-order", "expect order [~] \"call\" [~] \"call\" ...",
       [](L& l) {
         // args: pairs of ("=" or "~", text): each call is found after the one before it.
         for (size_t i = 0; i < l.Count(); ++i) {
           // Each call is an optional ~ followed by a text, stored as a marker and text pair: "A"
           // ~ "B.*" gives =, A, ~ and B.*.
           bool regex = l.Arg(i).Is("~");
           if (regex && ++i >= l.Count()) return l.Error("a pattern is missing after ~; usage: " + l.usage);
           if (regex && !l.Pattern(l.Arg(i).text)) return false;
           l.st.args.push_back(regex ? "~" : "=");
           l.st.args.push_back(l.Arg(i).text);
         }
         // Four args means two calls, the fewest that can have an order.
         return l.st.args.size() >= 4 || l.Error("name at least two calls; usage: " + l.usage);
       },
       [](R& r, const S& st) { return r.ExpectOrder(st); }},
      {"expect-noini", "expect noini SECTION KEY",
       sectionAndKey,
       [](R& r, const S& st) {
         std::string value, spelling;
         // Passes when the file, the section or the key is missing; otherwise reports the key as
         // spelled in the file.
         if (!FindIniKey("omra.ini", st.args[0], st.args[1], value, spelling)) return r.Pass(st);
         return r.Fail(st, kFailed, "expected no key " + st.args[1] + " in section [" + st.args[0] +
                                        "] of omra.ini, found " + spelling + "=" + value);
       }},
      {"expect-inikey", "expect inikey SECTION KEY  (the key is spelled exactly so)",
       sectionAndKey,
       [](R& r, const S& st) {
         std::string value, spelling;
         if (!FindIniKey("omra.ini", st.args[0], st.args[1], value, spelling))
           return r.Fail(st, kFailed, "expected the key " + st.args[1] + " in section [" + st.args[0] +
                                          "] of omra.ini, found no such key");
         // Passes only when the spelling found in the file equals the script's exactly.
         if (spelling == st.args[1]) return r.Pass(st);
         return r.Fail(st, kFailed, "expected the key spelled " + st.args[1] + ", found it spelled " + spelling);
       }},
      {"expect-windows", "expect windows [NAME ...]",
       [](L& l) {
         // Any number of names, none included; with none, the check expects that no window is
         // open.
         for (size_t i = 0; i < l.Count(); ++i) l.st.args.push_back(l.Arg(i).text);
         return true;
       },
       [](R& r, const S& st) { return r.ExpectWindows(st); }},
      {"expect-window", "expect window NAME",
       [](L& l) {
         if (!l.Want(1)) return false;
         l.st.args = {l.Arg(0).text};
         return true;
       },
       [](R& r, const S& st) { return r.ExpectWindows(st); }},
      {"expect-nowindow", "expect nowindow NAME",
       [](L& l) {
         if (!l.Want(1)) return false;
         l.st.args = {l.Arg(0).text};
         return true;
       },
       [](R& r, const S& st) { return r.ExpectWindows(st); }},
  };
  return table;
}

// One indented line per row in table order, including modal, end and the expectations.
std::string WordsHelp() {
  std::string out;
  for (const Verb& v : Words::Table()) out += "  " + v.usage + "\n";
  return out;
}

// ---------------------------------------------------------------------------------------------
// Parser

bool ParseLine(const std::string& raw, Statement& st, std::string& error) {
  std::string line = text::Trim(raw);
  // source keeps the trimmed line for messages and pass lines, and verb is cleared, so a blank or
  // comment line leaves it empty for Block to skip.
  st.source = line;
  st.verb.clear();
  st.args.clear();
  st.hasMatch = false;
  st.match = Match{};
  if (line.empty() || line[0] == '#') return true;  // blank or comment
  // A line that opens with a quoted text is refused before any lookup.
  if (line[0] == '"') {
    error = "a line starts with a word, not with a text";
    return false;
  }
  // The word runs to the first blank or tab and is looked up in lower case, so SAY works like say.
  const std::string word = line.substr(0, line.find_first_of(" \t"));
  // A word written directly as expect-... is refused, so the expectation rows are reached only
  // through expect KIND.
  const Verb* verb = text::StartsWith(text::Lower(word), "expect-") ? nullptr : Words::Find(text::Lower(word));
  // A whole-line word skips tokenizing: its reader gets no tokens and the trimmed rest of the
  // line.
  if (verb && verb->wholeLine) {
    std::vector<Token> none;
    LineReader l{none, 0, verb->usage, text::Trim(line.substr(word.size())), st, error};
    st.verb = verb->name;
    return verb->parse(l);
  }

  std::vector<Token> toks;
  if (!Tokenize(line, toks, error)) return false;
  size_t first = 1;
  if (text::Lower(toks[0].text) == "expect") {
    // The kind word names the expectation; a dotted name is a property.
    if (toks.size() < 2) {
      error = "expect what? (a property, field, grid, column, box, nobox, call, nocall, calls, url, order, sql, session, "
              "ini, noini, inikey, windows, window, nowindow)";
      return false;
    }
    const Token& kind = toks[1];
    // A quoted kind and the word prop both count as no kind, since the property form has none;
    // only an unquoted dotted word is then taken as a property.
    std::string k = kind.quoted ? "" : text::Lower(kind.text);
    verb = k.empty() || k == "prop" ? nullptr : Words::Find("expect-" + k);
    first = 2;
    // An unknown unquoted word with a dot is the property itself, so arguments start at it: in
    // expect w.c.Text = "x" first is 1.
    if (!verb && !kind.quoted && kind.text.find('.') != std::string::npos) {
      verb = Words::Find("expect-prop");
      first = 1;
    }
    if (!verb) {
      error = "unknown expectation " + Quoted(kind.text) +
              " (a WINDOW.CONTROL.PROPERTY, field, grid, column, box, nobox, call, nocall, calls, url, order, sql, session, "
              "ini, noini, inikey, windows, window, nowindow)";
      return false;
    }
  } else if (!verb) {
    error = "unknown word " + Quoted(toks[0].text) + " (yzhost --help lists the words)";
    return false;
  }
  st.verb = verb->name;
  LineReader l{toks, first, verb->usage, {}, st, error};
  return verb->parse(l);
}

namespace {

// Holds the script's lines and a cursor that Block advances. Nested Block calls share the cursor,
// so a modal body consumes its lines, end included, before the outer loop goes on.
struct Parser {
  const std::string& file;
  std::vector<std::string> lines;
  size_t next = 0;
  std::string error;

  // Parses lines into `out` until "end" (when inBlock) or the end of the text. A modal block
  // inside a modal block is a window opened from a modal window; depth counts them.
  bool Block(std::vector<Statement>& out, bool inBlock, int blockLine, int depth = 0) {
    while (next < lines.size()) {
      // Line numbers in messages count from 1.
      int lineNo = static_cast<int>(next) + 1;
      Statement st;
      st.file = file;
      st.line = lineNo;
      std::string e;
      if (!ParseLine(lines[next++], st, e)) {
        error = file + ":" + std::to_string(lineNo) + ": " + st.source + ": " + e;
        return false;
      }
      if (st.verb.empty()) continue;
      if (st.verb == "end") {
        // end returns to the Block call that opened the modal; at the top level it is an error.
        if (inBlock) return true;
        error = file + ":" + std::to_string(lineNo) + ": end: no modal block to end";
        return false;
      }
      if (st.verb == "modal") {
        // A modal block attaches to the previous statement of the same list, so it cannot open a
        // script or a block.
        if (out.empty()) {
          error = file + ":" + std::to_string(lineNo) + ": " + st.source +
                  ": a modal block must follow the line that opens the window";
          return false;
        }
        // depth counts the enclosing modal blocks, 0 at the top level.
        if (depth >= kMaxModalDepth) {
          error = file + ":" + std::to_string(lineNo) + ": " + st.source + ": modal blocks nest at most " +
                  std::to_string(kMaxModalDepth) + " deep";
          return false;
        }
        ModalBlock b;
        b.window = st.args[0];
        b.line = lineNo;
        // The body is read by a recursive call that stops at the matching end; blockLine names the
        // modal line if no end comes.
        if (!Block(b.body, true, lineNo, depth + 1)) return false;
        // Several modal blocks may follow one line, and they attach in the order written.
        out.back().modals.push_back(std::move(b));
        continue;
      }
      out.push_back(std::move(st));
    }
    // The lines ran out inside a block, so the message names the modal line rather than the end of
    // the text.
    if (inBlock) {
      error = file + ":" + std::to_string(blockLine) + ": modal block has no end";
      return false;
    }
    return true;
  }
};

}  // namespace

bool ParseScript(const std::string& textIn, const std::string& file, Script& out, std::string& error) {
  Parser p{file, {}, 0, {}};
  std::string body = textIn;
  if (text::StartsWith(body, "\xEF\xBB\xBF")) body.erase(0, 3);  // a byte order mark
  // The check covers the whole text, so one bad byte anywhere refuses the script before any line
  // is parsed.
  if (!text::IsValidUtf8(body)) {
    error = file + ": the script is not UTF-8 text";
    return false;
  }
  // Lines split at \n only; a \r left at a line's end counts as a blank for Tokenize.
  p.lines = text::Split(body, '\n');
  out.file = file;
  // out is cleared first, and on an error it holds the statements parsed before the bad line.
  out.statements.clear();
  if (!p.Block(out.statements, false, 0)) {
    error = p.error;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// omra.ini

bool ReadWhole(const std::string& path, std::string& out) {
  // Binary mode passes every byte, line ends included, through unchanged; false only when the file
  // cannot be opened.
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

bool WriteIniKey(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value, std::string& error) {
  // The module's own reader and writer: every byte of the file but the key's line stays.
  std::string raw;
  // The result is ignored, so a missing file is edited as empty text and written new.
  ReadWhole(path, raw);
  text::IniText ini(raw);
  ini.Set(section, key, value);
  // trunc rewrites the file from its start; the stream is tested after close, so a failure while
  // flushing is caught too.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << ini.Bytes();
  f.close();
  if (!f) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool FindIniKey(const std::string& path, const std::string& section, const std::string& key, std::string& value,
                std::string& spelling) {
  std::string raw;
  if (!ReadWhole(path, raw)) return false;
  return text::IniText(raw).Find(section, key, &value, &spelling);
}

bool ReadIniKey(const std::string& path, const std::string& section, const std::string& key, std::string& value) {
  std::string spelling;
  return FindIniKey(path, section, key, value, spelling);
}

// ---------------------------------------------------------------------------------------------
// Runner

Runner::Runner(const Module& m, std::FILE* out, std::FILE* err) : m_(m), out_(out), err_(err) {
  // The registration holds this runner's address until the destructor clears it, so a modal window
  // opened in any export reaches HandleModal.
  m_.on_modal(&Runner::OnModal, this);
}

Runner::~Runner() { m_.on_modal(nullptr, nullptr); }

// Flushes after every line, so pass lines appear in order with other output; a null out silences
// the run.
void Runner::Print(const std::string& s) {
  if (!out_) return;
  std::fputs(s.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

// Resets the outcome and runs the top-level list; on success it still fails the run if any box the
// module showed was never examined. The failure text goes to err, and the result is kPassed or the
// first failure's code.
int Runner::Run(const Script& s) {
  code_ = kPassed;
  failure_.clear();
  if (ExecList(s.statements)) {
    // Every box the module showed must have been looked at: an error box nobody checked would
    // otherwise let a broken run pass.
    int index = -1;
    std::string box = UncheckedBox(&index);
    if (!box.empty()) {
      code_ = kFailed;
      // origin names the script line that showed the box.
      failure_ = boxes_[index].origin + ": box " + box +
                 " not checked (check it with 'expect box' after the line; a box that needs an answer also "
                 "needs 'answer' before it)";
    }
  }
  if (code_ != kPassed && err_) {
    std::fputs((failure_ + "\n").c_str(), err_);
    std::fflush(err_);
  }
  return code_;
}

bool Runner::ExecList(const std::vector<Statement>& list) {
  for (auto& st : list) {
    if (!Exec(st)) return false;
  }
  return true;
}

// Pushes a frame so HandleModal can find this statement's modal blocks while its export runs, then
// pops it before judging the line: boxes are noted, a failure recorded inside a block wins, and
// every block must have run.
bool Runner::Exec(const Statement& st) {
  frames_.push_back(Frame{&st.modals, std::vector<bool>(st.modals.size()), &st});
  const Verb* verb = Words::Find(st.verb);
  bool ok = verb && verb->run ? verb->run(*this, st) : Fail(st, kScriptError, "yzhost cannot run this line");
  Frame f = std::move(frames_.back());
  frames_.pop_back();
  // Boxes shown during the line are tagged with its position, so a later report names the line
  // that showed them.
  NoteBoxes(st);
  // code_ is tested before ok because a modal block may have failed while the export itself
  // returned success.
  if (code_ != kPassed) return false;
  if (!ok) return false;
  // A block whose window never opened fails the line, naming the block's own line.
  for (size_t i = 0; i < f.used.size(); ++i) {
    if (!f.used[i]) {
      const ModalBlock& b = st.modals[i];
      return Fail(st, kFailed, "no modal window " + b.window + " opened (the block at line " +
                                   std::to_string(b.line) + " did not run)");
    }
  }
  return true;
}

// The module calls this with the context given in the constructor; a null window name becomes "".
int Runner::OnModal(const char* window, void* self) {
  return static_cast<Runner*>(self)->HandleModal(window ? window : "");
}

// Picks the first unused block of the innermost running statement whose window is * or equals the
// name in any case, so each block runs at most once. A window with no block fails the run. The
// answer is 0 in every case.
int Runner::HandleModal(const std::string& window) {
  if (code_ == kPassed && !frames_.empty()) {
    Frame& f = frames_.back();
    size_t i = 0;
    for (; i < f.used.size(); ++i) {
      // Statements inside a block push their own frames, so a window opened from a modal window
      // matches the blocks nested under that inner line.
      const std::string& w = (*f.blocks)[i].window;
      if (!f.used[i] && (w == "*" || text::SameText(w, window))) break;
    }
    if (i < f.used.size()) {
      f.used[i] = true;
      // After a block that succeeds, the window is left as the block left it; only the failure
      // paths below close it.
      if (ExecList((*f.blocks)[i].body)) return 0;
    } else {
      Fail(*f.statement, kFailed,
           "the modal window " + window + " opened, but no 'modal " + window + "' block follows this line");
    }
  }
  // After a failure the window is closed unworked, so that the export returns.
  m_.close(window.c_str(), 2);
  return 0;
}

// Only the first failure is kept: later calls return false without touching code_ or the message,
// so trouble during cleanup cannot replace the cause.
bool Runner::Fail(const Statement& st, int code, const std::string& message) {
  if (code_ != kPassed) return false;
  code_ = code;
  failure_ = st.file + ":" + std::to_string(st.line) + ": " + st.source + ": " + message;
  int index = -1;
  std::string box = UncheckedBox(&index);
  // An unchecked box is named too, since an earlier box often explains the failure.
  if (!box.empty()) failure_ += " (after the unchecked box " + box + " at " + boxes_[index].origin + ")";
  return false;
}

bool Runner::ModuleFailed(const Statement& st) {
  std::string e = m_.LastError();
  // Module failures are script errors, not failed checks.
  return Fail(st, kScriptError, e.empty() ? "the module gave no reason" : e);
}

// Keeps boxes_ the same length as the module's list: entries are dropped when that list shrank,
// and new ones are tagged with this statement's file:line, unchecked. A negative count reads as 0.
void Runner::NoteBoxes(const Statement& st) {
  size_t n = static_cast<size_t>(std::max(0, m_.box_count()));
  if (n < boxes_.size()) boxes_.resize(n);
  while (boxes_.size() < n) boxes_.push_back({st.file + ":" + std::to_string(st.line), false});
}

// Returns the first box not yet checked, described by caption, text, icon and answer, and sets
// *index; with every box checked it returns "" and leaves *index alone. Only boxes both noted and
// still listed by the module are looked at.
std::string Runner::UncheckedBox(int* index) const {
  int n = std::min(m_.box_count(), static_cast<int>(boxes_.size()));
  for (int i = 0; i < n; ++i) {
    if (boxes_[i].checked) continue;
    const char* b = m_.box(i);
    auto f = SplitTabs(b ? b : "");
    // Records are padded to six fields, so a short one reads "" for the missing parts.
    f.resize(std::max<size_t>(f.size(), 6));
    *index = i;
    static const std::map<std::string, std::string> answers = {{"1", "OK"}, {"2", "Cancel"}, {"6", "Yes"}, {"7", "No"}};
    // Field 4 is the answer code and field 5 marks a box that had no queued answer: 6 reads
    // answered Yes, and an unlisted 3 reads answered 3.
    auto answer = answers.find(f[4]);
    std::string how = f[5] == "unexpected"       ? "unexpected: no answer was queued"
                      : answer != answers.end() ? "answered " + answer->second
                                                : "answered " + f[4];
    return Quoted(f[0]) + " " + Quoted(f[1]) + " (icon " + f[2] + ", " + how + ")";
  }
  return "";
}

// Judges an export against its fails clause. The reason is the text of the newest error box shown
// since firstBox: with ~ "missing" expected, a failed export whose last error box says "patient
// missing" passes.
bool Runner::ExportOutcome(const Statement& st, bool ok, int firstBox, const std::string& what) {
  NoteBoxes(st);
  // The module's reason is the last error box the export showed.
  int reasonAt = -1;
  std::string reason;
  // Counts down from the newest box and stops at the first error box; boxes before firstBox belong
  // to earlier lines.
  for (int i = static_cast<int>(boxes_.size()) - 1; i >= firstBox && reasonAt < 0; --i) {
    const char* b = m_.box(i);
    auto f = SplitTabs(b ? b : "");
    if (f.size() >= 3 && f[2] == "error") {
      reasonAt = i;
      reason = f[1];
    }
  }
  if (ok) {
    if (!st.expectFailure) return true;
    return Fail(st, kFailed, "expected " + what + " to fail with " + (st.match.regex ? "~ " : "") +
                                 Quoted(st.match.text) + ", it succeeded");
  }
  // Marked only on failure, so an error box shown by a success that was expected to fail is still
  // reported as unchecked.
  if (reasonAt >= 0) boxes_[reasonAt].checked = true;  // reported here, not again
  if (reason.empty()) reason = "the module gave no reason";
  if (!st.expectFailure) return Fail(st, kFailed, what + " failed: " + reason);
  bool matches = st.match.regex ? std::regex_search(reason, std::regex(st.match.text)) : reason == st.match.text;
  if (matches) return Pass(st);
  return Fail(st, kFailed, "expected " + what + " to fail with " + (st.match.regex ? "~ " : "") +
                               Quoted(st.match.text) + ", it failed with " + Quoted(reason));
}

bool Runner::NotBuiltYet(const Statement& st, const char* exportName, const std::string& kind) {
  // The session value is a comma-separated list of export names, compared exactly.
  const char* without = m_.session("exports_without_window");
  for (auto& name : text::Split(without ? without : "", ','))
    if (name == exportName)
      return Fail(st, kScriptError, std::string("the ") + KindWindow(kind) + " window (" + kind +
                                        ") is not built yet in this module: " + exportName + " reached no window");
  return true;
}

// A pattern only has to occur somewhere in the text (regex_search); a literal must equal it byte
// for byte. prefix goes before the expected value in the message.
bool Runner::Check(const Statement& st, const std::string& found, const std::string& prefix) {
  bool ok;
  if (st.match.regex) {
    ok = std::regex_search(found, std::regex(st.match.text));
  } else {
    ok = found == st.match.text;
  }
  if (ok) return Pass(st);
  return Fail(st, kFailed, "expected " + prefix + (st.match.regex ? "~ " : "") + Quoted(st.match.text) + ", found " +
                               Quoted(found));
}

// A null info means the export stopped before giving its return text, and the message adds the
// last box shown, if any. Otherwise the GBK text is converted and must equal the fixed return text
// exactly.
bool Runner::InfoCheck(const Statement& st, const char* info) {
  if (!info) {
    std::string last;
    int n = m_.box_count();
    if (n > 0) {
      auto f = SplitTabs(m_.box(n - 1) ? m_.box(n - 1) : "");
      if (f.size() >= 2) last = ", the last box: " + Quoted(f[0]) + " " + Quoted(f[1]);
    }
    return Fail(st, kFailed, "the module ended the export early" + last);
  }
  std::string t = text::FromGbk(info);
  if (t != "返回信息") return Fail(st, kFailed, "expected the return text \"返回信息\", found " + Quoted(t));
  return true;
}

// 0 is success; any other code is a module failure, reported with its last error.
bool Runner::Ok(const Statement& st, int rc) { return rc == 0 || ModuleFailed(st); }

bool Runner::Pass(const Statement& st) {
  // checks_ counts passed checks across runs and is not reset by Run.
  ++checks_;
  Print("    ok  " + st.source);
  return true;
}

bool Runner::Command(const Statement& st, bool (*command)()) {
  bool done = command();
  // A modal block run during the command may already have failed, so code_ is checked first.
  if (code_ != kPassed) return false;
  return done || Fail(st, kFailed, "the command returned false");
}

// Replaces libypts.so or libyg_client.so in the working directory with a symlink to the library
// path the YZHOST_STUB_ macros give. The old file is removed first and a removal error ignored, so
// none and off just leave it absent.
bool Runner::PlaceLibrary(const Statement& st) {
#ifndef YZHOST_STUB_YPTS_FULL
// Without the macros every source is empty, so full, lite and on are refused with a script error.
#define YZHOST_STUB_YPTS_FULL ""
#define YZHOST_STUB_YPTS_LITE ""
#define YZHOST_STUB_YG_CLIENT ""
#endif
  namespace fs = std::filesystem;
  const bool ypts = st.args[0] == "ypts";
  const fs::path target = ypts ? "libypts.so" : "libyg_client.so";
  std::string source;
  if (st.args[1] == "full") source = YZHOST_STUB_YPTS_FULL;
  if (st.args[1] == "lite") source = YZHOST_STUB_YPTS_LITE;
  if (st.args[1] == "on") source = YZHOST_STUB_YG_CLIENT;
  std::error_code ec;
  fs::remove(target, ec);
  if (st.args[1] == "none" || st.args[1] == "off") return true;
  if (source.empty() || !fs::exists(source))
    return Fail(st, kScriptError, "this yzhost was built without the stand-in library '" + st.args[0] + " " +
                                       st.args[1] + "'");
  // The link stores source as given, so a relative source resolves from the link's folder.
  fs::create_symlink(source, target, ec);
  if (ec) return Fail(st, kScriptError, "cannot place " + source + " as " + target.string() + ": " + ec.message());
  return true;
}

// Compares the oldest unchecked box and marks it checked whether it matches or not, so consecutive
// expect box lines walk through the boxes in the order they were shown.
bool Runner::ExpectBox(const Statement& st) {
  NoteBoxes(st);
  int index = -1;
  std::string next = UncheckedBox(&index);
  std::vector<std::string> f;
  if (index >= 0) {
    const char* b = m_.box(index);
    f = SplitTabs(b ? b : "");
    f.resize(std::max<size_t>(f.size(), 6));
    next = Quoted(f[0]) + " " + Quoted(f[1]);
    boxes_[index].checked = true;  // examined here, reported here when it does not match
  }
  if (st.verb == "expect-nobox") {
    // nobox passes only when every box so far has been checked.
    if (next.empty()) return Pass(st);
    return Fail(st, kFailed, "expected no box, found " + next + " (shown at " + boxes_[index].origin + ")");
  }
  // args: caption, "~" when the caption is a pattern, icon, buttons ("" when not checked).
  const bool captionRegex = st.args[1] == "~";
  std::string expected = (captionRegex ? "~ " : "") + Quoted(st.args[0]) + " " + (st.match.regex ? "~ " : "") +
                         Quoted(st.match.text);
  if (!st.args[2].empty()) expected += " icon " + st.args[2];
  if (!st.args[3].empty()) expected += " buttons " + st.args[3];
  if (next.empty()) return Fail(st, kFailed, "expected box " + expected + ", found no box");
  // Caption and text are searched as patterns or compared exactly; icon and buttons are compared,
  // ignoring case, only when the line gave them.
  bool captionOk = captionRegex ? std::regex_search(f[0], std::regex(st.args[0])) : f[0] == st.args[0];
  bool textOk = st.match.regex ? std::regex_search(f[1], std::regex(st.match.text)) : f[1] == st.match.text;
  bool iconOk = st.args[2].empty() || text::SameText(st.args[2], f[2]);
  bool buttonsOk = st.args[3].empty() || text::SameText(st.args[3], f[3]);
  if (captionOk && textOk && iconOk && buttonsOk) return Pass(st);
  std::string found = next;
  // The found side adds icon and buttons only when the line asked for them.
  if (!st.args[2].empty() || !st.args[3].empty()) found += " icon " + f[2] + " buttons " + f[3];
  return Fail(st, kFailed, "expected box " + expected + ", found " + found);
}

// Searches the calls from the first. expect call passes on the first match and expect nocall fails
// on it, giving its 1-based position. With no match, the message gives the count and the last
// call's text field, or its whole record when that field is missing or empty.
bool Runner::ExpectCall(const Statement& st) {
  const bool none = st.verb == "expect-nocall";
  int n = m_.call_count();
  for (int i = 0; i < n; ++i) {
    const char* c = m_.call(i);
    std::string rec = c ? c : "";
    if (MatchesCall(st.match, SplitTabs(rec), rec)) {
      if (none) return Fail(st, kFailed, "expected no such call, found call " + std::to_string(i + 1) + ": " + Quoted(rec));
      return Pass(st);
    }
  }
  if (none) return Pass(st);
  std::string found = "no call";
  if (n > 0) {
    const char* c = m_.call(n - 1);
    auto f = SplitTabs(c ? c : "");
    found = std::to_string(n) + " calls, the last " + Quoted(f.size() >= 5 && !f[4].empty() ? f[4] : (c ? c : ""));
  }
  return Fail(st, kFailed,
              "expected a call " + std::string(st.match.regex ? "~ " : "") + Quoted(st.match.text) + ", found " + found);
}

// A web address the module opened (the call record's url entries, the address as parameters).
bool Runner::ExpectUrl(const Statement& st) {
  // Only records whose field 1 is url count, and field 3 holds the address. Passes on the first
  // match; otherwise the message names the last address seen.
  int n = m_.call_count();
  std::string last;
  for (int i = 0; i < n; ++i) {
    const char* c = m_.call(i);
    auto f = SplitTabs(c ? c : "");
    if (f.size() < 4 || f[1] != "url") continue;
    last = f[3];
    if (st.match.regex ? std::regex_search(f[3], std::regex(st.match.text)) : f[3] == st.match.text) return Pass(st);
  }
  return Fail(st, kFailed,
              "expected the address " + std::string(st.match.regex ? "~ " : "") + Quoted(st.match.text) +
                  " opened, found " + (last.empty() ? std::string("none opened") : "the last " + Quoted(last)));
}

// Finds each call in turn, searching from just after the previous match, so repeats need separate
// calls: = "A" = "A" needs two A calls. On a miss it looks before that point to tell a call that
// came too early from one that never came.
bool Runner::ExpectOrder(const Statement& st) {
  int n = m_.call_count();
  int from = 0;
  std::string after;
  for (size_t k = 0; k + 1 < st.args.size(); k += 2) {
    Match m{st.args[k] == "~", st.args[k + 1]};
    std::string shown = (m.regex ? "~ " : "") + Quoted(m.text);
    int found = -1;
    for (int i = from; i < n && found < 0; ++i) {
      const char* c = m_.call(i);
      std::string rec = c ? c : "";
      if (MatchesCall(m, SplitTabs(rec), rec)) found = i;
    }
    if (found < 0) {
      // Say whether the call came too early or not at all.
      int anywhere = -1;
      for (int i = 0; i < from && anywhere < 0; ++i) {
        const char* c = m_.call(i);
        std::string rec = c ? c : "";
        if (MatchesCall(m, SplitTabs(rec), rec)) anywhere = i;
      }
      return Fail(st, kFailed, "expected a call " + shown + (after.empty() ? "" : " after " + after) + ", found " +
                                   (anywhere >= 0 ? "it only before, as call " + std::to_string(anywhere + 1)
                                                  : "no such call among " + std::to_string(n)));
    }
    after = shown + " (call " + std::to_string(found + 1) + ")";
    from = found + 1;
  }
  return Pass(st);
}

// Reads the grid's Columns property, one line per column with |-separated parts; number is the
// 0-based column and number2 the part. A column past the end is a script error, and missing parts
// compare as "".
bool Runner::ExpectColumn(const Statement& st) {
  const char* v = m_.get(st.args[0].c_str(), st.args[1].c_str(), "Columns");
  if (!v) return ModuleFailed(st);
  auto lines = Lines(v);
  if (st.number >= static_cast<int>(lines.size()))
    return Fail(st, kScriptError, "the grid " + st.args[1] + " has " + std::to_string(lines.size()) +
                                      " columns, not column " + std::to_string(st.number));
  auto parts = text::Split(lines[static_cast<size_t>(st.number)], '|');  // field, title, width, visible, ...
  parts.resize(std::max<size_t>(parts.size(), 4));
  return Check(st, parts[static_cast<size_t>(st.number2)]);
}

// windows compares sorted lists, so order does not matter but duplicates do; window and nowindow
// test one name with exact, case-sensitive equality.
bool Runner::ExpectWindows(const Statement& st) {
  const auto& a = st.args;
  auto names = WindowNames(m_);
  bool pass;
  std::string expected;
  if (st.verb == "expect-windows") {
    auto want = a, have = names;
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    pass = want == have;
    expected = "the windows " + Quoted(text::Join(a, " "));
  } else {
    bool open = std::any_of(names.begin(), names.end(), [&](auto& x) { return x == a[0]; });
    pass = open == (st.verb == "expect-window");
    expected = st.verb == "expect-window" ? a[0] + " open" : a[0] + " not open";
  }
  if (pass) return Pass(st);
  return Fail(st, kFailed, "expected " + expected + ", found the windows " + Quoted(text::Join(names, " ")));
}

// Dumps go to standard output also when the run is quiet: they were asked for. The runner's
// own lists (calls, boxes, windows) are formatted here; windows and datasets by the module.
int Runner::Dump(const std::string& what, bool json) {
  // The text form numbers records from 1, followed by the raw record. The JSON form maps tab
  // fields to keys by position, "" for a missing field, and drops extra fields.
  auto list = [&](const std::vector<std::string>& records, const std::vector<const char*>& keys) {
    std::string r = json ? "[" : "";
    for (size_t i = 0; i < records.size(); ++i) {
      auto f = SplitTabs(records[i]);
      if (json) {
        r += i ? ",\n {" : "\n {";
        for (size_t k = 0; k < keys.size(); ++k) {
          r += (k ? ", " : "") + JsonString(keys[k]) + ": " + JsonString(k < f.size() ? f[k] : "");
        }
        r += "}";
      } else {
        r += std::to_string(i + 1) + "\t" + records[i] + "\n";
      }
    }
    // An empty list gives "[]" in JSON and nothing in text.
    return json ? r + (records.empty() ? "]" : "\n]") : r;
  };
  auto collect = [](int count, auto get) {
    std::vector<std::string> r;
    for (int i = 0; i < count; ++i) {
      const char* rec = get(i);
      r.push_back(rec ? rec : "");
    }
    return r;
  };
  std::string result;
  if (what == "calls") {
    result = list(collect(m_.call_count(), [&](int i) { return m_.call(i); }),
                  {"server", "kind", "name", "params", "text", "answer"});
  } else if (what == "boxes") {
    result = list(collect(m_.box_count(), [&](int i) { return m_.box(i); }),
                  {"caption", "text", "icon", "buttons", "answer", "expected"});
  } else if (what == "windows") {
    const char* w = m_.windows();
    result = list(Lines(w ? w : ""), {"name", "class", "caption"});
  } else {
    // Any other word goes to the module's dump with the format; a null answer gives kScriptError,
    // which the dump row reports with the module's last error.
    const char* d = m_.dump(what.c_str(), json ? "json" : "text");
    if (!d) return kScriptError;
    result = d;
  }
  // The output always ends with exactly one newline, whatever the source ended with.
  std::fputs((StripTrailingNewlines(result) + "\n").c_str(), stdout);
  std::fflush(stdout);
  return kPassed;
}

}  // namespace yzhost
