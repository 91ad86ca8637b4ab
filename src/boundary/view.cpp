// The view interface (yzview.h): mirrors the toolkit's windows to an on-screen front end.
//
// The toolkit's view hook tells this file of every component made, gone and changed. Nothing
// is read then: the component and the names of its changed properties are noted, and the
// batch is made when the event is over (Flush): new components with all their properties,
// then the changed properties with their values at that moment, windows shown and hidden, the
// focus, the error displays. A data grid's rows are painted only when its rows, size or
// columns changed, and sent only when what it draws differs from what was sent.
#include <yzview.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "boundary/module.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/report/preview.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace yz {
namespace {

// The message of the last failed call, read through yzview_last_error; Run, yzview_page_image and
// yzview_get clear it before they start.
std::string g_error;
// Holds the text yzview_get returns, so the pointer stays valid until the next yzview_get call
// overwrites it.
std::string g_out;

// What the front end mirrors: windows, controls, menus and their items.
bool Mirrored(ui::Component& c) {
  // Anything else is still tracked by the view, but Emit drops it without an announcement, so it
  // never gets an id the front end can use.
  return dynamic_cast<ui::Control*>(&c) || dynamic_cast<ui::Menu*>(&c) || dynamic_cast<ui::MenuItem*>(&c);
}

// The toolkit kind a component is drawn as (yzview.h), the most derived first.
std::string KindOf(ui::Component& c) {
// Each YZ_KIND line returns the class name as text when the cast succeeds, so a derived kind must
// come before its base, or the base name would win.
#define YZ_KIND(T) \
  if (dynamic_cast<ui::T*>(&c)) return #T;
  YZ_KIND(Form) YZ_KIND(DBGrid) YZ_KIND(DBLookupComboBox) YZ_KIND(Edit) YZ_KIND(DateTimePicker) YZ_KIND(CheckBox)
  YZ_KIND(RadioButton) YZ_KIND(RadioGroup) YZ_KIND(ComboBox) YZ_KIND(ListBox) YZ_KIND(Button) YZ_KIND(ToolButton)
  YZ_KIND(ToolBar) YZ_KIND(PageControl) YZ_KIND(TabSheet) YZ_KIND(GroupBox) YZ_KIND(Shape) YZ_KIND(Image)
  YZ_KIND(ProgressBar) YZ_KIND(StatusLabel) YZ_KIND(Splitter) YZ_KIND(Label) YZ_KIND(MainMenu) YZ_KIND(PopupMenu)
  YZ_KIND(MenuItem) YZ_KIND(Panel)
#undef YZ_KIND
  if (dynamic_cast<report::ReportPreview*>(&c)) return "ReportPreview";
  // Controls of no listed kind fall back to WinControl when they are windowed, else to plain
  // Control.
  if (dynamic_cast<ui::WinControl*>(&c)) return "WinControl";
  return "Control";
}

// A control's parent control; a menu item's parent item, or the menu whose root it is.
ui::Component* ParentOf(ui::Component& c) {
  if (auto* ctl = dynamic_cast<ui::Control*>(&c)) return ctl->Parent();
  if (auto* item = dynamic_cast<ui::MenuItem*>(&c)) {
    if (item->Parent()) return item->Parent();
    // A root item has no parent item; it maps to its owner menu only when it is that menu's Items
    // root, otherwise it has no parent.
    if (auto* menu = dynamic_cast<ui::Menu*>(item->Owner()); menu && &menu->Items() == item) return menu;
  }
  return nullptr;
}

// The JSON of what a grid draws (yzview.h).
std::string GridRows(ui::DBGrid& g) {
  // Painting fills the grid's record of draw calls, which the loops below read back instead of
  // field values, so the front end gets what the owner-draw handlers produced.
  g.Paint();
  nlohmann::json columns = nlohmann::json::array(), rows = nlohmann::json::array();
  int count = g.ColumnCount();
  for (int c = 0; c < count; ++c) {
    ui::GridColumn& col = g.Columns(c);
    std::string title = col.Title;
    // A title draw call overrides the column's own title; when several exist for a column, the
    // last one wins.
    for (auto& d : g.DrawCalls())
      if (d.kind == "title" && d.col == c) title = d.text;
    columns.push_back({{"title", title}, {"width", col.Width}, {"visible", col.Visible}, {"check", col.CheckBox}});
  }
  data::DataSet* ds = g.DataSet();
  // The visible rows, cut at the end of the data: with 10 visible rows, 25 records and the top
  // record at 20, 25 - 20 + 1 = 6 rows are sent; an inactive or missing data set sends none.
  int shown = ds && ds->Active() ? std::max(0, std::min(g.VisibleRowCount(), ds->RecordCount() - g.TopRecNo() + 1)) : 0;
  for (int r = 0; r < shown; ++r) {
    nlohmann::json row = nlohmann::json::array();
    for (int c = 0; c < count; ++c) {
      std::string text;
      ui::Color bg = g.Columns(c).Color, fg = g.GetFont().Color;
      int check = -1, image = -1;
      std::string picture;
      // The cell's draw calls merge in order: "cell" sets text and check state, "text" appends to
      // the text, "editor" replaces it, "cell" or "fill" sets the background, "cell" or "text" the
      // font colour, "image" the picture; check and image stay -1 when not drawn.
      for (auto& d : g.CellDraws(r, c)) {
        if (d.kind == "cell") text = d.text, check = d.checkState;
        if (d.kind == "text" || d.kind == "editor") text = d.kind == "editor" ? d.text : text + d.text;
        if (d.kind == "cell" || d.kind == "fill") bg = d.background;
        if (d.kind == "cell" || d.kind == "text") fg = d.font.Color;
        if (d.kind == "image") image = d.imageIndex, picture = d.text;
      }
      // ColorToRGB gives red in the low byte; this swaps the outer bytes to 0xRRGGBB, e.g.
      // 0x00332211 becomes 0x112233.
      auto rgb = [](ui::Color x) {
        ui::Color v = ui::ColorToRGB(x);
        return static_cast<int>((v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF));
      };
      row.push_back(
          {{"text", text}, {"bg", rgb(bg)}, {"fg", rgb(fg)}, {"check", check}, {"image", image}, {"picture", picture}});
    }
    rows.push_back(std::move(row));
  }
  // The top record number, the current row and the selected column go along so the front end can
  // place its cursor.
  return nlohmann::json{{"top", g.TopRecNo()}, {"row", g.Row()}, {"col", g.SelectedIndex()}, {"columns", columns},
                        {"rows", rows}}
      .dump();
}

// Receives the toolkit's component notices and turns them, batch by batch, into yzview_event
// arrays for the listener; also holds the box and modal handlers set through the exports.
class View : public ui::ViewHook {
 public:
  // Components freed at the process's end after the view must not reach it.
  ~View() override {
    if (ui::GetViewHook() == this) ui::SetViewHook(nullptr);
  }
  yzview_listener listener = nullptr;
  void* context = nullptr;
  yzview_box_handler box = nullptr;
  void* boxContext = nullptr;
  yzview_modal_handler modal = nullptr;
  void* modalContext = nullptr;

