// The automation interface: works the module's windows by component name for yzhost and
// acceptance scripts. Texts are UTF-8. Every function catches everything and reports through
// yzauto_last_error().
#include <yzauto.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "boundary/configedit.h"
#include "boundary/module.h"
#include "framework/childprintform.h"
#include "framework/desktop.h"
#include "framework/components.h"
#include "framework/lookupdemo.h"
#include "framework/session.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/os/profile.h"
#include "platform/report/render.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "remote/callrecord.h"
#include "remote/catalogue.h"
#include "remote/network.h"
#include "remote/transport.h"
#include "servers/database.h"
#include "servers/servers.h"

namespace yz {
namespace {

// Text of the most recent failure. Run and RunText clear it before their work, so after a
// successful wrapped call yzauto_last_error reads empty. The entry points that skip Run, such as
// yzauto_box_count, yzauto_call_count and yzauto_print_count, leave it untouched.
std::string g_error;
// Holds the answer of the last text call. The pointer returned to the caller points into this
// string, so it stays valid only until the next call that answers text replaces it.
std::string g_out;
// Created by the first yzauto_set_time or yzauto_advance and installed as the program's clock. It
// lives for the rest of the process, and later calls move this same clock.
std::unique_ptr<ManualClock> g_clock;

const char* Out(std::string s) {
  g_out = std::move(s);
  return g_out.c_str();
}

// A null argument becomes an empty string, so every entry point treats null and "" alike. For a
// window, that means the active one.
std::string Str(const char* s) { return s ? s : ""; }

// A module driven through this interface runs a script or a check, which reads the record of
// server calls from its start: the record then keeps every call (a workstation keeps the
// last ones only).
void KeepEveryCall() {
  // The initialiser of a function-local static runs once, on the first entry that reaches it.
  // These three settings are therefore fixed before the first script action and never set again.
  static const bool kept = [] {
    remote::SetCallRecordLimit(0);
    SetUrlLaunching(false);
    PrintIntoRecordOnly() = true;
    return true;
  }();
  (void)kept;
}

// Runs fn; answers 0, or -1 with the error kept for yzauto_last_error.
int Run(const std::function<void()>& fn) {
  // Each wrapped entry applies the settings first, so anything the script triggers is already
  // recorded in full.
  KeepEveryCall();
  try {
    g_error.clear();
    fn();
    return 0;
  } catch (const std::exception& e) {
    g_error = e.what();
  } catch (...) {
    g_error = "unknown error";
  }
  return -1;
}

// Same shape as Run, but the answer comes back through g_out. Failure is signalled by nullptr, not
// by an empty string, because an empty answer is valid (yzauto_sql with no rows, for one).
const char* RunText(const std::function<std::string()>& fn) {
  KeepEveryCall();
  try {
    g_error.clear();
    return Out(fn());
  } catch (const std::exception& e) {
    g_error = e.what();
  } catch (...) {
    g_error = "unknown error";
  }
  return nullptr;
}

// The open windows: the module's own and every dialog the toolkit knows, oldest first.
std::vector<ui::Form*> Windows() {
  // The module's windows come first. The toolkit's forms are appended only when not already
  // listed, compared by pointer, so no window appears twice.
  std::vector<ui::Form*> all = ModuleWindows();
  for (ui::Form* f : ui::App().Forms())
    if (std::find(all.begin(), all.end(), f) == all.end()) all.push_back(f);
  return all;
}

// An empty or "*" name means the active form, or failing that the newest window. Other names are
// compared case-insensitively from the newest back, so when two windows share a name, the one
// opened last is found.
ui::Form& FindWindow(const std::string& name) {
  if (name.empty() || name == "*") {
    if (ui::Form* f = ui::App().ActiveForm()) return *f;
    auto all = Windows();
    if (!all.empty()) return *all.back();
    throw Error("No window is open");
  }
  auto all = Windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (text::SameText((*it)->Name(), name)) return **it;
  throw Error("No window named '" + name + "' is open");
}

// The one showing control of the window whose caption reads `caption` (with or without its
// accelerator '&'), as a person finds a button by what it says; null when none.
ui::Component* FindByCaption(ui::Form& w, const std::string& caption) {
  // Strips every '&'. "&OK" and "O&K" both match a request for "OK", and a request for "&OK"
  // matches a caption "OK".
  auto plain = [](const std::string& t) { return text::ReplaceAll(t, "&", ""); };
  std::vector<ui::Control*> found;
  // Recurses through owned components, not through parent controls. Only showing controls count,
  // so a caption on a hidden page or an invisible panel is never matched.
  std::function<void(ui::Component&)> walk = [&](ui::Component& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
      ui::Component* c = owner.Components(i);
      if (auto* ctl = dynamic_cast<ui::Control*>(c);
          ctl && ctl->Showing() && (ctl->Caption() == caption || plain(ctl->Caption()) == plain(caption)))
        found.push_back(ctl);
      walk(*c);
    }
  };
  walk(w);
  // Two or more showing matches are an error rather than a guess.
  if (found.size() > 1)
    throw Error("Window '" + w.Name() + "' shows " + std::to_string(found.size()) + " controls captioned '" +
                caption + "'");
  return found.empty() ? nullptr : found.front();
}

// A component of the window by name; "a.b" looks into an owned component (a data module).
// A name no component has is looked for as a caption.
ui::Component& FindIn(ui::Form& w, const std::string& name) {
  // An empty name stands for the window itself.
  if (name.empty()) return w;
  ui::Component* c = &w;
  // Each dotted part is looked up among the components owned by the previous one. The caption
  // fallback applies only when the very first part is missing, and it searches for the whole text,
  // so a caption holding a dot is still found. A miss deeper in the path fails at once.
  for (auto& part : text::Split(name, '.')) {
    ui::Component* next = c->FindComponent(part);
    if (!next) {
      if (c == &w)
        if (ui::Component* byCaption = FindByCaption(w, name)) return *byCaption;
      throw Error("Window '" + w.Name() + "' has no component named '" + name + "'");
    }
    c = next;
  }
  return *c;
}

// A property named by a path below the window: as many leading parts as name components
// (controls, data modules, their record sets) are followed, the rest is the property name
// ("edt.Font.Name": component edt, property Font.Name).
std::pair<ui::Component*, std::string> FindProperty(ui::Form& w, const std::string& control, const std::string& property) {
  // The last part is never taken as a component. Trace of control "edt.Font", property "Name":
  // parts are edt, Font, Name. "edt" is found; "Font" is not a component, so the walk stops at i=1
  // and the property is "Font.Name" on edt, the same as control "edt" with property "Font.Name".
  std::vector<std::string> parts = control.empty() ? std::vector<std::string>{} : text::Split(control, '.');
  parts.push_back(property);
  ui::Component* c = &w;
  size_t i = 0;
  for (; i + 1 < parts.size(); ++i) {
    ui::Component* next = c->FindComponent(parts[i]);
    if (!next) break;
    c = next;
  }
  std::string name;
  for (size_t j = i; j < parts.size(); ++j) name += (j > i ? "." : "") + parts[j];
  // When the walk stopped on a part that is not a component and the joined name is no property
  // either, the message blames the component path; otherwise it blames the property.
  if (!c->HasProperty(name)) {
    if (i + 1 < parts.size() && !c->FindComponent(parts[i]))
      throw Error("Window '" + w.Name() + "' has no component named '" + control + "'");
    throw Error("Property " + name + " does not exist in " + c->Name() + " (" + c->ClassName() + ")");
  }
  return {c, name};
}

// Checked downcast: a component of the wrong class fails with its name, its class and what the
// caller needed.
template <class T>
T& As(ui::Component& c, const char* what) {
  auto* t = dynamic_cast<T*>(&c);
  if (!t) throw Error("'" + c.Name() + "' (" + c.ClassName() + ") is not " + what);
  return *t;
}

// Goes through FindIn, so "dm.cds" reaches a dataset owned by a data module. A caption match that
// is a control fails the dataset test below.
data::DataSet& FindDataSet(ui::Form& w, const std::string& name) {
  auto& c = FindIn(w, name);
  if (auto* cds = dynamic_cast<data::DataSet*>(&c)) return *cds;
  throw Error("'" + name + "' of window '" + w.Name() + "' is not a dataset");
}

struct KeyName {
  const char* name;
  ui::Word key;
};
// Names are compared case-insensitively. Enter/Return and Esc/Escape are aliases for the same
// virtual key.
const KeyName kKeys[] = {{"Enter", ui::VK_RETURN}, {"Return", ui::VK_RETURN}, {"Esc", ui::VK_ESCAPE},
                         {"Escape", ui::VK_ESCAPE}, {"Tab", ui::VK_TAB},       {"Up", ui::VK_UP},
                         {"Down", ui::VK_DOWN},     {"Left", ui::VK_LEFT},     {"Right", ui::VK_RIGHT},
                         {"Home", ui::VK_HOME},     {"End", ui::VK_END},       {"PageUp", ui::VK_PRIOR},
                         {"PageDown", ui::VK_NEXT}, {"Delete", ui::VK_DELETE}, {"Backspace", ui::VK_BACK},
                         {"Space", ui::VK_SPACE},   {"Insert", ui::VK_INSERT}};

// Modifier prefixes may come in any order and case, and may repeat. The rest is tried as a named
// key, then as F1–F12, then as one letter or digit. Trace of "ctrl+Shift+f5": shift becomes
// ssCtrl|ssShift, rest is "f5", n is 5, and the key is VK_F1+4.
void ParseKey(const std::string& keyText, ui::Word* key, ui::ShiftState* shift) {
  *shift = 0;
  std::string rest = keyText;
  for (;;) {
    if (text::StartsWith(text::Lower(rest), "alt+")) *shift |= ui::ssAlt, rest = rest.substr(4);
    else if (text::StartsWith(text::Lower(rest), "ctrl+")) *shift |= ui::ssCtrl, rest = rest.substr(5);
    else if (text::StartsWith(text::Lower(rest), "shift+")) *shift |= ui::ssShift, rest = rest.substr(6);
    else break;
  }
  for (auto& k : kKeys)
    if (text::SameText(rest, k.name)) {
      *key = k.key;
      return;
    }
  if ((rest[0] == 'F' || rest[0] == 'f') && rest.size() >= 2 && rest.size() <= 3) {
    int n = 0;
    // Any non-digit pushes n to 99, which fails the 1–12 range. "F13" fails too. A lone "F" is too
    // short here and falls through to the single-letter case as the key F.
    for (size_t i = 1; i < rest.size(); ++i) n = rest[i] >= '0' && rest[i] <= '9' ? n * 10 + rest[i] - '0' : 99;
    if (n >= 1 && n <= 12) {
      *key = static_cast<ui::Word>(ui::VK_F1 + n - 1);
      return;
    }
  }
  // A letter's key is its upper-case character, so "a" and "A" give the same key. Shift has to be
  // asked for with the "shift+" prefix.
  if (rest.size() == 1 && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9') ||
                           (rest[0] >= 'a' && rest[0] <= 'z'))) {
    *key = static_cast<ui::Word>(text::Upper(rest)[0]);
    return;
  }
  throw Error("Unknown key '" + keyText + "'");
}

