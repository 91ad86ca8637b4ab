#include "remote/network.h"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/packet_json.h"
#include "remote/transport.h"
#include "remote/wire.h"

namespace yz::remote {

namespace {

using wire::Json;

std::string HostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "unknown";
  return buf;
}

NetworkSettings FromEnvironment() {
  NetworkSettings s;
  s.workstation = HostName();
  if (const char* user = std::getenv("USER")) s.user = user;
  if (const char* file = std::getenv("YZ_SITE_KEY_FILE"); file && *file) {
    try {
      s.siteKey = ReadSiteKeyFile(file);
    } catch (const std::exception&) {
      // Reported at the first call, which finds no key.
    }
  } else if (const char* key = std::getenv("YZ_SITE_KEY")) {
    s.siteKey = text::Trim(key);
  }
  if (const char* ca = std::getenv("YZ_SERVER_CA")) s.caFile = ca;
  return s;
}

// Why a request got no answer, in words a ward's user can pass on.
std::string FailureText(httplib::Error e) {
  switch (e) {
    case httplib::Error::Connection: return "the server does not answer (not running, or the address is wrong)";
    case httplib::Error::ConnectionTimeout: return "the connection timed out";
    case httplib::Error::Read: return "the connection was lost before the server answered";
    case httplib::Error::Write: return "the connection was lost while sending";
    case httplib::Error::SSLConnection: return "the secure connection could not be set up";
    case httplib::Error::SSLLoadingCerts: return "the trusted certificates could not be loaded";
    case httplib::Error::SSLServerVerification: return "the server's certificate is not trusted";
    default: return "network error (" + httplib::to_string(e) + ")";
  }
}

// While alive, a write to a connection the server closed does not end the process with
// SIGPIPE (the module lives in a host program that may not ignore it): the signal is blocked
// in this thread and one raised meanwhile is taken off again.
class NoSigpipe {
 public:
  NoSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~NoSigpipe() {
    if (!wasPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_, nullptr, &zero);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  NoSigpipe(const NoSigpipe&) = delete;
  NoSigpipe& operator=(const NoSigpipe&) = delete;

 private:
  sigset_t pipe_, old_;
  bool wasPending_ = false;
};

// Set when the process has begun to exit, before the TLS library cleans up after itself:
// connections released by static destructors after that point neither send nor free TLS state.
std::atomic<bool>& Exiting() {
  static auto* exiting = new std::atomic<bool>(false);  // outlives every static destructor
  return *exiting;
}

// TLS clients left as they are at exit, kept reachable.
std::vector<std::unique_ptr<httplib::SSLClient>>& AbandonedAtExit() {
  static auto* kept = new std::vector<std::unique_ptr<httplib::SSLClient>>;
  return *kept;
}

// The server dropped the session (it restarted, or the session was idle too long).
struct SessionLost : Error {
  using Error::Error;
};

class HttpsTransport : public Transport, public std::enable_shared_from_this<HttpsTransport> {
 public:
  HttpsTransport(std::string host, int port) : host_(std::move(host)), port_(port) {}
  ~HttpsTransport() override {
    if (Exiting() && client_) AbandonedAtExit().push_back(std::move(client_));
  }

  std::string Name() const { return host_ + ":" + std::to_string(port_); }
  bool Healthy() {
    std::lock_guard lock(mutex_);
    return healthy_;
  }

  std::unique_ptr<ServerInstance> Activate(const ServerInfo& server) override;

  std::string OpenSession(const std::string& progId) {
    Json reply = Post("/v1/activate", Json{{"server", progId}}, "activating " + progId);
    if (auto it = reply.find("error"); it != reply.end()) throw Error(it->get<std::string>());
    return reply.at("session").get<std::string>();
  }

  // One request and its JSON reply. Throws yz::Error on a failed connection, a refusal and
  // an unreadable reply; SessionLost when the server no longer knows the session.
  Json Post(const char* path, const Json& body, const std::string& what) {
    std::lock_guard lock(mutex_);
    if (Exiting()) throw Error("Application server " + Name() + ", " + what + ": the program is ending");
    const NetworkSettings& s = Network();
    if (s.siteKey.empty())
      throw Error("No site key is configured for application server " + Name() +
                  " (site_key_file in omra.ini, or YZ_SITE_KEY_FILE)");
    if (!client_) {
      client_ = std::make_unique<httplib::SSLClient>(host_, port_);
      // The TLS library registered its clean-up at exit when the first client made its
      // context; a handler registered after it runs before it.
      static const bool watching = (std::atexit([] { Exiting() = true; }), true);
      (void)watching;
      client_->enable_server_certificate_verification(true);
      if (!s.caFile.empty()) client_->set_ca_cert_path(s.caFile.c_str());
      client_->set_connection_timeout(s.connectTimeoutSeconds, 0);
      client_->set_read_timeout(s.callTimeoutSeconds, 0);
      client_->set_write_timeout(s.callTimeoutSeconds, 0);
      client_->set_keep_alive(true);
      client_->set_tcp_nodelay(true);  // a call is one small request: send it at once
    }
    httplib::Headers headers{{wire::kKeyHeader, s.siteKey},
                             {wire::kWorkstationHeader, s.workstation},
                             {wire::kUserHeader, s.user},
                             {wire::kClockHeader, GetClock().Now().Format("yyyy-mm-dd hh:nn:ss.zzz")}};
    NoSigpipe noSigpipe;
    std::string content = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto res = client_->Post(path, headers, content, "application/json");
    if (!res && res.error() == httplib::Error::Write) {
      // The connection kept open since the last call was closed by the server (it restarted,
      // or dropped the idle connection). The request did not get through whole, so the server
      // cannot have run it: send it once more on a new connection.
      client_->stop();
      res = client_->Post(path, headers, content, "application/json");
    }
    if (!res) {
      httplib::Error e = res.error();
      client_.reset();  // the next call connects afresh
      healthy_ = false;
      throw Error("Application server " + Name() + ", " + what + ": " + FailureText(e));
    }
    Json reply;
    try {
      reply = Json::parse(res->body);
    } catch (const std::exception&) {
      reply = Json::object();
    }
    std::string text = reply.is_object() ? reply.value("error", std::string()) : std::string();
    healthy_ = true;
    if (res->status == wire::kUnknownSession) throw SessionLost(text);
    if (res->status == wire::kRefused)
      throw Error("Application server " + Name() + " refused this workstation: " + text);
    if (res->status != 200 || !reply.is_object())
      throw Error("Application server " + Name() + ", " + what + ": unexpected answer (HTTP " +
                  std::to_string(res->status) + ") " + text);
    return reply;
  }