  void Created(ui::Component& c) override {
    // operator[] creates the entry, and the reset also clears one left over, so a component made
    // at a reused address starts fresh with a new id.
    Entry& e = entries_[&c];
    e = Entry{};
    // Ids only increase from 1, so 0 can mean no component in IdOf and in the events.
    e.id = ++serial_;
    e.fresh = true;
    byId_[e.id] = &c;
    Queue(c, e);
  }

  void Destroyed(ui::Component& c) override {
    auto it = entries_.find(&c);
    if (it == entries_.end()) return;
    // Only a component the front end was told of gets a destruction event; one made and freed
    // between two flushes leaves no trace.
    if (it->second.announced) gone_.push_back(it->second.id);
    byId_.erase(it->second.id);
    entries_.erase(it);
  }

  void Changed(ui::Component& c, std::string_view property) override {
    if (quiet_) return;
    auto it = entries_.find(&c);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    if (e.fresh) return;  // its first batch reads every property anyway
    // Each property name is kept once however often it changes; its value is read only at Flush,
    // so the front end sees the last value.
    if (std::find(e.dirty.begin(), e.dirty.end(), property) == e.dirty.end()) e.dirty.emplace_back(property);
    Queue(c, e);
  }

  // Every component of the open windows, as if made now (the first batch of a listener).
  void Adopt() {
    // Registers each component owned by a window, recursively, skipping those already tracked;
    // Created queues each one, so the next Flush announces them all.
    std::function<void(ui::Component&)> walk = [&](ui::Component& c) {
      if (!entries_.count(&c)) Created(c);
      for (int i = 0; i < c.ComponentCount(); ++i) walk(*c.Components(i));
    };
    // The module's windows come first; the toolkit's forms list adds only windows the module did
    // not make.
    std::vector<ui::Form*> windows = ModuleWindows();
    for (ui::Form* f : ui::App().Forms())
      if (std::find(windows.begin(), windows.end(), f) == windows.end()) windows.push_back(f);
    for (ui::Form* f : windows) walk(*f);
  }

