// A yzserver started by a test on the loopback address: its own temporary folder with a
// self-signed certificate (openssl), a site key and a SQLite database; standard error goes to
// server.log in that folder.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
  }
  ~YzServerProcess() {
    Stop();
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
                                     "--database", "sqlite:" + Path("ward.db"), "--port-file", Path("port"),
                                     "--clock", "2024-05-06 09:30:15", "--session-idle", "3600"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    pid_ = fork();
    if (pid_ == 0) {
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

  std::string Log() const {
    std::ifstream in(Path("server.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string exe_;
  std::vector<std::string> extra_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace yz::test
