// Binding of the drug-knowledge and case-registration libraries, against the stand-in
// libraries: each test works in a fresh directory where it places the stand-in it needs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "knowledge/druglibrary.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"
#include "remote/callrecord.h"

namespace yz::test {
namespace {

namespace fs = std::filesystem;
using knowledge::Entry;

const std::string kAllEntries[] = {"YpZyInit",       "YpZyForm",       "YpZyTs",        "YpZySendPatient",
                                   "YpZyFx",         "YpZySave",       "ReleaseYpFunc", "YpZyClearAlert",
                                   "KnowledgeBase",  "SetWarnDrug",    "GetCheckResult", "PassDoCommand",
                                   "YPZySetQueryDrug", "GetCheckEnable"};

data::PacketColumn Col(const char* name, data::FieldType type, int size = 0) {
  data::PacketColumn c;
  c.name = name;
  c.type = type;
  c.size = size;
  return c;
}

data::DataPacket PatientPacket() {
  data::DataPacket p;
  p.columns = {Col("patient_id", data::FieldType::String, 12), Col("admiss_times", data::FieldType::SmallInt),
               Col("name", data::FieldType::String, 20), Col("bed_no", data::FieldType::String, 6)};
  p.rows.push_back({data::RowStatus::Unmodified, {Variant("000100001"), Variant(1), Variant("张三"), Variant("12")}});
  return p;
}

data::DataPacket OrdersPacket() {
  data::DataPacket p;
  p.columns = {Col("act_order_no", data::FieldType::Integer), Col("order_name", data::FieldType::String, 64),
               Col("Serial", data::FieldType::String, 2)};
  p.rows.push_back({data::RowStatus::Unmodified, {Variant(1024), Variant("阿莫西林胶囊"), Variant("01")}});
  p.rows.push_back({data::RowStatus::Unmodified, {Variant(1025), Variant("血常规"), Variant("**")}});
  return p;
}

data::DataPacket SingleOrderPacket() {
  data::DataPacket p = OrdersPacket();
  p.rows.pop_back();
  return p;
}

// Whether the process still has the library at `path` loaded.
bool StillLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

class KnowledgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "yzknowledge-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    ui::App().Reset();
    remote::ClearCallRecord();
  }
  void TearDown() override {
    // Whatever a test left bound goes quietly.
    Ini("");
    knowledge::Library().Release();
    knowledge::CloseCaseRegistration();
    ui::App().Reset();
    remote::ClearCallRecord();
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Places a stand-in in the working directory under the name the module looks for.
  static void Place(const char* stub, const char* name) { fs::create_symlink(stub, name); }
  static void PlaceDrugLibrary(const char* stub) { Place(stub, knowledge::kDrugLibraryFile); }
  static void PlaceCaseLibrary() { Place(YZ_STUB_YG_CLIENT, knowledge::kCaseLibraryFile); }
  static void Ini(const std::string& text) { std::ofstream("omra.ini", std::ios::binary) << text; }
  static std::string Here(const char* name) { return (fs::current_path() / name).string(); }

  // The stand-in's call log: one line per call, its fields as received (GBK).
  static std::vector<std::vector<std::string>> Log(const char* file) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(text::Split(line, '\t'));
    return lines;
  }

  fs::path home_, dir_;
};

TEST_F(KnowledgeTest, WithoutLibraryNothingIsBoundOrCalled) {
  auto& lib = knowledge::Library();
  EXPECT_FALSE(lib.Load());
  EXPECT_FALSE(lib.Loaded());
  EXPECT_FALSE(lib.LoadError().empty());
  for (int i = 0; i < knowledge::kEntryCount; ++i) EXPECT_FALSE(lib.Has(static_cast<Entry>(i))) << i;

  const auto patient = PatientPacket(), orders = OrdersPacket();
  lib.YpZyInit(knowledge::InitPacket("", "0001", "王医生", "1010", "2010", "内科"));
  lib.YpZyForm(patient, orders, "1024");
  lib.YpZyTs(patient, orders, "1024", 1, 2, 3, 4);
  lib.YpZySendPatient(patient);
  lib.YpZyFx(patient, orders, "1024");
  lib.YpZySave(patient, orders, "1024");
  lib.YpZyClearAlert();
  lib.KnowledgeBase(101);
  lib.SetWarnDrug("1024");
  EXPECT_EQ(lib.GetCheckResult("1024"), std::nullopt);
  lib.PassDoCommand(3);
  lib.YPZySetQueryDrug(orders);
  EXPECT_EQ(lib.GetCheckEnable(3), std::nullopt);
  lib.Release();

  EXPECT_FALSE(knowledge::CaseRegister("", "h", "s", "u", "p", 1));
  EXPECT_TRUE(remote::CallRecord().empty());
  EXPECT_TRUE(ui::App().Boxes().empty());
}

