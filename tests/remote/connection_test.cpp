/*
 * Exercises the client side of remote calls against the embedded servers: the catalogue that maps
 * program and class identifiers to servers, the choice of database from a computer name, a
 * Connection's connect-on-use life cycle, the texts of errors, the fault switches that make chosen
 * calls fail, and the call record that logs each call with its arguments and answer. Tests built
 * on ServersTest start from the world the fixture resets, so record, faults and clock begin afresh
 * in each.
 */
#include "fixture.h"

#include "platform/base/error.h"
#include "remote/catalogue.h"
#include "remote/transport.h"

namespace yz::test {
namespace {

// Checks the catalogue's size and that lookups by either identifier land on the expected entries
// and their provider and method lists.
TEST(Catalogue, NamesEveryServerWithItsClass) {
  EXPECT_EQ(remote::Catalogue().size(), 22u);
  // The class identifier is given here in lower case without braces and below in upper case with
  // braces; both forms are expected to be found.
  const remote::ServerInfo* tag = remote::FindServerByClassId("88e4a433-cee0-11d3-affb-0080ad1e1788");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->progId, kTagServer);
  const remote::ServerInfo* auth = remote::FindServerByClassId("{ECD17B08-D536-49D5-936A-C8F5D23B968A}");
  ASSERT_NE(auth, nullptr);
  // The authorization server offers exactly one provider, so the whole list is compared rather
  // than searched.
  EXPECT_EQ(auth->providers, std::vector<std::string>{"dspPubSql"});
  const remote::ServerInfo* print = remote::FindServerByProgId("yz_data.rt_com_yz_yz_order_print");
  ASSERT_NE(print, nullptr);
  EXPECT_NE(std::find(print->methods.begin(), print->methods.end(), "UpdateStopOrder"), print->methods.end());
  // Each entry looked up by its own program identifier must come back as that very element, so two
  // entries sharing a program identifier would fail here.
  for (const auto& s : remote::Catalogue()) EXPECT_EQ(remote::FindServerByProgId(s.progId), &s);
}

// A computer name starting with "sqlite:" gives the path after the prefix, any other name gives an
// empty location, and a blank name falls back to the environment variable or to the demo file.
TEST(Transport, ComputerNameChoosesTheDatabase) {
  EXPECT_EQ(remote::EmbeddedLocation("sqlite:/tmp/ward.db"), "/tmp/ward.db");
  EXPECT_EQ(remote::EmbeddedLocation("sqlite::memory:"), ":memory:");
  EXPECT_EQ(remote::EmbeddedLocation("appserver01"), "");
  // Cleared first so that a variable set in the shell running the tests cannot change the expected
  // fallback.
  unsetenv("YZ_DATABASE");
  EXPECT_EQ(remote::EmbeddedLocation(""), "yzdemo.db");
  setenv("YZ_DATABASE", "/data/ward.db", 1);
  // A name of only spaces counts as blank, so the variable's path is chosen.
  EXPECT_EQ(remote::EmbeddedLocation("  "), "/data/ward.db");
  unsetenv("YZ_DATABASE");
}

TEST_F(ServersTest, ConnectionConnectsCountsAndReconnects) {
  // Built from a program identifier, no class identifier and the in-memory location; building it
  // does not connect.
  remote::Connection c(kConfigServer, "", kMemory);
  EXPECT_FALSE(c.Connected());
  c.Call("GetSysTime");  // connects on first use
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(c.ConnectCount(), 1);
  c.Disconnect();
  c.Connect();
  c.Connect();  // already connected: no second activation
  // One activation at first use plus one after Disconnect; the repeated Connect added nothing.
  EXPECT_EQ(c.ConnectCount(), 2);
  c.SetComputerName("sqlite::memory:");  // same computer: stays connected
  EXPECT_TRUE(c.Connected());
}

TEST_F(ServersTest, AuthorizationServerIsReachedByClassIdentifierOnly) {
  // Only the class identifier is given, with an empty program identifier, and the record below
  // shows which server answered.
  remote::Connection auth("", "{ECD17B08-D536-49D5-936A-C8F5D23B968A}", kMemory);
  auth.Execute("dspPubSql", data::Params(),
               "insert into ovhk_authorize (request_opera,request_time,deleted_flag) values ('00003', "
               "convert(varchar(19),GetDate(),121), '0')");
  data::DataPacket p = auth.GetRecords("dspPubSql", data::Params(), "select request_time from ovhk_authorize");
  ASSERT_EQ(p.rows.size(), 1u);
  // The GetDate in the inserted text takes its time from the fixture's manual clock, and convert
  // style 121 cut to 19 characters gives date and time without fractions.
  EXPECT_EQ(p.rows[0].values[0].ToString(), "2024-05-06 09:30:15");
  EXPECT_EQ(remote::CallRecord().back().server, remote::kAuthorizeServer);
}

TEST_F(ServersTest, ErrorsCarryTheServersText) {
  struct Case {
    std::string progId, computer, call, text;
  } cases[] = {
      {kConfigServer, "appserver01", "GetSysTime", "'appserver01' cannot be reached"},
      {"no.such_server", kMemory, "GetSysTime", "'no.such_server' is not registered"},
      {kConfigServer, kMemory, "NoSuchMethod", "'NoSuchMethod' is not known"},
      {kConfigServer, kMemory, "GetOrdercode", "expects 1 arguments"},
  };
  for (const auto& c : cases) {
    // The computer name is the third argument, so the first case aims at a network name with no
    // embedded database behind it.
    remote::Connection conn(c.progId, "", c.computer);
    try {
      conn.Call(c.call);
      ADD_FAILURE() << c.call << " succeeded";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  // A provider the catalogue names but no reference server has fails loudly.
  remote::Connection templates("yz_data.rt_comYzNeedZd", "", kMemory);
  try {
    templates.GetParams("dspApplyTrans");
    ADD_FAILURE() << "dspApplyTrans answered";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("not implemented by the reference servers"), std::string::npos) << e.what();
  }
}

// Faults can be set by call name alone, by server and name, or by server and "Connect" for
// activation, and FailNthCall counts calls from the moment it is set.
TEST_F(ServersTest, FaultSwitchFailsTheNamedCall) {
  remote::Connection config(kConfigServer, "", kMemory);
  remote::SetFault("GetSysDateTime", "服务器时间不可用");
  try {
    config.Call("GetSysDateTime");
    FAIL() << "no fault";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "服务器时间不可用");
  }
  // The failed call is still recorded, its answer being the fault text prefixed with "error: ".
  EXPECT_EQ(remote::CallsNamed("GetSysDateTime").back().answer, "error: 服务器时间不可用");
  EXPECT_NO_THROW(config.Call("GetSysTime"));  // other calls go through

  // Limited to one server; providers and activation can fail too.
  remote::Connection user(kUserServer, "", kMemory);
  data::Params form = user.GetParams("dspUserForm");
  remote::SetFault(kUserServer, "dspUserForm", "no forms");
  // Failing "Connect" on the tag server makes activation throw, leaving the fixture's tag
  // connection disconnected.
  remote::SetFault(kTagServer, "Connect", "tag server down");
  remote::Connection other(kConfigServer, "", kMemory);
  remote::SetFault(kConfigServer, "dspUserForm", "never");  // another server's fault does not apply
  EXPECT_THROW(user.GetRecords("dspUserForm", form, ""), Error);
  EXPECT_THROW(tags.Connect(), Error);
  EXPECT_FALSE(tags.Connected());
  remote::ClearFaults();
  EXPECT_NO_THROW(config.Call("GetSysDateTime"));
  // ClearFaults lifts both the call fault and the activation fault, so the same calls now succeed.
  EXPECT_NO_THROW(tags.Connect());

  // The n-th call from now fails, whatever it calls; the calls around it go through.
  remote::FailNthCall(2, "第二次调用失败");
  // This is call one of the two counted, so it passes and the switch is not yet marked as fired.
  EXPECT_NO_THROW(config.Call("GetSysTime"));
  EXPECT_FALSE(remote::NthCallFailed());
  // Call two fails, whatever its server or kind.
  EXPECT_THROW(user.GetRecords("dspUserForm", form, ""), Error);
  EXPECT_EQ(remote::CallRecord().back().answer, "error: 第二次调用失败");
  EXPECT_TRUE(remote::NthCallFailed());
  EXPECT_NO_THROW(config.Call("GetSysTime"));
  remote::FailNthCall(1, "x");
  remote::ClearFaults();  // clears it too
  EXPECT_NO_THROW(config.Call("GetSysTime"));
  EXPECT_FALSE(remote::NthCallFailed());
}

TEST_F(ServersTest, CallRecordHoldsWhatWasSent) {
  data::Params p;
  // Two string parameters, whose names and values show up in the record's params text.
  p.Add(data::Param("dept", data::FieldType::String, Variant("0101")));
  p.Add(data::Param("ward", data::FieldType::String, Variant("0111")));
  remote::Connection pat(kPatientServer, "", kMemory);
  pat.GetRecords("dspActPatient", p, "");
  // Goes through the fixture's tag connection, so DSP_dict on the tag server records the command
  // text.
  Sql("select patient_id from zy_actpatient where patient_id = '000100100' and admiss_times = 1");
  VariantArray args{Variant("new"), Variant(2)};
  remote::Connection config(kConfigServer, "", kMemory);
  config.Call("GetMulOrdercode", args);

  auto& rec = remote::CallRecord();
  auto opened = remote::CallsNamed("dspActPatient");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].server, kPatientServer);
  EXPECT_EQ(opened[0].kind, "GetRecords");
  // Parameters are written as name='value' and joined with "; ".
  EXPECT_EQ(opened[0].params, "dept='0101'; ward='0111'");
  EXPECT_EQ(opened[0].answer, "6 rows");
  auto sql = remote::CallsNamed("DSP_dict");
  ASSERT_EQ(sql.size(), 1u);
  EXPECT_EQ(sql[0].commandText, "select patient_id from zy_actpatient where patient_id = '000100100' and admiss_times = 1");
  EXPECT_EQ(sql[0].answer, "1 rows");
  EXPECT_EQ(rec.back().name, "GetMulOrdercode");
  // Texts are recorded quoted and integers bare.
  EXPECT_EQ(rec.back().args, "'new'; 2");
  EXPECT_EQ(rec.back().answer, "1002");
  // Three connections were used, the fixture's tag connection, the patient one and the config one,
  // each activated once.
  EXPECT_EQ(remote::CallsNamed("Connect").size(), 3u);
  // By-reference arguments are recorded as they went and as they came back.
  remote::Connection user(kUserServer, "", kMemory);
  // The fifth argument starts null and is filled in by the server, which is why both the sent and
  // the returned forms are kept.
  VariantArray login{Variant("zhang"), Variant(""), Variant("1234"), Variant(""), Variant()};
  user.Call("UserLogin", login);
  EXPECT_EQ(rec.back().args, "'zhang'; ''; '1234'; ''; null");
  EXPECT_EQ(rec.back().argsOut, "'zhang'; ''; '1234'; ''; '00001'");
  EXPECT_EQ(rec.back().answer, "'00001'");
  remote::ClearCallRecord();
  // rec refers to the record itself, so it sees the clearing.
  EXPECT_TRUE(rec.empty());
}

