// yzhost against a stand-in module: the scenario language's parser, the ini edits, and whole
// runs of the program (exit codes, the one failure line, dumps, modal blocks).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/text.h"
#include "script.h"

namespace fs = std::filesystem;
using namespace yzhost;

namespace {

// Joins the parsed arguments with "|" so that each table row can give them as one string. An empty
// argument shows as two bars together: "key frmMainInput Alt+S" names no control, so it comes out
// as "frmMainInput||Alt+S".
std::string Args(const Statement& st) { return yz::text::Join(st.args, "|"); }

// Feeds single lines to ParseLine. Each well-formed case checks the verb, the joined arguments and
// the match text, and each malformed case checks that a fragment appears in the error message.
TEST(ScenarioParser, LinesAsATable) {
  struct Case {
    const char* line;
    const char* verb;  // nullptr: the line is malformed
    const char* args;  // or the part of the error message
    // Defaults to empty, so every row without a fourth field also asserts that the line produced
    // no match text.
    const char* match = "";
  };
  // Rows that parse come first and malformed rows follow. A row whose verb is nullptr uses its
  // args column as the expected part of the error message.
  const Case cases[] = {
      {"", "", ""},
      {"   # only a comment", "", ""},
      {"say \"两个 \\\"词\\\"\\t!\"  # comment", "say", "两个 \"词\"\t!"},
      {"ini user yp_zy 1011", "ini", "user|yp_zy|1011"},
      {"ini user ill_net_search1 http://h/a?mode=2&s=", "ini", "user|ill_net_search1|http://h/a?mode=2&s="},
      {"sql insert into t values ('a', \"b\") # kept", "sql", "insert into t values ('a', \"b\") # kept"},
      {"sql \"delete from t\"", "sql", "delete from t"},
      {"time 2024-05-06 08:00:00", "time", "2024-05-06 08:00:00"},
      {"time \"2024-05-06 08:00:00\"", "time", "2024-05-06 08:00:00"},
      {"init 000100100 1 00001", "init", "000100100|1|00001"},
      {"open config", "open", "config"},
      {"CLICK frmConfigEdit.btnPost1", "click", "frmConfigEdit|btnPost1"},
      {"click *.btnPost1", "click", "|btnPost1"},
      {"key frmMainInput Alt+S", "key", "frmMainInput||Alt+S"},
      {"key frmMainInput.edtInput Enter", "key", "frmMainInput|edtInput|Enter"},
      {"menu frmMainInput \"打印|长期医嘱单\"", "menu", "frmMainInput|打印|长期医嘱单"},
      {"set a.b.Checked = 1", "set", "a|b|Checked|1"},
      {"set a.Caption \"x y\"", "set", "a||Caption|x y"},
      {"row frmMainInput.dmYzInput.cdsActOrder 2", "row", "frmMainInput|dmYzInput.cdsActOrder"},
      {"setfield w.dm.cds.ypts_check \"7\"", "setfield", "w|dm.cds|ypts_check|7"},
      {"answer OK cancel 6 No", "answer", "1|2|6|7"},
      {"closewindow frmConfigEdit yes", "closewindow", "frmConfigEdit"},
      {"fail dspGetDept", "fail", "dspGetDept|"},
      {"dump frmConfigEdit JSON", "dump", "frmConfigEdit|json"},
      {"close = \"1\"", "close", "", "1"},
      {"expect frmConfigEdit.cbxDept.Text = \"0101  内科\"", "expect-prop", "frmConfigEdit|cbxDept|Text", "0101  内科"},
      {"expect frmConfigEdit.Caption ~ ^系统", "expect-prop", "frmConfigEdit||Caption", "^系统"},
      {"expect field w.dm.cds.order_name = x", "expect-field", "w|dm.cds|order_name", "x"},
      {"expect box \"提示\" \"是否?\"", "expect-box", "提示|||", "是否?"},
      {"expect box ~ ^提 ~ 重启 icon Warning buttons cancel,OK", "expect-box", "^提|~|warning|OK,Cancel", "重启"},
      {"expect box \"yzinput\" \"x\" buttons No,Yes", "expect-box", "yzinput|||Yes,No", "x"},
      {"init 000100100 1 00001 -7", "init", "000100100|1|00001"},
      {"init 000100100 \"1 or 1=1\" 00001 fails ~ \"admission number\"", "init", "000100100|1 or 1=1|00001",
       "admission number"},
      {"create main fails = \"no patient\"", "create", "main", "no patient"},
      {"advance 4294967296", "advance", ""},
      {"popup frmLookupDemo.edtyzname \"行数|50\"", "popup", "frmLookupDemo|edtyzname|行数|50"},
      {"preset frmMainInput.Tag 1", "preset", "frmMainInput|Tag|1"},
      {"preset frmMainInput.Tag", "preset", "frmMainInput|Tag"},
      {"expect column w.grd 2 Width = \"70\"", "expect-column", "w|grd", "70"},
      {"expect order \"select 1\" ~ SetADOSQL", "expect-order", "=|select 1|~|SetADOSQL"},
      {"expect noini user owe_limit", "expect-noini", "user|owe_limit"},
      {"expect inikey user OWE_LIMIT", "expect-inikey", "user|OWE_LIMIT"},
      {"expect call ~ \"select .* from xt_user\"", "expect-call", "", "select .* from xt_user"},
      {"expect sql \"select 1\" = 1", "expect-sql", "select 1", "1"},
      {"expect ini user yz_frequence = \"0\"", "expect-ini", "user|yz_frequence", "0"},
      {"expect windows a b", "expect-windows", "a|b"},
      {"expect session x ~ \"\\(\\d+\\) \\\\ \\\"\"", "expect-session", "x", "\\(\\d+\\) \\ \""},
      // Malformed lines, with what the message names.
      {"clik a.b", nullptr, "unknown word \"clik\""},
      {"click frmConfigEdit", nullptr, "expected WINDOW.CONTROL, found \"frmConfigEdit\""},
      {"click a..b", nullptr, "expected WINDOW.CONTROL"},
      {"say \"open", nullptr, "no closing quote"},
      {"say \"a\"b", nullptr, "blank must follow"},
      {"say one two", nullptr, "too many arguments"},
      {"init 1 2", nullptr, "missing arguments"},
      {"open window", nullptr, "unknown window kind \"window\""},
      {"advance soon", nullptr, "must be a whole number"},
      {"cell a.g 0 1", nullptr, "rows count from 1"},
      {"answer Maybe", nullptr, "unknown answer \"Maybe\""},
      {"close = \"2\"", nullptr, "close answers"},
      {"expect a.b.c \"x\"", nullptr, "expected = \"text\" or ~ \"pattern\""},
      {"expect a.b.c = x y", nullptr, "unexpected \"y\""},
      {"expect a.b.c ~ \"(\"", nullptr, "bad pattern"},
      {"expect session user_name", nullptr, "expected = \"text\""},
      {"expect something", nullptr, "unknown expectation \"something\""},
      {"expect calls = many", nullptr, "must be a whole number"},
      {"sql", nullptr, "sql needs a statement"},
      {"expect box \"提示\" \"x\" icon stop", nullptr, "unknown icon \"stop\""},
      {"expect box \"提示\" \"x\" buttons Yes,Maybe", nullptr, "unknown buttons \"Yes,Maybe\""},
      {"expect box \"提示\" \"x\" colour red", nullptr, "expected icon or buttons"},
      {"expect box \"提示\" icon error", nullptr, "usage: expect box"},
      {"init 1 2 3 four", nullptr, "the fourth argument must be a whole number"},
      {"init 1 2 3 fails", nullptr, "expected = \"text\" or ~ \"pattern\""},
      {"advance 99999999999999999999", nullptr, "up to 9223372036854775807"},
      {"advance -5", nullptr, "the clock cannot go back"},
      {"preset *.Tag 1", nullptr, "names the window"},
      {"expect column w.grd 1 colour = x", nullptr, "expected field, title, width or visible"},
      {"expect order ~ one", nullptr, "name at least two calls"},
  };
  // The cases run in table order inside one test.
  for (const Case& c : cases) {
    // Puts the source line into every failure message, since all cases share the same assertions.
    SCOPED_TRACE(c.line);
    Statement st;
    std::string error;
    // ParseLine fills the statement and the error string from one line with no file context, so
    // any message here carries no file or line prefix.
    bool ok = ParseLine(c.line, st, error);
    if (!c.verb) {
      EXPECT_FALSE(ok);
      // Only a substring is checked, so a message can gain wording around the quoted fragment
      // without breaking the row.
      EXPECT_NE(error.find(c.args), std::string::npos) << error;
      continue;
    }
    // ASSERT returns from the whole test, so the first well-formed row that fails to parse hides
    // the result of every row after it.
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(st.verb, c.verb);
    EXPECT_EQ(Args(st), c.args);
    // The match text is the operand after = or ~. For "expect box", it is the message pattern
    // rather than the title.
    EXPECT_EQ(st.match.text, c.match);
  }
}

// Parses a script whose indented modal block holds a nested modal block. It checks that blocks
// hang on the statement before them rather than counting as statements of their own.
TEST(ScenarioParser, ModalBlocksAttachToTheLineBefore) {
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("open config\nmodal frmConfigEdit\n  click frmConfigEdit.btnPost1\n  modal *\n"
                          "    closewindow *\n  end\nend\nsay done\n",
                          "m.yzs", s, error))
      << error;
  // Only "open config" and "say done" are top-level statements. Both modal blocks and their end
  // lines are absorbed into the first one.
  ASSERT_EQ(s.statements.size(), 2u);
  ASSERT_EQ(s.statements[0].modals.size(), 1u);
  const ModalBlock& b = s.statements[0].modals[0];
  EXPECT_EQ(b.window, "frmConfigEdit");
  ASSERT_EQ(b.body.size(), 1u);
  EXPECT_EQ(b.body[0].line, 3);
  ASSERT_EQ(b.body[0].modals.size(), 1u);
  EXPECT_EQ(b.body[0].modals[0].window, "*");
  EXPECT_EQ(s.statements[1].line, 8);