  ui::Component* Find(yzview_id id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }
  yzview_id IdOf(ui::Component* c) const {
    if (!c) return 0;
    auto it = entries_.find(c);
    // Also 0 for a component tracked but not yet announced, so an event never points at an id the
    // front end has not seen.
    return it == entries_.end() || !it->second.announced ? 0 : it->second.id;
  }

  void Flush() {
    // A flush started while one runs (a listener that calls back into the exports) is ignored;
    // Done clears the flag on every way out, exceptions included.
    if (!listener || flushing_) return;
    flushing_ = true;
    struct Done {
      bool& f;
      ~Done() { f = false; }
    } done{flushing_};
    // The lists belong to one batch: the pointers handed to the listener are valid only during
    // that call.
    events_.clear();
    texts_.clear();
    std::vector<ui::Component*> queue;
    // Components queued while this batch is built land in the new queue_ and go out with the next
    // flush.
    queue.swap(queue_);
    // Destructions first: a new component may have the address of a gone one.
    for (yzview_id id : gone_) Add(YZVIEW_DESTROYED, id, 0, 0, "", "", "");
    gone_.clear();
    std::vector<ui::Form*> shownOrHidden;
    for (ui::Component* c : queue) {
      auto it = entries_.find(c);
      // A component destroyed after it was queued has no entry, and one already emitted early as
      // the parent of a new child has queued cleared; both are skipped.
      if (it == entries_.end() || !it->second.queued) continue;
      Emit(*c, it->second, shownOrHidden);
    }
    // Shown and hidden go after every property of the batch, so the front end has a window's
    // contents before it displays it; a visible modal window carries "modal" as its value.
    for (ui::Form* f : shownOrHidden)
      Add(f->Visible() ? YZVIEW_SHOWN : YZVIEW_HIDDEN, IdOf(f), 0, 0, "", "", f->Visible() && f->Modal() ? "modal" : "");
    // The focus: the focused control of the active window.
    ui::Form* active = ui::App().ActiveForm();
    // With no active window, or none focused in it, the ids are 0; the event is sent only when the
    // pair differs from the last one sent.
    ui::Component* focused = active ? static_cast<ui::Component*>(active->ActiveControl()) : nullptr;
    yzview_id focusId = IdOf(focused), windowId = IdOf(active);
    if (focusId != focus_ || windowId != focusWindow_) {
      focus_ = focusId;
      focusWindow_ = windowId;
      Add(YZVIEW_FOCUS, focusId, windowId, 0, "", "", "");
    }
    auto& boxes = ui::App().Boxes();
    // Only boxes added since the last flush are read; a shorter list means it was cleared, so
    // counting starts over. Only error displays are sent, caption as name and text as value.
    if (boxes.size() < boxesSeen_) boxesSeen_ = 0;
    for (; boxesSeen_ < boxes.size(); ++boxesSeen_)
      if (boxes[boxesSeen_].errorDisplay) Add(YZVIEW_ERROR, 0, 0, 0, "", boxes[boxesSeen_].caption, boxes[boxesSeen_].text);
    // A flush with nothing to tell calls no listener.
    if (events_.empty()) return;
    // Texts were kept in a list that did not move since; point the events at them.
    std::vector<yzview_event> out;
    out.reserve(events_.size());
    for (auto& p : events_)
      out.push_back(yzview_event{p.kind, p.id, p.owner, p.parent, texts_[p.cls].c_str(), texts_[p.name].c_str(),
                                 texts_[p.value].c_str()});
    listener(out.data(), static_cast<int>(out.size()), context);
  }