// Depth-first search. At each level an item matches by its caption with '&' removed (exact case)
// or by its component name (any case). If a matching item's submenu lacks the rest of the path,
// its later siblings are still tried, so two submenus with the same caption are both searched.
ui::MenuItem* FindMenuItem(ui::MenuItem& root, const std::vector<std::string>& path, size_t at) {
  for (int i = 0; i < root.Count(); ++i) {
    ui::MenuItem* item = root.Items(i);
    std::string caption = text::ReplaceAll(item->Caption, "&", "");
    if (caption == path[at] || text::SameText(item->Name(), path[at])) {
      if (at + 1 == path.size()) return item;
      if (auto* found = FindMenuItem(*item, path, at + 1)) return found;
    }
  }
  return nullptr;
}

// A windowed control to type into, focused first.
ui::WinControl& Focused(ui::Form& w, const std::string& control) {
  // Focus is tried the way a user would take it. Focused is read again after a refused Focus, in
  // case focus arrived anyway. Without a control name, keys go to the form's active control, or to
  // the form itself.
  if (!control.empty()) {
    auto& c = As<ui::WinControl>(FindIn(w, control), "a windowed control");
    if (!c.Focused() && !ui::user::Focus(c) && !c.Focused())
      throw Error("'" + control + "' cannot take the focus");
    return c;
  }
  if (auto* a = w.ActiveControl()) return *a;
  return w;
}

