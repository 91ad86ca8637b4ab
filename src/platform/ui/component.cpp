/*
 * Core of the UI object model: text conversions for properties, the Strings list, Component, and
 * the Control and WinControl hierarchy. Each Component has at most one owner, which deletes its
 * components when it goes. Pairs made by FreeNotification are told of each other's destruction.
 * Properties are read and set by name through PropDef tables collected once per dynamic class, and
 * each change goes through Changed to the global view hook and the peer. Controls keep their
 * children in parent lists for z-order and tab order, Realign lays out aligned children, and
 * WinControl creates its native handle on first use.
 */
#include "platform/ui/component.h"

#include <algorithm>
#include <cstring>
#include <typeindex>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace yz::ui {

namespace {

struct NamedColor {
  Color c;
  const char* name;
};
// Colour names for ColorToString and StringToColor; the lookup is linear, and the first matching
// entry wins.
const NamedColor ColorNames[] = {
    {clBlack, "clBlack"},         {clMaroon, "clMaroon"},       {clGreen, "clGreen"},
    {clOlive, "clOlive"},         {clNavy, "clNavy"},           {clPurple, "clPurple"},
    {clTeal, "clTeal"},           {clGray, "clGray"},           {clSilver, "clSilver"},
    {clRed, "clRed"},             {clLime, "clLime"},           {clYellow, "clYellow"},
    {clBlue, "clBlue"},           {clFuchsia, "clFuchsia"},     {clAqua, "clAqua"},
    {clWhite, "clWhite"},         {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},         {clMedGray, "clMedGray"},     {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"}, {clWindow, "clWindow"},
    {clWindowText, "clWindowText"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},     {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},     {clInfoBk, "clInfoBk"},       {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// Classic default values of the system colours, by index.
const Color SystemRgb[] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF,
};

}  // namespace

// ---------------------------------------------------------------- text conversions

std::string BoolText(bool v) { return v ? "True" : "False"; }

// Accepts true or false in any case, or 1 or 0, after trimming; anything else throws ConvertError
// quoting the untrimmed text.
bool ParseBool(std::string_view text) {
  std::string t = text::Trim(text);
  if (text::SameText(t, "true") || t == "1") return true;
  if (text::SameText(t, "false") || t == "0") return false;
  throw ConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

// Rejects text that ParseInteger does not accept, and values outside 32 bits.
int ParseInt(std::string_view text) {
  int64_t v = 0;
  if (!ParseInteger(text::Trim(text), &v) || v < INT32_MIN || v > INT32_MAX)
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<int>(v);
}

// The result is the position of the case-insensitive match in names; no match throws.
int ParseName(std::string_view text, const char* const* names, int count, const char* what) {
  std::string t = text::Trim(text);
  for (int i = 0; i < count; ++i)
    if (text::SameText(t, names[i])) return i;
  throw ConvertError("'" + std::string(text) + "' is not a valid " + what);
}

// Character 0 and the empty text stand for each other in both directions; more than one character
// is rejected.
std::string PropCodec<char32_t>::Text(char32_t v) { return v ? CharToUtf8(v) : std::string(); }
char32_t PropCodec<char32_t>::Parse(std::string_view v) {
  std::u32string chars = Utf8ToChars(v);
  if (chars.size() > 1) throw ConvertError("'" + std::string(v) + "' is not a single character");
  return chars.empty() ? 0 : chars[0];
}

std::string ColorCodec::Text(std::uint32_t v) { return ColorToString(v); }
std::uint32_t ColorCodec::Parse(std::string_view v) { return StringToColor(v); }
std::string ShortCutCodec::Text(std::uint32_t v) { return ShortCutToText(v); }
std::uint32_t ShortCutCodec::Parse(std::string_view v) { return TextToShortCut(v); }

// Items are separated by line feeds, as Strings::Text joins them; an empty text gives an empty
// list.
std::vector<std::string> PropCodec<Strings>::Parse(std::string_view v) {
  return v.empty() ? std::vector<std::string>{} : text::Split(v, '\n');
}

// A font as one text: "name,height,colour[,Bold][,Italic][,Underline][,StrikeOut]".
std::string FontText(const Font& f) {
  // For example, a bold font named Sans, 10 high, in clBlack gives "Sans,10,clBlack,Bold".
  std::string out = f.Name + "," + std::to_string(f.Height) + "," + ColorToString(f.Color);
  if (f.Bold) out += ",Bold";
  if (f.Italic) out += ",Italic";
  if (f.Underline) out += ",Underline";
  if (f.StrikeOut) out += ",StrikeOut";
  return out;
}

// Needs at least a name, a height and a colour. The four styles are cleared and then set only from
// the parts that follow, while members of base that the text does not cover are kept; an unknown
// style throws.
Font ParseFont(const Font& base, std::string_view text) {
  std::vector<std::string> parts = text::Split(text, ',');
  if (parts.size() < 3) throw ConvertError("'" + std::string(text) + "' is not a valid font (name,height,colour,styles)");
  Font f = base;
  f.Name = text::Trim(parts[0]);
  f.Height = ParseInt(parts[1]);
  f.Color = StringToColor(parts[2]);
  f.Bold = f.Italic = f.Underline = f.StrikeOut = false;
  for (size_t i = 3; i < parts.size(); ++i) {
    std::string style = text::Trim(parts[i]);
    if (text::SameText(style, "Bold")) f.Bold = true;
    else if (text::SameText(style, "Italic")) f.Italic = true;
    else if (text::SameText(style, "Underline")) f.Underline = true;
    else if (text::SameText(style, "StrikeOut")) f.StrikeOut = true;
    else throw ConvertError("'" + style + "' is not a font style");
  }
  return f;
}

// ---------------------------------------------------------------- Strings

Strings& Strings::operator=(std::vector<std::string> v) {
  // Assigning an equal list changes nothing and sends no notification.
  if (v == items_) return *this;
  items_ = std::move(v);
  Changed();
  return *this;
}

int Strings::IndexOf(std::string_view s) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == s) return static_cast<int>(i);
  return -1;
}

void Strings::push_back(std::string s) {
  items_.push_back(std::move(s));
  Changed();
}

void Strings::insert(size_t index, std::string s) {
  // An index beyond the end appends.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(s));
  Changed();
}

// An out-of-range index is ignored.
void Strings::erase(size_t index) {
  if (index >= items_.size()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
}

void Strings::set(size_t index, std::string s) {
  // at throws std::out_of_range for a bad index; an equal value sends no notification.
  if (items_.at(index) == s) return;
  items_[index] = std::move(s);
  Changed();
}

void Strings::clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

std::string Strings::Text() const { return text::Join(items_, "\n"); }
void Strings::SetText(std::string_view text) { *this = PropCodec<Strings>::Parse(text); }
// Notifies the owner under the property name the list was made with; a list without an owner
// notifies no one.
void Strings::Changed() { detail::NotifyChanged(owner_, name_); }

void detail::NotifyChanged(Component* owner, const char* name) {
  if (owner) owner->Changed(name);
}

// Values with clSystemColor set use their low byte as an index into SystemRgb, and an unknown
// index gives 0; other values are returned unchanged.
Color ColorToRGB(Color c) {
  if (c & clSystemColor) {
    unsigned i = c & 0xFF;
    return i < std::size(SystemRgb) ? SystemRgb[i] : 0;
  }
  return c;
}

// An unnamed value prints as $ and eight upper-case hex digits, which StringToColor reads back.
std::string ColorToString(Color c) {
  for (auto& n : ColorNames)
    if (n.c == c) return n.name;
  char buf[16];
  snprintf(buf, sizeof buf, "$%08X", c);
  return buf;
}

// Accepts a colour name in any case, $ followed only by hex digits up to 32 bits, or a decimal
// from INT32_MIN to UINT32_MAX cast to Color.
Color StringToColor(std::string_view text) {
  std::string t = text::Trim(text);
  for (auto& n : ColorNames)
    if (text::SameText(t, n.name)) return n.c;
  if (!t.empty() && t[0] == '$') {
    char* end = nullptr;
    unsigned long v = strtoul(t.c_str() + 1, &end, 16);
    if (t.size() > 1 && *end == 0 && v <= 0xFFFFFFFFul) return static_cast<Color>(v);
  } else {
    int64_t v = 0;
    if (ParseInteger(t, &v) && v >= INT32_MIN && v <= UINT32_MAX) return static_cast<Color>(v);
  }
  throw ConvertError("'" + std::string(text) + "' is not a valid colour");
}

namespace {
struct KeyName {
  Word key;
  const char* name;
};
const KeyName KeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},
    {VK_HOME, "Home"},  {VK_LEFT, "Left"},  {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},  {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};
}  // namespace

std::string ShortCutToText(ShortCut sc) {
  if (sc == 0) return {};
  std::string out;
  // The high 16 bits hold the shift state and the low 16 bits the key code. Modifiers print in the
  // fixed order Shift, Ctrl, Alt, so Ctrl with VK_F1+4 gives "Ctrl+F5".
  unsigned shift = sc >> 16;
  if (shift & ssShift) out += "Shift+";
  if (shift & ssCtrl) out += "Ctrl+";
  if (shift & ssAlt) out += "Alt+";
  Word key = sc & 0xFFFF;
  if (key >= VK_F1 && key <= VK_F12) return out + "F" + std::to_string(key - VK_F1 + 1);
  for (auto& k : KeyNames)
    if (k.key == key) return out + k.name;
  // Any other key prints as the character of its code, so letter and digit keys show as
  // themselves.
  return out + std::string(1, static_cast<char>(key));
}

// Modifier prefixes may come in any order and case, and repeats are allowed. The key is a single
// letter or digit (upper-cased), F1 to F12, or a KeyNames name, so "ctrl+shift+f5" gives Shift and
// Ctrl with VK_F1+4.
ShortCut TextToShortCut(std::string_view text) {
  std::string t = text::Trim(text);
  if (t.empty()) return 0;
  ShiftState shift = 0;
  for (;;) {
    auto take = [&](const char* p, ShiftState f) {
      size_t n = strlen(p);
      // A prefix is taken only when text remains after it, so t never becomes empty; "Ctrl+" alone
      // stays as the key text and then fails.
      if (t.size() > n && text::SameText(t.substr(0, n), p)) {
        shift |= f;
        t = t.substr(n);
        return true;
      }
      return false;
    };
    if (!take("Shift+", ssShift) && !take("Ctrl+", ssCtrl) && !take("Alt+", ssAlt)) break;
  }
  if (t.size() == 1 && isalnum(static_cast<unsigned char>(t[0])))
    return MakeShortCut(static_cast<Word>(toupper(static_cast<unsigned char>(t[0]))), shift);
  // A lone "F" never reaches here, because it was already taken above as the letter key.
  if ((t[0] == 'F' || t[0] == 'f') && t.size() <= 3) {
    int64_t n = 0;
    if (ParseInteger(t.substr(1), &n) && n >= 1 && n <= 12)
      return MakeShortCut(static_cast<Word>(VK_F1 + n - 1), shift);
  }
  for (auto& k : KeyNames)
    if (text::SameText(t, k.name)) return MakeShortCut(k.key, shift);
  // Throws Error, unlike the other parsers here, which throw ConvertError.
  throw Error("'" + std::string(text) + "' is not a valid short cut");
}

// ---------------------------------------------------------------- Component

namespace {
// One process-wide hook, told of each component's creation, destruction and property changes.
ViewHook* g_viewHook = nullptr;
}  // namespace

void SetViewHook(ViewHook* hook) { g_viewHook = hook; }
ViewHook* GetViewHook() { return g_viewHook; }

// The owner lists this component, so the owner's destructor will delete it.
Component::Component(Component* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
  if (g_viewHook) g_viewHook->Created(*this);
}

// Marks destruction first so that Changed stays silent from here on. The gone_ callbacks are moved
// out before they run, so a callback that touches gone_ does not disturb the loop.
Component::~Component() {
  destroying_ = true;
  if (g_viewHook) g_viewHook->Destroyed(*this);
  auto gone = std::move(gone_);
  for (auto& work : gone) work();
  // Children go from the last added. Each child's destructor erases it from this list at its end,
  // so the list shrinks until it is empty.
  while (!components_.empty()) {
    Component* c = components_.back();
    c->BeforeDestruction();
    delete c;  // removes itself from components_
  }
  // A component told of this one's going may free others in the list: each is told only
  // while it still exists.
  std::vector<Weak<Component>> notifies(notifies_.begin(), notifies_.end());
  for (auto& w : notifies) {
    Component* n = w.get();
    if (!n) continue;
    n->RemoveFreeNotification(this);
    n->Notification(this);
  }
  if (owner_) {
    auto& v = owner_->components_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  alive_.reset();
}

// Calls BeforeDestruction before delete, as the destructor does for owned children.
void Component::Free() {
  BeforeDestruction();
  delete this;
}

void Component::Changed(std::string_view property) {
  if (g_viewHook && !Destroying()) g_viewHook->Changed(*this, property);
  // The peer receives the property's current text, or an empty text for a name that the property
  // table lacks.
  if (peer_ && !Destroying()) peer_->PropertyChanged(*this, property, HasProperty(property) ? GetProperty(property) : std::string());
}

// Names are unique among one owner's components, compared case-insensitively. An empty name is
// never checked, and an unchanged name sends no notification.
void Component::SetName(std::string name) {
  if (name == name_) return;
  if (owner_ && !name.empty()) {
    Component* other = owner_->FindComponent(name);
    if (other && other != this) throw Error("A component named " + name + " already exists");
  }
  name_ = std::move(name);
  Changed("Name");
}

// Notifies even when the value is unchanged.
void Component::SetTag(int v) {
  tag_ = v;
  Changed("Tag");
}

// Searches only this component's direct components, case-insensitively; an empty name never
// matches.
Component* Component::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (Component* c : components_)
    if (text::SameText(c->name_, name)) return c;
  return nullptr;
}

// Recorded on both sides, at most once each, so whichever of the two goes first tells the other;
// null and self are ignored.
void Component::FreeNotification(Component* other) {
  if (!other || other == this) return;
  if (std::find(notifies_.begin(), notifies_.end(), other) == notifies_.end()) notifies_.push_back(other);
  if (std::find(other->notifies_.begin(), other->notifies_.end(), this) == other->notifies_.end())
    other->notifies_.push_back(this);
}

void Component::RemoveFreeNotification(Component* other) {
  // The pairing is mutual: both lists lose it, so neither keeps a pointer to the other once
  // one of them goes.
  notifies_.erase(std::remove(notifies_.begin(), notifies_.end(), other), notifies_.end());
  if (other && other != this)
    other->notifies_.erase(std::remove(other->notifies_.begin(), other->notifies_.end(), this), other->notifies_.end());
}

void Component::DescribeProps(PropList& out) const {
  using Self = Component;
  static const PropDef props[] = {
      YZ_ACCESSOR(Name),
      YZ_ACCESSOR(Tag),
      YZ_READONLY(ClassName),
  };
  for (auto& p : props) out.push_back(&p);
}

namespace {
// The properties of one class, by lower-case name (later, more derived definitions win), and
// their names in registration order. A class's list never changes, so it is made once.
struct ClassProps {
  std::unordered_map<std::string, const PropDef*> byName;
  std::vector<std::string> names;
};

// Built on first use for each dynamic type through DescribeProps, then cached. names keeps a
// property at the position of its first definition, while byName points to its last. A derived
// class that redefines Text keeps it at the base's place but uses the derived PropDef.
const ClassProps& PropsOf(const Component& c) {
  static std::unordered_map<std::type_index, ClassProps> cache;
  auto it = cache.find(typeid(c));
  if (it != cache.end()) return it->second;
  PropList list;
  c.DescribeProps(list);
  ClassProps props;
  for (auto* p : list) {
    std::string key = text::Lower(p->name);
    if (!props.byName.count(key)) props.names.push_back(p->name);
    props.byName[key] = p;
  }
  return cache.emplace(typeid(c), std::move(props)).first->second;
}
}  // namespace

// Property names match case-insensitively.
static const PropDef* FindProp(const Component& c, std::string_view name) {
  const ClassProps& props = PropsOf(c);
  auto it = props.byName.find(text::Lower(name));
  return it == props.byName.end() ? nullptr : it->second;
}

std::vector<std::string> Component::PropertyNames() const { return PropsOf(*this).names; }

bool Component::HasProperty(std::string_view name) const { return FindProp(*this, name) != nullptr; }

std::string Component::GetProperty(std::string_view name) const {
  const PropDef* p = FindProp(*this, name);
  if (!p) throw Error("Property " + std::string(name) + " does not exist in " + name_ + " (" + ClassName() + ")");
  return p->get(*this);
}

void Component::SetProperty(std::string_view name, std::string_view value) {
  const PropDef* p = FindProp(*this, name);
  if (!p) throw Error("Property " + std::string(name) + " does not exist in " + name_ + " (" + ClassName() + ")");
  // A PropDef without a setter is read-only.
  if (!p->set) throw Error("Property " + std::string(name) + " of " + name_ + " is read-only");
  p->set(*this, value);
}

// ---------------------------------------------------------------- Control

Control::Control(Component* owner) : Component(owner) {}

// destroying_ makes SetParent below skip its notification. The form is told while the control is
// still in its parent chain, so GetParentForm can still find the form.
Control::~Control() {
  destroying_ = true;
  if (Form* f = GetParentForm(); f && f != this) f->ControlGone(this);
  SetParent(nullptr);
}

// Clears popup_ when the paired popup menu is freed, through the pairing that SetPopupMenu makes.
void Control::Notification(Component* gone) {
  if (gone == popup_) popup_ = nullptr;
}

// Leaves the old parent's child, z-order and tab lists, then joins the end of each of the new
// parent's, so it becomes the front-most child and last in tab order. Both parents are realigned,
// except an old parent that is being destroyed.
void Control::SetParent(WinControl* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    auto& z = parent_->stack_;
    z.erase(std::remove(z.begin(), z.end(), this), z.end());
    if (auto* w = dynamic_cast<WinControl*>(this)) {
      auto& t = parent_->tabs_;
      t.erase(std::remove(t.begin(), t.end(), w), t.end());
    }
    WinControl* old = parent_;
    parent_ = nullptr;
    if (!old->Destroying()) old->Realign();
  }
  parent_ = parent;
  if (parent_) {
    parent_->controls_.push_back(this);
    parent_->stack_.push_back(this);
    if (auto* w = dynamic_cast<WinControl*>(this)) parent_->tabs_.push_back(w);
    parent_->Realign();
  }
  if (!Destroying()) Changed("Parent");
}

