// A small stand-in for libyzinput.so: the twelve exports and the automation interface over a
// few windows kept in memory. It lets yzhost's parser, actions, expectations, failure lines
// and dumps be tested without the module. It records what it is asked and keeps the rules of
// the real interface that yzhost relies on (texts owned by the library, -1 plus a last error
// naming the missing window or control, boxes answered from a queue, modal windows handed to
// the handler).
#define YZINPUT_BUILD 1
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "yzauto.h"
#include "yzinput.h"

namespace {

// Rows are field-name-to-value maps. cursor is the zero-based index of the current row:
// yzauto_field and yzauto_set_field read it, and yzauto_dataset_row sets it from a one-based row
// number.
struct Dataset {
  std::vector<std::map<std::string, std::string>> rows;
  int cursor = 0;
};

// controls maps a control name to its property map. The entry under the empty name holds
// window-level properties (ActiveControl, LastKey, LastMenu), and dumps skip it. modified is set
// by text changes and decides what btnSave and btnClose do.
struct Window {
  std::string name, cls, caption;
  std::map<std::string, std::map<std::string, std::string>> controls;
  std::map<std::string, Dataset> datasets;
  bool modal = false;
  bool modified = false;
};

// One object shared by every export. session is rebuilt only by YzinputInitVariant, boxes and
// calls are emptied only by their clear exports, and fixtures only grow.
struct State {
  std::string error;
  std::string ret;  // the text handed back by the last call
  std::map<std::string, std::string> session;
  std::vector<Window> windows;  // open windows, oldest first
  // Box consumes queued answers oldest first.
  std::deque<int> answers;
  std::vector<std::string> boxes;
  std::vector<std::string> calls;
  std::vector<std::string> fixtures;
  // Maps a provider name to the error text that Call reports for it; set and cleared by
  // yzauto_fail_call.
  std::map<std::string, std::string> faults;
  yzauto_modal_handler handler = nullptr;
  void* handlerContext = nullptr;
  // Starts at 1000, and each created window or host-window request takes the next value, so
  // handles never repeat within a process.
  intptr_t nextHandle = 1000;
  long long clockMs = 0;
};

// A function-local static, so the state is built on first use by whichever export runs first.
State& S() {
  static State s;
  return s;
}

const char kInfoGbk[] = "\xb7\xb5\xbb\xd8\xd0\xc5\xcf\xa2";  // "返回信息" in GBK

// Stores the message for yzauto_last_error and returns -1, so an export can end with return
// Error(...).
int Error(const std::string& e) {
  S().error = e;
  return -1;
}

// Every returned text shares this one buffer owned by the library. The next export that returns
// text overwrites it, so a caller must copy the text before calling again.
const char* Text(const std::string& t) {
  S().ret = t;
  return S().ret.c_str();
}

// A null or empty name picks the newest modal window, else the newest window. A given name matches
// the oldest window with that name. For example, with windows A, B (modal) and C open, an empty
// name gives B. A failed lookup sets the last error and returns null.
Window* FindWindow(const char* name) {
  auto& ws = S().windows;
  if (!name || !*name) {
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
      if (it->modal) return &*it;
    }
    if (!ws.empty()) return &ws.back();
    S().error = "no window is open";
    return nullptr;
  }
  for (auto& w : ws) {
    if (w.name == name) return &w;
  }
  S().error = std::string("no window ") + name + " is open";
  return nullptr;
}

// wOut is filled as soon as the window is found, even when the control is then missing. A null
// control is looked up under the empty name, which matches the window-level entry if one has been
// created.
std::map<std::string, std::string>* FindControl(const char* window, const char* control, Window** wOut = nullptr) {
  Window* w = FindWindow(window);
  if (!w) return nullptr;
  if (wOut) *wOut = w;
  auto it = w->controls.find(control ? control : "");
  if (it == w->controls.end()) {
    S().error = std::string("no control ") + (control ? control : "") + " in window " + w->name;
    return nullptr;
  }
  return &it->second;
}

Dataset* FindDataset(const char* window, const char* dataset) {
  Window* w = FindWindow(window);
  if (!w) return nullptr;
  auto it = w->datasets.find(dataset);
  if (it == w->datasets.end()) {
    S().error = std::string("no dataset ") + dataset + " in window " + w->name;
    return nullptr;
  }
  return &it->second;
}