  // Each bad script pairs with the start of the expected error. The error has the form "file:line:
  // source line: reason", or "file: reason" when no single line is to blame, as with the non-UTF-8
  // case.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"modal frmConfigEdit\nend\n", "m.yzs:1: modal frmConfigEdit: a modal block must follow the line"},
      {"open config\nmodal frmConfigEdit\nsay x\n", "m.yzs:2: modal block has no end"},
      {"say x\nend\n", "m.yzs:2: end: no modal block to end"},
      {"say x\n\nexpect nobox extra\n", "m.yzs:3: expect nobox extra: too many arguments"},
      {"say \"\xff\"\n", "m.yzs: the script is not UTF-8 text"},
      // The pattern compiler would overflow on a huge count (found by fuzzing).
      {"expect nocall ~ \"a{99999}\"\n", "m.yzs:1: expect nocall ~ \"a{99999}\": bad pattern \"a{99999}\": a repeat count"},
      {"expect nocall ~ \"(a)\\\\777777\"\n", "m.yzs:1: expect nocall ~ \"(a)\\\\777777\": bad pattern"},
  };
  // The same Script object is reused for every bad case, so these checks rely only on the return
  // value and the error string, not on what s holds afterwards.
  for (auto& c : bad) {
    EXPECT_FALSE(ParseScript(c.text, "m.yzs", s, error)) << c.text;
    // rfind with position 0 tests that the error begins with the expected text. The pattern cases
    // can therefore carry any further explanation after "a repeat count" or "bad pattern".
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // Modal blocks nest 20 deep at most: the 21st is refused by line, not by a stack overflow.
  std::string deep = "open config\n";
  for (int i = 0; i < 100000; ++i) deep += "modal *\nsay x\n";
  EXPECT_FALSE(ParseScript(deep, "m.yzs", s, error));
  EXPECT_EQ(error, "m.yzs:42: modal *: modal blocks nest at most 20 deep");
}

