/*
 * Implements the behavior of the standard controls (labels, masked and plain edits, date pickers,
 * check and radio buttons, radio groups, combo and list boxes, action-bound buttons, tool buttons,
 * tab pages and a few display controls) and registers each class's properties with YZ_PROPS. User
 * input arrives through KeyDownDefault, KeyPressDefault, UserClick and ClickItem-style entry
 * points. These change state through the same setters that program code uses, then announce the
 * property through Changed and fire handlers such as OnChange, OnClick or OnSelect. A masked Edit
 * keeps its text in the mask's stored form and rebuilds a per-position cell array from that text
 * for each edit. maskedText_ and maskOfText_ record which text it last wrote and under which mask,
 * so that text can be read back correctly.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace yz::ui {

// ---------------------------------------------------------------- Label

bool Label::AcceleratorUsed() {
  // Returns false with no side effects when no focus target is set or that target can't take
  // focus; otherwise it moves focus there and reports the accelerator as used.
  if (!FocusControl || !FocusControl->CanFocus()) return false;
  FocusControl->SetFocus();
  return true;
}

YZ_PROPS(Label, Control, YZ_FIELD(FocusControl))
YZ_PROPS(BitBtn, Button, YZ_FIELD(Kind), YZ_FIELD(ImageIndex))
YZ_PROPS(ToolBar, WinControl,
         YZ_FIELD(Images),
         YZ_FIELD(DisabledImages),
         YZ_FIELD(ButtonWidth),
         YZ_FIELD(ButtonHeight),
         YZ_FIELD(ShowCaptions),
         YZ_FIELD(Flat))
YZ_PROPS(Panel, WinControl, YZ_FIELD(BevelOuter), YZ_FIELD(BevelInner))
YZ_PROPS(Image, Control, YZ_FIELD(Images), YZ_FIELD(ImageIndex), YZ_FIELD(PictureFile))
YZ_PROPS(Splitter, Control, YZ_FIELD(MinSize))

// ---------------------------------------------------------------- Edit

// A parsed edit mask: one entry per position the edit shows.
struct Edit::Mask {
  // One mask position: an editable slot when kind is nonzero, otherwise the fixed character in ch;
  // textCase is copied from the case shift in force where the position was parsed.
  struct Pos {
    char32_t kind = 0;  // 0: literal; else the mask character ('0', '9', '#', 'L', ...)
    char32_t ch = 0;    // the literal
    int textCase = 0;   // 1 upper, -1 lower
  };
  // One Pos per displayed character, so cell indexes, caret positions and Size() all count mask
  // positions, not bytes of the text.
  std::vector<Pos> pos;
  // Whether the stored text keeps the literal characters; when false, only the editable cells are
  // stored.
  bool save = true;
  // Shown for an empty editable cell, and written into the stored text for it.
  char32_t blank = '_';
  // Also compared with maskOfText_ to tell whether Text() was written under this same mask.
  std::string source;  // the mask text as given (for messages)

  bool Editable(int i) const { return pos[static_cast<size_t>(i)].kind != 0; }
  int Size() const { return static_cast<int>(pos.size()); }
  // First editable index at or after from (a negative from starts at 0), or -1 when none remains.
  int NextEditable(int from) const {
    for (int i = std::max(0, from); i < Size(); ++i)
      if (Editable(i)) return i;
    return -1;
  }
  // Last editable index strictly before `before`, which is capped at Size(). For example, with
  // literals at 0 and 3 in a five-position mask, PrevEditable(4) is 2 and PrevEditable(1) is -1.
  int PrevEditable(int before) const {
    for (int i = std::min(before, Size()) - 1; i >= 0; --i)
      if (Editable(i)) return i;
    return -1;
  }
  // Kinds that ValidateEdit requires to be filled; '9', '#' and the lowercase kinds may stay
  // empty.
  static bool Required(char32_t kind) { return kind == '0' || kind == 'L' || kind == 'A' || kind == 'C'; }
  // Every code point from 0x80 up counts as a letter, so non-ASCII characters pass 'L' and 'A'
  // positions.
  static bool Letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
  static bool Digit(char32_t c) { return c >= '0' && c <= '9'; }
  // The character as it goes into position i, or 0 when it does not fit there.
  char32_t Accept(int i, char32_t c) const {
    const Pos& p = pos[static_cast<size_t>(i)];
    // Case forcing touches only ASCII letters and happens before the kind check, so 'b' at an
    // upper-case 'L' position is accepted as 'B'.
    if (p.textCase > 0 && c >= 'a' && c <= 'z') c -= 32;
    if (p.textCase < 0 && c >= 'A' && c <= 'Z') c += 32;
    bool ok = false;
    switch (p.kind) {
      case '0': case '9': ok = Digit(c); break;
      case '#': ok = Digit(c) || c == '+' || c == '-'; break;
      case 'L': case 'l': ok = Letter(c); break;
      case 'A': case 'a': ok = Letter(c) || Digit(c); break;
      case 'C': case 'c': ok = c >= 32; break;
      // Literal positions (kind 0) accept nothing.
      default: break;
    }
    return ok ? c : 0;
  }
  // Reads the mask up to the first ';'. A backslash makes the next character a literal, '>' and
  // '<' force upper and lower case for later positions, '>' directly followed by '<' turns forcing
  // off, '!' is dropped and '_' becomes a literal space.
  static Mask Parse(std::string_view text) {
    Mask m;
    m.source = std::string(text);
    std::u32string t = Utf8ToChars(text);
    int textCase = 0;
    size_t i = 0;
    for (; i < t.size(); ++i) {
      char32_t c = t[i];
      if (c == ';') break;
      Pos p;
      p.textCase = textCase;
      switch (c) {
        case '\\':
          // A trailing backslash with nothing after it adds no position.
          if (i + 1 < t.size()) p.ch = t[++i], m.pos.push_back(p);
          continue;
        case '>':
          if (i + 1 < t.size() && t[i + 1] == '<') ++i, textCase = 0;
          else textCase = 1;
          continue;
        case '<': textCase = -1; continue;
        case '!': continue;
        case '_': p.ch = ' '; break;
        case '0': case '9': case '#': case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': p.kind = c; break;
        default: p.ch = c; break;
      }
      m.pos.push_back(p);
    }
    // After the first ';', the next character decides save unless it is another ';' (only '0'
    // turns save off). The character after the following ';' becomes blank. For example, "00;0;*"
    // gives two digit positions, stores no literals and shows '*' for empty cells.
    if (i < t.size()) {  // ";save-literals;blank"
      size_t j = i + 1;
      if (j < t.size() && t[j] != ';') m.save = t[j] != '0';
      size_t k = t.find(U';', j);
      if (k != std::u32string::npos && k + 1 < t.size()) m.blank = t[k + 1];
    }
    return m;
  }
  // Positions from a text: `stored` reads a text this mask produced (the literals are there
  // exactly when they are saved); otherwise a literal is skipped in the text where it stands.
  std::u32string Fit(std::string_view text, bool stored) const {
    // cells gets one entry per position: literals are copied in, and editable cells get the
    // accepted character or 0 for empty.
    std::u32string in = Utf8ToChars(text), cells(pos.size(), 0);
    size_t k = 0;
    for (int i = 0; i < Size(); ++i) {
      const Pos& p = pos[static_cast<size_t>(i)];
      if (p.kind == 0) {
        cells[static_cast<size_t>(i)] = p.ch;
        // Example with mask "00-00" and save on, input "1234": read as user input it gives
        // 1,2,'-',3,4 because '3' does not match '-'; read as stored text the literal consumes
        // '3', giving 1,2,'-',4 and an empty last cell.
        if (k < in.size() && (stored ? save : in[k] == p.ch)) ++k;
        continue;
      }
      // Input shorter than the mask leaves the remaining editable cells empty; input beyond the
      // mask is ignored.
      if (k >= in.size()) continue;
      char32_t c = in[k++];
      // Blank, space and any character the position rejects all leave the cell empty, but they
      // still consume one input character.
      if (c != blank && c != ' ') cells[static_cast<size_t>(i)] = Accept(i, c);
    }
    return cells;
  }
  // One character per position, with blank drawn in empty cells; DisplayText shows this form.
  std::string Shown(const std::u32string& cells) const {
    std::string out;
    for (int i = 0; i < Size(); ++i) out += CharToUtf8(cells[static_cast<size_t>(i)] ? cells[static_cast<size_t>(i)] : blank);
    return out;
  }
  // When save is off, only editable positions are written (still using blank for empty ones), so
  // the stored length equals the number of editable positions.
  std::string Stored(const std::u32string& cells) const {
    if (save) return Shown(cells);
    std::string out;
    for (int i = 0; i < Size(); ++i)
      if (Editable(i)) out += CharToUtf8(cells[static_cast<size_t>(i)] ? cells[static_cast<size_t>(i)] : blank);
    return out;
  }
};

Edit::Edit(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  focusOnClick_ = true;
}

// Setting EditMask re-fits the current text to the new mask immediately; setting SelStart
// collapses the selection.
YZ_PROPS(Edit, WinControl,
         YZ_ACCESSOR(ReadOnly),
         YZ_FIELD(MaxLength),
         YZ_FIELD(PasswordChar),
         YZ_CUSTOM("EditMask", c.EditMask(), { c.EditMask = std::string(v); c.FitTextToMask(); }),
         YZ_FIELD(AutoSelect),
         YZ_CUSTOM("SelStart", std::to_string(c.SelStart()), c.SetSel(ParseInt(v), 0)),
         YZ_READONLY(SelLength),
         YZ_READONLY(SelText),
         YZ_READONLY(DisplayText))

void Edit::SetReadOnly(bool v) {
  readOnly_ = v;
  Changed("ReadOnly");
}

// Reparsed from ActiveMask() on every call, so each masked operation sees the mask text as it is
// now.
Edit::Mask Edit::CurrentMask() const { return Mask::Parse(ActiveMask()); }

std::u32string Edit::Cells(const Mask& m) const {
  // The text is read as stored form only when it is exactly what this control last wrote under
  // this same mask; any other text is read as user input, where literals must match to be skipped.
  return m.Fit(Text(), maskOfText_ == m.source && maskedText_ == Text());
}

void Edit::SetText(std::string v) {
  if (IsMasked()) {
    Mask m = CurrentMask();
    // A masked assignment is normalized: under "00-00" with literals saved, "1234" is stored as
    // "12-34".
    std::string t = m.Stored(m.Fit(v, false));
    bool same = t == Text();
    // Updated even when the text is unchanged, so later reads treat the current text as stored
    // form.
    maskedText_ = t;
    maskOfText_ = m.source;
    if (same) return;
    WinControl::SetText(std::move(t));
    // The caret goes to the end of the mask positions, which differs from the stored text length
    // when literals are not saved.
    selStart_ = CaretLimit();
    selLength_ = 0;
    Change();
    return;
  }
  if (v == Text()) return;
  WinControl::SetText(std::move(v));
  selStart_ = static_cast<int>(text::Length(Text()));
  selLength_ = 0;
  Change();
}

// Rewrites the current text in stored form without calling OnChange; only the Text property is
// announced, and SetSel re-clamps the caret to the new mask size.
void Edit::FitTextToMask() {
  if (!IsMasked()) return;
  Mask m = CurrentMask();
  std::string t = m.Stored(Cells(m));
  maskedText_ = t;
  maskOfText_ = m.source;
  if (t == Text()) return;
  SetTextSilently(std::move(t));
  Changed("Text");
  SetSel(selStart_, 0);
}

// True only when the edit is masked and every editable cell is empty.
bool Edit::MaskBlank() const {
  if (!IsMasked()) return false;
  Mask m = CurrentMask();
  std::u32string cells = Cells(m);
  for (int i = 0; i < m.Size(); ++i)
    if (m.Editable(i) && cells[static_cast<size_t>(i)]) return false;
  return true;
}

void Edit::ValidateEdit() const {
  // Checks only when the user modified the text, the edit is masked and at least one editable cell
  // is filled, so a fully empty mask passes.
  if (!Modified || !IsMasked() || MaskBlank()) return;
  Mask m = CurrentMask();
  std::u32string cells = Cells(m);
  // The reported position is 1-based: for "00-00" with cells 1,2,'-',4 and an empty last cell, the
  // error names position 5.
  for (int i = 0; i < m.Size(); ++i)
    if (Mask::Required(m.pos[static_cast<size_t>(i)].kind) && !cells[static_cast<size_t>(i)])
      throw Error("Invalid input value \"" + m.Shown(cells) + "\": position " + std::to_string(i + 1) +
                  " of the edit mask \"" + m.source + "\" must be filled");
}

// Common last step of every masked edit. Modified is set and OnChange fires only when the stored
// text changes; the caret always moves to caret, clamped to the mask positions, with an empty
// selection.
void Edit::StoreCells(const Mask& m, const std::u32string& cells, int caret) {
  std::string t = m.Stored(cells);
  maskedText_ = t;
  maskOfText_ = m.source;
  if (t != Text()) {
    WinControl::SetText(std::move(t));
    Modified = true;
    selStart_ = std::clamp(caret, 0, m.Size());
    selLength_ = 0;
    Change();
  } else {
    selStart_ = std::clamp(caret, 0, m.Size());
    selLength_ = 0;
  }
}

// Caret positions count mask positions when masked and text::Length units otherwise; SetSel clamps
// to this limit.
int Edit::CaretLimit() const {
  if (IsMasked()) return CurrentMask().Size();
  return static_cast<int>(text::Length(Text()));
}

void Edit::Change() {
  if (OnChange) OnChange(*this);
}

// With 5 positions, SetSel(3, 10) gives start 3 and length 2.
void Edit::SetSel(int start, int length) {
  int n = CaretLimit();
  selStart_ = std::clamp(start, 0, n);
  selLength_ = std::clamp(length, 0, n - selStart_);
}

void Edit::SelectAll() { SetSel(0, CaretLimit()); }

std::string Edit::SelText() const {
  // Masked selections index mask positions, so the selected text is cut from the displayed form,
  // not the stored text.
  return text::Substr(IsMasked() ? DisplayText() : Text(), selStart_, selLength_);
}

// Nothing happens for an empty selection or a read-only control. Masked edits blank the editable
// cells in the selection and keep the literals.
void Edit::ClearSelection() {
  if (selLength_ == 0 || !CanModify()) return;
  if (IsMasked()) {
    Mask m = CurrentMask();
    std::u32string cells = Cells(m);
    for (int i = selStart_; i < selStart_ + selLength_ && i < m.Size(); ++i)
      if (m.Editable(i)) cells[static_cast<size_t>(i)] = 0;
    return StoreCells(m, cells, selStart_);
  }
  ReplaceSelection("");
}

std::string Edit::DisplayText() const {
  if (IsMasked()) {
    Mask m = CurrentMask();
    return m.Shown(Cells(m));
  }
  // A PasswordChar of 0 shows the text itself; otherwise one PasswordChar is shown per character.
  if (!PasswordChar) return Text();
  std::string out;
  for (size_t i = 0, n = text::Length(Text()); i < n; ++i) out += CharToUtf8(PasswordChar);
  return out;
}

void Edit::ReplaceSelection(const std::string& s) {
  std::string t = Text();
  std::string ins = s;
  if (MaxLength > 0) {
    // Room is MaxLength minus the text length plus what the selection frees: with MaxLength 5,
    // text "abcd" and no selection, room is 1, so inserting "xyz" inserts only "x".
    int room = MaxLength - static_cast<int>(text::Length(t)) + selLength_;
    if (room < static_cast<int>(text::Length(ins))) ins = text::Left(ins, std::max(0, room));
  }
  std::string out = text::Left(t, selStart_) + ins + text::Substr(t, selStart_ + selLength_);
  // The caret lands after the inserted part even when the text comes out unchanged.
  int caret = selStart_ + static_cast<int>(text::Length(ins));
  if (out != t) {
    WinControl::SetText(out);
    Modified = true;
    selStart_ = caret;
    selLength_ = 0;
    Change();
  } else {
    selStart_ = caret;
    selLength_ = 0;
  }
}

// Backspace (8) blanks the selection, or the nearest editable cell before the caret, and moves the
// caret there. A printable key goes into the first editable cell at or after the caret if that
// position accepts it.
void Edit::MaskKeyPress(const Mask& m, char32_t key) {
  if (key != 8 && key < 32) return;  // Enter, Esc, Tab and control characters type nothing
  if (!CanModify()) return;
  std::u32string cells = Cells(m);
  auto blankSelection = [&] {
    for (int i = selStart_; i < selStart_ + selLength_ && i < m.Size(); ++i)
      if (m.Editable(i)) cells[static_cast<size_t>(i)] = 0;
  };
  if (key == 8) {
    if (selLength_ > 0) {
      blankSelection();
      return StoreCells(m, cells, selStart_);
    }
    int p = m.PrevEditable(selStart_);
    // When no editable cell lies before the caret, it beeps instead of moving.
    if (p < 0) return App().Beep();
    cells[static_cast<size_t>(p)] = 0;
    return StoreCells(m, cells, p);
  }
  int p = m.NextEditable(selStart_);
  // c is 0 when no editable cell remains or that cell rejects the key.
  char32_t c = p < 0 ? 0 : m.Accept(p, key);
  if (!c) {
    // Typing the literal that stands at the caret steps over it.
    if (selLength_ == 0 && selStart_ < m.Size() && !m.Editable(selStart_) && m.pos[static_cast<size_t>(selStart_)].ch == key) {
      // Under "00-00" with the caret at 2 (the '-'), typing '-' moves the caret to 3 and leaves
      // the text unchanged.
      int next = m.NextEditable(selStart_ + 1);
      selStart_ = next < 0 ? m.Size() : next;
      return;
    }
    return App().Beep();
  }
  // The selection is blanked first, so typing over a selection replaces it.
  blankSelection();
  cells[static_cast<size_t>(p)] = c;
  int next = m.NextEditable(p + 1);
  // Under "00-00", typing into position 1 moves the caret to 3, past the literal; after the last
  // editable cell the caret stops just beyond it.
  StoreCells(m, cells, next < 0 ? p + 1 : next);
}

// Left and Right move only between editable cells, or to the end. An existing selection collapses
// to its start on Left and to its end on Right. Delete blanks cells without shifting the ones
// after them.
void Edit::MaskKeyDown(const Mask& m, Word key, ShiftState shift) {
  int n = m.Size();
  switch (key) {
    case VK_LEFT: {
      if (selLength_) return SetSel(selStart_, 0);
      int p = m.PrevEditable(selStart_);
      if (p >= 0) SetSel(p, 0);
      break;
    }
    case VK_RIGHT: {
      if (selLength_) return SetSel(selStart_ + selLength_, 0);
      int p = m.NextEditable(selStart_ + 1);
      SetSel(p < 0 ? n : p, 0);
      break;
    }
    case VK_HOME: {
      // Home goes to the first editable cell, or 0 when there is none. With Shift it selects from
      // there to the caret, and a negative length is clamped to 0 by SetSel.
      int first = std::max(0, m.NextEditable(0));
      (shift & ssShift) ? SetSel(first, selStart_ - first) : SetSel(first, 0);
      break;
    }
    case VK_END: (shift & ssShift) ? SetSel(selStart_, n - selStart_) : SetSel(n, 0); break;
    case VK_DELETE: {
      if (!CanModify()) break;
      std::u32string cells = Cells(m);
      if (selLength_ > 0) {
        for (int i = selStart_; i < selStart_ + selLength_ && i < n; ++i)
          if (m.Editable(i)) cells[static_cast<size_t>(i)] = 0;
      } else if (int p = m.NextEditable(selStart_); p >= 0) {
        cells[static_cast<size_t>(p)] = 0;
      }
      StoreCells(m, cells, selStart_);
      break;
    }
    default: break;
  }
}

void Edit::KeyDownDefault(Word& key, ShiftState shift) {
  if (IsMasked()) return MaskKeyDown(CurrentMask(), key, shift);
  int n = static_cast<int>(text::Length(Text()));
  switch (key) {
    // Left and Right collapse an existing selection to its start or end instead of stepping.
    case VK_LEFT: SetSel(selStart_ - (selLength_ ? 0 : 1), 0); break;
    case VK_RIGHT: SetSel(selStart_ + (selLength_ ? selLength_ : 1), 0); break;
    case VK_HOME: SetSel(0, (shift & ssShift) ? selStart_ : 0); break;
    case VK_END: (shift & ssShift) ? SetSel(selStart_, n - selStart_) : SetSel(n, 0); break;
    case VK_DELETE:
      if (!CanModify()) break;
      // With no selection, Delete first selects the one character after the caret; at the end of
      // the text it removes nothing.
      if (selLength_ == 0 && selStart_ < n) selLength_ = 1;
      ReplaceSelection("");
      break;
    default: break;
  }
}

void Edit::KeyPressDefault(char32_t& key) {
  if (IsMasked()) return MaskKeyPress(CurrentMask(), key);
  if (key == 8) {
    if (!CanModify()) return;
    // Backspace selects the character before the caret, if there is one, and removes it through
    // ReplaceSelection.
    if (selLength_ == 0 && selStart_ > 0) {
      --selStart_;
      selLength_ = 1;
    }
    ReplaceSelection("");
    return;
  }
  if (key < 32) return;  // Enter, Esc, Tab and control characters type nothing
  if (!CanModify()) return;
  ReplaceSelection(CharToUtf8(key));
}

void Edit::DoEnter() {
  // The text is re-fitted to the mask before AutoSelect selects all positions.
  FitTextToMask();
  if (AutoSelect) SelectAll();
  WinControl::DoEnter();
}

void Edit::DoExit() {
  // When ValidateEdit throws, WinControl::DoExit is not reached.
  ValidateEdit();
  WinControl::DoExit();
}

// ---------------------------------------------------------------- DateTimePicker

DateTimePicker::DateTimePicker(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
  SetColor(clWindow);
  UpdateText();
}

YZ_PROPS(DateTimePicker, WinControl,
         YZ_CUSTOM("DateTime", c.Value().ToString(), c.SetValue(DateTime::ParseOrThrow(v))),
         YZ_FIELD(Kind),
         YZ_FIELD(Format),
         YZ_FIELD(ShowCheckbox),
         YZ_FIELD(Checked))

void DateTimePicker::SetValue(DateTime v) {
  // Assigning an equal value does nothing; otherwise the text is rebuilt and then OnChange fires.
  if (v == value_) return;
  value_ = v;
  UpdateText();
  if (OnChange) OnChange(*this);
}

void DateTimePicker::UpdateText() {
  // An empty Format falls back to a date pattern for the Date kind and a time pattern otherwise.
  std::string fmt = Format().empty() ? (Kind == DateTimeKind::Date ? "yyyy-mm-dd" : "hh:nn:ss") : Format();
  SetTextSilently(value_.Format(fmt));
  Changed("Text");
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
}

// State is read and written as its integer value, clamped to 0..2 before the cast.
YZ_PROPS(CheckBox, WinControl,
         YZ_ACCESSOR(Checked),
         YZ_CUSTOM("State", std::to_string(static_cast<int>(c.State())),
                   c.SetState(static_cast<CheckState>(std::clamp(ParseInt(v), 0, 2)))),
         YZ_FIELD(AllowGrayed))

void CheckBox::SetState(CheckState s) {
  // Every real state change announces Checked and fires Click, whether it came from code or from
  // the user.
  if (s == state_) return;
  state_ = s;
  Changed("Checked");
  Click();
}

void CheckBox::Toggle() {
  switch (state_) {
    case CheckState::Unchecked: SetState(CheckState::Checked); break;
    // Cycle: Unchecked, Checked, then Grayed when AllowGrayed is set, otherwise back to Unchecked.
    case CheckState::Checked: SetState(AllowGrayed ? CheckState::Grayed : CheckState::Unchecked); break;
    case CheckState::Grayed: SetState(CheckState::Unchecked); break;
  }
}

void CheckBox::UserClick() { Toggle(); }

bool CheckBox::AcceleratorUsed() {
  if (!CanFocus()) return false;
  SetFocus();
  // Toggles only if focus actually arrived, but still reports the accelerator as used.
  if (Focused()) Toggle();
  return true;
}

void CheckBox::KeyPressDefault(char32_t& key) {
  if (key == ' ') Toggle();
}

// ---------------------------------------------------------------- RadioButton

RadioButton::RadioButton(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
}

YZ_PROPS(RadioButton, WinControl, YZ_ACCESSOR(Checked))

void RadioButton::SetChecked(bool v) {
  // Checking unchecks every other RadioButton among the parent's direct children through
  // SetChecked, so each of them announces Checked. Unchecking touches no siblings and fires no
  // Click.
  if (v == checked_) return;
  checked_ = v;
  Changed("Checked");
  if (!v) return;
  if (Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* r = dynamic_cast<RadioButton*>(Parent()->Controls(i)); r && r != this) r->SetChecked(false);
  Click();
}

bool RadioButton::AcceleratorUsed() {
  if (!CanFocus()) return false;
  SetFocus();
  if (Focused()) SetChecked(true);
  return true;
}

// ---------------------------------------------------------------- RadioGroup

RadioGroup::RadioGroup(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
}

YZ_PROPS(RadioGroup, WinControl,
         YZ_ACCESSOR(ItemIndex),
         YZ_FIELD(Items),
         YZ_FIELD(Columns))

void RadioGroup::SetItemIndex(int i) {
  // Out-of-range indexes become -1; Click fires only when an item ends up selected.
  if (i < -1 || i >= static_cast<int>(Items.size())) i = -1;
  if (i == itemIndex_) return;
  itemIndex_ = i;
  Changed("ItemIndex");
  if (i >= 0) Click();
}

void RadioGroup::ClickItem(int i) {
  if (!IsEnabled() || i < 0 || i >= static_cast<int>(Items.size())) return;
  // A user click first takes focus if it can; if focus is then refused, the click is dropped.
  if (CanFocus() && !Focused()) {
    SetFocus();
    if (!Focused()) return;
  }
  SetItemIndex(i);
}

void RadioGroup::KeyDownDefault(Word& key, ShiftState) {
  int n = static_cast<int>(Items.size());
  if (n == 0) return;
  // Arrows move by one and stop at the ends; from -1, both directions land on item 0.
  if (key == VK_DOWN || key == VK_RIGHT) SetItemIndex(std::min(n - 1, itemIndex_ + 1));
  else if (key == VK_UP || key == VK_LEFT) SetItemIndex(std::max(0, itemIndex_ - 1));
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
  SetColor(clWindow);
}

YZ_PROPS(ComboBox, WinControl,
         YZ_ACCESSOR(ItemIndex),
         YZ_FIELD(Items),
         YZ_ACCESSOR(DroppedDown),
         YZ_FIELD(Style),
         YZ_FIELD(DropDownCount))

void ComboBox::SetItemIndex(int i) {
  // Unlike RadioGroup, this always rewrites the text and announces ItemIndex, even when the index
  // is unchanged; -1 empties the text.
  if (i < -1 || i >= static_cast<int>(Items.size())) i = -1;
  itemIndex_ = i;
  WinControl::SetText(i >= 0 ? Items[i] : std::string());
  Changed("ItemIndex");
}

void ComboBox::SetText(std::string v) {
  auto it = std::find(Items.begin(), Items.end(), v);
  // The index becomes the first item equal to v, or -1.
  itemIndex_ = it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
  WinControl::SetText(std::move(v));
}

void ComboBox::SetDroppedDown(bool v) {
  if (v == dropped_) return;
  // OnDropDown runs before the list is marked open, and OnCloseUp runs after it is marked closed.
  if (v && OnDropDown) OnDropDown(*this);
  dropped_ = v;
  Changed("DroppedDown");
  if (!v && OnCloseUp) OnCloseUp(*this);
}

void ComboBox::SelectByUser(int i) {
  if (!IsEnabled() || i < 0 || i >= static_cast<int>(Items.size())) return;
  if (CanFocus() && !Focused()) {
    SetFocus();
    if (!Focused()) return;
  }
  // The list opens, the index is applied, Click runs, then OnSelect (OnChange only when OnSelect
  // is unset), and the list closes again.
  SetDroppedDown(true);
  SetItemIndex(i);
  Click();
  if (OnSelect) OnSelect(*this);
  else if (OnChange) OnChange(*this);
  SetDroppedDown(false);
}

void ComboBox::KeyDownDefault(Word& key, ShiftState shift) {
  int n = static_cast<int>(Items.size());
  // Alt+Down toggles the list.
  if (key == VK_DOWN && (shift & ssAlt)) return SetDroppedDown(!dropped_);
  if ((key == VK_DOWN || key == VK_UP) && n > 0) {
    int i = key == VK_DOWN ? std::min(n - 1, itemIndex_ + 1) : std::max(0, itemIndex_ - 1);
    // At either end the key fires no handlers.
    if (i == itemIndex_) return;
    SetItemIndex(i);
    Click();
    if (OnSelect) OnSelect(*this);
    else if (OnChange) OnChange(*this);
  }
}

void ComboBox::KeyPressDefault(char32_t& key) {
  // Enter on an open list only closes it.
  if (key == 13 && dropped_) return SetDroppedDown(false);
  // DropDownList accepts no typing. Other styles append the key to the end of the text regardless
  // of the selection, and the index follows the new text.
  if (Style == ComboStyle::DropDownList || key < 32) return;
  WinControl::SetText(Text() + CharToUtf8(key));
  auto it = std::find(Items.begin(), Items.end(), Text());
  itemIndex_ = it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
  if (OnChange) OnChange(*this);
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
  SetColor(clWindow);
}

YZ_PROPS(ListBox, WinControl,
         YZ_ACCESSOR(ItemIndex),
         YZ_FIELD(Items),
         YZ_FIELD(MultiSelect),
         YZ_READONLY(SelCount))

void ListBox::SetItemIndex(int i) {
  if (i < -1 || i >= static_cast<int>(Items.size())) i = -1;
  itemIndex_ = i;
  // Without MultiSelect, all flags are cleared so that only i stays selected.
  if (!MultiSelect) selected_.assign(Items.size(), false);
  if (i >= 0) SetSelected(i, true);
  Changed("ItemIndex");
}

// selected_ may be shorter than Items until SetSelected resizes it; any index outside it reads as
// not selected.
bool ListBox::Selected(int i) const { return i >= 0 && i < static_cast<int>(selected_.size()) && selected_[i]; }

void ListBox::SetSelected(int i, bool v) {
  if (i < 0 || i >= static_cast<int>(Items.size())) throw Error("List index out of bounds (" + std::to_string(i) + ")");
  selected_.resize(Items.size(), false);
  selected_[i] = v;
}

int ListBox::SelCount() const { return static_cast<int>(std::count(selected_.begin(), selected_.end(), true)); }

void ListBox::ClickItem(int i, ShiftState shift) {
  if (!IsEnabled() || i < 0 || i >= static_cast<int>(Items.size())) return;
  if (CanFocus() && !Focused()) {
    SetFocus();
    if (!Focused()) return;
  }
  // A Ctrl-click in MultiSelect toggles just that item and moves itemIndex_ without announcing
  // ItemIndex. A plain click clears all flags and selects only i.
  if (MultiSelect && (shift & ssCtrl)) {
    itemIndex_ = i;
    SetSelected(i, !Selected(i));
  } else {
    selected_.assign(Items.size(), false);
    SetItemIndex(i);
  }
  Click();
}

void ListBox::KeyDownDefault(Word& key, ShiftState) {
  int n = static_cast<int>(Items.size());
  if (n == 0) return;
  if (key == VK_DOWN) SetItemIndex(std::min(n - 1, itemIndex_ + 1)), Click();
  else if (key == VK_UP) SetItemIndex(std::max(0, itemIndex_ - 1)), Click();
}

// ---------------------------------------------------------------- Button

Button::Button(Component* owner) : WinControl(owner) {
  SetTabStop(true);
  focusOnClick_ = true;
}

YZ_PROPS(Button, WinControl,
         YZ_FIELD(Default),
         YZ_FIELD(Cancel),
         YZ_FIELD(ModalResult),
         YZ_GETTER(Action, GetAction))

void Button::Click() {
  Form* f = GetParentForm();
  // ModalResult reaches the parent form before any handler runs. An OnClick handler wins over the
  // action, which runs only when no OnClick is set.
  if (f && ModalResult != 0) f->SetModalResult(ModalResult);
  if (OnClick || !action_) return Control::Click();
  action_->Execute();
}

// Unregisters from the old action, then registers ActionChange with the new one.
void Button::SetAction(Action* a) {
  if (a == action_) return;
  if (action_) action_->RemoveClient(this);
  action_ = a;
  if (a) a->AddClient(this, [this](Action& x) { ActionChange(x); });
}

void Button::ActionChange(Action& a) {
  SetCaption(a.Caption());
  SetHint(a.Hint());
  SetEnabled(a.Enabled());
  SetVisible(a.Visible());
}

void BitBtn::ActionChange(Action& a) {
  Button::ActionChange(a);
  // ImageIndex is copied and announced only when it differs.
  if (ImageIndex != a.ImageIndex()) {
    ImageIndex = a.ImageIndex();
    Changed("ImageIndex");
  }
}

void Button::Notification(Component* gone) {
  WinControl::Notification(gone);
  if (gone == action_) action_ = nullptr;
}

bool Button::AcceleratorUsed() {
  // A disabled button leaves the accelerator unused; an enabled one clicks without taking focus.
  if (!IsEnabled()) return false;
  Click();
  return true;
}

void Button::KeyPressDefault(char32_t& key) {
  if (key == ' ') Click();
}

// ---------------------------------------------------------------- ToolButton

ToolButton::ToolButton(Component* owner) : Control(owner) {}

YZ_PROPS(ToolButton, Control,
         YZ_FIELD(Style),
         YZ_FIELD(ImageIndex),
         YZ_FIELD(Down),
         YZ_FIELD(DropdownMenu),
         YZ_GETTER(Action, GetAction))

void ToolButton::Click() {
  if (OnClick || !action_) return Control::Click();
  action_->Execute();
}

void ToolButton::SetAction(Action* a) {
  if (a == action_) return;
  if (action_) action_->RemoveClient(this);
  action_ = a;
  if (a)
    a->AddClient(this, [this](Action& x) {
      SetCaption(x.Caption());
      SetHint(x.Hint());
      SetEnabled(x.Enabled());
      SetVisible(x.Visible());
      if (ImageIndex != x.ImageIndex()) ImageIndex = x.ImageIndex(), Changed("ImageIndex");
      if (Down != x.Checked()) Down = x.Checked(), Changed("Down");
    });
}

void ToolButton::Notification(Component* gone) {
  Control::Notification(gone);
  if (gone == action_) action_ = nullptr;
}

void ToolButton::UserClick() {
  // Separators and dividers ignore clicks; the Check style flips Down before Click runs.
  if (Style == ToolButtonStyle::Separator || Style == ToolButtonStyle::Divider) return;
  if (Style == ToolButtonStyle::Check) {
    Down = !Down;
    Changed("Down");
  }
  Click();
}

void ToolButton::DropDownArrow() {
  if (!IsEnabled() || !DropdownMenu) return;
  // The menu opens at the button's bottom-left corner in screen coordinates, with PopupComponent
  // set to this button.
  Point at = ClientToScreen(Point{0, Height()});
  DropdownMenu->PopupComponent = this;
  DropdownMenu->Popup(at.X, at.Y);
}

ToolBar::ToolBar(Component* owner) : WinControl(owner) {}

// ---------------------------------------------------------------- pages

PageControl* TabSheet::GetPageControl() const { return dynamic_cast<PageControl*>(Parent()); }

void TabSheet::SetPageControl(PageControl* pc) {
  // Leaving a control removes the sheet from its page list and clears that control's active page
  // if it was this sheet, leaving it with no active page.
  if (PageControl* old = GetPageControl()) {
    auto& v = old->pages_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (old->active_ == this) old->active_ = nullptr;
  }
  SetParent(pc);
  // On the new control the sheet fills the client area; it becomes active only if no page is
  // active yet, otherwise it is hidden.
  if (pc) {
    pc->pages_.push_back(this);
    SetAlign(Align::Client);
    if (!pc->active_) pc->SetActivePage(this);
    else SetVisible(false);
  }
}

int TabSheet::PageIndex() const {
  PageControl* pc = GetPageControl();
  if (!pc) return -1;
  // Linear search of the parent's pages; returns -1 when the parent is not a PageControl.
  for (int i = 0; i < pc->PageCount(); ++i)
    if (pc->Pages(i) == this) return i;
  return -1;
}

YZ_PROPS(TabSheet, WinControl,
         YZ_FIELD(TabVisible),
         YZ_READONLY(PageIndex))

YZ_PROPS(PageControl, WinControl,
         YZ_ACCESSOR(ActivePageIndex),
         YZ_READONLY(ActivePage),
         YZ_READONLY(PageCount),
         YZ_FIELD(Style))

void PageControl::SetActivePage(TabSheet* p) {
  // Only this control's pages (or nullptr) are accepted. Every page other than p is hidden, so
  // nullptr hides them all.
  if (p && p->GetPageControl() != this) throw Error("The page " + p->Name() + " is not a page of " + Name());
  active_ = p;
  for (TabSheet* s : pages_) s->SetVisible(s == p);
  Changed("ActivePageIndex");
}

int PageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void PageControl::SetActivePageIndex(int i) {
  // Out-of-range indexes clear the active page.
  SetActivePage(i >= 0 && i < PageCount() ? pages_[i] : nullptr);
}

void PageControl::SelectTabByUser(int i) {
  // Ignored when the control is disabled, the index is out of range, the tab is hidden or the page
  // is already active. OnChanging can veto by clearing allow; OnChange runs after the switch.
  if (!IsEnabled() || i < 0 || i >= PageCount() || !pages_[i]->TabVisible || pages_[i] == active_) return;
  bool allow = true;
  if (OnChanging) OnChanging(*this, allow);
  if (!allow) return;
  SetActivePageIndex(i);
  if (OnChange) OnChange(*this);
}

// ---------------------------------------------------------------- the rest

YZ_PROPS(Shape, Control,
         YZ_PROP_AS(Brush.Color, BrushColor, SetBrushColor, ColorCodec),
         YZ_FIELD_AS(PenColor, ColorCodec),
         YZ_FIELD(Type))

void Shape::SetBrushColor(Color c) {
  brush_ = c;
  Changed("Brush.Color");
}

YZ_PROPS(ProgressBar, WinControl,
         YZ_ACCESSOR(Position),
         YZ_FIELD(Max),
         YZ_FIELD(Min))

void ProgressBar::SetPosition(int p) {
  // When Max is below Min, the upper bound is raised to Min: with Min 10 and Max 5, every position
  // becomes 10.
  position_ = std::clamp(p, Min(), std::max(Min(), Max()));
  Changed("Position");
}

}  // namespace yz::ui
