/*
 * Builds menu trees whose items link to a parent and to sub-items without freeing them. Clicks go
 * through radio-group checking, then OnClick or a linked action. Items can also be found by short
 * cut, caption or accelerator letter. An Action keeps client callbacks: a linked menu item copies
 * the action's state into its own properties when linked and after each setter that changes a
 * value. Free notifications drop these links when a client goes away. Timers set their due time
 * from the process clock and register with the application, which decides when Fire runs.
 */
#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz::ui {

// ---------------------------------------------------------------- MenuItem

MenuItem::MenuItem(Component* owner) : Component(owner) {}

// Relinking the same action returns early, so the callback does not rerun; the old action is
// unlinked first so it stops pushing its state here.
void MenuItem::SetAction(Action* a) {
  if (a == action_) return;
  if (action_) action_->RemoveClient(this);
  action_ = a;
  if (a)
    a->AddClient(this, [this](Action& x) {
      Caption = x.Caption();
      Hint = x.Hint();
      Enabled = x.Enabled();
      Checked = x.Checked();
      Visible = x.Visible();
      ImageIndex = x.ImageIndex();
      Shortcut = x.Shortcut;
    });
}

void MenuItem::Notification(Component* gone) {
  if (gone == action_) action_ = nullptr;
}

// Sub-items are only detached, not freed, so they do not call Remove on a parent being destroyed;
// then this item unlinks from its own parent.
MenuItem::~MenuItem() {
  for (MenuItem* i : items_) i->parent_ = nullptr;
  if (parent_) parent_->Remove(this);
}

YZ_PROPS(MenuItem, Component,
         YZ_FIELD(Caption),
         YZ_FIELD(Checked),
         YZ_FIELD(Enabled),
         YZ_FIELD(Visible),
         YZ_FIELD(RadioItem),
         YZ_FIELD(GroupIndex),
         YZ_FIELD(ImageIndex),
         ::yz::ui::FieldProp<Self, &Self::Shortcut, ShortCutCodec>("ShortCut"),
         YZ_FIELD(Hint),
         YZ_GETTER(Action, GetAction),
         YZ_READONLY(Count),
         YZ_READONLY(MenuIndex))

int MenuItem::MenuIndex() const {
  // Returns -1 for a root or detached item.
  if (!parent_) return -1;
  auto& v = parent_->items_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void MenuItem::Add(MenuItem* item) { Insert(Count(), item); }

void MenuItem::Insert(int index, MenuItem* item) {
  // Detaching before clamping means an item sits in at most one list; with 3 items, Insert(-5, x)
  // puts x at 0 and Insert(99, x) puts it at 3.
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  item->Changed("Parent");
}

void MenuItem::Remove(MenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->parent_ = nullptr;
  // The destructor calls Remove, so an item being destroyed gets no "Parent" change.
  if (!item->Destroying()) item->Changed("Parent");
}

// Each freed item's destructor calls Remove, which shrinks items_, so the loop ends once every
// sub-item is gone.
void MenuItem::Clear() {
  while (!items_.empty()) items_.back()->Free();
}

MenuItem* MenuItem::AddItem(std::string caption, int tag, NotifyEvent onClick) {
  // The new item's owner is this item's owner, or this item when it has none.
  auto* item = new MenuItem(Owner() ? Owner() : this);
  item->Caption = std::move(caption);
  item->SetTag(tag);
  item->OnClick = std::move(onClick);
  Add(item);
  return item;
}

MenuItem* MenuItem::Find(std::string_view caption) const {
  for (MenuItem* i : items_)
    if (text::SameText(text::ReplaceAll(i->Caption, "&", ""), text::ReplaceAll(caption, "&", ""))) return i;
  return nullptr;
}

void MenuItem::Click() {
  if (!Enabled) return;
  // Siblings with RadioItem set and the same GroupIndex, this item included, are unchecked before
  // this one is checked.
  if (RadioItem) {
    if (parent_)
      for (MenuItem* i : parent_->items_)
        if (i->RadioItem && i->GroupIndex == GroupIndex) i->Checked = false;
    Checked = true;
  }
  // OnClick takes precedence; the action runs only without one.
  if (OnClick) OnClick(*this);
  else if (action_) action_->Execute();
}

// ---------------------------------------------------------------- menus

Menu::Menu(Component* owner) : Component(owner), root_(new MenuItem(this)) {}

// Depth-first in item order; a hidden or disabled item is skipped with its whole subtree.
static MenuItem* FindSc(const MenuItem& m, ShortCut sc) {
  for (int i = 0; i < m.Count(); ++i) {
    MenuItem* it = m.Items(i);
    if (!it->Visible || !it->Enabled) continue;
    if (it->Shortcut == sc) return it;
    if (MenuItem* r = FindSc(*it, sc)) return r;
  }
  return nullptr;
}

// A short cut of 0 yields null.
MenuItem* Menu::FindShortCut(ShortCut sc) const { return sc ? FindSc(*root_, sc) : nullptr; }

bool MainMenu::OpenAccelerator(char32_t letter) {
  // Lower-case ASCII letters shift to upper case, e.g. 'f' (102) becomes 'F' (70); only top-level
  // items are searched and the first match wins.
  if (letter >= 'a' && letter <= 'z') letter -= 32;
  MenuItem& root = Items();
  for (int i = 0; i < root.Count(); ++i) {
    MenuItem* it = root.Items(i);
    if (!it->Visible || !it->Enabled || it->IsSeparator() || AcceleratorOf(it->Caption) != letter) continue;
    if (it->Count() == 0) {
      dropped_ = nullptr;
      it->Click();
      return true;
    }
    dropped_ = it;
    if (it->OnClick) it->OnClick(*it);  // an item with sub-items may build them as it opens
    return true;
  }
  return false;
}

MenuItem* MainMenu::DroppedItem() const { return dropped_.get(); }

// OnPopup runs before open_ is set, so the handler can rebuild items while the menu is still
// closed.
void PopupMenu::Popup(int x, int y) {
  point_ = Point{x, y};
  if (OnPopup) OnPopup(*this);
  open_ = true;
  Changed("Open");
}

void PopupMenu::Dismiss() {
  // Dismissing a closed menu sends no "Open" change.
  if (!open_) return;
  open_ = false;
  Changed("Open");
}

void PopupMenu::ChooseItem(MenuItem* item) {
  Dismiss();
  // The menu closes before the click; null, separator or hidden items are not clicked, and Click
  // itself ignores disabled ones.
  if (item && !item->IsSeparator() && item->Visible) item->Click();
}

// ---------------------------------------------------------------- actions

YZ_PROPS(Action, Component,
         YZ_ACCESSOR(Caption),
         YZ_ACCESSOR(Hint),
         YZ_ACCESSOR(Enabled),
         YZ_ACCESSOR(Checked),
         YZ_ACCESSOR(Visible),
         YZ_ACCESSOR(ImageIndex),
         YZ_FIELD(Category),
         YZ_FIELD_AS(Shortcut, ShortCutCodec))
YZ_PROPS(ActionList, Component, YZ_FIELD(Images))
YZ_PROPS(ImageList, Component, YZ_FIELD(Width), YZ_FIELD(Height), YZ_FIELD(Images))
YZ_PROPS(PopupMenu, Component, YZ_FIELD(AutoPopup), YZ_FIELD(PopupComponent), YZ_GETTER(Open, IsOpen))

void Action::SetCaption(std::string v) {
  // Each setter returns on an equal value, so clients hear only real changes.
  if (v == caption_) return;
  caption_ = std::move(v);
  Notify();
}

void Action::SetHint(std::string v) {
  if (v == hint_) return;
  hint_ = std::move(v);
  Notify();
}

void Action::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Notify();
}