TEST_F(KnowledgeTest, LiteLibraryLacksOnlyKnowledgeBase) {
  PlaceDrugLibrary(YZ_STUB_YPTS_LITE);
  Ini("[ypts_stub]\nlog=ypts.log\n");
  auto& lib = knowledge::Library();
  ASSERT_TRUE(lib.Load());
  EXPECT_EQ(lib.Path(), Here("libypts.so"));
  for (int i = 0; i < knowledge::kEntryCount; ++i) {
    auto e = static_cast<Entry>(i);
    EXPECT_EQ(lib.Has(e), e != Entry::KnowledgeBase) << knowledge::EntryName(e);
  }
  lib.KnowledgeBase(101);
  lib.YpZyClearAlert();
  EXPECT_EQ(remote::CallsNamed("KnowledgeBase").size(), 0u);
  ASSERT_EQ(Log("ypts.log").size(), 1u);
  EXPECT_EQ(Log("ypts.log")[0][0], "YpZyClearAlert");
}

TEST_F(KnowledgeTest, FullLibraryReceivesEachCallWithItsArguments) {
  PlaceDrugLibrary(YZ_STUB_YPTS_FULL);
  Ini("[ypts_stub]\nlog=ypts.log\n");
  auto& lib = knowledge::Library();
  ASSERT_TRUE(lib.Load());
  for (int i = 0; i < knowledge::kEntryCount; ++i) {
    auto e = static_cast<Entry>(i);
    EXPECT_TRUE(lib.Has(e)) << knowledge::EntryName(e);
    EXPECT_EQ(knowledge::EntryName(e), kAllEntries[i]);
  }

  const auto init = knowledge::InitPacket("sqlite::memory:", "0001", "王医生", "1010", "2010", "内科一病区");
  const auto patient = PatientPacket(), orders = OrdersPacket(), single = SingleOrderPacket();
  const std::string P = "{1 row: patient_id='000100001', admiss_times=1, name='张三', bed_no='12'}";
  const std::string O = "{2 rows}";
  const std::string S = "{1 row: act_order_no=1024, order_name='阿莫西林胶囊', Serial='01'}";
  auto J = [](const data::DataPacket& p) { return text::ToGbk(p.ToJson()); };

  struct Case {
    std::string name;
    std::function<void()> call;
    std::vector<std::string> received;  // the stand-in's log fields after the name
    std::string args, answer;           // as the call record shows them
  };
  const std::vector<Case> cases = {
      {"YpZyInit", [&] { lib.YpZyInit(init); }, {J(init)},
       "{1 row: appserver='sqlite::memory:', user_mi='0001', subsys_id='', user_name='王医生', dept_sn='1010', "
       "ward_sn='2010', dept_name='内科一病区'}",
       ""},
      {"YpZyForm", [&] { lib.YpZyForm(patient, orders, "1024"); }, {J(patient), J(orders), "1024"},
       P + "; " + O + "; '1024'", ""},
      {"YpZyTs", [&] { lib.YpZyTs(patient, single, "1024", 10, 20, 110, 38); },
       {J(patient), J(single), "1024", "10", "20", "110", "38"}, P + "; " + S + "; '1024'; 10; 20; 110; 38", ""},
      {"YpZySendPatient", [&] { lib.YpZySendPatient(patient); }, {J(patient)}, P, ""},
      {"YpZyFx", [&] { lib.YpZyFx(patient, orders, "1025"); }, {J(patient), J(orders), "1025"},
       P + "; " + O + "; '1025'", ""},
      {"YpZySave", [&] { lib.YpZySave(patient, orders, "1024"); }, {J(patient), J(orders), "1024"},
       P + "; " + O + "; '1024'", ""},
      {"YpZyClearAlert", [&] { lib.YpZyClearAlert(); }, {}, "", ""},
      {"KnowledgeBase", [&] { lib.KnowledgeBase(101); }, {"101"}, "101", ""},
      {"SetWarnDrug", [&] { lib.SetWarnDrug("1024"); }, {"1024"}, "'1024'", ""},
      {"GetCheckResult", [&] { EXPECT_EQ(lib.GetCheckResult("1024"), 4); }, {"1024", "=> 4"}, "'1024'", "4"},
      {"PassDoCommand", [&] { lib.PassDoCommand(3); }, {"3"}, "3", ""},
      {"YPZySetQueryDrug", [&] { lib.YPZySetQueryDrug(single); }, {J(single)}, S, ""},
      {"GetCheckEnable", [&] { EXPECT_EQ(lib.GetCheckEnable(102), true); }, {"102", "=> 1"}, "102", "True"},
  };
  for (const auto& c : cases) c.call();

  const auto log = Log("ypts.log");
  const auto& record = remote::CallRecord();
  ASSERT_EQ(log.size(), cases.size());
  ASSERT_EQ(record.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    std::vector<std::string> expected{c.name};
    expected.insert(expected.end(), c.received.begin(), c.received.end());
    EXPECT_EQ(log[i], expected) << c.name;
    EXPECT_EQ(record[i].server, "libypts.so") << c.name;
    EXPECT_EQ(record[i].kind, "Library") << c.name;
    EXPECT_EQ(record[i].name, c.name);
    EXPECT_EQ(record[i].args, c.args) << c.name;
    EXPECT_EQ(record[i].answer, c.answer) << c.name;
  }

  // Packets arrive as GBK JSON that reads back as the packet sent.
  const std::string& sent = log[3][1];
  EXPECT_NE(sent.find(text::ToGbk("张三")), std::string::npos);
  EXPECT_EQ(sent.find("张三"), std::string::npos);
  const auto back = data::DataPacket::FromJson(text::FromGbk(sent));
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].values[2].ToString(), "张三");
}