// Keys match case-insensitively, in a linear search. Each getter reads the session at call time,
// and only the matched one runs. Flags come back as "1"/"0", doubles through FormatNumber,
// integers in decimal.
std::string SessionValue(const std::string& key) {
  auto& s = Session();
  auto& t = s.settings;
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  auto n = [](double v) { return FormatNumber(v); };
  auto u = [](uint32_t v) { return std::to_string(v); };
  auto i = [](int32_t v) { return std::to_string(v); };
  const std::vector<std::pair<const char*, std::function<std::string()>>> table = {
      {"patient_id", [&] { return s.patient_id; }},
      {"admiss_times", [&] { return s.admiss_times; }},
      {"user_code", [&] { return s.user_code; }},
      {"user_name", [&] { return s.user_name; }},
      {"employee_name", [&] { return s.employee_name; }},
      {"admiss_dept", [&] { return s.admiss_dept; }},
      {"admiss_ward", [&] { return s.admiss_ward; }},
      {"dept_name", [&] { return s.dept_name; }},
      {"ward_name", [&] { return s.ward_name; }},
      {"in_out", [&] { return s.in_out; }},
      {"order_flag", [&] { return s.order_flag; }},
      {"order_class", [&] { return s.order_class; }},
      {"ovhk_yzstop_all", [&] { return b(s.ovhk_yzstop_all); }},
      {"ovhk_del_yzother", [&] { return b(s.ovhk_del_yzother); }},
      {"host_window", [&] { return std::to_string(s.host_window); }},
      {"yz_input", [&] { return u(t.yz_input); }},
      {"yz_confirm", [&] { return u(t.yz_confirm); }},
      {"yz_proc", [&] { return u(t.yz_proc); }},
      {"yz_stop", [&] { return u(t.yz_stop); }},
      {"subsys_id", [&] { return t.subsys_id; }},
      {"hospital", [&] { return t.hospital; }},
      {"appserver", [&] { return t.appserver; }},
      {"yz_frequence", [&] { return t.yz_frequence; }},
      {"yp_cy", [&] { return t.yp_cy; }},
      {"yp_zy", [&] { return t.yp_zy; }},
      {"yp_zc", [&] { return t.yp_zc; }},
      {"yp_kf", [&] { return t.yp_kf; }},
      {"yp_cydy", [&] { return t.yp_cydy; }},
      {"yp_dsy", [&] { return t.yp_dsy; }},
      {"yp_pjzx", [&] { return t.yp_pjzx; }},
      {"yp_nono", [&] { return t.yp_nono; }},
      {"yp_use", [&] { return t.yp_use; }},
      {"starttime_falg", [&] { return t.starttime_falg; }},
      {"calc_balance", [&] { return t.calc_balance; }},
      {"act_order_no_table", [&] { return t.act_order_no_table; }},
      {"add_information", [&] { return t.add_information; }},
      {"yz_limit", [&] { return t.yz_limit; }},
      {"OrderInputN", [&] { return t.OrderInputN; }},
      {"ill_net_link_ip", [&] { return t.ill_net_link_ip; }},
      {"ill_net_search1", [&] { return t.ill_net_search1; }},
      {"ill_net_search2", [&] { return t.ill_net_search2; }},
      {"Auto_InsertDrugOnceOrder", [&] { return b(t.Auto_InsertDrugOnceOrder); }},
      {"ONCE_TOP", [&] { return n(t.ONCE_TOP); }},
      {"ONCE_LEFT", [&] { return n(t.ONCE_LEFT); }},
      {"LONG_TOP", [&] { return n(t.LONG_TOP); }},
      {"LONG_LEFT", [&] { return n(t.LONG_LEFT); }},
      {"OWE_LIMIT", [&] { return n(t.OWE_LIMIT); }},
      {"Authorize_MaxTime", [&] { return i(t.Authorize_MaxTime); }},
      {"NewOrder_report_code", [&] { return i(t.NewOrder_report_code); }},
      {"once_order_report_code", [&] { return i(t.once_order_report_code); }},
      {"long_order_report_code", [&] { return i(t.long_order_report_code); }},
      {"poison_report_code", [&] { return i(t.poison_report_code); }},
      {"supply_sql_tag", [&] { return i(t.supply_sql_tag); }},
      {"exports_without_window", [] { return text::Join(Module().withoutWindow, ","); }},
      {"restart_requested", [&] { return b(TfrmConfigEdit::RestartRequested()); }},
  };
  for (auto& [name, get] : table)
    if (text::SameText(name, key)) return get();
  throw Error("The session has no value named '" + key + "'");
}

// The server address comes from the session, or else from the "server"/"appserver" entry of the
// settings file. Failing an embedded location, a host:port address together with a non-empty
// YZ_DATABASE names the database file; any other case has no database.
servers::Database& ReferenceDatabase() {
  std::string appserver = Session().settings.appserver;
  if (appserver.empty()) appserver = os::ProfileFile(SettingsPath()).ReadString("server", "appserver", "");
  std::string location = remote::EmbeddedLocation(appserver);
  // Servers reached through a yzserver on this machine: its database file, when $YZ_DATABASE
  // names it (scenarios run through a yzserver, docs/scripting.md).
  std::string host;
  int port = 0;
  const char* shared = std::getenv("YZ_DATABASE");
  if (location.empty() && remote::ParseHostPort(appserver, &host, &port) && shared && *shared) location = shared;
  if (location.empty()) throw Error("The servers at '" + appserver + "' are not embedded: no database to reach");
  return *servers::DatabaseAt(location);
}