// Follows parents to the root and returns it as a Form, or null when the root is not one; a
// parentless form returns itself.
Form* Control::GetParentForm() const {
  const Control* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<Form*>(const_cast<Control*>(c));
}

// Notifies each changed pair of members. Only an aligned control makes its parent realign, since
// Realign places only aligned children.
void Control::SetBounds(int left, int top, int width, int height) {
  bool moved = left != left_ || top != top_, sized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (moved) Changed("Left"), Changed("Top");
  if (sized) Changed("Width"), Changed("Height");
  if ((moved || sized) && parent_ && align_ != Align::None) parent_->Realign();
}

void Control::SetAlign(Align a) {
  align_ = a;
  if (parent_) parent_->Realign();
  Changed("Align");
}

// Adds the offsets of this control and of every ancestor, the root's own position included.
Point Control::ClientToScreen(Point p) const {
  for (const Control* c = this; c; c = c->parent_) {
    p.X += c->left_;
    p.Y += c->top_;
  }
  return p;
}

Point Control::ScreenToClient(Point p) const {
  Point o = ClientToScreen(Point{});
  return Point{p.X - o.X, p.Y - o.Y};
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Only hiding is reported to the parent form; showing is not.
  if (!v)
    if (Form* f = GetParentForm(); f && f != this) f->ControlHidden(this);
  if (parent_) parent_->Realign();
  Changed("Visible");
}

