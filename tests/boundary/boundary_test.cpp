// A test host: loads the module with dlopen and drives it through its exports and the
// automation interface, each test in a fresh working directory with its own omra.ini and
// demo database.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <yzauto.h>
#include <yzinput.h>
#include <yzview.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"

namespace {

namespace fs = std::filesystem;
using yz::text::FromGbk;
using yz::text::ToGbk;

// The module's functions, resolved by name as a host does.
struct Module {
  // Null until Load; the module stays loaded for the rest of the process.
  void* handle = nullptr;
  template <class F>
  F Get(const char* name) {
    // A missing export throws and names the export, so the load fails at once instead of a test
    // calling through a null pointer later.
    void* p = dlsym(handle, name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
  }
  // Each pointer takes the type the public headers declare for its export, so the calls below use
  // the headers' signatures.
  decltype(&YzinputInitVariant) init;
  decltype(&ConfigEditOpenWindow) configOpen;
  decltype(&ConfigEditCreateForm) configCreate;
  decltype(&MaininputCreateForm) mainCreate;
  decltype(&btnClose) close;
  decltype(&btnSave) save;
  decltype(&yzauto_session) session;
  decltype(&yzauto_call_count) callCount;
  decltype(&yzauto_call) call;
  decltype(&yzauto_clear_calls) clearCalls;
  decltype(&yzauto_on_modal) onModal;
  decltype(&yzauto_get) get;
  decltype(&yzauto_set) set;
  decltype(&yzauto_click) click;
  decltype(&yzauto_queue_answer) answer;
  decltype(&yzauto_box_count) boxCount;
  decltype(&yzauto_box) box;
  decltype(&yzauto_clear_boxes) clearBoxes;
  decltype(&yzauto_close) closeWindow;
  decltype(&yzauto_sql) sql;
  decltype(&yzauto_host_window) hostWindow;
  decltype(&yzauto_last_error) lastError;
  decltype(&yzauto_set_text) setText;
  decltype(&yzauto_field) field;
  decltype(&yzauto_windows) windows;
  decltype(&yzview_listen) viewListen;
  decltype(&yzview_flush) viewFlush;
  decltype(&yzview_find) viewFind;
  decltype(&yzview_set) viewSet;
  decltype(&yzview_close) viewClose;

  void Load() {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and not in
    // the middle of a test; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    handle = dlopen(YZINPUT_LIB, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    init = Get<decltype(init)>("YzinputInitVariant");
    configOpen = Get<decltype(configOpen)>("ConfigEditOpenWindow");
    configCreate = Get<decltype(configCreate)>("ConfigEditCreateForm");
    mainCreate = Get<decltype(mainCreate)>("MaininputCreateForm");
    close = Get<decltype(close)>("btnClose");
    save = Get<decltype(save)>("btnSave");
    session = Get<decltype(session)>("yzauto_session");
    callCount = Get<decltype(callCount)>("yzauto_call_count");
    call = Get<decltype(call)>("yzauto_call");
    clearCalls = Get<decltype(clearCalls)>("yzauto_clear_calls");
    onModal = Get<decltype(onModal)>("yzauto_on_modal");
    get = Get<decltype(get)>("yzauto_get");
    set = Get<decltype(set)>("yzauto_set");
    click = Get<decltype(click)>("yzauto_click");
    answer = Get<decltype(answer)>("yzauto_queue_answer");
    boxCount = Get<decltype(boxCount)>("yzauto_box_count");
    box = Get<decltype(box)>("yzauto_box");
    clearBoxes = Get<decltype(clearBoxes)>("yzauto_clear_boxes");
    closeWindow = Get<decltype(closeWindow)>("yzauto_close");
    sql = Get<decltype(sql)>("yzauto_sql");
    hostWindow = Get<decltype(hostWindow)>("yzauto_host_window");
    lastError = Get<decltype(lastError)>("yzauto_last_error");
    setText = Get<decltype(setText)>("yzauto_set_text");
    field = Get<decltype(field)>("yzauto_field");
    windows = Get<decltype(windows)>("yzauto_windows");
    viewListen = Get<decltype(viewListen)>("yzview_listen");
    viewFlush = Get<decltype(viewFlush)>("yzview_flush");
    viewFind = Get<decltype(viewFind)>("yzview_find");
    viewSet = Get<decltype(viewSet)>("yzview_set");
    viewClose = Get<decltype(viewClose)>("yzview_close");
  }
};

// Loads the module on first use and shares it with every test. If Load throws, the static is left
// unset and the next call tries again. Because the module's state lasts across tests, SetUp clears
// the recorded calls and boxes.
Module& M() {
  static Module m = [] {
    Module x;
    x.Load();
    return x;
  }();
  return m;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The demo ward's database, made by the module once for the run; each test starts from a copy.
class PreparedDatabase {
 public:
  // The database is built on the first call only; the static's destructor removes its folder when
  // the process exits.
  static const fs::path& Path() {
    static PreparedDatabase db;
    return db.file_;
  }

 private:
  PreparedDatabase() {
    // The process id in the folder name keeps two runs at the same time from sharing a folder.
    dir_ = fs::temp_directory_path() / ("yzb-" + std::to_string(getpid()) + "-prepared");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "ward.db";
    fs::path old = fs::current_path();
    // Init reads omra.ini from the working directory, so the directory changes before the file is
    // written and the call is made.
    fs::current_path(dir_);
    // The appserver value points the module at a SQLite file by its path; the check after Init
    // shows the module created that file.
    std::ofstream(dir_ / "omra.ini", std::ios::binary) << "[server]\r\nappserver=sqlite:" + file_.string() + "\r\n";
    bool made = M().init("000100100", "1", "00001", 0);
    // The old directory is restored before any throw, so a failed preparation does not leave the
    // process inside the temporary folder.
    fs::current_path(old);
    // The calls and message boxes recorded while the database was built would otherwise show up in
    // the first test.
    M().clearCalls();
    M().clearBoxes();
    if (!made || !fs::exists(file_)) throw std::runtime_error("the demo database could not be prepared");
  }
  ~PreparedDatabase() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, file_;
};

class Boundary : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called first, so the prepared database exists (and its own directory changes are over)
    // before this test changes directory.
    const fs::path& prepared = PreparedDatabase::Path();
    // The process id and test name make the folder unique; remove_all clears what a crashed
    // earlier run left behind, since copy_file would fail on an existing file.
    dir_ = fs::temp_directory_path() /
           ("yzb-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(prepared, dir_ / "ward.db");
    old_ = fs::current_path();
    fs::current_path(dir_);
    M().clearCalls();
    M().clearBoxes();
  }
  void TearDown() override {
    // The modal handler points at a ModalWork on the test's stack, so it is cleared before that
    // object is gone.
    M().onModal(nullptr, nullptr);
    // The old directory is restored before the folder is deleted, so the process does not sit in a
    // removed directory.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // omra.ini in GBK; each test keeps its own database file (a copy of the prepared one)
  // through the appserver value.
  void Ini(const std::string& utf8, bool withServer = true) {
    std::string text = utf8;
    // Each call rewrites the whole file; with withServer, a [server] section naming this test's
    // own copy of the database comes first, so the demo database is not used.
    if (withServer) text = "[server]\r\nappserver=sqlite:" + (dir_ / "ward.db").string() + "\r\n" + text;
    std::ofstream(dir_ / "omra.ini", std::ios::binary) << ToGbk(text);
  }
  // Writes the bytes unchanged; ToGbk would turn invalid bytes into '?', so tests that need
  // invalid bytes on disk use this.
  void RawIni(const std::string& bytes) { std::ofstream(dir_ / "omra.ini", std::ios::binary) << bytes; }
  bool Init(const std::string& patient, const std::string& times, const std::string& user) {
    // The host texts go in as GBK, as a host passes them.
    return M().init(ToGbk(patient).c_str(), ToGbk(times).c_str(), ToGbk(user).c_str(), 0x5A5A5A5A);
  }
  std::string S(const char* key) {
    const char* v = M().session(key);
    // A null answer means the key failed; the module's error text goes into the result, so a
    // failed comparison shows why.
    return v ? v : std::string("<error: ") + M().lastError() + ">";
  }
  std::vector<std::string> Calls(const std::string& kind = {}) {
    std::vector<std::string> out;
    for (int i = 0; i < M().callCount(); ++i) {
      // A call record is a line of tab-separated fields; a kind filter matches "\tkind\t" anywhere
      // in it.
      std::string c = M().call(i);
      if (kind.empty() || c.find("\t" + kind + "\t") != std::string::npos) out.push_back(c);
    }
    return out;
  }
  std::vector<std::string> Statements() {
    std::vector<std::string> out;
    // Field 4 of an "open" record is the SQL text that was run.
    for (auto& c : Calls("open")) out.push_back(yz::text::Split(c, '\t')[4]);
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (int i = 0; i < M().boxCount(); ++i) out.push_back(M().box(i));
    return out;
  }
  // The settings file as the module left it, decoded from GBK.
  std::string Ini() { return FromGbk(Read(dir_ / "omra.ini")); }

  fs::path dir_, old_;
};

// Runs a std::function as the modal handler.
struct ModalWork {
  std::function<void(const std::string&)> fn;
  // A plain function that the module can call back; self is the ModalWork that was registered with
  // it.
  static int Call(const char* window, void* self) {
    static_cast<ModalWork*>(self)->fn(window);
    return 0;
  }
};

TEST_F(Boundary, NoSettingsFileGivesEveryDefault) {
  // Without omra.ini there is no appserver, and the module makes its demo database, yzdemo.db, in
  // the working directory.
  ASSERT_TRUE(Init("000100100", "1", "00001"));  // the embedded demo database in this directory
  struct {
    const char* key;
    const char* value;
  } cases[] = {{"yz_input", "2147483661"},          {"yz_confirm", "32768"},
               {"yz_proc", "16711680"},             {"yz_stop", "255"},
               {"NewOrder_report_code", "1000335"}, {"once_order_report_code", "501"},
               {"long_order_report_code", "507"},   {"poison_report_code", "0"},
               {"supply_sql_tag", "128"},           {"OWE_LIMIT", "-13.13"},
               {"appserver", ""},                   {"calc_balance", "1"},
               {"starttime_falg", "0"},             {"yz_limit", "0"},
               {"Auto_InsertDrugOnceOrder", "0"},   {"ONCE_TOP", "0"},
               {"ill_net_search1", "http://127.0.0.1/Pexlink/Trans.aspx?mode=2&SearchString="}};
  // The default yz_input, 2147483661, is 0x8000000D read as an unsigned number.
  for (auto& c : cases) EXPECT_EQ(S(c.key), c.value) << c.key;
  EXPECT_EQ(S("employee_name"), "张主任");
  EXPECT_TRUE(fs::exists(dir_ / "yzdemo.db"));
}

TEST_F(Boundary, SettingsValuesAndNumberForms) {
  struct Case {
    const char* ini;
    const char* key;
    const char* value;
  } cases[] = {{"[user]\r\nOWE_LIMIT=\r\n", "OWE_LIMIT", "-13.13"},
               {"[user]\r\nOWE_LIMIT=0\r\n", "OWE_LIMIT", "0"},
               {"[user]\r\nowe_limit=-500.5\r\n", "OWE_LIMIT", "-500.5"},
               {"[COLOR]\r\nYZ_INPUT=0x8000000D\r\n", "yz_input", "2147483661"},
               {"[color]\r\nyz_confirm=16711680\r\n", "yz_confirm", "16711680"},
               {"[color]\r\nyz_stop=$FF00\r\n", "yz_stop", "65280"},
               {"[report]\r\nlong_order_report_code=abc\r\n", "long_order_report_code", "507"},
               {"[report]\r\nonce_order_report_code=2147483648\r\n", "once_order_report_code", "501"},
               {"[user]\r\nill_net_link_ip=10.1.1.1\r\n", "ill_net_search2",
                "http://10.1.1.1/Pexlink/Trans.aspx?mode=2&SearchString="},
               {"[user]\r\nward_name=内科\r\nsubsys_id=yz\r\n", "subsys_id", "yz"}};
  // Each case writes a new omra.ini and calls Init again, so Init reads the settings anew each
  // time; an empty OWE_LIMIT, "abc" and 2147483648 all give the default, and $FF00 gives 65280.
  for (auto& c : cases) {
    Ini(c.ini);
    ASSERT_TRUE(Init("000100100", "1", "00001")) << c.ini;
    EXPECT_EQ(S(c.key), c.value) << c.ini;
  }
}

TEST_F(Boundary, SessionStatementsAndLookups) {
  Ini("[user]\r\nsubsys_id=yz\r\n");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  EXPECT_EQ(S("user_name"), "zhang");
  EXPECT_EQ(S("admiss_dept"), "0101");
  EXPECT_EQ(S("ward_name"), "内科一病区");
  EXPECT_EQ(S("in_out"), "in");
  EXPECT_EQ(S("order_class"), "3");
  auto st = Statements();
  std::vector<std::string> expected = {
      "select user_name from xt_user where user_mi = '00001'",
      "select name from a_employee_mi where emp_sn = '00001'",
      "select admiss_dept from zy_actpatient where patient_id = '000100100'",
      "select admiss_ward from zy_actpatient where patient_id = '000100100'",
      "select dept_name from zy_adtward where dept_sn = '0101'",
      "select ward_name from zy_adtward where ward_sn = '0111'",
      "select patient_id from zy_actpatient where patient_id = '000100100' and admiss_times = 1",
      "select  a.*,isnull(b.order_class,'1') order_class from a_employee_mi a,a_employee_add_info b where "
      "a.emp_sn*=b.emp_sn and a.emp_sn = '00001'"};
  // Earlier statements may come before these, so only the tail of the list is compared; the size
  // check keeps the subtraction below inside the vector.
  ASSERT_GE(st.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(st.end() - static_cast<long>(expected.size()), st.end()), expected);
  auto methods = Calls("method");
  ASSERT_EQ(methods.size(), 2u);
  // Method records list the arguments as quoted texts joined by "; ".
  EXPECT_NE(methods[0].find("CheckUserFunc\t'zhang'; 'yz'; 'ovhk_yzstop_all'"), std::string::npos) << methods[0];
  EXPECT_NE(methods[1].find("'ovhk_del_yzother'"), std::string::npos);
}

TEST_F(Boundary, UnknownUserAndDischargedAdmission) {
  Ini("");
  // An unknown user and an admission that is no longer in the ward still succeed, with empty
  // lookups.
  ASSERT_TRUE(Init("000100300", "1", "99999"));
  EXPECT_EQ(S("user_name"), "");
  EXPECT_EQ(S("employee_name"), "");
  EXPECT_EQ(S("order_class"), "");
  EXPECT_EQ(S("in_out"), "out");  // this admission is no longer in the ward
  auto methods = Calls("method");
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_NE(methods[0].find("CheckUserFunc\t''; ''; 'ovhk_yzstop_all'"), std::string::npos) << methods[0];
}

TEST_F(Boundary, QuotesInHostTextsCannotChangeAStatement) {
  Ini("");
  // Both host texts carry quotes meant to end the SQL literal early.
  ASSERT_TRUE(Init("0001' or '1'='1", "1", "00001' --"));
  EXPECT_EQ(S("in_out"), "out");
  EXPECT_EQ(S("user_name"), "");
  for (auto& st : Statements()) {
    // Every quote that came from the host is doubled, so each literal stays one literal.
    if (st.find("0001") != std::string::npos && st.find("zy_actpatient") != std::string::npos) {
      EXPECT_NE(st.find("'0001'' or ''1''=''1'"), std::string::npos) << st;
    }
  }
  // An admission number that is not a whole number never reaches SQL: the call ends early.
  M().clearCalls();
  EXPECT_FALSE(Init("000100100", "1 or 1=1", "00001"));
  EXPECT_TRUE(Statements().empty());
  auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("is not a valid admission number"), std::string::npos);
}

TEST_F(Boundary, BadSettingsFileLoadsDefaultsOrEndsEarly) {
  // Invalid GBK bytes, an overlong value and a non-numeric integer: defaults, no crash.
  RawIni("[server]\r\nappserver=sqlite:" + (dir_ / "ward.db").string() + "\r\n[user]\r\nsubsys_id=a\xFF\xFE" +
         "b\r\nhospital=" + std::string(5000, 'h') + "\r\nAuthorize_MaxTime=12x\r\n[Selected]\r\nsupply_sql_tag=\xB2\xBB\r\n");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  // "12x" is not an integer, so the default 0 comes back; the non-numeric supply_sql_tag gives its
  // default 128.
  EXPECT_EQ(S("Authorize_MaxTime"), "0");
  EXPECT_EQ(S("supply_sql_tag"), "128");
  // The 5000-byte value is cut to 2047 bytes, the same limit ProfileFile keeps.
  EXPECT_EQ(S("hospital").size(), 2047u);
  EXPECT_EQ(S("subsys_id").substr(0, 1), "a");
  // A page offset that is not a number ends the set-up early: the export returns false,
  // shows why, and the fields read before keep their new values.
  Ini("[user]\r\nyz_limit=1\r\nONCE_TOP=abc\r\n");
  M().clearBoxes();
  // ONCE_TOP is read after patient_id and yz_limit, so those keep their new values although Init
  // answers false.
  EXPECT_FALSE(Init("000100300", "1", "00001"));
  EXPECT_EQ(S("patient_id"), "000100300");
  EXPECT_EQ(S("yz_limit"), "1");
  ASSERT_EQ(M().boxCount(), 1);
  EXPECT_NE(std::string(M().box(0)).find("'abc' is not a valid floating point value"), std::string::npos);
}

TEST_F(Boundary, CommandsReachTheEntryWindowOnlyWhileItLives) {
  // Before any entry window the commands touch nothing and say so.
  EXPECT_TRUE(M().save());
  EXPECT_STREQ(M().close(), "0");
  EXPECT_NE(S("exports_without_window").find("btnSave,btnClose"), std::string::npos);
  // An embedded entry window: the handle, the texts, and a close that frees it.
  Ini("[user]\r\nnoconfirm_show=1\r\n");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  const char* info = nullptr;
  // The create call answers a nonzero handle and sets info to a GBK text.
  EXPECT_NE(M().mainCreate(M().hostWindow(), &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(FromGbk(info), "返回信息");
  EXPECT_NE(std::string(M().windows()).find("frmMainInput"), std::string::npos);
  EXPECT_TRUE(M().save());
  EXPECT_STREQ(M().close(), "0");
  // After btnClose the window list no longer has the entry window.
  EXPECT_EQ(std::string(M().windows()).find("frmMainInput"), std::string::npos);
  // The released window is never reached again.
  EXPECT_TRUE(M().save());
  EXPECT_STREQ(M().close(), "0");
}

class ConfigWindow : public Boundary {
 protected:
  // Opens the parameter window modally; `work` runs while it is open.
  void Open(const std::function<void()>& work) {
    // The handler runs while the window is open modally: it checks the window's name, runs work,
    // and closes the window with 2 if work left it open, so that configOpen can return.
    ModalWork w{[&](const std::string& window) {
      EXPECT_EQ(window, "frmConfigEdit");
      work();
      if (std::string(M().windows()).find("frmConfigEdit") != std::string::npos) M().closeWindow("frmConfigEdit", 2);
    }};
    // w lives only until Open returns; TearDown clears the handler.
    M().onModal(&ModalWork::Call, &w);
    const char* info = nullptr;
    EXPECT_TRUE(M().configOpen(&info));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(FromGbk(info), "返回信息");
  }
  std::string Get(const char* control, const char* prop) {
    const char* v = M().get("frmConfigEdit", control, prop);
    return v ? v : std::string("<error: ") + M().lastError() + ">";
  }
};

TEST_F(ConfigWindow, LoadsTheSessionValues) {
  Ini("[user]\r\nyp_zy=1011\r\nyp_nono=1\r\nstarttime_falg=5\r\nact_order_no_table=yz_configure_yz\r\n");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  Open([&] {
    EXPECT_EQ(Get("", "Caption"), "系统参数维护");
    EXPECT_EQ(Get("cbxDept", "Text"), "0101  内科");
    EXPECT_EQ(Get("cbxWard", "Text"), "0111  内科一病区");
    EXPECT_EQ(Get("grdCyNoNo", "ItemIndex"), "1");
    // starttime_falg=5 is past the last of the three items, so the last one, index 2, is shown.
    EXPECT_EQ(Get("rgpStartTime", "ItemIndex"), "2");  // beyond the last item: the last
    EXPECT_EQ(Get("grdtimeset", "ItemIndex"), "1");
    EXPECT_EQ(Get("RadioGroup1", "ItemIndex"), "1");  // absent yz_frequence shows 自动
    EXPECT_EQ(Get("chkActOrderNo", "Checked"), "True");
    EXPECT_EQ(Get("chkNoComfirmShow", "Checked"), "True");
    EXPECT_STREQ(M().field("frmConfigEdit", "cdsYPzy", "group_no"), "1011");
    EXPECT_EQ(Get("DBLookupComboBox1", "Text"), "住院西药房");
  });
}

TEST_F(ConfigWindow, SaveWithoutChangesWritesOnlyItsKeys) {
  Ini("");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  std::string before = Ini();
  Open([&] {
    M().set("frmConfigEdit", "grdtimeset", "ItemIndex", "1");  // not what is saved
    // The queued answer goes to the question that the click asks; 2 keeps the window open.
    M().answer(2);  // Cancel: stay
    EXPECT_EQ(M().click("frmConfigEdit", "btnPost1"), 0) << M().lastError();
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(yz::text::Split(boxes[0], '\t')[1], "新参数必须在重启应用程序后才生效，是否重启？");
    // The window stays open with the values already written.
    EXPECT_NE(std::string(M().windows()).find("frmConfigEdit"), std::string::npos);
  });
  std::string after = Ini();
  for (const char* line : {"starttime_falg=0", "yz_frequence=1", "yp_nono=0", "yp_use=0", "D_Printer_Index=",
                           "V_Printer_Index=", "act_order_no_table=0", "noconfirm_show=0",
                           "Auto_InsertDrugOnceOrder=0"})
    EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
  // Values that were not changed are not written for these keys.
  for (const char* key : {"dept_sn", "ward_sn", "dept_name", "yp_zy", "yp_Cydy", "yp_cy"})
    EXPECT_EQ(after.find(std::string(key) + "="), std::string::npos) << key;
  // The file still begins with the lines it had up to its [server] header: the save rewrites keys
  // in place and adds the others after them.
  EXPECT_EQ(after.find(before.substr(0, before.find("[server]") + 8)), 0u);
}

TEST_F(ConfigWindow, PrinterListsShowAndSaveTheirPositions) {
  // YZ_PRINTERS gives the printer list as names separated by ';'.
  setenv("YZ_PRINTERS", "病区打印机;PDF", 1);
  Ini("[user]\r\nD_Printer_Index=1\r\nV_Printer_Index=7\r\n");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  Open([&] {
    EXPECT_EQ(Get("cbxDetailPrinter", "Items"), "病区打印机\nPDF");
    EXPECT_EQ(Get("cbxDetailPrinter", "ItemIndex"), "1");
    // Index 7 is past the two printers, so none is chosen; the saved value below is the new
    // choice, 0.
    EXPECT_EQ(Get("cbxVisPrinter", "ItemIndex"), "-1");  // beyond the list: none chosen
    M().set("frmConfigEdit", "cbxVisPrinter", "ItemIndex", "0");
    M().answer(2);
    M().click("frmConfigEdit", "btnPost1");
  });
  unsetenv("YZ_PRINTERS");
  EXPECT_NE(Ini().find("D_Printer_Index=1"), std::string::npos);
  EXPECT_NE(Ini().find("V_Printer_Index=0"), std::string::npos);
}

TEST_F(ConfigWindow, ChangedValuesAndRestart) {
  Ini("");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  Open([&] {
    M().set("frmConfigEdit", "rgpStartTime", "ItemIndex", "2");
    M().set("frmConfigEdit", "RadioGroup1", "ItemIndex", "0");
    // Choosing another department changes the ward shown with it.
    M().setText("frmConfigEdit", "cbxDept", "0201  外科");
    EXPECT_EQ(Get("cbxWard", "Text"), "0211  外科一病区");
    // 1 answers OK to the restart question, which sets the session's restart_requested.
    M().answer(1);  // OK: restart
    M().click("frmConfigEdit", "btnPost1");
  });
  std::string ini = Ini();
  EXPECT_NE(ini.find("starttime_falg=2"), std::string::npos);
  EXPECT_NE(ini.find("yz_frequence=0"), std::string::npos);
  EXPECT_NE(ini.find("dept_sn=0201"), std::string::npos);
  EXPECT_NE(ini.find("dept_name=外科"), std::string::npos);
  EXPECT_NE(ini.find("ward_sn=0211"), std::string::npos);
  EXPECT_EQ(S("restart_requested"), "1");
}

TEST_F(ConfigWindow, FailedSaveSaysSoAndStaysOpen) {
  Ini("");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  // A folder with the name of the temporary file keeps the save from making it, so the save fails.
  fs::create_directories(dir_ / "omra.ini.tmp");  // the file cannot be replaced
  Open([&] {
    M().answer(1);
    M().click("frmConfigEdit", "btnPost1");
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(yz::text::Split(boxes[0], '\t')[1], "保存失败，请重试");
    EXPECT_NE(std::string(M().windows()).find("frmConfigEdit"), std::string::npos);
  });
}

TEST_F(ConfigWindow, EmbeddedIntoAHostWindow) {
  Ini("");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  intptr_t host = M().hostWindow();
  const char* info = nullptr;
  // Embedded in a host window, the parameter window fills its parent and has no border.
  YzWindow w = M().configCreate(host, &info);
  EXPECT_NE(w, 0);
  EXPECT_EQ(FromGbk(info), "返回信息");
  EXPECT_EQ(Get("", "Align"), "alClient");
  EXPECT_EQ(Get("", "BorderStyle"), "bsNone");
  // Closed with 0, the embedded window leaves the window list.
  M().closeWindow("frmConfigEdit", 0);
  EXPECT_EQ(std::string(M().windows()).find("frmConfigEdit"), std::string::npos);
}

// What a front end hears through the view interface, batch by batch.
struct ViewRecord {
  struct Event {
    int kind;
    yzview_id id, parent;
    std::string cls, name, value;
  };
  std::vector<std::vector<Event>> batches;
  // Each call from the module is one batch; the texts are copied into strings owned by the record.
  static void Listen(const yzview_event* e, int n, void* self) {
    auto& batches = static_cast<ViewRecord*>(self)->batches;
    batches.emplace_back();
    for (int i = 0; i < n; ++i) batches.back().push_back({e[i].kind, e[i].id, e[i].parent, e[i].class_name, e[i].name, e[i].value});
  }
};

TEST_F(ConfigWindow, ViewTellsEachChangeOnceWithItsValueAtTheEndOfTheEvent) {
  Ini("");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  ViewRecord rec;
  // rec is on the stack, so the listener is removed at the end of the test.
  ASSERT_EQ(M().viewListen(&ViewRecord::Listen, &rec), 0);
  const char* info = nullptr;
  M().configCreate(M().hostWindow(), &info);
  // Pending events come out as one batch here.
  M().viewFlush();
  ASSERT_EQ(rec.batches.size(), 1u);
  // The window's batch: each component before its properties and after its parent, each
  // property once, with the value the module holds now.
  std::set<yzview_id> made;
  std::set<std::pair<yzview_id, std::string>> told;
  std::map<std::string, yzview_id> ids;
  for (auto& e : rec.batches[0]) {
    if (e.kind == YZVIEW_CREATED) {
      // A parent of 0 marks a top-level component; any other parent must already have been
      // created.
      EXPECT_TRUE(e.parent == 0 || made.count(e.parent)) << e.name;
      made.insert(e.id);
      ids[e.name] = e.id;
    }
    if (e.kind != YZVIEW_CHANGED) continue;
    EXPECT_TRUE(made.count(e.id)) << e.name;
    // Each pair of component and property is told at most once in the batch.
    EXPECT_TRUE(told.insert({e.id, e.name}).second) << "told twice: " << e.name;
  }
  ASSERT_TRUE(ids.count("frmConfigEdit") && ids.count("btnPost1"));
  std::string caption;
  for (auto& e : rec.batches[0])
    if (e.kind == YZVIEW_CHANGED && e.id == ids["btnPost1"] && e.name == "Caption") caption = e.value;
  // The Caption told is the one the module holds now.
  EXPECT_EQ(caption, Get("btnPost1", "Caption"));
  EXPECT_EQ(M().viewFind("frmConfigEdit", "btnPost1"), ids["btnPost1"]);

  // A change: only that control's changed properties, once each; an unchanged value tells nothing.
  rec.batches.clear();
  yzview_id button = ids["btnPost1"];
  // A changed Width tells Width and Height, since the toolkit reports the size as one.
  ASSERT_EQ(M().viewSet(button, "Width", "120"), 0);
  ASSERT_EQ(rec.batches.size(), 1u);
  std::set<std::string> names;
  for (auto& e : rec.batches[0]) {
    EXPECT_EQ(e.id, button);
    names.insert(e.name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Width", "Height"}));  // the toolkit tells the size as one
  rec.batches.clear();
  // Setting the same value again tells nothing at all.
  ASSERT_EQ(M().viewSet(button, "Width", "120"), 0);
  EXPECT_TRUE(rec.batches.empty());

  // Closing frees the embedded window in the same event: it and its components go, each told
  // once, and nothing else of them comes.
  rec.batches.clear();
  ASSERT_EQ(M().viewClose(ids["frmConfigEdit"]), 0);
  ASSERT_EQ(rec.batches.size(), 1u);
  std::set<yzview_id> gone;
  for (auto& e : rec.batches[0]) {
    if (e.kind == YZVIEW_DESTROYED) {
      EXPECT_TRUE(gone.insert(e.id).second);
    } else {
      // After the close, no event other than a removal may name a component created in the first
      // batch.
      EXPECT_FALSE(made.count(e.id)) << "told of a gone component: " << e.name;
    }
  }
  EXPECT_TRUE(gone.count(ids["frmConfigEdit"]) && gone.count(button));
  M().viewListen(nullptr, nullptr);
}

// The loading splash is made and freed inside MaininputCreateForm: a front end never hears of it.
TEST_F(Boundary, ViewNeverTellsOfAWindowMadeAndGoneInsideOneEvent) {
  Ini("[user]\r\nnoconfirm_show=1\r\n");
  ASSERT_TRUE(Init("000100100", "1", "00001"));
  ViewRecord rec;
  ASSERT_EQ(M().viewListen(&ViewRecord::Listen, &rec), 0);
  const char* info = nullptr;
  // The entry window is made here; the splash of class TfrmLogo is made and freed inside the same
  // call.
  ASSERT_NE(M().mainCreate(M().hostWindow(), &info), 0);
  M().viewFlush();
  bool entry = false, splash = false;
  for (auto& b : rec.batches)
    for (auto& e : b) {
      entry = entry || (e.kind == YZVIEW_CREATED && e.name == "frmMainInput");
      splash = splash || e.cls == "TfrmLogo";
    }
  EXPECT_TRUE(entry);
  // No event of any batch names the splash's class.
  EXPECT_FALSE(splash);
  // Closing frees the entry window before the listener is removed.
  EXPECT_STREQ(M().close(), "0");
  M().viewListen(nullptr, nullptr);
}

}  // namespace