TEST_F(ServersTest, CallRecordKeepsTheLastCallsOfAWorkstation) {
  EXPECT_EQ(remote::CallRecordLimit(), 0u);  // tests keep every call
  remote::SetCallRecordLimit(3);
  remote::Connection config(kConfigServer, "", kMemory);
  // One activation and five calls make six entries, three more than the limit allows.
  for (int i = 1; i <= 5; ++i) {
    VariantArray args{Variant("new"), Variant(i)};
    config.Call("GetMulOrdercode", args);
  }
  // connect and five calls: the last three stay, oldest first, each with its answer
  auto& rec = remote::CallRecord();
  ASSERT_EQ(rec.size(), 3u);
  std::vector<std::string> kept;
  for (const auto& c : rec) kept.push_back(c.args + " -> " + c.answer);
  // The answers rise by the count asked each time, 1006 + 4 = 1010 and 1010 + 5 = 1015.
  EXPECT_EQ(kept, (std::vector<std::string>{"'new'; 3 -> 1006", "'new'; 4 -> 1010", "'new'; 5 -> 1015"}));
  // a failing call is completed in place too
  remote::SetFault("GetMulOrdercode", "number table locked");
  VariantArray args{Variant("new"), Variant(1)};
  EXPECT_THROW(config.Call("GetMulOrdercode", args), Error);
  // The failing call enters as the newest while the oldest leaves, so the size stays at the limit.
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec.back().answer, "error: number table locked");
  remote::SetCallRecordLimit(1);  // a smaller window lets the older calls go at once
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec.front().answer, "error: number table locked");
  // The default limit is 10000, in contrast to the unlimited record that tests start with.
  EXPECT_EQ(remote::kDefaultCallRecordLimit, 10000u);
}

}  // namespace
}  // namespace yz::test