  void Reset() {
    entries_.clear();
    byId_.clear();
    queue_.clear();
    gone_.clear();
    focus_ = focusWindow_ = 0;
    // Boxes shown before this point count as seen, so a new listener is not told of old errors.
    boxesSeen_ = ui::App().Boxes().size();
  }

 private:
  // One component's record: fresh until its creation is emitted, announced once the front end
  // knows its id, queued while it waits in queue_.
  struct Entry {
    yzview_id id = 0;
    bool fresh = false, announced = false, queued = false;
    std::vector<std::string> dirty;
    std::string rows;  // a grid's rows as last sent
  };
  // Its texts are indexes into texts_, since the list may reallocate while the batch grows; they
  // become pointers only at the end of Flush.
  struct Pending {
    int kind;
    yzview_id id, owner, parent;
    size_t cls, name, value;
  };

  void Queue(ui::Component& c, Entry& e) {
    // The flag keeps a component in the queue at most once per batch, however many properties
    // change.
    if (e.queued) return;
    e.queued = true;
    queue_.push_back(&c);
  }

  size_t Text(std::string s) {
    texts_.push_back(std::move(s));
    return texts_.size() - 1;
  }
  void Add(int kind, yzview_id id, yzview_id owner, yzview_id parent, std::string cls, std::string name,
           std::string value) {
    size_t a = Text(std::move(cls)), b = Text(std::move(name)), v = Text(std::move(value));
    events_.push_back(Pending{kind, id, owner, parent, a, b, v});
  }