TEST_F(KnowledgeTest, InitPacketHasTheSevenTextColumnsInOrder) {
  PlaceDrugLibrary(YZ_STUB_YPTS_FULL);
  Ini("[ypts_stub]\nlog=ypts.log\n");
  ASSERT_TRUE(knowledge::Library().Load());
  knowledge::Library().YpZyInit(knowledge::InitPacket("srv1", "0001", "王医生", "1010", "2010", "内科一病区"));

  const auto log = Log("ypts.log");
  ASSERT_EQ(log.size(), 1u);
  ASSERT_EQ(log[0].size(), 2u);
  const auto p = data::DataPacket::FromJson(text::FromGbk(log[0][1]));
  const std::vector<std::string> names = {"appserver", "user_mi", "subsys_id", "user_name",
                                          "dept_sn",   "ward_sn", "dept_name"};
  const std::vector<std::string> values = {"srv1", "0001", "", "王医生", "1010", "2010", "内科一病区"};
  ASSERT_EQ(p.columns.size(), names.size());
  ASSERT_EQ(p.rows.size(), 1u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(p.columns[i].name, names[i]);
    EXPECT_EQ(p.columns[i].type, data::FieldType::String) << names[i];
    EXPECT_EQ(p.rows[0].values[i].ToString(), values[i]) << names[i];
  }
}

TEST_F(KnowledgeTest, StandInAnswersFollowItsSwitches) {
  PlaceDrugLibrary(YZ_STUB_YPTS_FULL);
  auto& lib = knowledge::Library();
  ASSERT_TRUE(lib.Load());
  struct Case {
    std::string ini;
    std::string orderNo;
    int result;
    int code;
    bool enabled;
  };
  const Case cases[] = {
      {"", "1027", 2, 5, true},                                          // last digit mod 5; all enabled
      {"[ypts_stub]\ncheck_result=3\nenable=none\n", "1027", 3, 5, false},
      {"[YPTS_STUB]\nCheck_Result = 0\nenable=1, 3,12\n", "1024", 0, 3, true},
      {"[ypts_stub]\nenable=1,3,12\n", "", 0, 101, false},
      {"[other]\ncheck_result=1\n[ypts_stub]\nenable=all\n", "9", 4, 101, true},
  };
  for (const auto& c : cases) {
    Ini(c.ini);
    EXPECT_EQ(lib.GetCheckResult(c.orderNo), c.result) << c.ini;
    EXPECT_EQ(lib.GetCheckEnable(c.code), c.enabled) << c.ini;
  }
}

TEST_F(KnowledgeTest, ReleaseFreesTheLibrary) {
  PlaceDrugLibrary(YZ_STUB_YPTS_FULL);
  auto& lib = knowledge::Library();
  ASSERT_TRUE(lib.Load());
  const std::string path = lib.Path();
  EXPECT_TRUE(StillLoaded(path));
  EXPECT_TRUE(lib.Load());  // a second load keeps the binding
  EXPECT_EQ(lib.Path(), path);
  lib.Release();
  EXPECT_FALSE(lib.Loaded());
  EXPECT_FALSE(lib.Has(Entry::YpZyInit));
  EXPECT_FALSE(StillLoaded(path));
  EXPECT_TRUE(ui::App().Boxes().empty());
  ASSERT_EQ(remote::CallRecord().size(), 1u);
  EXPECT_EQ(remote::CallRecord()[0].name, "ReleaseYpFunc");
  EXPECT_EQ(remote::CallRecord()[0].answer, "True");
  lib.YpZyClearAlert();  // nothing bound any more
  EXPECT_EQ(remote::CallRecord().size(), 1u);
}

