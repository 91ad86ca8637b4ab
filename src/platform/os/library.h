// Shared libraries loaded by name at run time. A library named by its file name alone is
// looked for first in the current directory and then along the dynamic loader's own search
// path (LD_LIBRARY_PATH, the caller's run path, the loader cache, the system directories).
#pragma once
#include <string>

namespace yz::os {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { Close(); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;

  // Loads `fileName` (closing what this object held before). A name with a slash is taken as
  // a path; a bare name is tried in the current directory first (a file found there is the
  // one loaded, also when it fails to load), then through the loader's search path. False
  // when nothing was loaded; Error() tells why.
  bool Open(const std::string& fileName);
  // Frees the library (when loaded). Safe to call again.
  void Close();

  bool Loaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null when the library lacks it (or is not loaded).
  void* Symbol(const char* name) const;
  // The file the loader took, as the loader names it.
  std::string Path() const;
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace yz::os