// Records a server call; answers false when a fault was set for its provider.
bool Call(const std::string& kind, const std::string& name, const std::string& text, std::string* fault) {
  // Logs a tab-separated line: origin, kind, provider name, an empty column, text, then ok or the
  // fault text. A fault stays in force for later calls until yzauto_fail_call clears it.
  auto f = S().faults.find(name);
  bool failed = f != S().faults.end();
  S().calls.push_back("embedded\t" + kind + "\t" + name + "\t\t" + text + "\t" + (failed ? "error: " + f->second : "ok"));
  if (failed && fault) *fault = f->second;
  return !failed;
}

// Shows a box: kind 1 OK, 2 OK/Cancel, 3 Yes/No.
int Box(const std::string& caption, const std::string& text, int kind) {
  // Index 0 is empty, so kind indexes the table directly.
  static const char* buttons[] = {"", "OK", "OK,Cancel", "Yes,No"};
  int answer;
  // A queued answer wins. Otherwise kind 1 answers OK (1), kind 2 Cancel (2) and kind 3 No (7).
  bool expected = !S().answers.empty();
  if (expected) {
    answer = S().answers.front();
    S().answers.pop_front();
  } else {
    answer = kind == 1 ? 1 : kind == 2 ? 2 : 7;
  }
  // Only the answers yzauto_queue_answer accepts reach names.at, so the lookup always finds its
  // key.
  static const std::map<int, std::string> names = {{1, "OK"}, {2, "Cancel"}, {6, "Yes"}, {7, "No"}};
  S().boxes.push_back(caption + "\t" + text + "\t" + (caption == "错误" ? "error" : "warning") + "\t" +
                      buttons[kind] + "\t" + names.at(answer) + "\t" + (expected ? "expected" : "unexpected"));
  return answer;
}

// Removes only the first window with that name and ignores unknown names.
void CloseWindow(const std::string& name) {
  auto& ws = S().windows;
  for (auto it = ws.begin(); it != ws.end(); ++it) {
    if (it->name == name) {
      ws.erase(it);
      return;
    }
  }
}

// Builds a fresh window on every call, so each open starts from the same controls and rows.
Window MakeConfig() {
  Window w{"frmConfigEdit", "TfrmConfigEdit", "系统参数维护", {}, {}, false, false};
  w.controls["cbxDept"] = {{"Text", "0101  内科"}, {"Items", "0101  内科\n0201  外科"}};
  w.controls["cbxWard"] = {{"Text", "0111  内科一病区"}};
  w.controls["RadioGroup1"] = {{"ItemIndex", "1"}};
  w.controls["btnPost1"] = {{"Caption", "保存&P"}};
  w.controls["btnQuit1"] = {{"Caption", "关闭&Q"}};
  w.datasets["cdsGetDept"].rows = {{{"dept_sn", "0101"}, {"dept_name", "内科"}},
                                   {{"dept_sn", "0201"}, {"dept_name", "外科"}}};
  return w;
}

Window MakeMain() {
  Window w{"frmMainInput", "TfrmMainInput", "医嘱录入", {}, {}, false, false};
  w.controls["edtInput"] = {{"Text", ""}};
  w.controls["btnsave"] = {{"Caption", "保存S"}, {"Enabled", "0"}};
  w.controls["dbgOrders"] = {{"Row", "1"}, {"Col", "0"}};
  w.datasets["dmYzInput.cdsActOrder"].rows = {{{"order_name", "阿莫西林胶囊"}, {"dose", "0.25"}},
                                              {{"order_name", "一级护理"}, {"dose", ""}}};
  return w;
}

Window MakeGroup() { return Window{"frm_groupyz_input", "Tfrm_groupyz_input", "组套医嘱", {}, {}, false, false}; }

// Windows opened this way are not modal, so an empty window name reaches them only when no modal
// window is open.
YzWindow Create(Window w, const char** info) {
  S().windows.push_back(std::move(w));
  *info = kInfoGbk;
  return S().nextHandle++;
}