  // The events of one queued component; a new one is announced after its parent.
  void Emit(ui::Component& c, Entry& e, std::vector<ui::Form*>& shownOrHidden) {
    // Cleared first so the recursive call for a parent and the loop in Flush never emit the same
    // component twice.
    e.queued = false;
    // A component the front end does not mirror is marked done but never announced, so its later
    // changes are dropped and its destruction is not reported.
    if (!Mirrored(c)) {
      e.fresh = false;
      e.dirty.clear();
      return;
    }
    ui::Component* parent = ParentOf(c);
    if (e.fresh) {
      // A new parent still waiting in the queue is emitted now, recursively up the chain, so a
      // parent's creation always precedes its child's.
      if (parent)
        if (auto it = entries_.find(parent); it != entries_.end() && it->second.fresh && it->second.queued)
          Emit(*parent, it->second, shownOrHidden);
      e.fresh = false;
      e.announced = true;
      // Owner or parent not yet announced give 0 here.
      Add(YZVIEW_CREATED, e.id, IdOf(c.Owner()), IdOf(parent), c.ClassName(), c.Name(), KindOf(c));
      for (auto& name : c.PropertyNames()) Property(c, e, name);
      // Rows is no property of the component, so a new grid's drawn rows are added by hand.
      if (dynamic_cast<ui::DBGrid*>(&c)) Property(c, e, "Rows");
      if (auto* f = dynamic_cast<ui::Form*>(&c); f && f->Visible()) shownOrHidden.push_back(f);
      // Changes noted before the creation are covered by the full property read.
      e.dirty.clear();
      return;
    }
    std::vector<std::string> dirty;
    dirty.swap(e.dirty);
    bool rows = false;
    for (auto& name : dirty) {
      // These names change what a grid draws; for a grid they ask for one rows read after the
      // loop, however many arrive. Rows itself is only that request; the others are also sent as
      // properties.
      if (text::SameText(name, "Rows") || text::SameText(name, "Height") || text::SameText(name, "Options") ||
          text::SameText(name, "SelectedIndex") || text::SameText(name, "EditorMode")) {
        rows = rows || dynamic_cast<ui::DBGrid*>(&c) != nullptr;
        if (text::SameText(name, "Rows")) continue;
      }
      if (text::SameText(name, "Parent")) {
        // The value is the new parent's name; empty means the control now has no parent.
        Add(YZVIEW_CHANGED, e.id, 0, IdOf(parent), "", "Parent", parent ? parent->Name() : "");
        continue;
      }
      // A name the component does not have is dropped without an event.
      if (!c.HasProperty(name)) continue;
      Property(c, e, name);
      // What an edit shows and its caret go with its text, a check box's state with its
      // check (they tell no change of their own).
      if (text::SameText(name, "Text") && dynamic_cast<ui::Edit*>(&c))
        for (const char* shown : {"DisplayText", "SelStart", "SelLength"}) Property(c, e, shown);
      if (text::SameText(name, "Checked") && dynamic_cast<ui::CheckBox*>(&c)) Property(c, e, "State");
      if (text::SameText(name, "Visible"))
        if (auto* f = dynamic_cast<ui::Form*>(&c)) shownOrHidden.push_back(f);
    }
    if (rows) Property(c, e, "Rows");
  }

  void Property(ui::Component& c, Entry& e, const std::string& name) {
    std::string value;
    if (name == "Rows") {
      auto& g = static_cast<ui::DBGrid&>(c);
      // Painting walks the rows with the controls held back: what that tells the hook is
      // no change of what is shown.
      quiet_ = true;
      try {
        value = GridRows(g);
      } catch (const std::exception& ex) {
        value = nlohmann::json{{"error", ex.what()}}.dump();
      }
      quiet_ = false;
      // Rows go out only when their JSON differs from the last sent, so a redraw of the same cells
      // sends nothing; a paint failure is sent as an object with an error member.
      if (value == e.rows) return;
      e.rows = value;
    } else {
      try {
        value = c.GetProperty(name);
      } catch (const std::exception&) {
        // A property whose read throws is left out of the batch.
        return;
      }
    }
    Add(YZVIEW_CHANGED, e.id, 0, IdOf(ParentOf(c)), "", name, std::move(value));
  }

  std::unordered_map<ui::Component*, Entry> entries_;
  std::unordered_map<yzview_id, ui::Component*> byId_;
  std::vector<ui::Component*> queue_;
  std::vector<yzview_id> gone_;
  std::vector<Pending> events_;
  std::vector<std::string> texts_;
  yzview_id serial_ = 0, focus_ = 0, focusWindow_ = 0;
  size_t boxesSeen_ = 0;
  bool flushing_ = false, quiet_ = false;
};

View& TheView() {
  // One view for the process; its destructor runs at static destruction and unhooks it.
  static View v;
  return v;
}

// Runs fn inside the event guard, then delivers the batch; 0, or -1 with the error kept.
int Run(const std::function<void()>& fn) {
  try {
    g_error.clear();
    fn();
    TheView().Flush();
    return 0;
  } catch (const std::exception& e) {
    g_error = e.what();
  } catch (...) {
    g_error = "unknown error";
  }
  TheView().Flush();
  return -1;
}

template <class T>
T& Get(yzview_id id, const char* what) {
  ui::Component* c = TheView().Find(id);
  // Find knows every tracked component; an id whose component was destroyed or dropped by Reset is
  // gone from it.
  if (!c) throw Error("No component " + std::to_string(id) + " (gone, or never shown)");
  auto* t = dynamic_cast<T*>(c);
  if (!t) throw Error("'" + c->Name() + "' (" + c->ClassName() + ") is not " + what);
  return *t;
}

ui::Form& Window(yzview_id id) {
  // Id 0 addresses whichever window is active, so input can be sent without knowing a window's id.
  if (id == 0) {
    if (ui::Form* f = ui::App().ActiveForm()) return *f;
    throw Error("No window is active to receive the input");
  }
  return Get<ui::Form>(id, "a window");
}

}  // namespace
}  // namespace yz