// Every property is read as text. A property whose read throws is recorded as "<message>", so one
// bad property doesn't stop the dump. Owned components nest under "components".
nlohmann::json ComponentJson(const ui::Component& c) {
  nlohmann::json props = nlohmann::json::object();
  for (auto& name : c.PropertyNames()) {
    try {
      props[name] = c.GetProperty(name);
    } catch (const std::exception& e) {
      props[name] = std::string("<") + e.what() + ">";
    }
  }
  nlohmann::json children = nlohmann::json::array();
  for (int i = 0; i < c.ComponentCount(); ++i) children.push_back(ComponentJson(*c.Components(i)));
  return {{"name", c.Name()}, {"class", c.ClassName()}, {"properties", props}, {"components", children}};
}

// Two spaces of indent per level. Name is left out of the list because it already follows the
// class. Empty values and properties that throw are omitted, and the rest are joined with "; ".
void ComponentText(const ui::Component& c, int depth, std::string& out) {
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + c.ClassName() + " " + c.Name();
  std::string props;
  for (auto& name : c.PropertyNames()) {
    if (text::SameText(name, "Name")) continue;
    std::string v;
    try {
      v = c.GetProperty(name);
    } catch (const std::exception&) {
      continue;
    }
    if (v.empty()) continue;
    props += (props.empty() ? "" : "; ") + name + "=" + v;
  }
  if (!props.empty()) out += ": " + props;
  out += "\n";
  for (int i = 0; i < c.ComponentCount(); ++i) ComponentText(*c.Components(i), depth + 1, out);
}

// Every state other than the four named reads "inactive".
const char* StateName(data::DataSetState s) {
  switch (s) {
    case data::DataSetState::Browse: return "browse";
    case data::DataSetState::Edit: return "edit";
    case data::DataSetState::Insert: return "insert";
    case data::DataSetState::CalcFields: return "calcfields";
    default: return "inactive";
  }
}

// A dataset's rows as a grid over it shows them, the row being edited or inserted as its
// fields hold it now; the current row is marked with its state.
std::string DataSetDump(data::DataSet& ds, bool json) {
  // ViewData reports the current row as a 0-based index, or a negative one when there is none.
  // Both outputs show it 1-based: in the JSON as "current" (null when none), in the text on the
  // header and as a marker on that row.
  if (!ds.Active()) throw Error("The dataset '" + ds.Name + "' is closed");
  int current = -1;
  data::DataPacket p = ds.ViewData(&current);
  const std::string state = StateName(ds.State());
  if (json) {
    nlohmann::json rows = nlohmann::json::array();
    for (auto& r : p.rows) {
      nlohmann::json row = nlohmann::json::object();
      for (size_t i = 0; i < p.columns.size(); ++i)
        row[p.columns[i].name] = r.values[i].IsNull() ? nlohmann::json(nullptr) : nlohmann::json(r.values[i].ToString());
      rows.push_back(row);
    }
    nlohmann::json out = {{"state", state},
                          {"current", current < 0 ? nlohmann::json(nullptr) : nlohmann::json(current + 1)},
                          {"changes", ds.ChangeCount()},
                          {"rows", rows}};
    return out.dump(2);
  }
  std::string out = "# " + std::to_string(p.rows.size()) + " rows, state " + state + ", " +
                    std::to_string(ds.ChangeCount()) + " changes" +
                    (current < 0 ? std::string() : ", current row " + std::to_string(current + 1)) + "\n";
  std::vector<std::string> header;
  for (auto& c : p.columns) header.push_back(c.name);
  out += text::Join(header, "|") + "\n";
  for (size_t i = 0; i < p.rows.size(); ++i) {
    std::vector<std::string> cells;
    for (auto& v : p.rows[i].values) cells.push_back(v.IsNull() ? "null" : v.ToString());
    out += text::Join(cells, "|");
    if (static_cast<int>(i) == current) out += "    <- current (" + state + ")";
    out += "\n";
  }
  return out;
}

// Maps record kinds to the words scripts use. Other kinds are just lower-cased, so "Library" reads
// "library".
std::string KindOf(const std::string& kind) {
  if (kind == "GetRecords") return "open";
  if (kind == "ApplyUpdates") return "apply";
  if (kind == "Execute") return "execute";
  if (kind == "GetParams") return "params";
  if (kind == "Call") return "method";
  return text::Lower(kind);
}

// Tabs and line breaks become spaces, so the tab-separated answers below always have a fixed
// number of fields, one line each.
std::string OneLine(std::string s) {
  for (auto& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// Kept in globals because the modal driver installed by yzauto_on_modal is a lambda without
// captures. Only one handler is active at a time.
yzauto_modal_handler g_modal = nullptr;
void* g_modalContext = nullptr;

}  // namespace
}  // namespace yz

using namespace yz;

