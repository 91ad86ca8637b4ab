// The module as the front end sees it: the view interface (yzview.h), the exports that open
// windows (yzinput.h) and the host window of the automation interface, resolved by name in
// the library yzhost loaded.
#pragma once
#include <string>

#include "yzauto.h"
#include "yzinput.h"
#include "yzview.h"

namespace yzgui {

struct Api {
  decltype(&::yzview_listen) listen = nullptr;
  decltype(&::yzview_flush) flush = nullptr;
  decltype(&::yzview_key) key = nullptr;
  decltype(&::yzview_type) type = nullptr;
  decltype(&::yzview_focus) focus = nullptr;
  decltype(&::yzview_click) click = nullptr;
  decltype(&::yzview_dblclick) dblclick = nullptr;
  decltype(&::yzview_right_click) right_click = nullptr;
  decltype(&::yzview_select) select = nullptr;
  decltype(&::yzview_menu) menu = nullptr;
  decltype(&::yzview_dismiss) dismiss = nullptr;
  decltype(&::yzview_dropdown) dropdown = nullptr;
  decltype(&::yzview_grid_cell) grid_cell = nullptr;
  decltype(&::yzview_set) set = nullptr;
  decltype(&::yzview_close) close = nullptr;
  decltype(&::yzview_get) get = nullptr;
  decltype(&::yzview_page_image) page_image = nullptr;
  decltype(&::yzview_find) find = nullptr;
  decltype(&::yzview_timers) timers = nullptr;
  decltype(&::yzview_rgb) rgb = nullptr;
  decltype(&::yzview_on_box) on_box = nullptr;
  decltype(&::yzview_on_modal) on_modal = nullptr;
  decltype(&::yzview_last_error) last_error = nullptr;

  decltype(&::YzinputInitVariant) YzinputInitVariant = nullptr;
  decltype(&::MaininputCreateForm) MaininputCreateForm = nullptr;
  decltype(&::ConfigEditCreateForm) ConfigEditCreateForm = nullptr;
  decltype(&::GroupinputCreateForm) GroupinputCreateForm = nullptr;
  decltype(&::yzauto_open_demo) open_demo = nullptr;
  decltype(&::btnClose) btnClose = nullptr;
  decltype(&::yzauto_host_window) host_window = nullptr;
  decltype(&::yzauto_field) field = nullptr;
  decltype(&::yzauto_set) auto_set = nullptr;
  decltype(&::yzauto_box_count) box_count = nullptr;
  decltype(&::yzauto_box) box = nullptr;

  // Resolves every entry point in the loaded library `handle`; false names the first missing.
  bool Load(void* handle, std::string& error);
};

}  // namespace yzgui