using namespace yz;

extern "C" {

// The text stays valid until the next call that clears or sets it.
YZVIEW_API const char* yzview_last_error(void) { return g_error.c_str(); }

YZVIEW_API int yzview_listen(yzview_listener listener, void* context) {
  return Run([&] {
    View& v = TheView();
    v.listener = listener;
    v.context = context;
    // A null listener unhooks the view and forgets every component, so ids handed out before are
    // no longer found.
    if (!listener) {
      ui::SetViewHook(nullptr);
      v.Reset();
      return;
    }
    // Reset drops an earlier listener's ids; Adopt queues every open component, and the flush in
    // Run delivers them as the new listener's first batch.
    v.Reset();
    ui::SetViewHook(&v);
    v.Adopt();
  });
}

YZVIEW_API int yzview_flush(void) {
  // Runs nothing, so it only delivers what is pending.
  return Run([] {});
}

YZVIEW_API int yzview_key(yzview_id window, int key, int shift) {
  return Run([&] {
    // Keys outside 1..0xFFFF are refused; shift keeps only its low three bits.
    if (key <= 0 || key > 0xFFFF) throw Error("No key " + std::to_string(key));
    ui::user::Press(Window(window), static_cast<ui::Word>(key), static_cast<ui::ShiftState>(shift & 7));
  });
}

YZVIEW_API int yzview_type(yzview_id window, const char* text) {
  return Run([&] { ui::user::Type(Window(window), text ? text : ""); });
}

YZVIEW_API int yzview_focus(yzview_id control) {
  return Run([&] { ui::user::Focus(Get<ui::WinControl>(control, "a windowed control")); });
}

YZVIEW_API int yzview_click(yzview_id control) {
  return Run([&] {
    ui::Component* c = TheView().Find(control);
    // A menu item is no control, so it is clicked directly in the guard; a null from Find makes
    // Get report the id as unknown.
    if (auto* item = dynamic_cast<ui::MenuItem*>(c)) {
      ui::App().Guard([&] { item->Click(); });
      return;
    }
    ui::user::Click(Get<ui::Control>(control, "a control"));
  });
}

YZVIEW_API int yzview_dblclick(yzview_id control) {
  return Run([&] { ui::user::DblClick(Get<ui::Control>(control, "a control")); });
}

YZVIEW_API int yzview_right_click(yzview_id control) {
  return Run([&] { ui::user::RightClick(Get<ui::Control>(control, "a control")); });
}

YZVIEW_API int yzview_select(yzview_id control, int index) {
  return Run([&] {
    auto& c = Get<ui::Control>(control, "a control");
    if (!c.Showing() || !c.IsEnabled()) throw Error("'" + c.Name() + "' is hidden or disabled");
    ui::App().Guard([&] {
      // Focus moves to the control first, as a person's click would, except for page controls; if
      // an exit handler refuses it, nothing is picked and the call still returns 0.
      if (auto* w = dynamic_cast<ui::WinControl*>(&c); w && w->CanFocus() && !w->Focused() &&
                                                        !dynamic_cast<ui::PageControl*>(&c)) {
        w->SetFocus();
        if (!w->Focused()) return;  // an exit handler kept the focus elsewhere
      }
      if (auto* combo = dynamic_cast<ui::ComboBox*>(&c)) combo->SelectByUser(index);
      else if (auto* list = dynamic_cast<ui::ListBox*>(&c)) list->ClickItem(index);
      else if (auto* group = dynamic_cast<ui::RadioGroup*>(&c)) group->ClickItem(index);
      else if (auto* pages = dynamic_cast<ui::PageControl*>(&c)) pages->SelectTabByUser(index);
      else if (auto* lookup = dynamic_cast<ui::DBLookupComboBox*>(&c)) lookup->SelectByUser(index);
      else throw Error("'" + c.Name() + "' (" + c.ClassName() + ") has no items to pick");
    });
  });
}

YZVIEW_API int yzview_menu(yzview_id item) {
  return Run([&] {
    auto& mi = Get<ui::MenuItem>(item, "a menu item");
    ui::MenuItem* root = &mi;
    while (root->Parent()) root = root->Parent();
    // The item's top item tells whether it belongs to a popup menu; an item of an open popup is
    // chosen through the popup, any other item is clicked.
    auto* popup = dynamic_cast<ui::PopupMenu*>(root->Owner());
    ui::App().Guard([&] {
      if (popup && popup->IsOpen() && &popup->Items() == root) popup->ChooseItem(&mi);
      else mi.Click();
    });
  });
}

YZVIEW_API int yzview_dismiss(yzview_id menu) {
  return Run([&] { Get<ui::PopupMenu>(menu, "a popup menu").Dismiss(); });
}

YZVIEW_API int yzview_dropdown(yzview_id tool_button) {
  return Run([&] {
    auto& b = Get<ui::ToolButton>(tool_button, "a tool button");
    ui::App().Guard([&] { b.DropDownArrow(); });
  });
}

YZVIEW_API int yzview_grid_cell(yzview_id grid, int row, int column, int twice) {
  return Run([&] {
    auto& g = Get<ui::DBGrid>(grid, "a data grid");
    if (!g.Showing() || !g.IsEnabled()) throw Error("'" + g.Name() + "' is hidden or disabled");
    ui::App().Guard([&] {
      // Any nonzero twice makes a double click.
      if (twice) g.DblClickCell(row, column);
      else g.ClickCell(row, column);
    });
  });
}

YZVIEW_API int yzview_set(yzview_id component, const char* property, const char* value) {
  return Run([&] {
    ui::Component* c = TheView().Find(component);
    if (!c) throw Error("No component " + std::to_string(component));
    std::string refused;
    // Only a ConvertError is caught in the guard; it is raised after it, so a refused value makes
    // the call return -1 with the conversion's message.
    ui::App().Guard([&] {
      try {
        c->SetProperty(property ? property : "", value ? value : "");
      } catch (const ConvertError& e) {
        refused = e.what();
      }
    });
    if (!refused.empty()) throw Error(refused);
  });
}

YZVIEW_API int yzview_close(yzview_id window) {
  return Run([&] {
    auto& w = Window(window);
    ui::App().Guard([&] { w.Close(); });
    // With no modal loop running, pending messages are processed here instead.
    if (ui::App().ModalDepth() == 0) ui::App().ProcessMessages();
  });
}

YZVIEW_API const unsigned char* yzview_page_image(yzview_id preview, int* width, int* height, int* stride) {
  // Static so the returned pixels outlive the call, until the next call renders into it.
  static report::PageImage image;
  try {
    g_error.clear();
    auto& p = Get<report::ReportPreview>(preview, "a report preview");
    // No document gives null with g_error empty, which tells it from a failure.
    if (!p.HasDocument()) return nullptr;
    image = p.RenderPage();
    if (width) *width = image.width;
    if (height) *height = image.height;
    if (stride) *stride = image.stride;
    return image.pixels.data();
  } catch (const std::exception& e) {
    g_error = e.what();
  }
  return nullptr;
}

YZVIEW_API const char* yzview_get(yzview_id component, const char* property) {
  try {
    g_error.clear();
    ui::Component* c = TheView().Find(component);
    if (!c) throw Error("No component " + std::to_string(component));
    std::string name = property ? property : "";
    if (name == "Rows") {
      g_out = GridRows(Get<ui::DBGrid>(component, "a data grid"));
    } else if (name == "ListItems") {
      // A lookup combo's rows, read when the person opens its list.
      std::vector<std::string> texts;
      for (auto& [key, text] : Get<ui::DBLookupComboBox>(component, "a lookup combo box").ListItems())
        texts.push_back(text);
      // Only the texts are joined, one per line; the keys are dropped.
      g_out = text::Join(texts, "\n");
    } else {
      g_out = c->GetProperty(name);
    }
    return g_out.c_str();
  } catch (const std::exception& e) {
    g_error = e.what();
  }
  return nullptr;
}

YZVIEW_API int32_t yzview_rgb(const char* colour) {
  try {
    ui::Color c = ui::StringToColor(colour ? colour : "");
    // clNone and clDefault have no RGB value and give -1, as does text that cannot be converted.
    if (c == ui::clNone || c == ui::clDefault) return -1;
    ui::Color v = ui::ColorToRGB(c);
    return static_cast<int32_t>((v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF));
  } catch (const std::exception&) {
    return -1;
  }
}

YZVIEW_API yzview_id yzview_find(const char* window, const char* name) {
  std::string w = window ? window : "", n = name ? name : "";
  std::vector<ui::Form*> all = ModuleWindows();
  // A window may appear twice; the search goes from the end, so the last matching window in this
  // order is used, names compared without case.
  for (ui::Form* f : ui::App().Forms()) all.push_back(f);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!text::SameText((*it)->Name(), w)) continue;
    ui::Component* c = *it;
    // The name is a dot-separated path of owned components, each part looked up in the previous
    // one; empty parts are skipped, so an empty name gives the window itself.
    for (auto& part : text::Split(n, '.'))
      if (c && !part.empty()) c = c->FindComponent(part);
    // The first window whose name matches decides; a failed path gives 0 and no other window is
    // tried.
    return TheView().IdOf(c);
  }
  return 0;
}

