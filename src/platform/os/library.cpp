/*
 * Wraps the dynamic loader in an owner of one library handle that can be moved but not copied.
 * Open always closes the held library and clears the error first, so a failed Open leaves the
 * object unloaded with Error() set. Symbol and Path work only while a handle is held. A move
 * passes the handle on and leaves the source null, so only one object ever closes it.
 */
#include "platform/os/library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <utility>

namespace yz::os {

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  // Without this guard a self-move would close the handle and then take back the null it had just
  // left.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool SharedLibrary::Open(const std::string& fileName) {
  Close();
  error_.clear();
  if (fileName.empty()) {
    error_ = "no library name";
    return false;
  }
  std::string target = fileName;
  // dlopen searches the current directory only for names that contain a slash, so a bare name that
  // exists here is made into a path.
  if (fileName.find('/') == std::string::npos && ::access(fileName.c_str(), F_OK) == 0) {
    // Found in the current directory: load that file by its full path, so the loader does
    // not go looking elsewhere for the bare name.
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) target = std::string(cwd) + "/" + fileName;
    else target = "./" + fileName;
  }
  // RTLD_NOW resolves every symbol at load time, so an unresolved one makes Open fail rather than
  // a later call.
  handle_ = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : "cannot load " + target;
    return false;
  }
  return true;
}

void SharedLibrary::Close() {
  if (handle_) ::dlclose(std::exchange(handle_, nullptr));
}

void* SharedLibrary::Symbol(const char* name) const {
  // The dlerror call below clears any pending loader error before the lookup.
  if (!handle_ || !name) return nullptr;
  ::dlerror();
  return ::dlsym(handle_, name);
}

std::string SharedLibrary::Path() const {
  if (!handle_) return {};
  link_map* map = nullptr;
  // The loader's link map gives the name it used for the library, which may differ from what was
  // passed to Open.
  if (::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

}  // namespace yz::os