extern "C" {

// Not wrapped, so reading the error neither clears it nor applies the recording settings.
YZAUTO_API const char* yzauto_last_error(void) { return g_error.c_str(); }

// The text is parsed first, so a bad date leaves the clock as it was. The clock is created at t on
// the first call and installed again on every call.
YZAUTO_API int yzauto_set_time(const char* datetime) {
  return Run([&] {
    DateTime t = DateTime::ParseOrThrow(Str(datetime));
    if (!g_clock) g_clock = std::make_unique<ManualClock>(t);
    g_clock->Set(t);
    SetClock(g_clock.get());
  });
}

// When no manual clock exists yet, one is made at the current time, so time moves on from now. The
// limit is days to 9999-12-31 23:59:59 times 86400000; at 23:59:58 that day, maxMs is 2000 and
// advancing 3000 fails.
YZAUTO_API int yzauto_advance(int64_t milliseconds) {
  return Run([&] {
    if (milliseconds < 0) throw Error("The clock cannot go back");
    if (!g_clock) {
      g_clock = std::make_unique<ManualClock>(GetClock().Now());
      SetClock(g_clock.get());
    }
    // Dates end with the year 9999: the clock goes no further.
    const DateTime last = DateTime::FromParts(9999, 12, 31, 23, 59, 59);
    double maxMs = (last - GetClock().Now()) * 86400000.0;
    if (static_cast<double>(milliseconds) > maxMs)
      throw Error("Advancing " + std::to_string(milliseconds) + " ms would take the clock past " + last.ToString() +
                  " (at most " + std::to_string(static_cast<int64_t>(maxMs)) + " ms from " +
                  GetClock().Now().ToString() + ")");
    ui::App().Advance(milliseconds);
  });
}

YZAUTO_API int yzauto_process_messages(void) {
  return Run([] { ui::App().ProcessMessages(); });
}

// The embedded servers are installed before the database is reached. Rows come back one per line
// with cells joined by '|', with no header and null shown as "null". The last newline is dropped,
// and no rows gives "".
YZAUTO_API const char* yzauto_sql(const char* statement) {
  return RunText([&] {
    servers::InstallEmbeddedServers();
    data::DataPacket p = ReferenceDatabase().Query(Str(statement));
    std::string out;
    for (auto& r : p.rows) {
      std::vector<std::string> cells;
      for (auto& v : r.values) cells.push_back(v.IsNull() ? "null" : v.ToString());
      out += text::Join(cells, "|") + "\n";
    }
    if (!out.empty()) out.pop_back();
    return out;
  });
}

// Not wrapped: it neither resets the error nor applies the recording settings.
YZAUTO_API intptr_t yzauto_host_window(void) { return os::CreateHostWindow(); }

// Only "lookup" exists. The window opens under Guard, and a failure is reported with the text of
// the newest message box. The window is registered as a module window, so FindWindow and
// yzauto_windows list it.
YZAUTO_API int yzauto_open_demo(const char* name) {
  return Run([&] {
    if (!text::SameText(Str(name), "lookup")) throw Error("There is no demo window '" + Str(name) + "' (lookup)");
    TfrmLookupDemo* f = nullptr;
    if (!ui::App().Guard([&] { f = TfrmLookupDemo::Open(); }) || !f)
      throw Error("The demo window could not be opened: " + ui::App().Boxes().back().text);
    AddModuleWindow(f);
  });
}

YZAUTO_API int yzauto_focus(const char* window, const char* control) {
  return Run([&] { Focused(FindWindow(Str(window)), Str(control)); });
}

// A disabled control is refused before anything changes.
YZAUTO_API int yzauto_set_text(const char* window, const char* control, const char* value) {
  return Run([&] {
    auto& c = As<ui::Control>(FindIn(FindWindow(Str(window)), Str(control)), "a control");
    if (!c.IsEnabled()) throw Error("'" + c.Name() + "' is disabled");
    ui::App().Guard([&] {
      if (auto* combo = dynamic_cast<ui::ComboBox*>(&c)) {
        // A text that is one of the items is picked from the list; any other text is typed.
        std::string v = Str(value);
        // Selecting as a user runs the combo's own selection handling. Typed text needs OnChange
        // called here explicitly.
        for (size_t i = 0; i < combo->Items.size(); ++i)
          if (combo->Items[i] == v) return combo->SelectByUser(static_cast<int>(i));
        combo->SetText(v);
        if (combo->OnChange) combo->OnChange(*combo);
        return;
      }
      if (auto* lookup = dynamic_cast<ui::DBLookupComboBox*>(&c)) {
        // A lookup combo takes only what its list offers.
        std::string v = Str(value);
        auto items = lookup->ListItems();
        // Compares the shown text of each list entry, the second of its pair.
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].second == v) return lookup->SelectByUser(static_cast<int>(i));
        throw Error("'" + c.Name() + "' offers no '" + v + "'");
      }
      c.SetText(Str(value));
    });
  });
}

// Characters go to whichever control holds the focus after Focused, which is the named one when a
// name is given.
YZAUTO_API int yzauto_type(const char* window, const char* control, const char* characters) {
  return Run([&] {
    auto& w = FindWindow(Str(window));
    Focused(w, Str(control));
    ui::user::Type(w, Str(characters));
  });
}

// The key is parsed before focusing, so an unknown key fails without moving the focus.
YZAUTO_API int yzauto_key(const char* window, const char* control, const char* key) {
  return Run([&] {
    auto& w = FindWindow(Str(window));
    ui::Word k;
    ui::ShiftState shift;
    ParseKey(Str(key), &k, &shift);
    Focused(w, Str(control));
    ui::user::Press(w, k, shift);
  });
}

// A menu item is clicked directly, without the showing and enabled test that controls must pass.
YZAUTO_API int yzauto_click(const char* window, const char* control) {
  return Run([&] {
    auto& c = FindIn(FindWindow(Str(window)), Str(control));
    if (auto* item = dynamic_cast<ui::MenuItem*>(&c)) {
      ui::App().Guard([&] { item->Click(); });
      return;
    }
    auto& ctl = As<ui::Control>(c, "a control");
    if (!ctl.Showing() || !ctl.IsEnabled()) throw Error("'" + ctl.Name() + "' cannot be clicked (hidden or disabled)");
    ui::user::Click(ctl);
  });
}

YZAUTO_API int yzauto_dblclick(const char* window, const char* control) {
  return Run([&] { ui::user::DblClick(As<ui::Control>(FindIn(FindWindow(Str(window)), Str(control)), "a control")); });
}

