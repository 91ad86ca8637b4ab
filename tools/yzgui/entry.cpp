// libyzgui.so: the Qt front end yzhost loads for --gui. yzgui_run shows the module yzhost
// loaded: the session set up for a patient, the order entry window embedded in a host window
// on the desktop, worked with keyboard and mouse until the person closes it.
#include <dlfcn.h>

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.h"
#include "front.h"

namespace yzgui {

bool Api::Load(void* h, std::string& error) {
  auto resolve = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(h, name));
    if (!slot && error.empty()) error = std::string("the module lacks ") + name;
  };
  resolve(listen, "yzview_listen");
  resolve(flush, "yzview_flush");
  resolve(key, "yzview_key");
  resolve(type, "yzview_type");
  resolve(focus, "yzview_focus");
  resolve(click, "yzview_click");
  resolve(dblclick, "yzview_dblclick");
  resolve(right_click, "yzview_right_click");
  resolve(select, "yzview_select");
  resolve(menu, "yzview_menu");
  resolve(dismiss, "yzview_dismiss");
  resolve(dropdown, "yzview_dropdown");
  resolve(grid_cell, "yzview_grid_cell");
  resolve(set, "yzview_set");
  resolve(close, "yzview_close");
  resolve(get, "yzview_get");
  resolve(page_image, "yzview_page_image");
  resolve(find, "yzview_find");
  resolve(timers, "yzview_timers");
  resolve(rgb, "yzview_rgb");
  resolve(on_box, "yzview_on_box");
  resolve(on_modal, "yzview_on_modal");
  resolve(last_error, "yzview_last_error");
  resolve(YzinputInitVariant, "YzinputInitVariant");
  resolve(MaininputCreateForm, "MaininputCreateForm");
  resolve(ConfigEditCreateForm, "ConfigEditCreateForm");
  resolve(GroupinputCreateForm, "GroupinputCreateForm");
  resolve(open_demo, "yzauto_open_demo");
  resolve(btnClose, "btnClose");
  resolve(host_window, "yzauto_host_window");
  resolve(field, "yzauto_field");
  resolve(auto_set, "yzauto_set");
  resolve(box_count, "yzauto_box_count");
  resolve(box, "yzauto_box");
  return error.empty();
}

}  // namespace yzgui

// Runs the front end on the module `module` (a dlopen handle): the session of the patient,
// admission and user (GBK texts, as the exports take them), then `window` embedded in the host
// window: "main" the entry window, "group" the template editor, "config" the parameter window,
// "lookup" the lookup edit's
// demo window. With `check_dir` the self-check runs instead of a person and its pictures go
// there. Answers the process exit code: 0 done, 1 a check failed, 2 no display or no such
// window, 3 the module lacks an entry point.
extern "C" __attribute__((visibility("default"))) int yzgui_run(void* module, const char* patient,
                                                                 const char* admission, const char* user,
                                                                 const char* window, const char* check_dir) {
  std::string which = window && *window ? window : "main";
  if (which != "main" && which != "group" && which != "config" && which != "lookup") {
    std::fprintf(stderr, "yzhost --gui: there is no window '%s' to show (main, group, config or lookup)\n",
                 which.c_str());
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((!display || !*display) && (!wayland || !*wayland) && (!platform || !*platform)) {
    std::fprintf(stderr,
                 "yzhost --gui: no display: DISPLAY is not set. Run it on a desktop session, or on a virtual\n"
                 "screen: xvfb-run -a scripts/run.sh --gui (the windows are then drawn but not seen).\n");
    return 2;
  }
  yzgui::Api api;
  std::string error;
  if (!api.Load(module, error)) {
    std::fprintf(stderr, "yzhost --gui: %s\n", error.c_str());
    return 3;
  }
  static int argc = 1;
  static char name[] = "yzhost";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringList{"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans"}, 12));
  yzgui::Front front(api);
  front.Start();
  if (check_dir && *check_dir) return yzgui::RunCheck(front, check_dir, patient, admission, user);

  if (!api.YzinputInitVariant(patient, admission, user, 0)) {
    QMessageBox::critical(nullptr, "yzhost", "The session could not be set up.");
    return 1;
  }
  const char* info = nullptr;
  if (which == "main") api.MaininputCreateForm(api.host_window(), &info);
  else if (which == "group") api.GroupinputCreateForm(api.host_window(), &info);
  else if (which == "config") api.ConfigEditCreateForm(api.host_window(), &info);
  else if (api.open_demo("lookup") != 0) std::fprintf(stderr, "yzhost --gui: %s\n", api.last_error());
  api.flush();
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets()) shown = shown || w->isVisible();
  if (!shown) {
    std::fprintf(stderr, "yzhost --gui: the %s window did not open\n", which.c_str());
    return 1;
  }
  return app.exec();
}
