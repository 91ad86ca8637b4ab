/*
 * Hidden and out of the tab order at first, the grid switches to the row-select options while
 * shown. Enter, a click or a double click calls the bound edit's EnterKey, and only when the
 * list's data set is open and not empty. Free notification clears the edit pointer when the edit
 * goes.
 */
#include "framework/twdbgriddd.h"

#include <memory>

#include "framework/twdbeditdd.h"
#include "platform/ui/forms.h"

namespace yz {

TtwDBGridDD::TtwDBGridDD(ui::Component* owner) : ui::DBGrid(owner) {
  ui::DBGrid::SetVisible(false);
  SetTabStop(false);
  Options = kRestOptions;
  ui::Font f;
  f.Name = "宋体";
  f.Height = 12;
  f.Charset = 134;  // GB2312
  f.Color = ui::clWindowText;
  SetFont(f);
}

YZ_PROPS(TtwDBGridDD, ui::DBGrid,
         YZ_FIELD(FixPosition),
         YZ_FIELD(AutoScroll),
         YZ_ACCESSOR(ExtendFormOnCreate))

void TtwDBGridDD::SetExtendFormOnCreate(bool v) {
  extendFormOnCreate_ = v;
  // Stops on false, or when this grid has already wrapped the handler, so one grid wraps it at
  // most once.
  if (!v || hooked_) return;
  ui::Form* form = nullptr;
  // Takes the nearest Form up the owner chain; with none, hooked_ stays false and a later true
  // value tries again.
  for (ui::Component* c = Owner(); c && !form; c = c->Owner()) form = dynamic_cast<ui::Form*>(c);
  if (!form) return;
  hooked_ = true;
  // The old handler moves into a shared pointer so the copyable lambda can hold it; set-up runs
  // first, then the old handler if there was one.
  auto previous = std::make_shared<ui::NotifyEvent>(std::move(form->OnCreate));
  form->OnCreate = [form, previous](ui::Component& sender) {
    SetUpLookupEdits(*form);
    if (*previous) (*previous)(sender);
  };
}

void TtwDBGridDD::BindEdit(TtwDBEditDD* edit) {
  if (edit_ == edit) return;
  if (edit_) edit_->RemoveFreeNotification(this);
  edit_ = edit;
  if (edit_) edit_->FreeNotification(this);
}

void TtwDBGridDD::Notification(ui::Component* gone) {
  ui::DBGrid::Notification(gone);
  if (gone == edit_) edit_ = nullptr;
}

bool TtwDBGridDD::TakeMouseFocusing() {
  bool v = mouseFocusing_;
  mouseFocusing_ = false;
  return v;
}

void TtwDBGridDD::SetVisible(bool v) {
  ui::DBGrid::SetVisible(v);
  Options = v ? kDroppedOptions : kRestOptions;
}

bool TtwDBGridDD::ListHasRows() const {
  data::DataSet* ds = DataSet();
  return ds && ds->Active() && !ds->IsEmpty();
}

void TtwDBGridDD::TakeRow() {
  if (edit_ && ListHasRows()) edit_->EnterKey();
}

bool TtwDBGridDD::WantsKey(ui::Word key) const { return key == ui::VK_RETURN || ui::DBGrid::WantsKey(key); }

void TtwDBGridDD::KeyDownDefault(ui::Word& key, ui::ShiftState shift) {
  if (key == ui::VK_RETURN) {
    // Taken on key down: the character that follows must not move the list first.
    if (edit_ && ListHasRows()) {
      key = 0;
      edit_->EnterKey();
    }
    return;
  }
  ui::DBGrid::KeyDownDefault(key, shift);
}

void TtwDBGridDD::MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) {
  if (!Focused()) mouseFocusing_ = true;
  ui::DBGrid::MouseDown(button, shift, x, y);
}

void TtwDBGridDD::MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) {
  mouseFocusing_ = false;
  ui::DBGrid::MouseUp(button, shift, x, y);
}

void TtwDBGridDD::Click() {
  ui::Weak<TtwDBGridDD> self(this);
  ui::DBGrid::Click();
  // The base handler may free the grid; the weak reference lets TakeRow run only if the grid still
  // exists.
  if (self) TakeRow();
}

void TtwDBGridDD::DblClick() {
  ui::Weak<TtwDBGridDD> self(this);
  ui::DBGrid::DblClick();
  if (self && Showing()) TakeRow();
}

}  // namespace yz