void Action::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Notify();
}

void Action::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Notify();
}

void Action::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  Notify();
}

void Action::Notify() {
  // A client may unlink itself, or free another, while it follows.
  std::vector<std::pair<Weak<Component>, std::function<void(Action&)>>> clients(clients_.begin(), clients_.end());
  // Each copied entry is checked again before its callback runs.
  for (auto& [c, changed] : clients)
    if (c && changed) changed(*this);
}

// Re-adding a client replaces its old callback; FreeNotification lets Notification drop the entry
// when the client goes away.
void Action::AddClient(Component* client, std::function<void(Action&)> changed) {
  if (!client) return;
  RemoveClient(client);
  clients_.emplace_back(client, std::move(changed));
  FreeNotification(client);
  if (clients_.back().second) clients_.back().second(*this);
}

void Action::RemoveClient(Component* client) {
  auto it = std::find_if(clients_.begin(), clients_.end(), [&](auto& e) { return e.first == client; });
  if (it == clients_.end()) return;
  clients_.erase(it);
  // Free notifications are removed in both directions.
  RemoveFreeNotification(client);
  client->RemoveFreeNotification(this);
}

void Action::Notification(Component* gone) {
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [&](auto& e) { return e.first == gone; }),
                 clients_.end());
}

bool Action::Execute() {
  // OnUpdate runs first so it can change enabled_ before the check.
  if (OnUpdate) OnUpdate(*this);
  if (!enabled_ || !OnExecute) return false;
  OnExecute(*this);
  return true;
}

std::vector<Action*> ActionList::Actions() const {
  std::vector<Action*> out;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* a = dynamic_cast<Action*>(Components(i))) out.push_back(a);
  return out;
}

Action* ActionList::FindShortCut(ShortCut sc) const {
  if (!sc) return nullptr;
  // The first enabled action in creation order with that short cut.
  for (Action* a : Actions())
    if (a->Shortcut == sc && a->Enabled()) return a;
  return nullptr;
}

// ---------------------------------------------------------------- Timer

Timer::Timer(Component* owner) : Component(owner) {
  Restart();
  App().AddTimer(this);
}

Timer::~Timer() { App().RemoveTimer(this); }

YZ_PROPS(Timer, Component, YZ_ACCESSOR(Enabled), YZ_ACCESSOR(Interval))

void Timer::Restart() { due_ = GetClock().Milliseconds() + interval_; }

// Enabling and disabling both restart the due time from now.
void Timer::SetEnabled(bool v) {
  enabled_ = v;
  Restart();
}

void Timer::SetInterval(int ms) {
  // Negative intervals become 0.
  interval_ = std::max(0, ms);
  Restart();
}

void Timer::Fire() {
  // The next due time counts from before the handler runs; the handler is copied so it survives
  // OnTimer being replaced or the timer being freed.
  Restart();
  NotifyEvent handler = OnTimer;  // the handler may replace itself or free the timer
  if (handler) App().Guard([&] { handler(*this); });
}

}  // namespace yz::ui