// True only if this control and every ancestor are visible.
bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void Control::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  if (!v)
    if (Form* f = GetParentForm(); f && f != this) f->ControlHidden(this);
  Changed("Enabled");
}

bool Control::IsEnabled() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void Control::SetColor(Color c) {
  color_ = c;
  Changed("Color");
}

void Control::SetFont(const Font& f) {
  font_ = f;
  Changed("Font");
}

void Control::SetHint(std::string v) {
  hint_ = std::move(v);
  Changed("Hint");
}

void Control::SetShowHint(bool v) {
  showHint_ = v;
  Changed("ShowHint");
}

// Caption and Text share text_, so both names are notified.
void Control::SetText(std::string v) {
  if (v == text_) return;
  text_ = std::move(v);
  Changed("Caption");
  Changed("Text");
}

// Returns the upper-cased character after the first single '&'. "&&" is a literal ampersand and is
// skipped, a trailing '&' gives 0, and so does a non-ASCII byte; "R&&D &Go" gives 'G'.
char32_t AcceleratorOf(std::string_view s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&') continue;
    if (s[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(s[i + 1]);
    return c < 0x80 ? static_cast<char32_t>(toupper(c)) : 0;
  }
  return 0;
}

// The last entry in the parent's stack_ is the front-most; the result is -1 without a parent.
int Control::ZOrder() const {
  if (!parent_) return -1;
  auto& z = parent_->stack_;
  return static_cast<int>(std::find(z.begin(), z.end(), this) - z.begin());
}

void Control::BringToFront() {
  if (!parent_) return;
  auto& z = parent_->stack_;
  z.erase(std::remove(z.begin(), z.end(), this), z.end());
  z.push_back(this);
  Changed("ZOrder");
}

void Control::SendToBack() {
  if (!parent_) return;
  auto& z = parent_->stack_;
  z.erase(std::remove(z.begin(), z.end(), this), z.end());
  z.insert(z.begin(), this);
  Changed("ZOrder");
}

void Control::SetPopupMenu(PopupMenu* m) {
  popup_ = m;
  // The mutual pairing lets Notification clear popup_ if the menu is freed first.
  if (m) FreeNotification(m);
  Changed("PopupMenu");
}

void Control::SetCursor(int c) {
  cursor_ = c;
  Changed("Cursor");
}

// A click handler may free its own window (and so the control holding it): it runs as a copy,
// so its captures stay valid until it returns.
void Control::Click() {
  if (OnClick) {
    NotifyEvent handler = OnClick;
    handler(*this);
  }
}

void Control::DblClick() {
  if (OnDblClick) {
    NotifyEvent handler = OnDblClick;
    handler(*this);
  }
}

void Control::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void Control::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

// Each Font.* property reads the whole font, changes one member and sets the font back, so each
// one notifies "Font".
YZ_PROPS(Control, Component,
         YZ_ACCESSOR(Left),
         YZ_ACCESSOR(Top),
         YZ_ACCESSOR(Width),
         YZ_ACCESSOR(Height),
         YZ_PROP(Align, GetAlign, SetAlign),
         YZ_ACCESSOR(Visible),
         YZ_ACCESSOR(Enabled),
         YZ_PROP_AS(Color, GetColor, SetColor, ColorCodec),
         YZ_PROP(Hint, Hint, SetHint),
         YZ_ACCESSOR(ShowHint),
         YZ_PROP(Caption, Caption, SetCaption),
         YZ_PROP(Text, Text, SetText),
         YZ_CUSTOM("Font", FontText(c.GetFont()), c.SetFont(ParseFont(c.GetFont(), v))),
         YZ_CUSTOM("Font.Name", c.GetFont().Name, { Font f = c.GetFont(); f.Name = v; c.SetFont(f); }),
         YZ_CUSTOM("Font.Height", std::to_string(c.GetFont().Height), { Font f = c.GetFont(); f.Height = ParseInt(v); c.SetFont(f); }),
         YZ_CUSTOM("Font.Color", ColorToString(c.GetFont().Color), { Font f = c.GetFont(); f.Color = StringToColor(v); c.SetFont(f); }),
         YZ_CUSTOM("Font.Bold", BoolText(c.GetFont().Bold), { Font f = c.GetFont(); f.Bold = ParseBool(v); c.SetFont(f); }),
         YZ_CUSTOM("Font.Italic", BoolText(c.GetFont().Italic), { Font f = c.GetFont(); f.Italic = ParseBool(v); c.SetFont(f); }),
         YZ_CUSTOM("Font.Underline", BoolText(c.GetFont().Underline), { Font f = c.GetFont(); f.Underline = ParseBool(v); c.SetFont(f); }),
         YZ_CUSTOM("Font.StrikeOut", BoolText(c.GetFont().StrikeOut), { Font f = c.GetFont(); f.StrikeOut = ParseBool(v); c.SetFont(f); }),
         YZ_GETTER(Parent, Parent),
         YZ_GETTER(PopupMenu, GetPopupMenu),
         YZ_ACCESSOR(Cursor),
         YZ_READONLY(ZOrder))

// ---------------------------------------------------------------- WinControl

WinControl::WinControl(Component* owner) : Control(owner) {}

// destroying_ is set again here so that each departing child skips realigning this control. The
// loop ends because SetParent(nullptr) removes each child from controls_.
WinControl::~WinControl() {
  destroying_ = true;
  if (Form* f = GetParentForm(); f && f != this) f->ControlGone(this);
  // Children owned elsewhere lose their parent rather than pointing at a dead one.
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
  SetParent(nullptr);
  if (handle_) os::ReleaseHandle(handle_);
}

// A control that already has a native handle moves it too; asking the new parent for Handle
// creates the parent's handle if it has none.
void WinControl::SetParent(WinControl* parent) {
  Control::SetParent(parent);
  if (handle_) os::SetParent(handle_, parent ? parent->Handle() : 0);
}

// Children are realigned only when the size changed; a move alone keeps their layout.
void WinControl::SetBounds(int left, int top, int width, int height) {
  bool sized = width != Width() || height != Height();
  Control::SetBounds(left, top, width, height);
  if (sized) Realign();
}

// Places visible aligned children in passes Top, Bottom, Left, Right, then Client, each taking its
// strip off the remaining rectangle. In 400×300, a Top child of height 30, a Left child of width
// 100 and a Client child get (0,0,400,30), (0,30,100,270) and (100,30,300,270).
void WinControl::Realign() {
  if (Destroying()) return;
  int l = 0, t = 0, r = Width(), b = Height();
  auto place = [&](Align which) {
    for (Control* c : controls_) {
      if (c->GetAlign() != which || !c->Visible()) continue;
      switch (which) {
        // Control::SetBounds is called directly, so the child's own size-based realign is skipped
        // and done once below instead.
        case Align::Top: c->Control::SetBounds(l, t, r - l, c->Height()); t += c->Height(); break;
        case Align::Bottom: b -= c->Height(); c->Control::SetBounds(l, b, r - l, c->Height()); break;
        case Align::Left: c->Control::SetBounds(l, t, c->Width(), b - t); l += c->Width(); break;
        case Align::Right: r -= c->Width(); c->Control::SetBounds(r, t, c->Width(), b - t); break;
        case Align::Client: c->Control::SetBounds(l, t, std::max(0, r - l), std::max(0, b - t)); break;
        default: break;
      }
      if (auto* w = dynamic_cast<WinControl*>(c)) w->Realign();
    }
  };
  place(Align::Top);
  place(Align::Bottom);
  place(Align::Left);
  place(Align::Right);
  place(Align::Client);
}

// Searches from the front of the z-order, in this control's client coordinates; the right and
// bottom edges are excluded.
Control* WinControl::ControlAtPos(Point p) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    Control* c = *it;
    if (c->Visible() && p.X >= c->Left() && p.X < c->Left() + c->Width() && p.Y >= c->Top() &&
        p.Y < c->Top() + c->Height())
      return c;
  }
  return nullptr;
}

