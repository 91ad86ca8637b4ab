/*
 * Loads the order-entry library with dlopen, fills a Module with one function pointer per export,
 * looked up by symbol name, and picks library files when none is named. LoadModule has to run
 * first, because LastError and RunGui both go through the handle and pointers it stores. RunGui
 * then opens a second library, the Qt front end, and passes it the module's handle together with
 * session texts converted to GBK. Paths come from an environment variable first, then the build
 * tree, then the program's folder, and last the loader's own search.
 */
#include "module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/base/text.h"

#include <cstdio>
#include <cstdlib>

namespace yzhost {

// last_error stays null until LoadModule resolves yzauto_last_error, so a Module that never
// loaded, or lacks that export, answers "" instead of calling through null.
std::string Module::LastError() const {
  const char* e = last_error ? last_error() : nullptr;
  // A null text from the module also becomes "", so callers only need to test for emptiness.
  return e ? e : "";
}

namespace {

// Looks up one export and casts it to the member's own pointer type F. On a miss it keeps any
// message already in error, so after many misses the report names the first one.
template <typename F>
bool Resolve(void* h, const char* name, F& out, std::string& error) {
  void* p = dlsym(h, name);
  if (!p) {
    if (error.empty()) error = std::string("the module has no export ") + name;
    return false;
  }
  out = reinterpret_cast<F>(p);
  return true;
}

// True only when stat succeeds and finds a regular file; a directory, or a symlink whose target is
// missing, does not count, so LibraryPath tries the next candidate.
bool IsFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool LoadModule(const std::string& path, Module& m, std::string& error) {
  // Clears any pending dlerror text, so the message read after a failed dlopen belongs to this
  // call.
  dlerror();
  // RTLD_NOW makes a library with unresolved symbols fail here rather than at its first call;
  // RTLD_LOCAL keeps its symbols out of the lookup of later loads.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    error = "cannot load " + path + ": " + (e ? e : "unknown error");
    return false;
  }
  // The handle is stored before any export is resolved, and it is not closed when resolving fails.
  m.handle = h;
  m.path = path;
  error.clear();
  bool ok = true;
// The Resolve call comes before && ok, so every export is still looked up after a miss and each
// field that can be filled is filled; ok only records whether any lookup failed.
#define YZ_RESOLVE(member, symbol) ok = Resolve(h, #symbol, m.member, error) && ok
  YZ_RESOLVE(YzinputInitVariant, YzinputInitVariant);
  YZ_RESOLVE(MaininputCreateForm, MaininputCreateForm);
  YZ_RESOLVE(GroupinputCreateForm, GroupinputCreateForm);
  YZ_RESOLVE(ConfigEditCreateForm, ConfigEditCreateForm);
  YZ_RESOLVE(MaininputOpenWindow, MaininputOpenWindow);
  YZ_RESOLVE(GroupinputOpenWindow, GroupinputOpenWindow);
  YZ_RESOLVE(ConfigEditOpenWindow, ConfigEditOpenWindow);
  YZ_RESOLVE(btnNew, btnNew);
  YZ_RESOLVE(btnSave, btnSave);
  YZ_RESOLVE(btnDel, btnDel);
  YZ_RESOLVE(btnCancel, btnCancel);
  YZ_RESOLVE(btnClose, btnClose);
  YZ_RESOLVE(last_error, yzauto_last_error);
  YZ_RESOLVE(set_time, yzauto_set_time);
  YZ_RESOLVE(advance, yzauto_advance);
  YZ_RESOLVE(process_messages, yzauto_process_messages);
  YZ_RESOLVE(sql, yzauto_sql);
  YZ_RESOLVE(host_window, yzauto_host_window);
  YZ_RESOLVE(focus, yzauto_focus);
  YZ_RESOLVE(set_text, yzauto_set_text);
  YZ_RESOLVE(type, yzauto_type);
  YZ_RESOLVE(key, yzauto_key);
  YZ_RESOLVE(click, yzauto_click);
  YZ_RESOLVE(dblclick, yzauto_dblclick);
  YZ_RESOLVE(menu, yzauto_menu);
  YZ_RESOLVE(popup, yzauto_popup);
  YZ_RESOLVE(grid_cell, yzauto_grid_cell);
  YZ_RESOLVE(grid_text, yzauto_grid_text);
  YZ_RESOLVE(get, yzauto_get);
  YZ_RESOLVE(set, yzauto_set);
  YZ_RESOLVE(preset, yzauto_preset);
  YZ_RESOLVE(field, yzauto_field);
  YZ_RESOLVE(dataset_row, yzauto_dataset_row);
  YZ_RESOLVE(set_field, yzauto_set_field);
  YZ_RESOLVE(windows, yzauto_windows);
  YZ_RESOLVE(open_demo, yzauto_open_demo);
  YZ_RESOLVE(dump, yzauto_dump);
  YZ_RESOLVE(queue_answer, yzauto_queue_answer);
  YZ_RESOLVE(box_count, yzauto_box_count);
  YZ_RESOLVE(box, yzauto_box);
  YZ_RESOLVE(clear_boxes, yzauto_clear_boxes);
  YZ_RESOLVE(on_modal, yzauto_on_modal);
  YZ_RESOLVE(close, yzauto_close);
  YZ_RESOLVE(call_count, yzauto_call_count);
  YZ_RESOLVE(call, yzauto_call);
  YZ_RESOLVE(clear_calls, yzauto_clear_calls);
  YZ_RESOLVE(fail_call, yzauto_fail_call);
  YZ_RESOLVE(print_count, yzauto_print_count);
  YZ_RESOLVE(print, yzauto_print);
  YZ_RESOLVE(print_write, yzauto_print_write);
  YZ_RESOLVE(clear_prints, yzauto_clear_prints);
  YZ_RESOLVE(session, yzauto_session);
#undef YZ_RESOLVE
  // Prefixes the path once, e.g. "/x/libyzinput.so: the module has no export btnNew".
  if (!ok) error = path + ": " + error;
  return ok;
}

namespace {
// A library yzhost loads: the file $ENV names, else the one of this build tree (`built`,
// relative to the program's folder), else one next to the program, else the loader's search.
std::string LibraryPath(const char* env, const std::string& exeDir, const std::string& built, const std::string& file) {
  // A set but empty variable counts as unset.
  if (const char* named = std::getenv(env); named && *named) return named;
  // With no program folder known, only the bare file name is left, which dlopen searches for
  // itself.
  if (!exeDir.empty()) {
    // The build-tree copy is tried before the one beside the program, so a fresh build wins.
    for (const std::string& p : {exeDir + "/" + built, exeDir + "/" + file})
      if (IsFile(p)) return p;
  }
  return file;
}
}  // namespace

std::string DefaultLibraryPath(const std::string& exeDir) {
  return LibraryPath("YZINPUT_LIB", exeDir, "../../src/boundary/libyzinput.so", "libyzinput.so");
}

std::string DefaultGuiPath(const std::string& exeDir) {
  return LibraryPath("YZGUI_LIB", exeDir, "../yzgui/libyzgui.so", "libyzgui.so");
}

int RunGui(const Module& m, const std::string& guiPath, const std::vector<std::string>& who, const std::string& window,
           const std::string& checkDir) {
  // The front end is loaded as a library of its own; its handle is not closed here.
  void* h = dlopen(guiPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    std::fprintf(stderr,
                 "yzhost: the Qt front end could not be loaded (%s): it is built when Qt 6 is found "
                 "(scripts/setup.sh installs qt6-base-dev)\n",
                 dlerror());
    // Exit code 3 covers both a front end that cannot be loaded and a library without yzgui_run.
    return 3;
  }
  using Run = int (*)(void*, const char*, const char*, const char*, const char*, const char*);
  auto run = reinterpret_cast<Run>(dlsym(h, "yzgui_run"));
  if (!run) {
    std::fprintf(stderr, "yzhost: %s is no front end (it lacks yzgui_run)\n", guiPath.c_str());
    return 3;
  }
  // The exports take GBK texts.
  std::string patient = yz::text::ToGbk(who.at(0)), admission = yz::text::ToGbk(who.at(1)),
              user = yz::text::ToGbk(who.at(2));
  // The front end receives the dlopen handle of the already loaded module, not its path, along
  // with the window name and the check folder.
  return run(m.handle, patient.c_str(), admission.c_str(), user.c_str(), window.c_str(), checkDir.c_str());
}

}  // namespace yzhost
