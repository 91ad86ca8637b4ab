// yzhost: the host program of the order-entry module. It loads libyzinput.so, calls its
// exports the way a clinical workstation does, and runs scenario scripts that work the
// module's windows through its automation interface (docs/scripting.md).
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module.h"
#include "platform/base/text.h"
#include "script.h"

namespace fs = std::filesystem;

namespace yzhost {
// Parsed under the name demo.yzs and run only when no script is named on the command line.
extern const char* const kDemoScript;  // demo.yzs, built into the program
}

namespace {

using namespace yzhost;

// The demo ward's session: a patient in bed 01 of the medical ward and its head doctor.
constexpr const char* kDemoPatient = "000100100";
// Used by --dump and --gui when --init is not given, as the three arguments of the init word.
constexpr const char* kDemoAdmission = "1";
constexpr const char* kDemoUser = "00001";

// Printed by --help, followed by WordsHelp() and kExitCodes, so the text ends on the heading that
// the word list comes under.
const char* kUsage =
    "usage: yzhost [options] [SCRIPT.yzs ...]\n"
    "       yzhost [options] [--init PATIENT ADMISSION USER] --dump WHAT [--json]\n"
    "\n"
    "With no script yzhost runs its bundled demo on the demo ward.\n"
    "\n"
    "options:\n"
    "  --lib PATH       the module to load (default: $YZINPUT_LIB, else the libyzinput.so of\n"
    "                   this build tree, else next to yzhost, else the loader's search path)\n"
    "  --workdir DIR    run in DIR (created when missing; an omra.ini is written when it has\n"
    "                   none). Default: a fresh temporary directory, removed afterwards\n"
    "  --keep           keep that temporary directory (omra.ini, yzdemo.db) and print its path\n"
    "  --appserver NAME the appserver of the omra.ini written for a fresh working directory\n"
    "                   (host:port of a yzserver; docs/scripting.md, \"Through a yzserver\")\n"
    "  --site-key-file F, --server-ca F\n"
    "                   its site_key_file and server_ca (how the module is trusted by the\n"
    "                   yzserver and trusts it)\n"
    "  --quiet          print only failures and dumps\n"
    "  --check          only check the scripts' wording; the module is not loaded\n"
    "  --init P A U     the session for --dump (default: the demo patient and doctor)\n"
    "  --dump WHAT      print WHAT after the session set-up: main, group or config (the window,\n"
    "                   created embedded), config.DATASET, calls, boxes or windows\n"
    "  --json           --dump as JSON\n"
    "  --gui            show the entry window on screen (Qt 6) for the --init session (default:\n"
    "                   the demo patient and doctor), worked with keyboard and mouse\n"
    "  --gui-window W   the window --gui shows: main (default), group, config or lookup\n"
    "  --gui-check DIR  the on-screen front end's self-check (what the test suite runs under\n"
    "                   Xvfb); its picture is written into DIR\n"
    "  --version, --help\n"
    "\n"
    "script words (docs/scripting.md has the whole language):\n";

const char* kExitCodes =
    "\n"
    "exit codes: 0 all passed, 1 an expectation failed, 2 a script or usage error,\n"
    "            3 the module could not be loaded\n";

// The settings file of a fresh working directory: a working ward of the demo hospital on the
// embedded servers (no appserver). The pharmacies are those of the demo ward (drugs are offered
// only from the pharmacies named here), the report codes those of its order sheets, new-order
// print and poison form; the banner computes the money from deposits and charges. Everything
// else reads its default.
const char* kDefaultIni =
    "; Workstation settings of the order-entry module, written by yzhost.\r\n"
    "[server]\r\n"
    "appserver=\r\n"
    "[user]\r\n"
    "subsys_id=\r\n"
    "hospital=0001\r\n"
    "yp_zy=1011\r\n"
    "yp_zc=1012\r\n"
    "yp_cy=1013\r\n"
    "yp_kf=1014\r\n"
    "yp_cydy=1015\r\n"
    "yp_dsy=1016\r\n"
    "yp_pjzx=1017\r\n"
    "calc_balance=1\r\n"
    "[report]\r\n"
    "once_order_report_code=501\r\n"
    "long_order_report_code=507\r\n"
    "NewOrder_report_code=1000335\r\n"
    "poison_report_code=1000336\r\n"
    "[Selected]\r\n"
    "supply_sql_tag=128\r\n";

// Follows the /proc/self/exe link to the directory of the running program. One byte is held back
// because readlink does not end the text with a NUL. Any failure gives an empty string, which is
// then passed on to DefaultLibraryPath and DefaultGuiPath.
std::string ExeDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return fs::path(buf).parent_path().string();
}