 private:
  std::string host_;
  int port_;
  std::mutex mutex_;
  std::unique_ptr<httplib::SSLClient> client_;
  bool healthy_ = true;  // the last request got an answer
};

class HttpsInstance : public ServerInstance {
 public:
  HttpsInstance(std::shared_ptr<HttpsTransport> transport, std::string progId, std::string session)
      : transport_(std::move(transport)), progId_(std::move(progId)), session_(std::move(session)) {}

  ~HttpsInstance() override {
    // Not while the server is unreachable: closing a workstation must not wait on it.
    if (!transport_->Healthy() || Exiting()) return;
    try {
      transport_->Post("/v1/release", Json{{"session", session_}}, "release");
    } catch (const std::exception&) {
      // The server forgets idle sessions by itself.
    }
  }

  data::Params GetParams(const std::string& provider) override {
    return wire::ParamsFromJson(Run(wire::GetParamsRequest(provider)).at("params"));
  }
  data::DataPacket GetRecords(const std::string& provider, const data::Params& params,
                              const std::string& commandText) override {
    return data::PacketFromJson(Run(wire::GetRecordsRequest(provider, params, commandText)).at("packet"));
  }
  data::ApplyResult ApplyUpdates(const std::string& provider, const data::DataPacket& delta, int maxErrors) override {
    return wire::ApplyResultFromJson(Run(wire::ApplyUpdatesRequest(provider, delta, maxErrors)).at("apply"));
  }
  void Execute(const std::string& provider, const data::Params& params, const std::string& commandText) override {
    Run(wire::ExecuteRequest(provider, params, commandText));
  }
  Variant Call(const std::string& method, VariantArray& args) override {
    Json reply = Run(wire::CallRequest(method, args));
    VariantArray out = wire::ArgsFromJson(reply.at("args"));
    if (out.size() == args.size()) args = std::move(out);
    return data::ValueFromJson(reply.at("result"));
  }

 private:
  Json Run(Json request) {
    std::string what = wire::Describe(request);
    request["session"] = session_;
    Json reply;
    try {
      reply = transport_->Post("/v1/call", request, what);
    } catch (const SessionLost&) {
      // The call did not run; a new session on the restarted server takes it.
      session_ = transport_->OpenSession(progId_);
      request["session"] = session_;
      reply = transport_->Post("/v1/call", request, what);
    }
    if (auto it = reply.find("error"); it != reply.end()) throw Error(it->get<std::string>());
    return reply;
  }

  std::shared_ptr<HttpsTransport> transport_;
  std::string progId_;
  std::string session_;
};

std::unique_ptr<ServerInstance> HttpsTransport::Activate(const ServerInfo& server) {
  std::string session = OpenSession(server.progId);
  return std::make_unique<HttpsInstance>(shared_from_this(), server.progId, std::move(session));
}

}  // namespace

NetworkSettings& Network() {
  // Never destroyed: connections closed by static destructors still read it.
  static auto* settings = new NetworkSettings(FromEnvironment());
  return *settings;
}

std::string ReadSiteKeyFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) throw Error("The site key file '" + path + "' cannot be read");
  line = text::Trim(line);
  if (line.empty()) throw Error("The site key file '" + path + "' is empty");
  return line;
}

bool ParseHostPort(const std::string& name, std::string* host, int* port) {
  std::string n = text::Trim(name);
  size_t colon = n.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == n.size()) return false;
  std::string h = n.substr(0, colon);
  if (h.front() == '[') {
    if (h.back() != ']' || h.size() < 3) return false;
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string::npos) {
    return false;
  }
  int p = 0;
  for (char c : n.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
    p = p * 10 + (c - '0');
    if (p > 65535) return false;
  }
  if (p == 0) return false;
  *host = h;
  *port = p;
  return true;
}

std::shared_ptr<Transport> NetworkTransport(const std::string& host, int port) {
  static auto* mutex = new std::mutex;  // never destroyed, as Network()
  static auto* open = new std::map<std::string, std::weak_ptr<HttpsTransport>>;
  std::lock_guard lock(*mutex);
  std::string key = host + ":" + std::to_string(port);
  if (auto t = (*open)[key].lock()) return t;
  auto t = std::make_shared<HttpsTransport>(host, port);
  (*open)[key] = t;
  return t;
}

}  // namespace yz::remote
