// Where a module test's servers are: by default the embedded servers on a fresh in-memory
// database with the demo ward. With YZ_TEST_SERVER_DATABASE=postgresql in the environment (and
// a test executable built with YZSERVER_EXE and YZ_PG_CLUSTER_SH), they are one yzserver on the
// loopback address over a throw-away PostgreSQL cluster (tests/remote/yzserver_process.h),
// started at the first test and stopped when the process ends; each test starts from the demo
// ward again, and the server's clock is the test's.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#if defined(YZSERVER_EXE) && defined(YZ_PG_CLUSTER_SH)
#include "../remote/yzserver_process.h"
#include "remote/network.h"
#include "servers/database.h"
#include "servers/postgres.h"
#include "servers/servers.h"
#endif

namespace yz::test {

class ServedWard {
 public:
  // Whether the tests run through a yzserver.
  static bool Served() {
    const char* kind = std::getenv("YZ_TEST_SERVER_DATABASE");
    return kind && std::string(kind) == "postgresql";
  }

  // The session's appserver for a test, its servers set up (call after ResetWorld).
  static std::string Appserver() {
    if (!Served()) return "sqlite::memory:";
#if defined(YZSERVER_EXE) && defined(YZ_PG_CLUSTER_SH)
    YzServerProcess& server = Server();
    remote::NetworkSettings& net = remote::Network();
    net.siteKey = YzServerProcess::kSiteKey;
    net.caFile = server.Path("server.crt");
    net.callTimeoutSeconds = 300;
    servers::DatabaseAt(server.DatabaseLocation())->ExecScript(servers::PostgresWardResetScript());
    return server.Address();
#else
    std::fprintf(stderr, "YZ_TEST_SERVER_DATABASE=postgresql: this test was built without yzserver\n");
    std::abort();
#endif
  }

  // The database the test's servers work on, as the servers' Database opens it.
  static std::string DatabaseLocation() {
#if defined(YZSERVER_EXE) && defined(YZ_PG_CLUSTER_SH)
    if (Served()) return Server().DatabaseLocation();
#endif
    return ":memory:";
  }

 private:
#if defined(YZSERVER_EXE) && defined(YZ_PG_CLUSTER_SH)
  static YzServerProcess& Server() {
    static std::unique_ptr<YzServerProcess> server = [] {
      auto s = std::make_unique<YzServerProcess>(YZSERVER_EXE, std::vector<std::string>{"--clock", "workstation"});
      s->Start();
      return s;
    }();
    return *server;
  }
#endif
};

}  // namespace yz::test