int WinControl::TabOrder() const {
  if (!Parent()) return -1;
  auto& t = Parent()->tabs_;
  return static_cast<int>(std::find(t.begin(), t.end(), this) - t.begin());
}

// The position is clamped into the list, so an order of 10 among three other controls puts this
// one last.
void WinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& t = Parent()->tabs_;
  t.erase(std::remove(t.begin(), t.end(), this), t.end());
  order = std::clamp(order, 0, static_cast<int>(t.size()));
  t.insert(t.begin() + order, this);
  Changed("TabOrder");
}

void WinControl::SetTabStop(bool v) {
  tabStop_ = v;
  Changed("TabStop");
}

std::vector<WinControl*> WinControl::TabList() const { return tabs_; }

// Created on first request and parented to the parent's handle, which is created in turn if
// needed.
os::HWND WinControl::Handle() {
  if (!handle_) {
    handle_ = os::AllocateHandle(this, ClassName());
    if (Parent()) os::SetParent(handle_, Parent()->Handle());
  }
  return handle_;
}

WinControl* WinControl::FromHandle(os::HWND h) {
  // A control releases its handle when it goes, so a handle's object is always alive.
  return static_cast<WinControl*>(os::HandleObject(h));
}

// Needs a visible parent form, and this control showing and enabled through all its ancestors.
bool WinControl::CanFocus() const {
  Form* f = GetParentForm();
  return f && Showing() && IsEnabled() && f->Visible();
}

