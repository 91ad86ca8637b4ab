#include "framework/desktop.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "remote/callrecord.h"

namespace yz {

namespace {
bool g_launch = true;
}  // namespace

void SetUrlLaunching(bool on) { g_launch = on; }

void OpenUrl(const std::string& url) {
  remote::CallEntry e;
  e.server = "desktop";
  e.kind = "Url";
  e.name = "OpenUrl";
  e.params = url;
  const bool desktop = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  e.answer = g_launch && desktop ? "opened" : "recorded";
  remote::RecordCall(std::move(e));
  if (!g_launch || !desktop) return;
  // Detached twice over, so the handler outlives nothing of ours and leaves no zombie.
  pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      setsid();
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

}  // namespace yz
