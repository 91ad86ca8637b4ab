// yzserver: serves the reference application servers to the ward's workstations over HTTPS.
//
//   yzserver --cert server.crt --key server.key --site-key-file site.key
//            [--listen 0.0.0.0:7411] [--database sqlite:/srv/ward.db | postgresql:CONNINFO] [--threads 16]
//            [--session-idle 43200] [--keep-alive 5] [--port-file F] [--clock "yyyy-mm-dd hh:nn:ss" | workstation]
//
//   yzserver --print-schema sqlite|postgresql   (the schema and demo ward as SQL)
//   yzserver --translate sqlite|postgresql      (a statement of the module's dialect, translated)
//
// Logs one line per call (workstation, user, address, call, outcome, time) on standard error.
// SIGINT or SIGTERM stops it cleanly: no new request is taken, the calls in progress finish,
// then the database is closed.
#include <httplib.h>
#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "remote/network.h"
#include "remote/wire.h"
#include "servers/dialect.h"
#include "servers/postgres.h"
#include "tools/yzserver/service.h"

namespace {

using namespace yz;

struct Options {
  std::string listen = "127.0.0.1:7411";
  std::string cert, key, siteKeyFile, database, portFile, clock;
  int threads = 16;
  int sessionIdle = 12 * 3600;
  int keepAlive = 5;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "yzserver: " << problem << "\n"
            << "usage: yzserver --cert FILE --key FILE --site-key-file FILE [--listen HOST:PORT]\n"
            << "                [--database sqlite:FILE|postgresql:CONNINFO] [--threads N] [--session-idle SECONDS]\n"
            << "                [--keep-alive SECONDS]\n"
            << "                [--port-file FILE] [--clock \"yyyy-mm-dd hh:nn:ss\" | workstation]\n";
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    auto number = [&](int lo, int hi) {
      std::string v = value();
      try {
        int n = std::stoi(v);
        if (n >= lo && n <= hi) return n;
      } catch (const std::exception&) {
      }
      Usage(a + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    };
    if (a == "--listen") o.listen = value();
    else if (a == "--cert") o.cert = value();
    else if (a == "--key") o.key = value();
    else if (a == "--site-key-file") o.siteKeyFile = value();
    else if (a == "--database") o.database = value();
    else if (a == "--port-file") o.portFile = value();
    else if (a == "--clock") o.clock = value();
    else if (a == "--threads") o.threads = number(1, 1024);
    else if (a == "--session-idle") o.sessionIdle = number(1, 30 * 86400);
    else if (a == "--keep-alive") o.keepAlive = number(1, 3600);
    else Usage("unknown option " + a);
  }
  if (o.cert.empty() || o.key.empty()) Usage("--cert and --key are required (the server only speaks TLS)");
  if (o.siteKeyFile.empty()) Usage("--site-key-file is required");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--print-schema") {
    // The database's schema and demo ward as SQL, for a database made by hand.
    std::string dialect = argv[2];
    if (dialect == "sqlite") std::fputs(servers::SqliteWardScript().c_str(), stdout);
    else if (dialect == "postgresql") std::fputs(servers::PostgresWardScript().c_str(), stdout);
    else Usage("--print-schema takes sqlite or postgresql");
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--translate") {
    // A statement of the module's dialect from standard input, as the servers would run it:
    // the number of its parameters on the first line, then the statement.
    std::string dialect = argv[2], text, line;
    if (dialect != "sqlite" && dialect != "postgresql") Usage("--translate takes sqlite or postgresql");
    while (std::getline(std::cin, line)) text += line + "\n";
    try {
      servers::TranslatedSql t = servers::TranslateSql(
          text, dialect == "postgresql" ? servers::SqlTarget::Postgres : servers::SqlTarget::Sqlite);
      std::printf("%zu\n%s\n", t.params.size(), t.sql.c_str());
    } catch (const std::exception& e) {
      std::cerr << "yzserver: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  Options o = ParseOptions(argc, argv);
  std::string host;
  int port = 0;
  if (o.listen.size() > 2 && o.listen.substr(o.listen.size() - 2) == ":0") {
    host = o.listen.substr(0, o.listen.size() - 2);  // any free port (the tests)
  } else if (!remote::ParseHostPort(o.listen, &host, &port)) {
    Usage("--listen takes HOST:PORT, not '" + o.listen + "'");
  }

  // Stop signals are taken by one thread with sigwait; every other thread has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<ManualClock> fixedClock;
  if (o.clock == "workstation") {
    fixedClock = std::make_unique<ManualClock>();
    SetClock(fixedClock.get());
  } else if (!o.clock.empty()) {
    try {
      fixedClock = std::make_unique<ManualClock>(DateTime::ParseOrThrow(o.clock));
    } catch (const std::exception& e) {
      Usage(std::string("--clock: ") + e.what());
    }
    SetClock(fixedClock.get());
  }

  std::unique_ptr<serverd::Service> service;
  try {
    std::string siteKey = remote::ReadSiteKeyFile(o.siteKeyFile);
    if (siteKey.size() < 16) throw Error("The site key must have at least 16 characters");
    service = std::make_unique<serverd::Service>(siteKey, o.database, std::chrono::seconds(o.sessionIdle),
                                                 [](const std::string& line) {
                                                   std::fprintf(stderr, "%s\n", line.c_str());
                                                   std::fflush(stderr);
                                                 });
  } catch (const std::exception& e) {
    std::cerr << "yzserver: " << e.what() << "\n";
    return 1;
  }
  if (o.clock == "workstation") service->FollowWorkstationClock(fixedClock.get());

  httplib::SSLServer server(o.cert.c_str(), o.key.c_str());
  if (!server.is_valid()) {
    std::cerr << "yzserver: the certificate '" << o.cert << "' or its key '" << o.key << "' cannot be used\n";
    return 1;
  }
  int threads = o.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server.set_tcp_nodelay(true);  // answers go out at once, not after the client's delayed ACK
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(o.keepAlive);
  server.set_payload_max_length(256u << 20);

  auto caller = [](const httplib::Request& req) {
    return serverd::Caller{req.get_header_value(remote::wire::kKeyHeader),
                           req.get_header_value(remote::wire::kWorkstationHeader),
                           req.get_header_value(remote::wire::kUserHeader), req.remote_addr,
                           req.get_header_value(remote::wire::kClockHeader)};
  };
  auto route = [&](const char* path, serverd::Answer (serverd::Service::*op)(const serverd::Caller&, const std::string&)) {
    server.Post(path, [&, op](const httplib::Request& req, httplib::Response& res) {
      serverd::Answer a = ((*service).*op)(caller(req), req.body);
      res.status = a.status;
      res.set_content(a.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    });
  };
  route("/v1/activate", &serverd::Service::Activate);
  route("/v1/call", &serverd::Service::Call);
  route("/v1/release", &serverd::Service::Release);

  if (port == 0) port = server.bind_to_any_port(host);
  else if (!server.bind_to_port(host, port)) port = -1;
  if (port <= 0) {
    std::cerr << "yzserver: cannot listen on " << o.listen << "\n";
    return 1;
  }
  std::cerr << serverd::LogTime() << " yzserver listening on " << host << ":" << port << " (database "
            << (o.database.empty() ? std::string("default") : o.database) << ")\n";
  if (!o.portFile.empty()) {
    std::string tmp = o.portFile + ".tmp";
    std::ofstream(tmp) << port << "\n";
    std::rename(tmp.c_str(), o.portFile.c_str());  // the file appears whole
  }

  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    if (signalled.exchange(true)) return;  // woken by main after listening ended by itself
    std::cerr << serverd::LogTime() << " yzserver stopping (signal " << sig << ")\n";
    server.stop();
  });
  // Returns once stopped and every request in progress has finished.
  server.listen_after_bind();
  bool failed = !signalled.exchange(true);
  if (failed) {
    std::cerr << "yzserver: the listening socket failed\n";
    kill(getpid(), SIGTERM);  // wakes the stopper, which is then joined
  }
  stopper.join();
  service->Close();
  std::cerr << serverd::LogTime() << " yzserver stopped\n";
  return failed ? 1 : 0;
}