// Returns kScriptError so the caller can return it as the exit code. Usage mistakes therefore
// share an exit code with script errors.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "yzhost: %s (yzhost --help shows the usage)\n", message.c_str());
  return kScriptError;
}

// Filled by Main's argument loop and then checked as a whole. init holds three values only when
// --init was given. server keeps the options in command-line order, and a repeated option gives a
// repeated key.
struct Options {
  std::string lib, workdir;
  std::vector<std::pair<std::string, std::string>> server;  // [server] keys of a fresh omra.ini
  bool quiet = false, check = false, json = false, keep = false, gui = false;
  std::string dump, guiCheck, guiWindow = "main";
  std::vector<std::string> init;
  std::vector<std::string> scripts;
};

// Removes the temporary working directory when yzhost made one.
struct TempDir {
  // Empty when --keep or --workdir was given, so the destructor leaves the directory alone.
  std::string path;
  // The error_code overload keeps removal failures from throwing. Main declares this before the
  // Module, so the directory is removed after the module is destroyed.
  ~TempDir() {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Reads the options and rejects bad combinations. Next it parses every script, fixes the library
// path, then makes and enters the working directory with an omra.ini. Only after that does it load
// the module and take one of three paths: the GUI, a single dump, or the scripts in order. The
// value returned is the exit code.
int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i past the option's value. It gives null when the option is the last argument, so a
    // trailing --lib becomes a usage error.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(WordsHelp().c_str(), stdout);
      std::fputs(kExitCodes, stdout);
      return kPassed;
    } else if (a == "--version") {
      std::printf("yzhost %s\n", YZ_VERSION);
      return kPassed;
    } else if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--gui") {
      o.gui = true;
    } else if (a == "--gui-window") {
      const char* v = value();
      // The window name is not checked here; RunGui receives it as written.
      if (!v || !*v) return UsageError(a + " needs main, group, config or lookup");
      o.gui = true;
      o.guiWindow = v;
    } else if (a == "--gui-check") {
      const char* v = value();
      if (!v || !*v) return UsageError(a + " needs a folder");
      o.gui = true;
      // Made absolute now because the later chdir would otherwise change what a relative folder
      // means.
      o.guiCheck = fs::absolute(v).string();
    } else if (a == "--appserver" || a == "--site-key-file" || a == "--server-ca") {
      const char* v = value();
      if (!v || !*v) return UsageError(a + " needs a value");
      // The [server] key that the option becomes in a fresh omra.ini.
      std::string key = a == "--appserver" ? "appserver" : a == "--site-key-file" ? "site_key_file" : "server_ca";
      o.server.emplace_back(key, v);
    } else if (a == "--lib" || a == "--workdir" || a == "--dump") {
      const char* v = value();
      if (!v || !*v) return UsageError(a + " needs a value");
      (a == "--lib" ? o.lib : a == "--workdir" ? o.workdir : o.dump) = v;
    } else if (a == "--init") {
      // Three more arguments must follow. For example, with argc 5 and --init at i 1, argv[2] to
      // argv[4] are taken and i moves to 4.
      if (i + 3 >= argc) return UsageError("--init needs PATIENT ADMISSION USER");
      o.init = {argv[i + 1], argv[i + 2], argv[i + 3]};
      i += 3;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option " + a);
    } else {
      o.scripts.push_back(a);
    }
  }
  // These checks run before anything is read, made or loaded.
  if (!o.dump.empty() && !o.scripts.empty()) return UsageError("--dump runs without scripts");
  if (o.json && o.dump.empty()) return UsageError("--json goes with --dump");
  if (!o.init.empty() && o.dump.empty() && !o.gui)
    return UsageError("--init goes with --dump or --gui (scripts use the word init)");
  if (o.gui && (!o.dump.empty() || !o.scripts.empty() || o.check))
    return UsageError("--gui shows the entry window; it runs without --dump, --check or scripts");
  if (o.keep && !o.workdir.empty()) return UsageError("--keep keeps the temporary directory; --workdir is never removed");

  // Every script is read and parsed before anything runs.
  std::vector<Script> scripts;
  // --dump and --gui take no scripts, so nothing is parsed for them.
  if (o.dump.empty() && !o.gui) {
    if (o.scripts.empty()) {
      scripts.emplace_back();
      std::string error;
      if (!ParseScript(kDemoScript, "demo.yzs", scripts.back(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kScriptError;
      }
    }
    for (auto& path : o.scripts) {
      std::string body, error;
      std::error_code dirError;
      // A directory would otherwise reach ReadWhole; this gives a clearer message that suggests
      // its .yzs files.
      if (fs::is_directory(path, dirError))
        return UsageError(path + " is a directory, not a script (name its scripts: " +
                          (fs::path(path) / "*.yzs").string() + ")");
      if (!ReadWhole(path, body)) return UsageError("cannot read the script " + path);
      scripts.emplace_back();
      if (!ParseScript(body, path, scripts.back(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kScriptError;
      }
    }
  }
  // Returns before a working directory is made or the module is loaded.
  if (o.check) {
    if (!o.quiet) std::printf("%zu script(s) read well\n", scripts.size());
    return kPassed;
  }

  // The library path is fixed before the working directory changes.
  std::string lib = o.lib.empty() ? DefaultLibraryPath(ExeDir()) : o.lib;
  // A bare file name is left as it is, for the loader's search path. A path with a slash is made
  // absolute because chdir comes next.
  if (lib.find('/') != std::string::npos) lib = fs::absolute(lib).lexically_normal().string();

  TempDir temp;
  std::string workdir = o.workdir;
  std::error_code ec;
  if (workdir.empty()) {
    std::string tmpl = (fs::temp_directory_path(ec) / "yzhost-XXXXXX").string();
    // mkdtemp writes the generated name into its argument, so it needs a writable NUL-terminated
    // copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) return UsageError("cannot make a working directory in " + tmpl);
    workdir = buf.data();
    // With --keep the path stays empty and TempDir keeps the directory.
    if (!o.keep) temp.path = workdir;
  } else {
    fs::create_directories(workdir, ec);
    if (ec) return UsageError("cannot make the working directory " + workdir + ": " + ec.message());
  }
  if (::chdir(workdir.c_str()) != 0) return UsageError("cannot enter the working directory " + workdir);
  // An existing omra.ini, for example in a reused --workdir, is never rewritten, and the server
  // options are then ignored.
  if (!fs::exists("omra.ini")) {
    std::string text = kDefaultIni;
    const std::string empty = "appserver=\r\n";
    std::string serverKeys;
    bool appserverGiven = false;
    for (const auto& [key, v] : o.server) {
      serverKeys += key + "=" + v + "\r\n";
      appserverGiven = appserverGiven || key == "appserver";
    }
    // The empty appserver line is swapped for the given keys. With only --server-ca ca.pem it
    // stays and gains "server_ca=ca.pem" below it. With --appserver h:9000 it becomes
    // "appserver=h:9000".
    text.replace(text.find(empty), empty.size(), (appserverGiven ? "" : empty) + serverKeys);
    std::ofstream ini("omra.ini", std::ios::binary);
    // Binary mode keeps the \r\n line ends, and the text is written in GBK.
    ini << yz::text::ToGbk(text);
    if (!ini) return UsageError("cannot write omra.ini in " + workdir);
  }

  Module m;
  std::string error;
  if (!LoadModule(lib, m, error)) {
    std::fprintf(stderr, "yzhost: %s\n", error.c_str());
    return kLoadError;
  }
  // A null stream makes Runner print nothing but failures to stderr, which is what --quiet means.
  std::FILE* out = o.quiet ? nullptr : stdout;
  if (o.gui) {
    std::vector<std::string> who = o.init.empty()
                                       ? std::vector<std::string>{kDemoPatient, kDemoAdmission, kDemoUser}
                                       : o.init;
    // The GUI path returns straight away, with no Runner and no scripts.
    return RunGui(m, DefaultGuiPath(ExeDir()), who, o.guiWindow, o.guiCheck);
  }
  Runner runner(m, out, stderr);

  if (!o.dump.empty()) {
    std::vector<std::string> who = o.init.empty()
                                       ? std::vector<std::string>{kDemoPatient, kDemoAdmission, kDemoUser}
                                       : o.init;
    // The dump of a window creates it first, embedded into a host window.
    std::string what = o.dump, kind = what.substr(0, what.find('.'));
    // Every dump starts with a session, so the generated script begins with init on the chosen
    // patient, admission and user.
    std::string script = "init \"" + who[0] + "\" \"" + who[1] + "\" \"" + who[2] + "\"\n";
    static const struct {
      const char *kind, *window;
    } kinds[] = {{"main", "frmMainInput"}, {"group", "frm_groupyz_input"}, {"config", "frmConfigEdit"}};
    // A dump named by either short name or window name first creates that window. For example,
    // "config.DATASET" adds "create config" and becomes "frmConfigEdit.DATASET". A name such as
    // "boxes" matches nothing and creates no window.
    for (auto& k : kinds) {
      if (kind == k.kind || kind == k.window) {
        script += std::string("create ") + k.kind + "\n";
        what = k.window + what.substr(kind.size());
      }
    }
    Script s;
    if (!ParseScript(script, "--dump", s, error)) return UsageError(error);
    // If the set-up fails, its code is returned and nothing is dumped.
    int rc = runner.Run(s);
    if (rc != kPassed) return rc;
    rc = runner.Dump(what, o.json);
    if (rc != kPassed) {
      // Uses the module's own last error, if it has one, to explain why the dump failed.
      std::string e = m.LastError();
      std::fprintf(stderr, "yzhost: --dump %s: %s\n", o.dump.c_str(), e.empty() ? "nothing to dump" : e.c_str());
    }
    return rc;
  }

  if (out) std::fprintf(out, "yzhost %s: module %s, working directory %s\n", YZ_VERSION, lib.c_str(), workdir.c_str());
  // All scripts run in order on one Runner and one loaded module, and the first one that does not
  // pass ends the run with its code.
  for (auto& s : scripts) {
    if (out && scripts.size() > 1) std::fprintf(out, "== %s\n", s.file.c_str());
    int rc = runner.Run(s);
    if (rc != kPassed) {
      if (o.keep) std::fprintf(stderr, "yzhost: the working directory is kept: %s\n", workdir.c_str());
      return rc;
    }
  }
  // runner.Checks() counts the checks across all the scripts that ran.
  if (out) std::fprintf(out, "passed: %d check(s) in %zu script(s)\n", runner.Checks(), scripts.size());
  if (out && o.keep) std::fprintf(out, "the working directory is kept: %s\n", workdir.c_str());
  return kPassed;
}

}  // namespace

int main(int argc, char** argv) {
  // Output piped into a pager that quits early must not kill yzhost before it removes its
  // temporary working directory.
  std::signal(SIGPIPE, SIG_IGN);
  return Main(argc, argv);
}