// The window is pushed as modal before the handler runs, so an empty window name inside the
// handler resolves to it. Without a handler, the error is shown in an error box and the window is
// closed, yet the result is still true and info is left unset. A window of that name still open
// after the handler is reported in a box and removed.
bool Modal(Window w, const char** info) {
  std::string name = w.name;
  w.modal = true;
  S().windows.push_back(std::move(w));
  if (!S().handler) {
    S().error = "no modal handler for " + name;
    Box("错误", S().error, 1);
    CloseWindow(name);
    return true;
  }
  S().handler(name.c_str(), S().handlerContext);
  if (FindWindow(name.c_str())) {  // the handler must close it
    Box("错误", "the modal window " + name + " was left open", 1);
    CloseWindow(name);
  }
  *info = kInfoGbk;
  return true;
}

// Backslash-escapes quotes and backslashes and turns a newline into \n; other control characters
// pass through unchanged. For example, a"b becomes a\"b.
std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return r;
}

}  // namespace

extern "C" {

// The session is cleared first. If the dictionary call has a fault set, the fault is shown in an
// error box and true is returned with only patient_id, admiss_times and user_code filled in. The
// user code is pasted into the query text as given.
bool YzinputInitVariant(const char* patient, const char* admiss, const char* user, int32_t) {
  auto& s = S().session;
  s.clear();
  s["patient_id"] = patient;
  s["admiss_times"] = admiss;
  s["user_code"] = user;
  std::string fault;
  if (!Call("open", "DSP_dict", std::string("select user_name from xt_user where user_mi = '") + user + "'", &fault)) {
    Box("错误", fault, 1);
    return true;
  }
  // Only the user code 00001 gets user and employee names; any other code gets empty ones.
  bool known = std::string(user) == "00001";
  s["user_name"] = known ? "zhang" : "";
  s["employee_name"] = known ? "张主任" : "";
  s["dept_name"] = "内科";
  s["ward_name"] = "内科一病区";
  s["in_out"] = std::string(patient) == "000100100" ? "in" : "out";
  s["yz_input"] = "2147483661";
  s["OWE_LIMIT"] = "-13.13";
  // This call is only logged; its result is ignored.
  Call("method", "CheckUserFunc", "", nullptr);
  return true;
}

YzWindow MaininputCreateForm(YzWindow, const char** info) { return Create(MakeMain(), info); }
YzWindow GroupinputCreateForm(YzWindow, const char** info) { return Create(MakeGroup(), info); }
YzWindow ConfigEditCreateForm(YzWindow, const char** info) { return Create(MakeConfig(), info); }
bool MaininputOpenWindow(const char** info) { return Modal(MakeMain(), info); }
bool GroupinputOpenWindow(const char** info) { return Modal(MakeGroup(), info); }
bool ConfigEditOpenWindow(const char** info) { return Modal(MakeConfig(), info); }

bool btnNew(void) {
  Call("method", "btnNew", "", nullptr);
  return true;
}
bool btnSave(void) {
  // Logs an apply call only when the main window was modified, then clears the flag either way.
  // Does nothing while the main window is closed.
  if (Window* w = FindWindow("frmMainInput")) {
    if (w->modified) Call("apply", "dspActOrder", "save orders", nullptr);
    w->modified = false;
  }
  return true;
}
bool btnDel(void) { return true; }
bool btnCancel(void) { return true; }
// Returns "1" only when the window has unsaved changes and the Yes/No box is answered No; the
// window then stays open. In every other case it returns "0", including when the main window is
// not open.
const char* btnClose(void) {
  Window* w = FindWindow("frmMainInput");
  if (!w) return "0";
  if (w->modified && Box("提示", "数据没有保存，是否退出?", 3) == 7) return "1";
  CloseWindow("frmMainInput");
  return "0";
}

const char* yzauto_last_error(void) { return S().error.c_str(); }

// Only the length is checked, so any 19-character text is stored as the clock. The advanced
// milliseconds restart from zero.
int yzauto_set_time(const char* t) {
  if (std::string(t).size() != 19) return Error(std::string("'") + t + "' is not a valid date and time");
  S().session["clock"] = t;
  S().clockMs = 0;
  return 0;
}
// Adds to a millisecond counter mirrored into the session as clock_ms; the value is not
// range-checked.
int yzauto_advance(int64_t ms) {
  S().clockMs += ms;
  S().session["clock_ms"] = std::to_string(S().clockMs);
  return 0;
}
int yzauto_process_messages(void) { return 0; }

// Any statement containing bad fails with null and sets the error. A statement starting with
// insert is stored as a fixture, and the two exact select statements read the fixtures back.
// Anything else returns empty text. For example, after two inserts the count query returns "2\n".
const char* yzauto_sql(const char* statement) {
  std::string q = statement;
  if (q.find("bad") != std::string::npos) {
    S().error = "near \"bad\": syntax error";
    return nullptr;
  }
  if (q.rfind("insert", 0) == 0) {
    S().fixtures.push_back(q);
    return Text("");
  }
  // After two inserts this returns "2\n".
  if (q == "select count(*) from fixtures") return Text(std::to_string(S().fixtures.size()) + "\n");
  if (q == "select * from fixtures") {
    std::string r;
    // Each stored statement comes back on its own line, followed by |null.
    for (auto& f : S().fixtures) r += f + "|null\n";
    return Text(r);
  }
  return Text("");
}

intptr_t yzauto_host_window(void) { return S().nextHandle++; }

// The control must exist. The focus is recorded as ActiveControl on the window-level entry, which
// this creates if needed.
int yzauto_focus(const char* window, const char* control) {
  Window* w = nullptr;
  if (!FindControl(window, control, &w)) return -1;
  w->controls[""]["ActiveControl"] = control;
  return 0;
}
// set_text replaces the text while yzauto_type appends to it. Both mark the window modified, which
// later makes btnSave log an apply and btnClose ask before closing.
int yzauto_set_text(const char* window, const char* control, const char* text) {
  Window* w = nullptr;
  auto* c = FindControl(window, control, &w);
  if (!c) return -1;
  (*c)["Text"] = text;
  w->modified = true;
  return 0;
}
int yzauto_type(const char* window, const char* control, const char* chars) {
  Window* w = nullptr;
  auto* c = FindControl(window, control, &w);
  if (!c) return -1;
  (*c)["Text"] += chars;
  w->modified = true;
  return 0;
}
// Only an empty key and Bogus are refused. An empty control name records the key on the
// window-level entry instead of a control.
int yzauto_key(const char* window, const char* control, const char* key) {
  std::string k = key;
  if (k.empty() || k == "Bogus") return Error("unknown key " + k);
  if (*control) {
    auto* c = FindControl(window, control);
    if (!c) return -1;
    (*c)["LastKey"] = k;
  } else {
    Window* w = FindWindow(window);
    if (!w) return -1;
    w->controls[""]["LastKey"] = k;
  }
  return 0;
}
// btnPost1 on the config window writes the ini file with RadioGroup1's ItemIndex, then closes the
// window only if the OK/Cancel box is answered OK. btnQuit1 closes whichever window holds it. Any
// other control counts its clicks in Clicks, starting from 0.
int yzauto_click(const char* window, const char* control) {
  Window* w = nullptr;
  auto* c = FindControl(window, control, &w);
  if (!c) return -1;
  std::string name = w->name;
  if (name == "frmConfigEdit" && std::string(control) == "btnPost1") {
    std::ofstream("omra.ini", std::ios::binary | std::ios::trunc)
        << "[user]\r\nyz_frequence=" << w->controls["RadioGroup1"]["ItemIndex"] << "\r\n";
    if (Box("提示", "新参数必须在重启应用程序后才生效，是否重启？", 2) == 1) CloseWindow(name);
  } else if (std::string(control) == "btnQuit1") {
    CloseWindow(name);
  } else {
    (*c)["Clicks"] = std::to_string(std::stoi((*c)["Clicks"].empty() ? "0" : (*c)["Clicks"]) + 1);
  }
  return 0;
}
int yzauto_dblclick(const char* window, const char* control) {
  auto* c = FindControl(window, control);
  if (!c) return -1;
  (*c)["DblClicks"] = "1";
  return 0;
}
// Only these two item names are accepted. The chosen item is recorded as LastMenu on the
// window-level entry.
int yzauto_menu(const char* window, const char* item) {
  Window* w = FindWindow(window);
  if (!w) return -1;
  if (std::string(item) != "打印|长期医嘱单" && std::string(item) != "miLongSheet")
    return Error(std::string("no menu item ") + item + " in window " + w->name);
  w->controls[""]["LastMenu"] = item;
  return 0;
}
int yzauto_popup(const char* window, const char* control, const char* item) {
  auto* c = FindControl(window, control);
  if (!c) return -1;
  (*c)["LastPopup"] = item;
  return 0;
}
// Stored under the session key "preset window.property" without checking that the window exists. A
// null value is stored as empty text.
int yzauto_preset(const char* window, const char* property, const char* value) {
  S().session[std::string("preset ") + window + "." + property] = value ? value : "";
  return 0;
}
const char* yzauto_grid_text(const char*, const char* grid, int, int) {
  Error(std::string("the stand-in module draws no grid ") + grid);
  return nullptr;
}
// Only stores the requested cell as the grid's Row and Col properties.
int yzauto_grid_cell(const char* window, const char* grid, int row, int column) {
  auto* c = FindControl(window, grid);
  if (!c) return -1;
  (*c)["Row"] = std::to_string(row);
  (*c)["Col"] = std::to_string(column);
  return 0;
}

// With an empty control name, Caption, Name and ClassName come from the window itself. Other names
// fall through to the window-level entry, which exists only after a focus, key or menu call has
// created it.
const char* yzauto_get(const char* window, const char* control, const char* property) {
  Window* w = FindWindow(window);
  if (!w) return nullptr;
  std::string p = property;
  if (!*control) {
    if (p == "Caption") return Text(w->caption);
    if (p == "Name") return Text(w->name);
    if (p == "ClassName") return Text(w->cls);
  }
  auto* c = FindControl(window, control);
  if (!c) return nullptr;
  auto it = c->find(p);
  if (it == c->end()) {
    S().error = "no property " + p + " on " + w->name + (*control ? std::string(".") + control : "");
    return nullptr;
  }
  return Text(it->second);
}
// At window level only Caption can be set. On a control, only properties it already has can be
// set, so yzauto_set never adds one: Enabled on btnsave works, Enabled on edtInput fails.
int yzauto_set(const char* window, const char* control, const char* property, const char* value) {
  Window* w = FindWindow(window);
  if (!w) return -1;
  if (!*control) {
    if (std::string(property) != "Caption") return Error(std::string("cannot set ") + property + " of " + w->name);
    w->caption = value;
    return 0;
  }
  auto* c = FindControl(window, control);
  if (!c) return -1;
  if (!c->count(property)) return Error(std::string("no property ") + property + " on " + w->name + "." + control);
  (*c)[property] = value;
  return 0;
}
// An empty dataset yields empty text rather than an error. A field missing from the current row is
// an error.
const char* yzauto_field(const char* window, const char* dataset, const char* field) {
  Dataset* d = FindDataset(window, dataset);
  if (!d) return nullptr;
  if (d->rows.empty()) return Text("");
  auto& row = d->rows[d->cursor];
  auto it = row.find(field);
  if (it == row.end()) {
    S().error = std::string("no field ") + field + " in " + dataset;
    return nullptr;
  }
  return Text(it->second);
}
// Rows are one-based. With two rows, row 2 sets cursor to 1, while row 0 or row 3 fails.
int yzauto_dataset_row(const char* window, const char* dataset, int row) {
  Dataset* d = FindDataset(window, dataset);
  if (!d) return -1;
  if (row < 1 || row > static_cast<int>(d->rows.size()))
    return Error(std::string(dataset) + " has no row " + std::to_string(row));
  d->cursor = row - 1;
  return 0;
}
int yzauto_set_field(const char* window, const char* dataset, const char* field, const char* value) {
  Dataset* d = FindDataset(window, dataset);
  if (!d) return -1;
  if (d->rows.empty()) return Error(std::string(dataset) + " has no row");
  d->rows[d->cursor][field] = value;
  return 0;
}
int yzauto_open_demo(const char* name) { return Error(std::string("no demo window ") + name + " in the stand-in"); }
const char* yzauto_windows(void) {
  std::string r;
  for (auto& w : S().windows) r += w.name + "\t" + w.cls + "\t" + w.caption + "\n";
  return Text(r);
}
// what is split at the first dot only, so frmMainInput.dmYzInput.cdsActOrder names window
// frmMainInput and dataset dmYzInput.cdsActOrder. Any format other than json gives text.
const char* yzauto_dump(const char* what, const char* format) {
  std::string wname = what, ds;
  size_t dot = wname.find('.');
  if (dot != std::string::npos) {
    ds = wname.substr(dot + 1);
    wname = wname.substr(0, dot);
  }
  Window* w = FindWindow(wname.c_str());
  if (!w) return nullptr;
  bool json = std::string(format) == "json";
  std::string r;
  if (!ds.empty()) {
    Dataset* d = FindDataset(wname.c_str(), ds.c_str());
    if (!d) return nullptr;
    r = json ? "[" : "";
    // Fields come out in sorted key order because each row is a std::map. The text form writes
    // key=value pairs unescaped, while JSON escapes values.
    for (size_t i = 0; i < d->rows.size(); ++i) {
      r += json ? (i ? ", {" : "{") : "";
      bool first = true;
      for (auto& [k, v] : d->rows[i]) {
        r += json ? (first ? "" : ", ") + ("\"" + k + "\": \"" + Escape(v) + "\"") : (first ? "" : "\t") + k + "=" + v;
        first = false;
      }
      r += json ? "}" : "\n";
    }
    if (json) r += "]";
    return Text(r);
  }
  // Both window forms skip the window-level entry and list controls and their properties in sorted
  // name order.
  if (json) {
    r = "{\"name\": \"" + w->name + "\", \"class\": \"" + w->cls + "\", \"Caption\": \"" + Escape(w->caption) +
        "\", \"controls\": [";
    bool firstC = true;
    for (auto& [cname, props] : w->controls) {
      if (cname.empty()) continue;
      r += std::string(firstC ? "" : ", ") + "{\"name\": \"" + cname + "\"";
      for (auto& [k, v] : props) r += ", \"" + k + "\": \"" + Escape(v) + "\"";
      r += "}";
      firstC = false;
    }
    return Text(r + "]}");
  }
  r = w->name + " (" + w->cls + ") Caption=" + w->caption + "\n";
  for (auto& [cname, props] : w->controls) {
    if (cname.empty()) continue;
    r += "  " + cname;
    for (auto& [k, v] : props) r += " " + k + "=" + Escape(v);
    r += "\n";
  }
  return Text(r);
}

// Accepts only OK, Cancel, Yes and No (1, 2, 6, 7), the values Box can name in its log.
int yzauto_queue_answer(int answer) {
  if (answer != 1 && answer != 2 && answer != 6 && answer != 7) return Error("bad answer");
  S().answers.push_back(answer);
  return 0;
}
int yzauto_box_count(void) { return static_cast<int>(S().boxes.size()); }
// The index is zero-based. An index out of range returns null without setting the last error.
const char* yzauto_box(int index) {
  if (index < 0 || index >= static_cast<int>(S().boxes.size())) return nullptr;
  return Text(S().boxes[index]);
}
int yzauto_clear_boxes(void) {
  S().boxes.clear();
  return 0;
}

// Replaces any earlier handler. A null handler makes later modal opens show an error box and close
// the window.
int yzauto_on_modal(yzauto_modal_handler handler, void* context) {
  S().handler = handler;
  S().handlerContext = context;
  return 0;
}
// The second argument is ignored. The window is found through FindWindow, so an empty name closes
// the newest modal window, or else the newest window.
int yzauto_close(const char* window, int) {
  Window* w = FindWindow(window);
  if (!w) return -1;
  CloseWindow(w->name);
  return 0;
}

int yzauto_call_count(void) { return static_cast<int>(S().calls.size()); }
const char* yzauto_call(int index) {
  if (index < 0 || index >= static_cast<int>(S().calls.size())) return nullptr;
  return Text(S().calls[index]);
}
int yzauto_clear_calls(void) {
  S().calls.clear();
  return 0;
}
// Null or empty text removes the fault for that provider; anything else sets or replaces it.
int yzauto_fail_call(const char* name, const char* text) {
  if (!text || !*text) {
    S().faults.erase(name);
  } else {
    S().faults[name] = text;
  }
  return 0;
}

// Nothing is ever printed here, so the count is always zero and clearing has nothing to do.
int yzauto_print_count(void) { return 0; }

const char* yzauto_print(int, int) {
  S().error = "the stand-in module prints nothing";
  return nullptr;
}

int yzauto_print_write(int, int, const char*) {
  S().error = "the stand-in module prints nothing";
  return -1;
}

int yzauto_clear_prints(void) { return 0; }

// A missing key sets the last error and returns null; existing values come back through the shared
// text buffer.
const char* yzauto_session(const char* key) {
  auto it = S().session.find(key);
  if (it == S().session.end()) {
    S().error = std::string("no session key ") + key;
    return nullptr;
  }
  return Text(it->second);
}

}  // extern "C"