bool WinControl::Focused() const {
  Form* f = GetParentForm();
  return f && f->ActiveControl() == this;
}

// A form takes focus by activating. Any other control must pass CanFocus, which a control without
// a form never does.
void WinControl::SetFocus() {
  Form* f = GetParentForm();
  if (f == this) {
    f->Activate();
    return;
  }
  if (!CanFocus()) throw Error("Cannot focus a disabled or invisible window (" + Name() + ")");
  f->FocusControl(this);
}

bool WinControl::WantsKey(Word) const { return false; }

// A handler may set key to 0 to stop the default handling; the same holds for DoKeyPress.
void WinControl::DoKeyDown(Word& key, ShiftState shift) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
  if (key) KeyDownDefault(key, shift);
}

void WinControl::DoKeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(*this, key);
  if (key) KeyPressDefault(key);
}

void WinControl::DoKeyUp(Word& key, ShiftState shift) {
  if (OnKeyUp) OnKeyUp(*this, key, shift);
}

void WinControl::DoEnter() {
  if (OnEnter) OnEnter(*this);
}

void WinControl::DoExit() {
  if (OnExit) OnExit(*this);
}

YZ_PROPS(WinControl, Control,
         YZ_ACCESSOR(TabOrder),
         YZ_ACCESSOR(TabStop),
         YZ_READONLY(Focused))

}  // namespace yz::ui