// The whole text is tried first as a menu item's component name. Otherwise it is a '|' path
// searched in each menu the window owns, in component order, and the first hit is clicked.
YZAUTO_API int yzauto_menu(const char* window, const char* item) {
  return Run([&] {
    auto& w = FindWindow(Str(window));
    std::string itemPath = Str(item);
    if (auto* mi = dynamic_cast<ui::MenuItem*>(w.FindComponent(itemPath))) {
      ui::App().Guard([&] { mi->Click(); });
      return;
    }
    auto path = text::Split(itemPath, '|');
    for (int i = 0; i < w.ComponentCount(); ++i)
      if (auto* menu = dynamic_cast<ui::Menu*>(w.Components(i)))
        if (auto* found = FindMenuItem(menu->Items(), path, 0)) {
          ui::App().Guard([&] { found->Click(); });
          return;
        }
    throw Error("Window '" + w.Name() + "' has no menu item '" + itemPath + "'");
  });
}

YZAUTO_API int yzauto_grid_cell(const char* window, const char* grid, int row, int column) {
  return Run([&] {
    auto& g = As<ui::DBGrid>(FindIn(FindWindow(Str(window)), Str(grid)), "a data grid");
    // Scripts count shown rows from 1, as the grid reading does; the grid counts from 0.
    ui::App().Guard([&] { g.ClickCell(row - 1, column); });
  });
}

// Paint first, so the recorded cell draws match the current data. shown is the visible rows,
// capped by the records from the top one. Trace: 25 records, top record 21, 10 visible rows gives
// min(10, 5) = 5. Row 0 asks only for that count.
YZAUTO_API const char* yzauto_grid_text(const char* window, const char* grid, int row, int column) {
  return RunText([&] {
    auto& g = As<ui::DBGrid>(FindIn(FindWindow(Str(window)), Str(grid)), "a data grid");
    g.Paint();
    data::DataSet* ds = g.DataSet();
    int shown = ds && ds->Active() ? std::max(0, std::min(g.VisibleRowCount(), ds->RecordCount() - g.TopRecNo() + 1)) : 0;
    if (row == 0) return std::to_string(shown);
    if (row < 1 || row > shown)
      throw Error("Grid '" + g.Name() + "' shows " + std::to_string(shown) + " rows, not row " + std::to_string(row));
    // A "cell" draw replaces the text gathered so far; "text" and "editor" draws append to it.
    auto cellText = [&](int col) {
      std::string text;
      for (auto& d : g.CellDraws(row - 1, col))
        if (d.kind == "cell" || d.kind == "text" || d.kind == "editor") text = d.kind == "cell" ? d.text : text + d.text;
      return text;
    };
    // A negative column asks for every visible column's text, joined with " | ".
    if (column < 0) {
      std::vector<std::string> texts;
      for (int c = 0; c < g.ColumnCount(); ++c)
        if (g.Columns(c).Visible) texts.push_back(cellText(c));
      return text::Join(texts, " | ");
    }
    if (column >= g.ColumnCount())
      throw Error("Grid '" + g.Name() + "' has " + std::to_string(g.ColumnCount()) + " columns, not column " +
                  std::to_string(column));
    // Defaults when no draw sets them: window colours and image -1. Later draws override earlier
    // ones, so the last fill or text colour wins.
    ui::Color background = ui::clWindow, font = ui::clWindowText;
    int image = -1;
    for (auto& d : g.CellDraws(row - 1, column)) {
      if (d.kind == "cell" || d.kind == "fill") background = d.background;
      if (d.kind == "cell" || d.kind == "text") font = d.font.Color;
      if (d.kind == "image") image = d.imageIndex;
    }
    return cellText(column) + "\t" + ui::ColorToString(background) + "\t" + ui::ColorToString(font) + "\t" +
           std::to_string(image);
  });
}

YZAUTO_API const char* yzauto_get(const char* window, const char* control, const char* property) {
  return RunText([&] {
    auto [c, name] = FindProperty(FindWindow(Str(window)), Str(control), Str(property));
    return c->GetProperty(name);
  });
}

YZAUTO_API int yzauto_set(const char* window, const char* control, const char* property, const char* value) {
  return Run([&] {
    // Named variables, not a structured binding: the lambda below captures them.
    auto found = FindProperty(FindWindow(Str(window)), Str(control), Str(property));
    ui::Component* c = found.first;
    const std::string& name = found.second;
    // A value the property cannot take is the script's mistake, not the module's: it fails
    // the call. What the change then runs (handlers, their boxes) is the module's.
    std::string refused;
    ui::App().Guard([&] {
      try {
        c->SetProperty(name, Str(value));
      } catch (const ConvertError& e) {
        refused = e.what();
      }
    });
    // Rethrown outside Guard, so a refused value fails this call. Boxes raised by handlers stay
    // with the module.
    if (!refused.empty())
      throw Error("Property " + name + " of " + c->Name() + " cannot take \"" + Str(value) + "\": " + refused);
  });
}

YZAUTO_API int yzauto_preset(const char* window, const char* property, const char* value) {
  return Run([&] {
    if (Str(window).empty() || Str(property).empty()) throw Error("A preset names a window and a property");
    // A null value drops the preset. An empty string is still a value and is preset.
    if (!value) ui::App().ForgetPreset(Str(window), Str(property));
    else ui::App().Preset(Str(window), Str(property), value);
  });
}