TEST_F(KnowledgeTest, RefusedReleaseShowsThePlainMessageAndFreesAnyway) {
  PlaceDrugLibrary(YZ_STUB_YPTS_FULL);
  Ini("[ypts_stub]\nrelease=0\n");
  auto& lib = knowledge::Library();
  ASSERT_TRUE(lib.Load());
  const std::string path = lib.Path();
  ui::App().QueueAnswer(ui::mrOk, "失败。释放dll失败。");
  lib.Release();
  ASSERT_EQ(ui::App().Boxes().size(), 1u);
  EXPECT_EQ(ui::App().Boxes()[0].caption, ui::App().Title);
  EXPECT_EQ(ui::App().Boxes()[0].icon, ui::MsgIcon::None);
  EXPECT_EQ(ui::App().Boxes()[0].buttons, ui::mbOK);
  EXPECT_EQ(remote::CallRecord()[0].answer, "False");
  EXPECT_FALSE(lib.Loaded());
  EXPECT_FALSE(StillLoaded(path));

  // Also when the box itself fails (no answer for it), the library goes.
  ASSERT_TRUE(lib.Load());
  EXPECT_THROW(lib.Release(), Error);
  EXPECT_FALSE(lib.Loaded());
  EXPECT_FALSE(StillLoaded(path));
}

TEST_F(KnowledgeTest, CaseRegistration) {
  // No library: false, no message, nothing recorded.
  EXPECT_FALSE(knowledge::CaseRegister("srv", "医院", "32", "0001", "000100001", 3));
  EXPECT_TRUE(remote::CallRecord().empty());

  // Placed later: the next registration finds it.
  PlaceCaseLibrary();
  Ini("[yg_client_stub]\nlog=yg.log\n");
  EXPECT_TRUE(knowledge::CaseRegister("srv", "医院", "32", "0001", "000100001", 3));
  Ini("[yg_client_stub]\nlog=yg.log\nregister=0\n");
  EXPECT_FALSE(knowledge::CaseRegister("srv", "医院", "32", "0001", "000100002", 1));

  const auto log = Log("yg.log");
  ASSERT_EQ(log.size(), 2u);
  const std::vector<std::string> first = {"YgCaseRegister", "srv", text::ToGbk("医院"), "32", "0001",
                                          "000100001",      "3",   "1",                 "=> 1"};
  EXPECT_EQ(log[0], first);
  EXPECT_EQ(log[1].back(), "=> 0");
  const auto& record = remote::CallRecord();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].server, "libyg_client.so");
  EXPECT_EQ(record[0].kind, "Library");
  EXPECT_EQ(record[0].name, "YgCaseRegister");
  EXPECT_EQ(record[0].args, "'srv'; '医院'; '32'; '0001'; '000100001'; 3; 1");
  EXPECT_EQ(record[0].answer, "True");
  EXPECT_EQ(record[1].answer, "False");
  EXPECT_TRUE(ui::App().Boxes().empty());

  // Kept once loaded: removing the file does not unbind it.
  fs::remove(knowledge::kCaseLibraryFile);
  Ini("");
  EXPECT_TRUE(knowledge::CaseRegister("srv", "医院", "32", "0001", "000100001", 3));
  knowledge::CloseCaseRegistration();
  EXPECT_FALSE(knowledge::CaseRegister("srv", "医院", "32", "0001", "000100001", 3));
}

// Run by the test test_framework_loader_path with the full stand-in's folder on
// LD_LIBRARY_PATH: a library in the working directory comes first, the loader's search
// path second.
using KnowledgeLoaderPath = KnowledgeTest;

TEST_F(KnowledgeLoaderPath, WorkingDirectoryFirstThenLoaderSearchPath) {
  if (!std::getenv("YZ_STUB_ON_LOADER_PATH")) GTEST_SKIP() << "needs the stand-in on LD_LIBRARY_PATH";
  auto& lib = knowledge::Library();
  ASSERT_TRUE(lib.Load());
  EXPECT_EQ(fs::canonical(lib.Path()), fs::canonical(YZ_STUB_YPTS_FULL));
  EXPECT_TRUE(lib.Has(Entry::KnowledgeBase));
  lib.Release();

  PlaceDrugLibrary(YZ_STUB_YPTS_LITE);
  ASSERT_TRUE(lib.Load());
  EXPECT_EQ(lib.Path(), Here("libypts.so"));
  EXPECT_FALSE(lib.Has(Entry::KnowledgeBase));
}

}  // namespace
}  // namespace yz::test
