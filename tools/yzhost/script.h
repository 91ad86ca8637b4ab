// Scenario scripts: the line-based language yzhost runs (docs/scripting.md), its parser and
// its runner. A script is parsed whole before anything runs, so a malformed line stops the
// run before the module is touched.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace yzhost {

struct Module;
struct Words;

// How a value is compared: the whole text, or a regular expression searched in it.
struct Match {
  bool regex = false;
  std::string text;
};

struct ModalBlock;

// One action or expectation. `verb` is the first word ("click"; for expectations
// "expect" followed by the kind: "expect-prop", "expect-box", ...). `args` holds the words
// and texts after it (targets split at dots into window, control, property...), `match` the
// value compared by expectations.
struct Statement {
  std::string file;
  int line = 0;
  std::string source;  // the line as written, trimmed
  std::string verb;
  std::vector<std::string> args;
  int number = 0;   // rows, columns, counts
  int number2 = 0;
  long long big = 0;  // milliseconds of advance
  bool expectFailure = false;  // an export line ending "fails = ..." or "fails ~ ..."
  bool hasMatch = false;
  Match match;
  std::vector<ModalBlock> modals;  // blocks run when a modal window opens during this line
};

struct ModalBlock {
  std::string window;  // "*" for any window
  int line = 0;
  std::vector<Statement> body;
};

struct Script {
  std::string file;
  std::vector<Statement> statements;
};

// Parses a script. On a malformed line returns false with "file:line: message" in `error`.
// Modal blocks nest at most this deep (a window opened from a modal window opened from ...).
constexpr int kMaxModalDepth = 20;
bool ParseScript(const std::string& text, const std::string& file, Script& out, std::string& error);
// Parses one line (no modal blocks); for the parser's tests and for error texts.
bool ParseLine(const std::string& line, Statement& out, std::string& error);
// The words of the language, one usage a line (for yzhost --help).
std::string WordsHelp();

// Writes a key into an ini file (GBK on disk), creating the file and the section when
// missing; false with a message when the file cannot be written.
bool WriteIniKey(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value, std::string& error);
// Finds a key of an ini file (any case): its value as UTF-8 and its spelling in the file;
// false when the file, the section or the key is missing.
bool FindIniKey(const std::string& path, const std::string& section, const std::string& key, std::string& value,
                std::string& spelling);
// Reads a key of an ini file as UTF-8; false when the file, the section or the key is missing.
bool ReadIniKey(const std::string& path, const std::string& section, const std::string& key, std::string& value);

// Exit codes of yzhost.
enum ExitCode { kPassed = 0, kFailed = 1, kScriptError = 2, kLoadError = 3 };

class Runner {
 public:
  // `out` receives the steps and the passed checks (nullptr: quiet); `err` the one failure line.
  Runner(const Module& m, std::FILE* out, std::FILE* err);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Runs a script; answers one of the exit codes. The first failure ends the run.
  int Run(const Script& s);
  // Runs one dump request ("calls", "boxes", "windows", "session", a window or a dataset).
  int Dump(const std::string& what, bool json);
  // Number of expectations passed so far.
  int Checks() const { return checks_; }
  // The failure line of the last run, "" when it passed.
  const std::string& FailureText() const { return failure_; }

 private:
  struct Frame {
    const std::vector<ModalBlock>* blocks;
    std::vector<bool> used;
    const Statement* statement;  // the line being run, which opened the modal window
  };
  static int OnModal(const char* window, void* self);
  int HandleModal(const std::string& window);
  // The words' handlers run through the table of words in script.cpp.
  friend struct Words;
  bool ExecList(const std::vector<Statement>& list);
  bool Exec(const Statement& st);
  bool Fail(const Statement& st, int code, const std::string& message);
  bool ModuleFailed(const Statement& st);
  // An action's answer from the module: 0 is done, anything else fails with its last error.
  bool Ok(const Statement& st, int rc);
  // One of the tool bar commands (btnNew, btnSave, ...), which answer true when done.
  bool Command(const Statement& st, bool (*command)());
  bool Check(const Statement& st, const std::string& found, const std::string& expectedPrefix = "");
  bool Pass(const Statement& st);  // counts and prints a passed expectation
  bool ExpectBox(const Statement& st);
  // Puts a stand-in library into the working directory under its real name (or takes it out).
  bool PlaceLibrary(const Statement& st);
  bool ExpectCall(const Statement& st);
  bool ExpectUrl(const Statement& st);
  bool ExpectWindows(const Statement& st);
  void NoteBoxes(const Statement& st);
  // The first box no 'expect box' checked, as its caption and text with how it was answered;
  // "" when every box was checked. `index` receives its number.
  std::string UncheckedBox(int* index) const;
  // An export's outcome: `ok` is what the export answered; `firstBox` the number of boxes
  // before it ran. A failing export fails the line with the module's reason (the error box it
  // showed) unless the line expects the failure, which then checks that reason.
  bool ExportOutcome(const Statement& st, bool ok, int firstBox, const std::string& what);
  // Says so when the export reached no window because the module does not build it yet.
  bool NotBuiltYet(const Statement& st, const char* exportName, const std::string& kind);
  bool ExpectOrder(const Statement& st);
  bool ExpectColumn(const Statement& st);
  bool InfoCheck(const Statement& st, const char* info);
  void Print(const std::string& text);

  const Module& m_;
  std::FILE* out_;
  std::FILE* err_;
  std::vector<Frame> frames_;
  int code_ = kPassed;
  std::string failure_;
  int checks_ = 0;
  struct BoxNote {
    std::string origin;  // "file:line" that showed the box
    bool checked = false;  // examined by 'expect box' (or reported by a failure)
  };
  std::vector<BoxNote> boxes_;
};

// Splits a box or call record of the automation interface at tabs.
std::vector<std::string> SplitTabs(const std::string& s);
// A text in double quotes with quotes, backslashes, tabs and line ends escaped.
std::string Quoted(const std::string& s);

// Reads a whole file as bytes; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& out);

}  // namespace yzhost