YZAUTO_API int yzauto_popup(const char* window, const char* control, const char* item) {
  return Run([&] {
    auto& w = FindWindow(Str(window));
    auto& ctl = As<ui::Control>(FindIn(w, Str(control)), "a control");
    ui::PopupMenu* menu = nullptr;
    // A tool button with a drop-down menu opens it from its arrow.
    auto* button = dynamic_cast<ui::ToolButton*>(&ctl);
    // The drop-down path applies only when the button has no popup menu of its own.
    if (button && button->DropdownMenu() && !ctl.GetPopupMenu()) {
      menu = button->DropdownMenu();
      ui::App().Guard([&] { button->DropDownArrow(); });
      if (!menu->IsOpen()) throw Error("The drop-down menu of '" + ctl.Name() + "' did not open");
    } else {
      // The first popup menu with AutoPopup set, from the control up through its parents, is the
      // one a right-click would open.
      for (ui::Control* p = &ctl; p && !menu; p = p->Parent())
        if (ui::PopupMenu* m = p->GetPopupMenu(); m && m->AutoPopup) menu = m;
      if (!menu) throw Error("'" + ctl.Name() + "' has no popup menu");
      if (!ui::user::RightClick(ctl) || !menu->IsOpen())
        throw Error("The popup menu of '" + ctl.Name() + "' did not open");
    }
    auto path = text::Split(Str(item), '|');
    ui::MenuItem* found = FindMenuItem(menu->Items(), path, 0);
    // The open menu is dismissed before failing, so it doesn't stay open. The message lists the
    // top-level captions without separators.
    if (!found) {
      menu->Dismiss();
      std::vector<std::string> captions;
      for (int i = 0; i < menu->Items().Count(); ++i)
        if (!menu->Items().Items(i)->IsSeparator())
          captions.push_back(text::ReplaceAll(menu->Items().Items(i)->Caption, "&", ""));
      throw Error("The popup menu of '" + ctl.Name() + "' has no item '" + Str(item) + "' (it has: " +
                  text::Join(captions, ", ") + ")");
    }
    if (!found->Enabled() || !found->Visible()) {
      menu->Dismiss();
      throw Error("The item '" + Str(item) + "' of the popup menu of '" + ctl.Name() + "' is disabled or hidden");
    }
    ui::App().Guard([&] { menu->ChooseItem(found); });
  });
}

YZAUTO_API const char* yzauto_field(const char* window, const char* dataset, const char* field) {
  return RunText([&] {
    auto& ds = FindDataSet(FindWindow(Str(window)), Str(dataset));
    if (!ds.Active()) throw Error("The dataset '" + Str(dataset) + "' is closed");
    // Reads the field of the dataset's current row.
    return ds.FieldByName(Str(field)).AsString();
  });
}

YZAUTO_API int yzauto_dataset_row(const char* window, const char* dataset, int row) {
  return Run([&] {
    auto& ds = FindDataSet(FindWindow(Str(window)), Str(dataset));
    // The row number goes to SetRecNo as given, inside Guard, so handlers run by the move are the
    // module's.
    ui::App().Guard([&] { ds.SetRecNo(row); });
  });
}

YZAUTO_API int yzauto_set_field(const char* window, const char* dataset, const char* field, const char* value) {
  return Run([&] {
    auto& ds = FindDataSet(FindWindow(Str(window)), Str(dataset));
    if (!ds.Active()) throw Error("The dataset '" + Str(dataset) + "' is closed");
    if (ds.IsEmpty() && ds.State() == data::DataSetState::Browse)
      throw Error("The dataset '" + Str(dataset) + "' has no row");
    data::Field& f = ds.FieldByName(Str(field));
    ui::App().Guard([&] {
      // From browse, the change is edited and posted at once. A row already in edit or insert
      // keeps the value pending, unposted.
      bool post = ds.State() == data::DataSetState::Browse;
      if (post) ds.Edit();
      // An empty value clears the field to null, so an empty string cannot be stored this way.
      if (Str(value).empty()) f.Clear();
      else f.SetAsString(Str(value));
      if (post) ds.Post();
    });
  });
}

YZAUTO_API const char* yzauto_windows(void) {
  return RunText([] {
    std::string out;
    // One line per window, oldest first: name, class, caption, tab-separated.
    for (ui::Form* f : Windows()) out += f->Name() + "\t" + f->ClassName() + "\t" + f->Caption() + "\n";
    return out;
  });
}

YZAUTO_API const char* yzauto_dump(const char* what, const char* format) {
  return RunText([&] {
    bool json = text::SameText(Str(format), "json");
    std::string target = Str(what);
    // Text before the first dot names the window, and the rest names a dataset path that may hold
    // more dots ("frm.dm.cds"). Without a dot, substr takes the whole text as the window name.
    size_t dot = target.find('.');
    auto& w = FindWindow(target.substr(0, dot));
    if (dot != std::string::npos) return DataSetDump(FindDataSet(w, target.substr(dot + 1)), json);
    if (json) return ComponentJson(w).dump(2);
    std::string out;
    ComponentText(w, 0, out);
    return out;
  });
}

YZAUTO_API int yzauto_queue_answer(int answer) {
  return Run([&] { ui::App().QueueAnswer(answer); });
}

YZAUTO_API int yzauto_box_count(void) { return static_cast<int>(ui::App().Boxes().size()); }

YZAUTO_API const char* yzauto_box(int index) {
  return RunText([&] {
    auto& boxes = ui::App().Boxes();
    if (index < 0 || index >= static_cast<int>(boxes.size()))
      throw Error("There is no message box " + std::to_string(index));
    auto& b = boxes[static_cast<size_t>(index)];
    static const char* icons[] = {"none", "error", "warning", "information", "question"};
    std::vector<std::string> buttons;
    if (b.buttons & ui::mbOK) buttons.push_back("OK");
    if (b.buttons & ui::mbCancel) buttons.push_back("Cancel");
    if (b.buttons & ui::mbYes) buttons.push_back("Yes");
    if (b.buttons & ui::mbNo) buttons.push_back("No");
    // A box is unexpected when it got no answer and was not shown as an error display.
    bool unexpected = b.answer == ui::mrNone && !b.errorDisplay;
    // Six tab-separated fields: caption, text, icon name, buttons, answer, and
    // expected/unexpected. The icon's enum value indexes the name table.
    return OneLine(b.caption) + "\t" + OneLine(b.text) + "\t" + icons[static_cast<int>(b.icon)] + "\t" +
           text::Join(buttons, ",") + "\t" + std::to_string(b.answer) + "\t" +
           (unexpected ? "unexpected" : "expected");
  });
}

YZAUTO_API int yzauto_clear_boxes(void) {
  return Run([] { ui::App().ClearBoxes(); });
}

