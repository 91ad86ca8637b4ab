/*
 * Binds data-aware controls to a dataset field through a FieldLink: each link's data-change hook
 * runs ShowField to copy the field into the control, and user actions put the dataset into edit
 * state through the link before writing the field. DBEdit marks a user's edit as pending in
 * link_.Modified and writes it back in UpdateRecord, which the link's update hook, Enter and
 * leaving the control all run. A showing_ flag keeps text or state set from the field from
 * counting as a user change. DBLookupComboBox takes its list dataset and key names from a lookup
 * field or from its own ListSource, KeyField and ListField, and lists, shows and picks list rows
 * by key.
 */
#include "platform/ui/dbcontrols.h"

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz::ui {

using data::DataSetState;

// ---------------------------------------------------------------- FieldLink

data::Field* FieldLink::GetField() const {
  // Null when there is no dataset, it is inactive or no field name is set; FindField may still
  // find no field of that name.
  data::DataSet* ds = GetDataSet();
  if (!ds || !ds->Active() || FieldName.empty()) return nullptr;
  return ds->FindField(FieldName);
}

bool FieldLink::CanModify() const {
  data::Field* f = GetField();
  // The link must be active, and read-only or calculated fields refuse any change.
  return Active() && f && !f->ReadOnly() && f->Kind() != data::FieldKind::Calculated;
}

// CanModify ensures a dataset here. A browsing dataset is put into edit; the answer is true only
// when the dataset is then in Edit or Insert.
bool FieldLink::Edit() {
  if (!CanModify()) return false;
  data::DataSet* ds = GetDataSet();
  if (ds->State() == DataSetState::Browse) ds->Edit();
  return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
}

void FieldLink::RecordChanged(data::Field* f) {
  data::Field* mine = GetField();
  // A null field stands for a change of the whole record and refreshes too.
  if (!f || f == mine) return Changed();
  // A lookup field shows something new when one of its key fields changed.
  if (mine && mine->Kind() == data::FieldKind::Lookup)
    for (const std::string& key : text::Split(mine->KeyFields(), ';'))
      if (text::SameText(text::Trim(key), f->FieldName())) return Changed();
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(Component* owner) : Edit(owner) {
  // Data changes redisplay the field; an update request writes a pending user edit.
  link_.OnDataChange = [this] { ShowField(); };
  link_.OnUpdateData = [this] { UpdateRecord(); };
}

YZ_PROPS(DBEdit, Edit, YZ_ACCESSOR(DataField))

void DBEdit::SetDataField(std::string name) {
  link_.FieldName = std::move(name);
  ShowField();
}

std::string DBEdit::ActiveMask() const {
  // An own EditMask wins; the field's mask applies only while focused, so an unfocused edit shows
  // plain display text.
  if (!EditMask().empty() || !Focused()) return EditMask;
  data::Field* f = link_.GetField();
  return f ? f->EditMask() : std::string();
}

void DBEdit::ShowField() {
  data::Field* f = link_.GetField();
  showing_ = true;
  std::string t;
  if (f && Focused()) {
    // A focused, masked, non-null DateTime field shows the full date and time so every mask
    // position can be fitted; otherwise the raw AsString text.
    bool fullTime = f->DataType() == data::FieldType::DateTime && !f->IsNull() && IsMasked();
    t = fullTime ? f->AsDateTime().Format("yyyy-mm-dd hh:nn:ss") : f->AsString();
  } else if (f) {
    t = f->DisplayText();
  }
  // showing_ is cleared on failure too, so later user typing still counts as a change.
  try {
    SetText(t);
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
  // The text now equals the field, so neither flag marks a pending edit.
  link_.Modified = false;
  Modified = false;
}

bool DBEdit::CanModify() {
  if (ReadOnly()) return false;
  // Beeps when the link refuses: no field, a read-only or calculated field, or a dataset that
  // cannot enter edit.
  if (!link_.Edit()) {
    App().Beep();
    return false;
  }
  return true;
}

void DBEdit::Change() {
  // Only typing marks a pending edit, not text set from the field.
  if (!showing_) link_.Modified = true;
  Edit::Change();
}

void DBEdit::UpdateRecord() {
  if (!link_.Modified) return;
  data::Field* f = link_.GetField();
  if (!f) return;
  // Re-enters edit mode when the dataset left it since the typing.
  if (!link_.Edit()) return;
  // Throws before the field is touched when a required mask position is unfilled.
  ValidateEdit();
  // A refused value throws and the change stays pending.
  if (IsMasked() && MaskBlank()) f->Clear();
  else f->SetAsString(Text());
  link_.Modified = false;
}

// Discards a pending edit by showing the field again.
void DBEdit::Reset() { ShowField(); }

// Unlike ShowField, this leaves both modified flags as they are.
void DBEdit::ShowText(std::string text) {
  showing_ = true;
  try {
    SetText(std::move(text));
  } catch (...) {
    showing_ = false;
    throw;
  }
  showing_ = false;
}

void DBEdit::DoEnter() {
  // A pending edit is kept on re-entry rather than overwritten by the field.
  if (!link_.Modified) ShowField();  // while focused the edit shows the field's own text
  Edit::DoEnter();
}

void DBEdit::DoExit() {
  try {
    ValidateEdit();
    UpdateRecord();
  } catch (...) {
    // On a refused value the text is selected and the error propagates, so the user can retype.
    SelectAll();
    throw;  // the focus stays: the control keeps its text
  }
  // When the write went through (or nothing changed), the text is replaced by the field's display
  // text; a still-pending edit keeps what was typed.
  if (!link_.Modified) {
    data::Field* f = link_.GetField();
    showing_ = true;
    SetTextSilently(f ? f->DisplayText() : std::string());
    showing_ = false;
  }
  // Skips Edit::DoExit, whose mask check was done above and would now see unmasked text.
  WinControl::DoExit();  // the mask was checked above; the text now shows the field unmasked
}

void DBEdit::KeyPressDefault(char32_t& key) {
  // Enter (13) writes the pending edit; Esc (27) reverts it and is consumed.
  if (key == 13) {
    UpdateRecord();
    return;
  }
  if (key == 27) {
    Reset();
    key = 0;
    return;
  }
  Edit::KeyPressDefault(key);
}

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(Component* owner) : CheckBox(owner) {
  link_.OnDataChange = [this] { ShowField(); };
}

void DBCheckBox::SetDataField(std::string name) {
  link_.FieldName = std::move(name);
  ShowField();
}

// Boolean fields map directly; others compare case-insensitively with ValueChecked, then
// ValueUnchecked, and any other or null value is Grayed when AllowGrayed, else Unchecked.
void DBCheckBox::ShowField() {
  data::Field* f = link_.GetField();
  CheckState s = CheckState::Unchecked;
  if (f && !f->IsNull()) {
    if (f->DataType() == data::FieldType::Boolean) s = f->AsBoolean() ? CheckState::Checked : CheckState::Unchecked;
    else if (text::SameText(f->AsString(), ValueChecked)) s = CheckState::Checked;
    else if (!text::SameText(f->AsString(), ValueUnchecked)) s = AllowGrayed ? CheckState::Grayed : CheckState::Unchecked;
  } else if (f && AllowGrayed) {
    s = CheckState::Grayed;
  }
  if (s != State()) {
    // Set silently and announced as a property change, so showing the field runs no OnClick.
    SetStateSilently(s);
    Changed("Checked");
  }
}

void DBCheckBox::Toggle() {
  if (ReadOnly || !link_.Edit()) {
    App().Beep();
    return;
  }
  data::Field* f = link_.GetField();
  // The field is non-null here because link_.Edit succeeded; the state is then read back from the
  // stored value before OnClick runs.
  bool check = !Checked();
  if (f->DataType() == data::FieldType::Boolean) f->SetAsBoolean(check);
  else f->SetAsString(check ? ValueChecked : ValueUnchecked);
  ShowField();
  Click();
}

// ---------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(Component* owner) : RadioGroup(owner) {
  link_.OnDataChange = [this] { ShowField(); };
}

void DBRadioGroup::SetDataField(std::string name) {
  link_.FieldName = std::move(name);
  ShowField();
}

void DBRadioGroup::ShowField() {
  data::Field* f = link_.GetField();
  int index = -1;
  if (f) {
    // Non-empty Values holds the stored value of each item; otherwise the captions are used.
    // Matching is exact and the last match wins; no match gives -1.
    const auto& vals = Values.empty() ? Items : Values;
    std::string v = f->AsString();
    for (size_t i = 0; i < vals.size(); ++i)
      if (vals[i] == v) index = static_cast<int>(i);
  }
  showing_ = true;
  struct Done {
    bool& b;
    ~Done() { b = false; }
  } done{showing_};
  if (index != ItemIndex()) RadioGroup::SetItemIndex(index);
}

void DBRadioGroup::SetItemIndex(int i) {
  // Changes made while showing the field, or to the same index, go straight to the base without
  // touching the field.
  if (showing_ || i == ItemIndex()) return RadioGroup::SetItemIndex(i);
  if (i >= 0 && link_.GetDataSource()) {
    if (ReadOnly || !link_.Edit()) {
      App().Beep();
      return;
    }
    const auto& vals = Values.empty() ? Items : Values;
    showing_ = true;
    struct Done {
      bool& b;
      ~Done() { b = false; }
    } done{showing_};
    // showing_ lets any SetItemIndex reached while writing the field pass straight through; an
    // index past the values stores an empty string.
    link_.GetField()->SetAsString(i < static_cast<int>(vals.size()) ? vals[i] : std::string());
  }
  RadioGroup::SetItemIndex(i);
  // Runs only for changes that did not come from the field.
  if (OnChange) OnChange(*this);
}

// ---------------------------------------------------------------- DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
  SetColor(clWindow);
  link_.OnDataChange = [this] { ShowField(); };
  listWatch_.owner = this;
  // listSource_ is later pointed at the list dataset by ShowField.
  listWatch_.SetDataSource(&listSource_);
}

YZ_PROPS(DBLookupComboBox, WinControl,
         YZ_ACCESSOR(DataField),
         YZ_CUSTOM_READONLY("KeyValue", c.KeyValue().ToString()),
         YZ_ACCESSOR(DroppedDown),
         YZ_FIELD(KeyField),
         YZ_FIELD(ListField),
         YZ_FIELD(ReadOnly))
YZ_PROPS(DBCheckBox, CheckBox,
         YZ_ACCESSOR(DataField),
         YZ_FIELD(ValueChecked),
         YZ_FIELD(ValueUnchecked),
         YZ_FIELD(ReadOnly))
YZ_PROPS(DBRadioGroup, RadioGroup,
         YZ_ACCESSOR(DataField),
         YZ_FIELD(Values),
         YZ_FIELD(ReadOnly))

void DBLookupComboBox::SetDataField(std::string name) {
  link_.FieldName = std::move(name);
  ShowField();
}

// A lookup field supplies all names; otherwise the bound field itself is the data key.
DBLookupComboBox::Names DBLookupComboBox::Resolve() const {
  Names n;
  data::Field* f = link_.GetField();
  if (f && f->Kind() == data::FieldKind::Lookup) {
    n.list = f->LookupDataSet();
    n.dataKey = f->KeyFields();
    n.listKey = f->LookupKeyFields();
    n.listField = f->LookupResultField();
  } else {
    n.list = ListSource ? ListSource->GetDataSet() : nullptr;
    n.dataKey = link_.FieldName;
    n.listKey = KeyField;
    // Several list fields ("name;number") are columns of the open list; the first is shown.
    n.listField = text::Trim(text::Split(ListField(), ';').front());
  }
  return n;
}

// The current value of the data key field in the bound dataset, or null when it cannot be read.
Variant DBLookupComboBox::KeyValue() const {
  Names n = Resolve();
  data::DataSet* ds = link_.GetDataSet();
  if (!ds || !ds->Active() || n.dataKey.empty()) return Variant();
  data::Field* k = ds->FindField(n.dataKey);
  return k ? k->Value() : Variant();
}

void DBLookupComboBox::ShowField() {
  Names n = Resolve();
  // Retargets the internal source only when the list dataset differs.
  if (listSource_.GetDataSet() != n.list) listSource_.SetDataSet(n.list);
  std::string t;
  Variant key = KeyValue();
  if (n.list && n.list->Active() && !key.IsNull() && !n.listKey.empty() && !n.listField.empty()) {
    // Finds the list row whose key equals the current key and shows its list field; any missing
    // part leaves the text empty.
    Variant v = n.list->Lookup(n.listKey, {key}, n.listField);
    t = v.IsNull() ? std::string() : v.ToString();
  }
  SetText(t);
}

std::vector<std::pair<Variant, std::string>> DBLookupComboBox::ListItems() const {
  std::vector<std::pair<Variant, std::string>> out;
  Names n = Resolve();
  if (!n.list || !n.list->Active()) return out;
  data::DataSet& ds = *n.list;
  // The guard keeps the list dataset's cursor across the walk over every row.
  data::CursorGuard keep(ds);
  for (ds.First(); !ds.Eof(); ds.Next())
    out.emplace_back(ds.FieldByName(n.listKey).Value(), ds.FieldByName(n.listField).DisplayText());
  return out;
}

void DBLookupComboBox::SetDroppedDown(bool v) {
  if (v == dropped_) return;
  // OnDropDown runs before the flag is set and OnCloseUp after it is cleared.
  if (v && OnDropDown) OnDropDown(*this);
  dropped_ = v;
  Changed("DroppedDown");
  if (!v && OnCloseUp) OnCloseUp(*this);
}

void DBLookupComboBox::SelectByUser(int i) {
  if (!IsEnabled()) return;
  if (CanFocus() && !Focused()) {
    SetFocus();
    // A refused focus change stops the pick.
    if (!Focused()) return;
  }
  SetDroppedDown(true);
  auto items = ListItems();
  if (i >= 0 && i < static_cast<int>(items.size())) {
    Names n = Resolve();
    data::DataSet* ds = link_.GetDataSet();
    // The key field is written directly, not through the link, so only ReadOnly and an inactive
    // dataset stop it.
    if (ReadOnly || !ds || !ds->Active()) {
      App().Beep();
    } else {
      if (ds->State() == DataSetState::Browse) ds->Edit();
      ds->FieldByName(n.dataKey).SetValue(items[i].first);
      ShowField();
      Click();
      if (OnChange) OnChange(*this);
    }
  }
  SetDroppedDown(false);
}

void DBLookupComboBox::KeyDownDefault(Word& key, ShiftState shift) {
  // Alt+Down toggles the list; Up/Down step from the row matching the current key, compared as
  // text.
  if (key == VK_DOWN && (shift & ssAlt)) return SetDroppedDown(!dropped_);
  if (key != VK_DOWN && key != VK_UP) return;
  auto items = ListItems();
  Variant cur = KeyValue();
  int at = -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (!cur.IsNull() && items[i].first.ToString() == cur.ToString()) at = static_cast<int>(i);
  // With no current row at is -1, so Down picks the first row and Up does nothing.
  int next = key == VK_DOWN ? at + 1 : at - 1;
  if (next >= 0 && next < static_cast<int>(items.size())) {
    bool was = dropped_;
    SelectByUser(next);
    // SelectByUser closes the list, so an open list is reopened.
    if (was) SetDroppedDown(true);
  }
}

}  // namespace yz::ui