// Edits a CRLF ini file with a comment line, a capitalised section and an upper-case key. It then
// reads the file back byte for byte.
TEST(ScenarioIni, KeysAreWrittenInGbkAndFoundWithoutCase) {
  // The process id keeps this directory apart from other test processes running at the same time.
  fs::path dir = fs::temp_directory_path() / ("yzhost-ini-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "omra.ini").string();
  // The file is written in binary mode so the CRLF endings reach disk unchanged and the expected
  // bytes below can match exactly.
  std::ofstream(path, std::ios::binary) << "; site settings\r\n[User]\r\nYP_ZY=1011\r\n\r\n[server]\r\nappserver=\r\n";
  std::string e, v;
  ASSERT_TRUE(WriteIniKey(path, "user", "yp_zy", "1012", e));         // replaced in place
  ASSERT_TRUE(WriteIniKey(path, "user", "dept_name", "内科", e));      // added to the section
  ASSERT_TRUE(WriteIniKey(path, "report", "poison_report_code", "9", e));  // a new section
  std::ifstream f(path, std::ios::binary);
  std::stringstream raw;
  raw << f.rdbuf();
  // The replaced key keeps its original spelling YP_ZY, and only the value changes. The new key is
  // placed after the last key of [User], before the blank line that separates sections. The new
  // section is appended at the end after a blank line, and every line keeps CRLF. The non-ASCII
  // value is stored as the GBK bytes the test name calls for.
  EXPECT_EQ(raw.str(), "; site settings\r\n[User]\r\nYP_ZY=1012\r\ndept_name=\xc4\xda\xbf\xc6\r\n\r\n[server]\r\n"
                       "appserver=\r\n\r\n[report]\r\npoison_report_code=9\r\n");
  // Section and key are matched without regard to case. The GBK bytes on disk come back as the
  // UTF-8 text that was written.
  ASSERT_TRUE(ReadIniKey(path, "USER", "Dept_Name", v));
  EXPECT_EQ(v, "内科");
  // Lookups are limited to one section: dept_name exists only under [User], so asking [server] for
  // it fails.
  EXPECT_FALSE(ReadIniKey(path, "server", "dept_name", v));
  // A file that does not exist simply reports the key as absent.
  EXPECT_FALSE(ReadIniKey((dir / "none.ini").string(), "user", "x", v));
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Whole runs of the program

struct RunResult {
  // Stays -1 when the shell did not exit normally, for example when it was killed by a signal, so
  // that case never looks like exit code 0.
  int code = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the built program through the shell, with standard output and standard error captured in
// files. An empty lib leaves out --lib so that the program's own default applies.
RunResult Yzhost(const std::string& args, const std::string& lib = YZHOST_FAKE_LIB) {
  static int n = 0;
  // The process id and the per-process counter give each run its own directory, so consecutive
  // runs in one test never read each other's output.
  fs::path dir = fs::temp_directory_path() / ("yzhost-run-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  fs::create_directories(dir);
  // Changing into the scripts directory lets cases name scripts such as pass.yzs relatively. The
  // arguments are pasted in unquoted, so the shell splits them, and callers must quote any
  // argument that holds blanks or quotes themselves.
  std::string cmd = std::string("cd ") + YZHOST_SCRIPTS + " && " + YZHOST_EXE + (lib.empty() ? "" : " --lib " + lib) +
                    " " + args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int status = std::system(cmd.c_str());
  RunResult r;
  // The decoded exit status is what the cases compare: 0 for passed, 1 for a failed check, 2 for a
  // malformed script or usage, and 3 for a module that cannot load.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(dir / "out");
  r.err = Slurp(dir / "err");
  // Both captured streams are already read into the result, so the directory can go before the
  // caller looks at them.
  fs::remove_all(dir);
  return r;
}

// With no options, each passing line prints an "ok" line, and the run ends with a "passed:" line
// and the closing dump.
TEST(YzhostRun, APassingScriptWorksEveryKindOfLine) {
  RunResult r = Yzhost("pass.yzs");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("parameter window, modal\n"), std::string::npos);
  EXPECT_NE(r.out.find("    ok  expect box \"提示\" ~ \"是否重启\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("passed: "), std::string::npos);
  // The closing dump lists the calls since clearcalls, with the fault the last set-up met.
  EXPECT_NE(r.out.find("2\tembedded\tapply\tdspActOrder\t"), std::string::npos);
  EXPECT_NE(r.out.find("\terror: 服务器无法连接"), std::string::npos);

  // --quiet drops the per-line "ok" output but must leave the dump intact.
  RunResult quiet = Yzhost("--quiet pass.yzs");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out.find("ok  "), std::string::npos);
  EXPECT_NE(quiet.out.find("\tapply\tdspActOrder\t"), std::string::npos);  // dumps still print
}

// Each failing run must exit with its code and print exactly one line to standard error.
TEST(YzhostRun, FailuresGiveOneClearLineAndTheirExitCode) {
  const struct {
    const char* args;
    int code;
    const char* line;  // the whole of standard error
  } cases[] = {
      {"fail.yzs", 1, "fail.yzs:4: expect session ward_name = \"外科一病区\": expected \"外科一病区\", found \"内科一病区\"\n"},
      {"malformed.yzs", 2, "malformed.yzs:3: clik frmConfigEdit.btnPost1: unknown word \"clik\" (yzhost --help lists the words)\n"},
      {"nocontrol.yzs", 2, "nocontrol.yzs:2: click frmConfigEdit.btnNope: no control btnNope in window frmConfigEdit\n"},
      {"modal_fail.yzs", 1, "modal_fail.yzs:4: expect frmConfigEdit.cbxDept.Text = \"0201  外科\": expected \"0201  外科\", found \"0101  内科\"\n"},
      {"modal_missing.yzs", 1, "modal_missing.yzs:1: open config: the modal window frmConfigEdit opened, but no 'modal frmConfigEdit' block follows this line\n"},
      {"unexpected_box.yzs", 1, "unexpected_box.yzs:2: box \"提示\" \"新参数必须在重启应用程序后才生效，是否重启？\" (icon warning, unexpected: no answer was queued) not checked (check it with 'expect box' after the line; a box that needs an answer also needs 'answer' before it)\n"},
      // A box answered from the queue but never checked fails as well (it once passed).
      {"unchecked_box.yzs", 1, "unchecked_box.yzs:3: box \"提示\" \"新参数必须在重启应用程序后才生效，是否重启？\" (icon warning, answered Cancel) not checked (check it with 'expect box' after the line; a box that needs an answer also needs 'answer' before it)\n"},
      // Scripts are all read before any runs: the malformed second script stops the first.
      {"pass.yzs malformed.yzs", 2, "malformed.yzs:3: clik frmConfigEdit.btnPost1: unknown word \"clik\" (yzhost --help lists the words)\n"},
      {"missing.yzs", 2, "yzhost: cannot read the script missing.yzs (yzhost --help shows the usage)\n"},
      {"--frobnicate", 2, "yzhost: unknown option --frobnicate (yzhost --help shows the usage)\n"},
  };
  // Standard error is compared whole, so a second message or a missing newline fails the case.
  // Each run must also not print "never reached" on standard output.
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = Yzhost(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out.find("never reached"), std::string::npos);
  }
}

// Covers both load failures: a path that cannot be opened, and a library that opens but lacks a
// required export. Both exit with code 3.
TEST(YzhostRun, TheModuleMustLoadWithEveryExport) {
  RunResult missing = Yzhost("pass.yzs", "/nonexistent/libyzinput.so");
  EXPECT_EQ(missing.code, 3);
  // Only the prefix is fixed, because the rest of the line is the loader's own reason and that
  // text can differ.
  EXPECT_EQ(missing.err.rfind("yzhost: cannot load /nonexistent/libyzinput.so: ", 0), 0u) << missing.err;

  // A library that does exist and loads, so the failure comes from the missing export named in the
  // message.
  RunResult wrong = Yzhost("pass.yzs", "libm.so.6");  // a library, but not the module
  EXPECT_EQ(wrong.code, 3);
  EXPECT_EQ(wrong.err, "yzhost: libm.so.6: the module has no export YzinputInitVariant\n");
}

// Exercises --dump as text and as JSON, for a window, a dataset inside a window, and the recorded
// calls.
TEST(YzhostRun, DumpsAWindowADatasetAndTheCalls) {
  RunResult text = Yzhost("--dump config");
  EXPECT_EQ(text.code, 0) << text.err;
  // The window line must open the output, with the form name and class followed by its properties.
  EXPECT_EQ(text.out.rfind("frmConfigEdit (TfrmConfigEdit) Caption=系统参数维护\n", 0), 0u) << text.out;
  // Multi-line property values are printed with a literal \n so that each control stays on one
  // line.
  EXPECT_NE(text.out.find("  cbxDept Items=0101  内科\\n0201  外科 Text=0101  内科\n"), std::string::npos);

  // --init runs before the dump. The dataset comes out as a JSON array with one object per row.
  RunResult json = Yzhost("--init 000100300 1 00009 --dump config.cdsGetDept --json");
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.out, "[{\"dept_name\": \"内科\", \"dept_sn\": \"0101\"}, {\"dept_name\": \"外科\", \"dept_sn\": \"0201\"}]\n");

  // The double quotes keep o'neil as one shell argument. The third --init argument then appears
  // verbatim inside the recorded SQL text of the first call.
  RunResult calls = Yzhost("--init 0001 2 \"o'neil\" --dump calls --json");
  EXPECT_EQ(calls.code, 0) << calls.err;
  EXPECT_EQ(calls.out.rfind("[\n {\"server\": \"embedded\", \"kind\": \"open\", \"name\": \"DSP_dict\", \"params\": \"\", "
                            "\"text\": \"select user_name from xt_user where user_mi = 'o'neil'\", \"answer\": \"ok\"},\n",
                            0),
            0u)
      << calls.out;

  // A dataset name that the window lacks is a usage error with code 2, not a failed check.
  RunResult bad = Yzhost("--dump config.cdsNothing");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err, "yzhost: --dump config.cdsNothing: no dataset cdsNothing in window frmConfigEdit\n");
}

// Passing an empty lib lets --check, --version and --help run without naming a module.
TEST(YzhostRun, OptionsAndTheBundledDemo) {
  RunResult check = Yzhost("--check", "");
  EXPECT_EQ(check.code, 0) << check.err;  // the demo built into the program reads well
  EXPECT_EQ(check.out, "1 script(s) read well\n");
  EXPECT_EQ(Yzhost("--version", "").out, "yzhost 0.1.0\n");
  EXPECT_NE(Yzhost("--help", "").out.find("exit codes: 0 all passed"), std::string::npos);
  // --json given with a script, and with no --dump, is refused with code 2.
  EXPECT_EQ(Yzhost("--json pass.yzs").code, 2);

  // A given working directory keeps its own omra.ini and gets the script's edits.
  fs::path dir = fs::temp_directory_path() / ("yzhost-wd-" + std::to_string(::getpid()));
  // The directory name uses the process id, like the other temporary directories in this file.
  fs::create_directories(dir);
  std::ofstream(dir / "omra.ini", std::ios::binary) << "[user]\r\nhospital=0009\r\n";
  std::ofstream(dir / "edit.yzs") << "ini user yp_zy 1011\nexpect ini user hospital = \"0009\"\n";
  // The script is given by absolute path because Yzhost first changes into the scripts directory.
  RunResult wd = Yzhost("--workdir " + dir.string() + " " + (dir / "edit.yzs").string());
  EXPECT_EQ(wd.code, 0) << wd.err;
  // The existing key stays as it was, the new key is appended with the spelling the script gave,
  // and the CRLF endings are kept.
  EXPECT_EQ(Slurp(dir / "omra.ini"), "[user]\r\nhospital=0009\r\nyp_zy=1011\r\n");
  fs::remove_all(dir);

  // A directory is no script (it once passed with no checks).
  RunResult folder = Yzhost(".");
  // A directory given as a script is a usage error with code 2. The message suggests naming the
  // scripts with a glob.
  EXPECT_EQ(folder.code, 2);
  EXPECT_EQ(folder.err, "yzhost: . is a directory, not a script (name its scripts: ./*.yzs) (yzhost --help shows the usage)\n");

  // --keep keeps the temporary working directory and says where it is.
  RunResult kept = Yzhost("--keep pass.yzs");
  // A normal run with --keep still passes, and its output must name the directory it kept.
  EXPECT_EQ(kept.code, 0) << kept.err;
  const std::string marker = "the working directory is kept: ";
  size_t at = kept.out.find(marker);
  ASSERT_NE(at, std::string::npos) << kept.out;
  // Everything after the marker is taken as the path, with only the surrounding whitespace
  // trimmed. The marker line therefore has to be the last thing the run prints.
  fs::path keptDir = yz::text::Trim(kept.out.substr(at + marker.size()));
  EXPECT_TRUE(fs::exists(keptDir / "omra.ini")) << keptDir;
  // The test removes the kept directory itself, since the program leaves it in place.
  fs::remove_all(keptDir);
  // --keep together with --workdir is refused as a usage error.
  EXPECT_EQ(Yzhost("--keep --workdir /tmp/x pass.yzs").code, 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The real module

// The scenario files under real/ run as test cases of their own (tests/yzhost/CMakeLists.txt).

TEST(YzhostReal, TheBundledDemoRunsOnAFreshDirectory) {
  // With no arguments at all, the program runs its bundled demo against the real module.
  RunResult r = Yzhost("", YZHOST_REAL_LIB);
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("The demo is done"), std::string::npos);
  // The demo's closing message breaks its line before "yzhost", and the check includes that
  // newline.
  EXPECT_NE(r.out.find("unless\nyzhost was started with --keep"), std::string::npos) << r.out;
}

// A dataset dump shows the rows as the window does: the row being edited with the value the
// person chose (which 'expect field' reads too; the dump once showed the stored row), lookup
// fields looked up, and the current row marked with its state.
TEST(YzhostReal, ADatasetDumpShowsTheEditInProgress) {
  // The scenario is written to a fresh directory per process and run by absolute path.
  fs::path dir = fs::temp_directory_path() / ("yzhost-dump-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Picks row 2 of cdsOrder, types a bed number, advances the clock by 250 and presses Enter. It
  // then checks the field and dumps the dataset as text and as JSON.
  std::ofstream(dir / "dump.yzs") << "init 000100100 1 00001\n"
                                     "time 2024-05-06 09:00:00\n"
                                     "create lookup\n"
                                     "row frmLookupDemo.cdsOrder 2\n"
                                     "type frmLookupDemo.edtbed \"02\"\n"
                                     "advance 250\n"
                                     "key frmLookupDemo.edtbed Enter\n"
                                     "expect field frmLookupDemo.cdsOrder.bed_no = \"02\"\n"
                                     "dump frmLookupDemo.cdsOrder\n"
                                     "dump frmLookupDemo.cdsOrder json\n";
  RunResult r = Yzhost("--quiet " + (dir / "dump.yzs").string(), YZHOST_REAL_LIB);
  // The directory goes before any check, so a failing expectation cannot leave it behind.
  fs::remove_all(dir);
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  // The text dump starts with a summary line giving the row count, the dataset state, the change
  // count and the current row.
  EXPECT_NE(r.out.find("# 2 rows, state edit, 2 changes, current row 2\n"), std::string::npos) << r.out;
  // Row 2 shows the typed "02" together with its lookup_bed value and is marked as current in the
  // edit state. Row 1 shows every field as null.
  EXPECT_NE(r.out.find("order_code|lookup_order|frequ_code|lookup_frequency|bed_no|lookup_bed\n"
                       "null|null|null|null|null|null\n"
                       "null|null|null|null|02|王淑芬    <- current (edit)\n"),
            std::string::npos)
      << r.out;
  // The JSON dump carries the same current row and state as the text summary.
  EXPECT_NE(r.out.find("\"current\": 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"state\": \"edit\""), std::string::npos) << r.out;
}
