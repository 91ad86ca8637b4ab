/*
 * Serves activate, call and release requests from workstations, each a JSON object, over sessions
 * of embedded servers reached through one transport. Every request has its site key checked before
 * it takes the mutex, then runs alone under that mutex. Activate creates a server instance and
 * keeps it under a random id. Call finds that session, marks it used and hands the request to the
 * wire layer. Release drops the session. Call also keeps the replies of saves that went in whole,
 * so a save sent again gets the earlier reply. Idle sessions are dropped only when a new one is
 * activated.
 */
#include "tools/yzserver/service.h"

#include <random>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "remote/transport.h"
#include "remote/wire.h"
#include "servers/servers.h"

namespace yz::serverd {

namespace {

using Json = nlohmann::json;
// Checked after idle sessions have been dropped, so only live sessions count against it.
constexpr size_t kMaxSessions = 20000;
constexpr size_t kAnswersKept = 5000;
constexpr auto kAnswerKeep = std::chrono::minutes(30);

// Compares without stopping at the first difference, so the time taken tells nothing of the key.
bool SameKey(const std::string& given, const std::string& key) {
  // An empty configured key refuses every caller. Keys of differing length return at once, so only
  // equal-length keys reach the loop.
  if (key.empty() || given.size() != key.size()) return false;
  unsigned char diff = 0;
  // XOR of each byte pair is ORed into diff, so any differing byte leaves a bit set.
  for (size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  return diff == 0;
}

Json Parse(const std::string& body) {
  // Parsing with exceptions off turns bad text into a discarded value. That value, like any
  // non-object such as an array, becomes an Error.
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw Error("The request is not a JSON object");
  return j;
}

std::string SessionOf(const Json& j) {
  auto it = j.find("session");
  if (it == j.end() || !it->is_string()) throw Error("The request names no session");
  return it->get<std::string>();
}

}  // namespace

std::string LogTime() { return SystemClock().Now().Format("yyyy-mm-dd hh:nn:ss.zzz"); }

std::string LogSafe(const std::string& s) {
  std::string out;
  // Bytes below 0x20 and DEL become '?', so a header value cannot break a log line. The unsigned
  // cast lets bytes from 0x80 up, as in UTF-8 text, pass through unchanged.
  for (char c : s.substr(0, 64)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  // An empty value is shown as "-" so the log field is never blank.
  return out.empty() ? "-" : out;
}

Service::Service(std::string siteKey, std::string database, std::chrono::seconds sessionIdle,
                 std::function<void(const std::string&)> log)
    : siteKey_(std::move(siteKey)), database_(std::move(database)), idle_(sessionIdle), log_(std::move(log)) {
  if (remote::EmbeddedLocation(database_).empty())
    throw Error("yzserver serves a database named sqlite:<file> or postgresql:<conninfo>, not '" + database_ + "'");
  servers::InstallEmbeddedServers();
  transport_ = remote::TransportFor(database_);
}

Service::~Service() { Close(); }

// Sessions, which hold the server instances, are released before the transport they came from and
// before the databases are closed.
void Service::Close() {
  std::lock_guard lock(mutex_);
  // Makes Close safe to repeat; the destructor calls it again after an explicit Close.
  if (closed_) return;
  closed_ = true;
  sessions_.clear();
  transport_.reset();
  servers::CloseDatabases();
}

size_t Service::SessionCount() {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

void Service::Log(const Caller& caller, const std::string& what, const std::string& outcome, double ms) {
  char took[32];
  std::snprintf(took, sizeof took, "%.1f ms", ms);
  log_(LogTime() + " ws=" + LogSafe(caller.workstation) + " user=" + LogSafe(caller.user) + " peer=" +
       LogSafe(caller.peer) + " " + what + ": " + outcome + " (" + took + ")");
}

// Runs before the lock is taken, so a refusal never waits behind a call in progress; refusals are
// logged with 0 ms.
bool Service::Trusted(const Caller& caller, const char* what) {
  if (SameKey(caller.siteKey, siteKey_)) return true;
  Log(caller, what, caller.siteKey.empty() ? "REFUSED (no site key)" : "REFUSED (wrong site key)", 0);
  return false;
}

void Service::TakeClock(const Caller& caller) {
  if (!followClock_ || caller.clock.empty()) return;
  try {
    followClock_->Set(DateTime::ParseOrThrow(caller.clock));
  } catch (const std::exception&) {
    // A clock that cannot be read leaves the server's time as it was.
  }
}

// Four 32-bit draws, each written as 8 hex digits with the lowest nibble first, give a
// 32-character id. For example, r = 0x1A gives "a1000000".
std::string Service::NewSessionId() {
  static std::random_device device;
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t r = device();
    for (int k = 0; k < 8; ++k, r >>= 4) id += hex[r & 15];
  }
  return id;
}

void Service::DropIdle() {
  auto now = std::chrono::steady_clock::now();
  // erase returns the next iterator, which keeps the loop valid. Only sessions unused for strictly
  // longer than idle_ are dropped.
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = now - it->second.used > idle_ ? sessions_.erase(it) : std::next(it);
}

namespace {
struct Stopwatch {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double Ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
};
}  // namespace

Answer Service::Activate(const Caller& caller, const std::string& body) {
  Stopwatch watch;
  if (!Trusted(caller, "activate")) return {remote::wire::kRefused, Json{{"error", "wrong or missing site key"}}};
  std::lock_guard lock(mutex_);
  std::string progId;
  try {
    if (closed_) throw Error("The server is shutting down");
    TakeClock(caller);
    Json j = Parse(body);
    auto it = j.find("server");
    if (it == j.end() || !it->is_string()) throw Error("The request names no server");
    progId = it->get<std::string>();
    DropIdle();
    if (sessions_.size() >= kMaxSessions) throw Error("Too many open sessions on this server");
    remote::ServerInfo info;
    // A progId the registry does not know is still activated, with only its progId filled in.
    if (const remote::ServerInfo* known = remote::FindServerByProgId(progId)) info = *known;
    else info.progId = progId;
    Session s{transport_->Activate(info), progId, caller.workstation, caller.user, std::chrono::steady_clock::now()};
    std::string id = NewSessionId();
    sessions_.emplace(id, std::move(s));
    // Only the first 8 characters of the id are written to the log.
    Log(caller, "activate " + LogSafe(progId), "session " + id.substr(0, 8), watch.Ms());
    return {200, Json{{"session", id}}};
  } catch (const std::exception& e) {
    Log(caller, "activate " + LogSafe(progId), std::string("error: ") + e.what(), watch.Ms());
    // Errors during activation are answered with status 200 and an error field, whereas Call
    // answers unreadable requests with 400.
    return {200, Json{{"error", e.what()}}};
  }
}

Answer Service::Call(const Caller& caller, const std::string& body) {
  Stopwatch watch;
  if (!Trusted(caller, "call")) return {remote::wire::kRefused, Json{{"error", "wrong or missing site key"}}};
  std::lock_guard lock(mutex_);
  Json request;
  try {
    request = Parse(body);
  } catch (const std::exception& e) {
    Log(caller, "call", std::string("error: ") + e.what(), watch.Ms());
    return {400, Json{{"error", e.what()}}};
  }
  // Computed before the session lookup so that every later log line can describe the request.
  std::string what = remote::wire::Describe(request);
  std::string id;
  auto it = sessions_.end();
  try {
    id = SessionOf(request);
    it = sessions_.find(id);
  } catch (const std::exception& e) {
    Log(caller, what, std::string("error: ") + e.what(), watch.Ms());
    return {400, Json{{"error", e.what()}}};
  }
  if (it == sessions_.end() || closed_) {
    Log(caller, what, "unknown session", watch.Ms());
    return {remote::wire::kUnknownSession, Json{{"error", "The server does not know this session"}}};
  }
  auto now = std::chrono::steady_clock::now();
  it->second.used = now;
  TakeClock(caller);
  std::string digest;
  if (auto d = request.find("digest"); d != request.end() && d->is_string())
    digest = caller.workstation + "\n" + it->second.progId + "\n" + d->get<std::string>();
  if (!digest.empty()) {
    // answerOrder_ is in insertion order, so its front is the oldest entry. For example, with 5001
    // replies kept, one is dropped before the lookup.
    while (!answerOrder_.empty() &&
           (answers_.size() > kAnswersKept || now - answers_[answerOrder_.front()].at > kAnswerKeep)) {
      answers_.erase(answerOrder_.front());
      answerOrder_.pop_front();
    }
    if (auto known = answers_.find(digest); known != answers_.end()) {
      Log(caller, LogSafe(it->second.progId) + " " + what, "answered again (sent before)", watch.Ms());
      return {200, known->second.reply};
    }
  }
  Json reply = remote::wire::Serve(*it->second.instance, request);
  auto err = reply.find("error");
  // Only an apply without a refused row: applied whole, it cannot rightly be applied again (its
  // original values no longer match, its new keys exist, its deleted rows are gone), while a
  // refused row sent again may go in now.
  if (!digest.empty() && err == reply.end() && reply.contains("apply") && reply["apply"].value("errorCount", 1) == 0) {
    answers_[digest] = {reply, now};
    answerOrder_.push_back(digest);
  }
  Log(caller, LogSafe(it->second.progId) + " " + what,
      err == reply.end() ? "ok" : "error: " + err->get<std::string>(), watch.Ms());
  return {200, std::move(reply)};
}

Answer Service::Release(const Caller& caller, const std::string& body) {
  if (!Trusted(caller, "release")) return {remote::wire::kRefused, Json{{"error", "wrong or missing site key"}}};
  std::lock_guard lock(mutex_);
  try {
    // Erasing an id that is not present is no error, and the caller still gets 200 with an empty
    // object.
    sessions_.erase(SessionOf(Parse(body)));
  } catch (const std::exception& e) {
    return {400, Json{{"error", e.what()}}};
  }
  return {200, Json::object()};
}

}  // namespace yz::serverd