YZAUTO_API int yzauto_on_modal(yzauto_modal_handler handler, void* context) {
  return Run([&] {
    g_modal = handler;
    g_modalContext = context;
    // A null handler removes the driver, so modal windows run without script help again.
    if (!handler) {
      ui::App().ModalDriver = nullptr;
      return;
    }
    // The name string lives only for the handler call; a handler that needs it later must copy it.
    ui::App().ModalDriver = [](ui::Form& f) {
      std::string name = f.Name();
      g_modal(name.c_str(), g_modalContext);
    };
  });
}

YZAUTO_API int yzauto_close(const char* window, int modal_result) {
  return Run([&] {
    auto& w = FindWindow(Str(window));
    ui::App().Guard([&] {
      // A modal window with a non-zero result ends its modal run with that result. A zero result,
      // or a modeless window, goes through Close.
      if (w.Modal() && modal_result != 0) w.SetModalResult(modal_result);
      else w.Close();
    });
    // A window released on close goes now, unless a modal window is still running (it goes
    // when its modal call returns).
    if (ui::App().ModalDepth() == 0) ui::App().ProcessMessages();
  });
}

YZAUTO_API int yzauto_call_count(void) {
  // Not wrapped, but it applies the recording settings, so a count taken first still fixes the
  // record's limit.
  KeepEveryCall();
  return static_cast<int>(remote::CallRecord().size());
}

YZAUTO_API const char* yzauto_call(int index) {
  return RunText([&] {
    auto& calls = remote::CallRecord();
    if (index < 0 || index >= static_cast<int>(calls.size()))
      throw Error("There is no call " + std::to_string(index));
    auto& c = calls[static_cast<size_t>(index)];
    // Library and method calls report their arguments; dataset calls report their parameters.
    std::string args = c.kind == "Call" || c.kind == "Library" ? c.args : c.params;
    return OneLine(c.server) + "\t" + KindOf(c.kind) + "\t" + OneLine(c.name) + "\t" + OneLine(args) + "\t" +
           OneLine(c.commandText) + "\t" + OneLine(c.answer);
  });
}

YZAUTO_API int yzauto_clear_calls(void) {
  return Run([] { remote::ClearCallRecord(); });
}

YZAUTO_API int yzauto_fail_call(const char* name, const char* text) {
  return Run([&] {
    // A name no call can carry would never fire: a mistyped name is refused.
    std::string n = Str(name);
    // "print" is not a server call: its text becomes the print fault directly.
    if (n == "print") {
      PrintFault() = Str(text);
      return;
    }
    // A name is accepted if it is Connect, a call name the servers know, or any catalogue provider
    // or method, compared case-insensitively.
    bool known = text::SameText(n, "Connect") || servers::KnowsCallName(n);
    for (auto& server : remote::Catalogue())
      for (auto* list : {&server.providers, &server.methods})
        for (auto& x : *list) known = known || text::SameText(x, n);
    if (!known)
      throw Error("No server has a provider or method named '" + n + "' (nor is it Connect): the fault would never fire");
    // Null or empty text clears the fault for that name.
    if (!text || !*text) remote::ClearFault(Str(name));
    else remote::SetFault(Str(name), Str(text));
  });
}

YZAUTO_API int yzauto_print_count(void) {
  KeepEveryCall();
  return static_cast<int>(PrintRecord().size());
}

YZAUTO_API const char* yzauto_print(int index, int page) {
  return RunText([&] {
    auto& record = PrintRecord();
    // The index is 0-based, but messages count documents from 1.
    if (index < 0 || index >= static_cast<int>(record.size()))
      throw Error("There is no printed document " + std::to_string(index + 1) + " (" +
                  std::to_string(record.size()) + " recorded)");
    const PrintedDocument& d = record[static_cast<size_t>(index)];
    // Page 0 gives a summary: action, report and page count.
    if (page == 0) return d.action + "\t" + OneLine(d.report) + "\t" + std::to_string(d.doc->PageCount());
    if (page < 1 || page > d.doc->PageCount())
      throw Error("Printed document " + std::to_string(index + 1) + " has no page " + std::to_string(page) + " (" +
                  std::to_string(d.doc->PageCount()) + " pages)");
    const report::Page& p = d.doc->GetPage(page - 1);
    int firstRow = 0;
    // Rows are renumbered from the topmost row in use. Text at rows 5 and 7 prints as 1 and 3, and
    // texts with no row print "-".
    for (const auto& op : p.ops)
      if (op.row > 0 && (firstRow == 0 || op.row < firstRow)) firstRow = op.row;
    std::string out;
    for (const auto& op : p.ops) {
      if (op.kind != report::OpKind::Text || op.text.empty()) continue;
      out += (op.row > 0 ? std::to_string(op.row - firstRow + 1) : std::string("-")) + " " + op.element + "=" +
             OneLine(op.text) + "\n";
    }
    return out;
  });
}

YZAUTO_API int yzauto_print_write(int index, int page, const char* path) {
  return Run([&] {
    auto& record = PrintRecord();
    if (index < 0 || index >= static_cast<int>(record.size()))
      throw Error("There is no printed document " + std::to_string(index + 1));
    const std::string file = Str(path);
    const report::Document& doc = *record[static_cast<size_t>(index)].doc;
    // A name ending in ".png" (any case, longer than the extension alone) renders the one page
    // asked for. Any other name gets the whole document as PDF, and page is ignored.
    if (file.size() > 4 && text::Lower(file.substr(file.size() - 4)) == ".png") {
      if (page < 1 || page > doc.PageCount())
        throw Error("Printed document " + std::to_string(index + 1) + " has no page " + std::to_string(page));
      report::RenderPng(doc, page - 1, file);
    } else {
      report::RenderPdf(doc, file);
    }
  });
}

YZAUTO_API int yzauto_clear_prints(void) {
  // Empties the record, so the next printed document is index 0.
  return Run([] { PrintRecord().clear(); });
}

YZAUTO_API const char* yzauto_session(const char* key) {
  return RunText([&] { return SessionValue(Str(key)); });
}

}  // extern "C"
