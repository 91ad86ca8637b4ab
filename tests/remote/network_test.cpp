// The servers reached over the network: a yzserver on the loopback address, started by the
// test, answers as the embedded servers do; a wrong key is refused; a lost connection or a
// stopped server is an error with its text, and the next call gets through again.
#include <signal.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "fixture.h"
#include "platform/base/error.h"
#include "platform/data/clientdataset.h"
#include "platform/data/field.h"
#include "remote/network.h"
#include "remote/transport.h"
#include "remote/wire.h"
#include "servers/database.h"
#include "yzserver_process.h"

namespace yz::test {
namespace {

namespace wire = remote::wire;

class NetworkTest : public ServersTest {
 protected:
  static void SetUpTestSuite() {
    // Connections left idle are closed by the server after a second.
    server_ = new YzServerProcess(YZSERVER_EXE, {"--keep-alive", "1"});
    server_->Start();
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(server_->Stop(), 0) << server_->Log();  // a clean shutdown
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ServersTest::SetUp();
    remote::NetworkSettings& s = remote::Network();
    s.siteKey = YzServerProcess::kSiteKey;
    s.caFile = server_->Path("server.crt");
    s.workstation = "nurses-station";
    s.user = "zhang";
    s.callTimeoutSeconds = 300;
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "server " << server_->State() << "; its log:\n" << server_->Log();
    ServersTest::TearDown();
  }

  static std::string Remote() { return server_->Address(); }

  // The orders of a stay, opened through the table provider on a connection.
  static std::unique_ptr<data::ClientDataSet> Orders(remote::Connection& c, const char* patient) {
    auto cds = std::make_unique<data::ClientDataSet>("cdsActOrder");
    cds->SetRemoteServer(&c);
    cds->SetProviderName("dspInputOrder");
    cds->FetchParams();
    cds->GetParams()[0].SetAsString(patient);
    cds->GetParams()[1].SetAsInteger(1);
    cds->Open();
    return cds;
  }

  // A change of an order's amount in the set, posted; false when the set has no such order.
  static bool SetCharge(data::ClientDataSet& cds, int order, double amount) {
    if (!cds.Locate("act_order_no", Variant(order))) return false;
    cds.Edit();
    cds.FieldByName("charge_amount").SetAsFloat(amount);
    cds.Post();
    return true;
  }

  // A new order of a stay's first admission, posted.
  static void AddOrder(data::ClientDataSet& cds, int order, const char* patient) {
    cds.Append();
    cds.FieldByName("act_order_no").SetAsInteger(order);
    cds.FieldByName("patient_id").SetAsString(patient);
    cds.FieldByName("admiss_times").SetAsInteger(1);
    cds.Post();
  }

  static std::string Charge(int order) {
    remote::Connection c(kTagServer, "", Remote());
    data::DataPacket p = c.GetRecords("DSP_dict", data::Params(),
                                      "select charge_amount from yz_act_order where act_order_no = " +
                                          std::to_string(order));
    return p.rows.empty() ? "<none>" : p.rows[0].values[0].ToString();
  }

