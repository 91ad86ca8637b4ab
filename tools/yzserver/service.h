// The service behind yzserver: sessions of the reference servers, one per activated
// connection of a workstation, and the checks every request passes.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace yz {
class ManualClock;
}

namespace yz::remote {
class ServerInstance;
class Transport;
}  // namespace yz::remote

namespace yz::serverd {

struct Caller {
  std::string siteKey;  // as the request sent it
  std::string workstation, user, peer;
  std::string clock;  // the workstation's clock
};

struct Answer {
  int status = 200;
  nlohmann::json body;
};

class Service {
 public:
  // database: a computer name of the embedded servers ("" or "sqlite:<file>").
  Service(std::string siteKey, std::string database, std::chrono::seconds sessionIdle,
          std::function<void(const std::string&)> log);
  ~Service();

  Answer Activate(const Caller& caller, const std::string& body);
  Answer Call(const Caller& caller, const std::string& body);
  Answer Release(const Caller& caller, const std::string& body);

  // The server's time follows the workstation's clock of each request (tests and scenarios,
  // which move the workstation's clock by hand; never on a ward).
  void FollowWorkstationClock(ManualClock* clock) { followClock_ = clock; }

  // Waits for the call in progress and closes every session and the database.
  void Close();
  size_t SessionCount();

 private:
  struct Session {
    std::unique_ptr<remote::ServerInstance> instance;
    std::string progId, workstation, user;
    std::chrono::steady_clock::time_point used;
  };

  bool Trusted(const Caller& caller, const char* what);
  void TakeClock(const Caller& caller);
  void Log(const Caller& caller, const std::string& what, const std::string& outcome, double ms);
  void DropIdle();
  std::string NewSessionId();

  std::string siteKey_, database_;
  std::chrono::seconds idle_;
  std::function<void(const std::string&)> log_;
  // The reference servers and their database work from one thread at a time: every request
  // runs under this lock (a save is never interleaved with another workstation's calls).
  std::mutex mutex_;
  std::shared_ptr<remote::Transport> transport_;
  std::map<std::string, Session> sessions_;
  // The answers of recent applies that went in whole, by workstation and digest: a save sent
  // again after its answer was lost on the way (the connection broke after the commit) is
  // answered again, not applied twice. Kept for kAnswerKeep, at most kAnswersKept of them.
  struct Remembered {
    nlohmann::json reply;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::string, Remembered> answers_;
  std::deque<std::string> answerOrder_;
  bool closed_ = false;
  ManualClock* followClock_ = nullptr;
};

// "yyyy-mm-dd hh:nn:ss.zzz" of the system clock, for log lines.
std::string LogTime();
// A header value fit for one log line: control characters replaced, at most 64 characters.
std::string LogSafe(const std::string& s);

}  // namespace yz::serverd