YZVIEW_API int64_t yzview_timers(void) {
  int64_t next = -1;
  Run([&] {
    ui::App().RunDueTimers();
    ui::App().ProcessMessages();
    int64_t due = ui::App().NextTimerDue();
    // Milliseconds until the next timer: due at 1500 with the clock at 1200 gives 300, an overdue
    // timer 0; -1 means no timer or a failed call.
    if (due >= 0) next = std::max<int64_t>(0, due - GetClock().Milliseconds());
  });
  return next;
}

YZVIEW_API int yzview_on_box(yzview_box_handler handler, void* context) {
  return Run([&] {
    TheView().box = handler;
    TheView().boxContext = context;
    if (!handler) {
      ui::App().BoxDriver = nullptr;
      return;
    }
    // The lambda captures nothing, so it reads the handler through the view; it flushes first so
    // the front end is current before the box, and the handler's answer becomes the modal result.
    ui::App().BoxDriver = [](const ui::BoxRecord& r) -> ui::ModalResult {
      View& v = TheView();
      v.Flush();
      return v.box(r.caption.c_str(), r.text.c_str(), static_cast<int>(r.icon), r.buttons, v.boxContext);
    };
  });
}

YZVIEW_API int yzview_on_modal(yzview_modal_handler handler, void* context) {
  return Run([&] {
    TheView().modal = handler;
    TheView().modalContext = context;
    if (!handler) {
      ui::App().ModalDriver = nullptr;
      return;
    }
    // The flush announces the modal window so it has an id for the handler; one still without an
    // id is an error.
    ui::App().ModalDriver = [](ui::Form& f) {
      View& v = TheView();
      v.Flush();
      yzview_id id = v.IdOf(&f);
      if (!id) throw Error("The modal window " + f.Name() + " is not shown to the front end");
      v.modal(id, v.modalContext);
    };
  });
}

}  // extern "C"