  static YzServerProcess* server_;
};

YzServerProcess* NetworkTest::server_ = nullptr;

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// A packet's JSON as the module reads it from PostgreSQL: values as their texts (a date-time a
// statement computes is one there, where SQLite answers its text); anything else, the columns'
// names among it, stays as it is.
std::string PostgresRead(const std::string& answer) {
  wire::Json j = wire::Json::parse(answer, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("columns")) return answer;
  for (auto& c : j["columns"]) c.erase("type");
  for (auto& r : j["rows"])
    for (auto& v : r["v"]) {
      if (v.is_object() && v.contains("dt")) {
        std::string t = v["dt"].get<std::string>();
        v = t.size() > 4 && t.substr(t.size() - 4) == ".000" ? t.substr(0, t.size() - 4) : t;
      }
    }
  return j.dump();
}

TEST_F(NetworkTest, AnswersAsTheEmbeddedServers) {
  // Each call is made on the embedded servers and through yzserver; answers, written-back
  // arguments and errors must be the same.
  struct Case {
    const char* what;
    const char* server;
    std::function<std::string(remote::Connection&)> call;
  } cases[] = {
      {"rows with parameters", kOrderServer,
       [](remote::Connection& c) { return Orders(c, "000100200")->Data().ToJson(); }},
      {"parameters", kOrderServer,
       [](remote::Connection& c) {
         std::string out;
         for (const auto& p : c.GetParams("dspInputOrder")) out += p.Name() + ":" + p.Value().Debug() + ";";
         return out;
       }},
      {"command text", kTagServer,
       [](remote::Connection& c) {
         return c.GetRecords("DSP_dict", data::Params(),
                             "select top 3 patient_id, admiss_times, getdate() as now from zy_actpatient "
                             "order by patient_id")
             .ToJson();
       }},
      {"by-reference argument", kUserServer,
       [](remote::Connection& c) {
         VariantArray login{Variant("zhang"), Variant(""), Variant("1234"), Variant(""), Variant()};
         Variant answer = c.Call("UserLogin", login);
         return answer.Debug() + " / " + login[4].Debug();
       }},
      {"date-time answer", kConfigServer, [](remote::Connection& c) { return c.Call("GetSysDateTime").Debug(); }},
      {"record set answer", "yz_data.yzNewInputData",
       [](remote::Connection& c) {
         VariantArray args{Variant("000100100"), Variant(1)};
         Variant v = c.Call("GetOrderCharge", args);
         return v.IsNull() ? std::string("null") : data::DataPacket::FromVariant(v).ToJson();
       }},
      {"server error", kConfigServer, [](remote::Connection& c) { return Message([&] { c.Call("NoSuchMethod"); }); }},
      {"unknown server", "no.such_server", [](remote::Connection& c) { return Message([&] { c.Connect(); }); }},
  };
  for (const auto& k : cases) {
    remote::Connection embedded(k.server, "", kMemory);
    remote::Connection network(k.server, "", Remote());
    std::string want = k.call(embedded);
    if (server_->Postgres()) EXPECT_EQ(PostgresRead(k.call(network)), PostgresRead(want)) << k.what;
    else EXPECT_EQ(k.call(network), want) << k.what;
    EXPECT_GT(want.size(), 4u) << k.what;
  }
  EXPECT_NE(server_->Log().find("ws=nurses-station user=zhang peer=127.0.0.1 qz_LogicCom.qz_com_yz_Config Call "
                                "GetSysDateTime: ok"),
            std::string::npos);
}

TEST_F(NetworkTest, TheSecondWorkstationsChangeOfTheSameOrderIsRejected) {
  remote::Connection doctor(kOrderServer, "", Remote());
  remote::Connection nurse(kOrderServer, "", Remote());
  auto first = Orders(doctor, "000100100");
  auto second = Orders(nurse, "000100100");
  ASSERT_TRUE(SetCharge(*first, 907, 3));
  ASSERT_TRUE(SetCharge(*second, 907, 4));

  EXPECT_EQ(first->ApplyUpdates(0), 0);
  std::string rejected;
  second->OnReconcileError = [&](data::DataSet&, const std::string& error, data::UpdateKind) {
    rejected = error;
    return data::ReconcileAction::Skip;
  };
  EXPECT_EQ(second->ApplyUpdates(0), 1);
  EXPECT_NE(rejected.find("changed by another user"), std::string::npos) << rejected;
  EXPECT_EQ(second->ChangeCount(), 1);  // still pending at the second workstation
  EXPECT_EQ(Charge(907), "3");          // the first change stands
}

TEST_F(NetworkTest, AWorkstationWithoutTheSiteKeyIsRefused) {
  struct Case {
    std::string key, error, logged;
  } cases[] = {
      {"", "No site key is configured for application server", ""},
      {"ward-site-key-for-the-tests-0002", "refused this workstation", "REFUSED (wrong site key)"},
      {"short", "refused this workstation", "REFUSED (wrong site key)"},
  };
  for (const auto& k : cases) {
    remote::Network().siteKey = k.key;
    remote::Network().workstation = "intruder-" + std::to_string(k.key.size());
    remote::Connection c(kConfigServer, "", Remote());
    std::string error = Message([&] { c.Call("GetSysTime"); });
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
    EXPECT_FALSE(c.Connected());
    if (!k.logged.empty()) {
      EXPECT_NE(server_->Log().find("ws=" + remote::Network().workstation + " user=zhang peer=127.0.0.1 activate: " +
                                    k.logged),
                std::string::npos);
    }
  }
}

TEST_F(NetworkTest, AServerWhoseCertificateIsNotTrustedGetsNoCall) {
  // The workstation trusts another certificate than the one the server shows: nothing is sent.
  std::string other = server_->Path("other.crt");
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                    "-subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                    server_->Path("other.key") + "' -out '" + other + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  remote::Network().caFile = other;
  remote::Network().workstation = "impostor-check";
  remote::Connection c(kConfigServer, "", Remote());
  std::string error = Message([&] { c.Call("GetSysTime"); });
  EXPECT_NE(error.find("the server's certificate is not trusted"), std::string::npos) << error;
  EXPECT_EQ(server_->Log().find("ws=impostor-check"), std::string::npos);  // no request reached it
}

TEST_F(NetworkTest, ALostConnectionIsAnErrorAndTheNextCallGetsThrough) {
  remote::Network().callTimeoutSeconds = 2;
  remote::Connection c(kConfigServer, "", Remote());
  c.Call("GetSysTime");
  kill(server_->Pid(), SIGSTOP);  // the server hangs in the middle of the next call
  std::string error = Message([&] { c.Call("GetSysTime"); });
  kill(server_->Pid(), SIGCONT);
  EXPECT_NE(error.find("Application server " + Remote() + ", Call GetSysTime: the connection was lost"),
            std::string::npos)
      << error;
  EXPECT_EQ(c.Call("GetSysTime").ToString(), "2024-05-06 09:30:15");
  EXPECT_EQ(c.ConnectCount(), 1);
}

TEST_F(NetworkTest, ASaveWhoseAnswerWasLostIsNotAppliedTwice) {
  // The server hangs while the save is on its way; the workstation gives up waiting and keeps
  // its changes; the server then applies the save, and its answer is lost. The user saves again.
  remote::Network().callTimeoutSeconds = 2;
  remote::Connection orders(kOrderServer, "", Remote());
  auto cds = Orders(orders, "000100400");
  ASSERT_TRUE(SetCharge(*cds, 941, 9));
  AddOrder(*cds, 7000001, "000100400");

  kill(server_->Pid(), SIGSTOP);
  std::string error = Message([&] { cds->ApplyUpdates(0); });
  kill(server_->Pid(), SIGCONT);
  EXPECT_NE(error.find("the connection was lost"), std::string::npos) << error;
  EXPECT_EQ(cds->ChangeCount(), 2);

  std::vector<std::string> refused;
  cds->OnReconcileError = [&](data::DataSet&, const std::string& e, data::UpdateKind) {
    refused.push_back(e);
    return data::ReconcileAction::Skip;
  };
  EXPECT_EQ(cds->ApplyUpdates(0), 0);  // neither "changed by another user" nor a duplicate key
  EXPECT_TRUE(refused.empty()) << refused[0];
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(Charge(941), "9");
  EXPECT_EQ(Charge(7000001), "");  // the new order is there (its amount null), once: its key holds one row
  EXPECT_NE(server_->Log().find("answered again (sent before)"), std::string::npos);
}

TEST_F(NetworkTest, AfterAnIdleWhileTheNextCallGetsThrough) {
  // The server has closed the connection kept from the last call by then.
  remote::Connection c(kConfigServer, "", Remote());
  c.Call("GetSysTime");
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  EXPECT_EQ(c.Call("GetSysTime").ToString(), "2024-05-06 09:30:15");
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  VariantArray login{Variant("zhang"), Variant(""), Variant("1234"), Variant(""), Variant()};
  remote::Connection user(kUserServer, "", Remote());
  EXPECT_EQ(user.Call("UserLogin", login).ToString(), "00001");
}

TEST_F(NetworkTest, PendingChangesSurviveAServerRestart) {
  remote::Connection orders(kOrderServer, "", Remote());
  auto cds = Orders(orders, "000100100");
  ASSERT_TRUE(SetCharge(*cds, 906, 6.5));

  EXPECT_EQ(server_->Stop(), 0);
  std::string error = Message([&] { cds->ApplyUpdates(0); });
  EXPECT_NE(error.find("the server does not answer"), std::string::npos) << error;
  EXPECT_EQ(cds->ChangeCount(), 1);

  server_->Start();  // the same address; the old session is gone
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(Charge(906), "6.5");
  EXPECT_NE(server_->Log().find("unknown session"), std::string::npos);
}

TEST_F(NetworkTest, AServerEndedInTheMiddleOfASaveLeavesNothingHalfApplied) {
  // A save of many new orders; the server is killed while its transaction is open, then
  // started again.
  constexpr int kOrders = 3000, kFirst = 8000000;
  remote::Connection orders(kOrderServer, "", Remote());
  auto cds = Orders(orders, "000100500");
  for (int i = 0; i < kOrders; ++i) AddOrder(*cds, kFirst + i, "000100500");
  auto saved = [] {
    remote::Connection c(kTagServer, "", Remote());
    return c.GetRecords("DSP_dict", data::Params(),
                        "select count(*) from yz_act_order where act_order_no >= " + std::to_string(kFirst))
        .rows[0]
        .values[0]
        .ToString();
  };

  std::string error;
  std::thread save([&] { error = Message([&] { cds->ApplyUpdates(0); }); });
  bool inTransaction = false;
  for (int i = 0; i < 30000 && !inTransaction; ++i) {
    inTransaction = server_->SaveInProgress();
    if (!inTransaction) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server_->Kill();
  save.join();
  ASSERT_TRUE(inTransaction) << "the save was never seen in progress";
  EXPECT_NE(error.find("the connection was lost"), std::string::npos) << error;
  EXPECT_EQ(cds->ChangeCount(), kOrders);  // everything still pending at the workstation

  server_->Start();
  EXPECT_EQ(saved(), "0");  // none of the rows written before the kill stayed
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(saved(), std::to_string(kOrders));
}

TEST_F(NetworkTest, TheDatabaseStoppedUnderTheServerIsAClearErrorUntilItIsBack) {
  // PostgreSQL only: the database server stops while yzserver runs, then starts again.
  if (!server_->Postgres()) GTEST_SKIP() << "the database is the server's own SQLite file";
  remote::Connection tags(kTagServer, "", Remote());
  remote::Connection orders(kOrderServer, "", Remote());
  auto cds = Orders(orders, "000100200");
  AddOrder(*cds, 7100001, "000100200");

  server_->HaltDatabase();
  std::string lookup = Message([&] { tags.GetRecords("DSP_dict", data::Params(), "select count(*) from yz_act_order"); });
  std::string save = Message([&] { cds->ApplyUpdates(0); });
  server_->ResumeDatabase();
  for (const std::string& error : {lookup, save})
    EXPECT_TRUE(error.find("The database connection was lost") != std::string::npos ||
                error.find("Cannot connect to the database") != std::string::npos)
        << error;
  EXPECT_EQ(cds->ChangeCount(), 1);  // the new order is still pending

  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(Charge(7100001), "");  // saved, once
  EXPECT_EQ(tags.GetRecords("DSP_dict", data::Params(), "select count(*) from yz_act_order where act_order_no = 7100001")
                .rows[0]
                .values[0]
                .ToString(),
            "1");
}

// The module's texts reach the database with their quotes doubled and nothing else changed: a
// backslash is a plain character, also on a PostgreSQL server set to read it as an escape.
TEST_F(NetworkTest, ABackslashInAQuotedTextIsAPlainCharacter) {
  std::string where = server_->DatabaseLocation();
  if (server_->Postgres()) where += " options='-c standard_conforming_strings=off'";
  servers::Database db(where, false);
  EXPECT_EQ(db.Scalar("select 'a\\' || 'b''c'").ToString(), "a\\b'c");
}

TEST_F(ServersTest, AMalformedRequestIsAnsweredWithAnError) {
  // What yzserver does with a request body: whatever arrives, an answer, never a crash.
  auto instance = remote::TransportFor(kMemory)->Activate({kConfigServer, "", {}, {}});
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"([1, 2])", "not a JSON object"},
      {R"({"name": "GetSysTime"})", "op"},
      {R"({"op": 7, "name": "GetSysTime"})", "'op' is not a text"},
      {R"({"op": "Call", "name": "GetSysTime"})", "args"},
      {R"({"op": "Call", "name": "GetSysTime", "args": {"a": 1}})", "not a list"},
      {R"({"op": "Call", "name": "GetSysTime", "args": [{"dt": "not a date"}]})", "not a date"},
      {R"({"op": "Call", "name": "GetSysTime", "args": [{"zz": 1}]})", "unknown value object"},
      {R"({"op": "GetRecords", "name": "dspYzConfigure", "params": [{"name": "a"}]})", "type"},
      {R"({"op": "GetRecords", "name": "x", "params": [{"name": "a", "type": "Nonsense", "value": 1}]})",
       "Unknown parameter type"},
      {R"({"op": "ApplyUpdates", "name": "x", "delta": {"version": 2}})", "unsupported version"},
      {R"({"op": "Drop", "name": "x"})", "Unknown operation 'Drop'"},
  };
  for (const auto& k : cases) {
    wire::Json reply = wire::Serve(*instance, wire::Json::parse(k.body));
    ASSERT_TRUE(reply.contains("error")) << k.body << " -> " << reply.dump();
    EXPECT_NE(reply["error"].get<std::string>().find(k.error), std::string::npos) << k.body << " -> " << reply.dump();
  }
  wire::Json ok = wire::Serve(*instance, wire::Json::parse(R"({"op": "Call", "name": "GetSysTime", "args": []})"));
  EXPECT_EQ(ok["result"], "2024-05-06 09:30:15");
}

TEST(NetworkAddress, HostAndPort) {
  struct Case {
    const char* name;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:7411", true, "127.0.0.1", 7411}, {" ward-server:443 ", true, "ward-server", 443},
      {"[::1]:7411", true, "::1", 7411},           {"appserver01", false, "", 0},
      {"host:0", false, "", 0},                    {"host:65536", false, "", 0},
      {"host:74a", false, "", 0},                  {":7411", false, "", 0},
      {"::1:7411", false, "", 0},
  };
  for (const auto& k : cases) {
    std::string host;
    int port = 0;
    EXPECT_EQ(remote::ParseHostPort(k.name, &host, &port), k.ok) << k.name;
    if (k.ok) {
      EXPECT_EQ(host, k.host);
      EXPECT_EQ(port, k.port);
    }
  }
}

}  // namespace
}  // namespace yz::test
