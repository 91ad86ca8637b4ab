// A yzserver started by a test on the loopback address: its own temporary folder with a
// self-signed certificate (openssl), a site key and a SQLite database; standard error goes to
// server.log in that folder. With YZ_TEST_SERVER_DATABASE=postgresql in the environment the
// database is a throw-away PostgreSQL cluster in the folder instead (tests/support/pg_cluster.sh,
// YZ_PG_CLUSTER_SH), so the same tests run on PostgreSQL (ctest label postgresql).
#pragma once
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace yz::test {

class YzServerProcess {
 public:
  static constexpr const char* kSiteKey = "ward-site-key-for-the-tests-0001";

  // Makes the folder, the certificate and the key (the server is not started yet).
#ifdef YZSERVER_EXE
  YzServerProcess() : YzServerProcess(YZSERVER_EXE) {}
#endif
  explicit YzServerProcess(std::string exe, std::vector<std::string> extraArgs = {})
      : exe_(std::move(exe)), extra_(std::move(extraArgs)) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "yzserver-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                      " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                      Path("server.key") + "' -out '" + Path("server.crt") + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    std::ofstream(Path("site.key")) << kSiteKey << "\n";
    const char* kind = std::getenv("YZ_TEST_SERVER_DATABASE");
    postgres_ = kind && std::string(kind) == "postgresql";
    if (postgres_) {
      // The cluster's user (nobody, when the test runs as root) reaches its folder inside.
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
      Cluster("start");
    }
  }
  ~YzServerProcess() {
    Stop();
    if (postgres_) {
      try {
        Cluster("stop");
      } catch (const std::exception&) {
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (std::filesystem::path(dir_) / name).string(); }
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  pid_t Pid() const { return pid_; }

  // Starts the server, on the port it had before when restarted (a free one the first time),
  // and waits until it listens.
  void Start() {
    std::filesystem::remove(Path("port"));
    std::string listen = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> args = {exe_, "--cert", Path("server.crt"), "--key", Path("server.key"),
                                     "--site-key-file", Path("site.key"), "--listen", listen,
                                     "--database", Database(), "--port-file", Path("port"),
                                     "--clock", "2024-05-06 09:30:15", "--session-idle", "3600"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test or benchmark that crashes leaves no server behind
      // Cases stop the server (SIGSTOP) to make it hang. In the test's process group it shared
      // the group's fate: when the group was orphaned while the server was stopped (the shell
      // that started the test runner in the background ended), the kernel sent the group SIGHUP
      // and SIGCONT, which ended the server, or woke it, in the middle of a case. In a group of
      // its own, with the test as its parent, it is never orphaned while the test runs.
      setpgid(0, 0);
      FILE* log = std::fopen(Path("server.log").c_str(), "a");
      if (log) dup2(fileno(log), 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 600; ++i) {  // a sanitized build starts slowly on a busy machine
      std::ifstream in(Path("port"));
      if (in >> port_) return;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("yzserver ended at start:\n" + Log());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("yzserver did not start listening:\n" + Log());
  }

  // Stops it with SIGTERM; answers its exit status (-1 when it was not running).
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Ends it at once with SIGKILL, as a power cut would.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  bool Postgres() const { return postgres_; }
  std::string Database() const {
    return postgres_ ? "postgresql:host=" + Path("pg") + " user=yz dbname=postgres" : "sqlite:" + Path("ward.db");
  }
  // The same database as the servers' Database opens it (a file, or postgresql:...).
  std::string DatabaseLocation() const { return postgres_ ? Database() : Path("ward.db"); }
  // The database server stops (the server's connection to it is lost) and starts again.
  void HaltDatabase() { Cluster("halt"); }
  void ResumeDatabase() { Cluster("resume"); }

  // Whether a save into yz_act_order is in progress: its transaction is open (SQLite's rollback
  // journal exists; PostgreSQL holds a row-exclusive lock on the table).
  bool SaveInProgress() const {
    if (!postgres_) return std::filesystem::exists(Path("ward.db-journal"));
    std::string cmd = "psql -h '" + Path("pg") + "' -U yz -d postgres -Atq -c \"select count(*) from pg_locks l join "
                      "pg_class c on c.oid = l.relation where c.relname = 'yz_act_order' and "
                      "l.mode = 'RowExclusiveLock'\" 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    int n = 0;
    if (std::fscanf(p, "%d", &n) != 1) n = 0;
    pclose(p);
    return n > 0;
  }

  // Whether the server process still runs, and how it ended when it does not (for the report
  // of a failed case).
  std::string State() {
    if (pid_ <= 0) return "not started";
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return "running (pid " + std::to_string(pid_) + ")";
    if (r != pid_) return "unknown (waitpid failed)";
    pid_ = -1;
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
  }

  std::string Log() const {
    std::ifstream in(Path("server.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  void Cluster(const std::string& what) const {
#ifdef YZ_PG_CLUSTER_SH
    std::string cmd = "bash '" YZ_PG_CLUSTER_SH "' " + what + " '" + Path("pg") + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("pg_cluster.sh " + what + " failed");
#else
    throw std::runtime_error("this test was built without tests/support/pg_cluster.sh (" + what + ")");
#endif
  }

  bool postgres_ = false;
  std::string exe_;
  std::vector<std::string> extra_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace yz::test
