/*
 * Encodes and decodes UTF-8, runs forms through showing, closing, modal loops and focus changes,
 * and keeps the single application object with its form list, message-box answer queue, posted
 * work and timers. Focus moves call exit handlers from the old control up to the nearest shared
 * container, then enter handlers from that container down to the new control. A serial number lets
 * a handler that moves the focus again cut the outer chain short. The user functions replay keys,
 * text and mouse actions through the form's key stages, each inside the application's event guard.
 */
#include "platform/ui/forms.h"

#include <algorithm>
#include <climits>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"

namespace yz::ui {

// ---------------------------------------------------------------- UTF-8

std::string CharToUtf8(char32_t c) {
  // Picks the byte count by code point range; for example U+00E9 gives 0xC0|3 = 0xC3, then
  // 0x80|0x29 = 0xA9.
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::u32string Utf8ToChars(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // Reads the sequence length from the lead byte's high bits: 0xC3 (110xxxxx) gives 2, and a
    // stray continuation byte such as 0xA9 gives 0.
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the input replaces only its lead byte, and decoding
    // restarts at the next byte.
    if (n == 0 || i + n > s.size()) {
      out += U'\uFFFD';  // an invalid byte becomes one replacement character
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte, then shifts in six bits per continuation byte: 0xC3
    // 0xA9 gives 3, then 3<<6|0x29 = 0xE9.
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k < n; ++k) {
      unsigned char x = static_cast<unsigned char>(s[i + k]);
      if ((x & 0xC0) != 0x80) ok = false;
      c = c << 6 | (x & 0x3F);
    }
    // A bad continuation byte replaces only the lead byte, so the byte that broke the sequence is
    // decoded again on its own.
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += c;
    i += n;
  }
  return out;
}

// ---------------------------------------------------------------- Form

Form::Form(Component* owner) : WinControl(owner) {
  // A new form starts hidden, so the first Show sees the hidden-to-visible change and fires
  // OnShow.
  SetVisible(false);
  SetColor(clBtnFace);
}

// Drops this form from the application's form list so that ActiveForm cannot return it after it is
// destroyed.
Form::~Form() { App().FormGone(this); }

void Form::AfterConstruction() {
  // created_ makes this run once. Presets go in before OnCreate, so the handler already sees the
  // preset values.
  if (created_) return;
  created_ = true;
  App().ApplyPresets(*this);
  if (OnCreate) OnCreate(*this);
}

void Form::BeforeDestruction() {
  // destroyed_ keeps OnDestroy to one run. The destructor's second FormGone finds nothing left to
  // remove.
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(*this);
  App().FormGone(this);
}

void Form::Activate() {
  // Moving the form to the end of the application's list is what makes it the active form.
  App().SetActiveForm(this);
  if (OnActivate) OnActivate(*this);
}

void Form::Show() {
  bool was = Visible();
  SetVisible(true);
  // OnShow fires only when the form was hidden. Activation happens on every call.
  if (!was && OnShow) OnShow(*this);
  Activate();
  // With no focused control, SelectNext starts past the end of the tab order, so the first
  // focusable tab stop gets the focus.
  if (!active_) SelectNext(nullptr, true, true);
}

void Form::Hide() {
  if (!Visible()) return;
  SetVisible(false);
  if (OnHide) OnHide(*this);
}

bool Form::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(*this, can);
  return can;
}

void Form::Close() {
  // A modal form closes through its modal result: mrCancel runs the close query and close action
  // in SetModalResult.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  // closing_ stops a handler's nested Close from starting a second close. The Reset guard clears
  // the flag on every way out, including exceptions, but only while the form still exists.
  if (closing_) return;
  closing_ = true;
  struct Reset {
    Weak<Form> f;
    ~Reset() { if (f) f->closing_ = false; }
  } reset{this};
  if (!CloseQuery()) return;
  // Hide is the default action. Free hides the form now and destroys it later through Release.
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(*this, action);
  switch (action) {
    case CloseAction::None: break;
    case CloseAction::Hide: Hide(); break;
    case CloseAction::Minimize: SetWindowState(WindowState::Minimized); break;
    case CloseAction::Free: Hide(); Release(); break;
  }
}

void Form::Release() {
  // Destruction waits for ProcessMessages. The weak reference skips the work if the form is
  // already gone by then.
  App().Post([self = Weak<Form>(this)] {
    if (self) self->Free();
  });
}

void Form::SetModalResult(ModalResult r) {
  // The result is stored and notified even when the form is not modal.
  modalResult_ = r;
  Changed("ModalResult");
  // Only a modal form given a real result, and not already closing, runs its close query and close
  // action here.
  if (!modal_ || r == mrNone || closing_) return;
  // The modal loop closes the form as soon as a result is set; a refusing close query or a
  // close action of "none" keeps it open with the result cleared.
  closing_ = true;
  bool ok = false;
  try {
    CloseAction action = CloseAction::None;
    if (CloseQuery()) {
      action = CloseAction::Hide;
      if (OnClose) OnClose(*this, action);
    }
    // closing_ is cleared before acting, so the form can be closed again later.
    closing_ = false;
    if (action == CloseAction::None) {
      modalResult_ = mrNone;
    } else {
      ok = true;
      // The form stays alive until the posted release runs.
      if (action == CloseAction::Free) Release();
    }
  } catch (...) {
    closing_ = false;
    modalResult_ = mrNone;
    throw;
  }
  // Clearing modal_ is how ShowModal learns that the driver ended the window.
  if (ok) {
    modal_ = false;
    Hide();
  }
}

ModalResult Form::ShowModal() {
  if (modal_ || Visible()) throw Error("Cannot make a visible window modal (" + Name() + ")");
  auto driver = App().ModalDriver;
  if (!driver) throw Error("No modal driver to work the window " + Name() + " \"" + Caption() + "\"");
  // The form that was active before, captured before Show changes it, gets activation back on
  // every exit. Both references are weak because the driver may free either form.
  Weak<Form> previous(App().ActiveForm()), self(this);
  // Counts this ShowModal in the application's modal depth for as long as the call runs, including
  // when it throws.
  struct Depth {
    Depth() { ++App().modalDepth_; }
    ~Depth() { --App().modalDepth_; }
  } depth;
  modalResult_ = mrNone;
  modal_ = true;
  Show();
  try {
    driver(*this);
  } catch (...) {
    // If the driver freed the form, it is not touched again.
    if (self) {
      modal_ = false;
      Hide();
    }
    if (previous) previous->Activate();
    throw;
  }
  // modal_ is still set when no result or Close ended the window during the driver.
  if (modal_) {
    // The driver left the window open: there is no user to end it, so say so loudly.
    modal_ = false;
    Hide();
    if (previous) previous->Activate();
    throw Error("The modal window " + Name() + " \"" + Caption() + "\" was not closed by its driver");
  }
  if (previous) previous->Activate();
  // This is the result SetModalResult stored; Close gives mrCancel.
  return modalResult_;
}

void Form::SetBorderStyle(BorderStyle b) {
  borderStyle_ = b;
  Changed("BorderStyle");
}

void Form::SetWindowState(WindowState w) {
  windowState_ = w;
  Changed("WindowState");
}

void Form::SetMenu(MainMenu* m) {
  menu_ = m;
  Changed("Menu");
}

void Form::SetPosition(Position p) {
  position_ = p;
  Changed("Position");
}

void Form::SetActiveControl(WinControl* c) {
  // A null control clears the focus without running exit handlers. Any other control goes through
  // its own SetFocus.
  if (!c) {
    active_ = nullptr;
    return;
  }
  c->SetFocus();
}

static void CollectTabs(const WinControl* w, std::vector<WinControl*>& out) {
  // Depth first: each control comes right before its own tab list. A panel P holding A and B,
  // followed by C, gives P, A, B, C.
  for (WinControl* c : w->TabList()) {
    out.push_back(c);
    CollectTabs(c, out);
  }
}

std::vector<WinControl*> Form::TabOrderList() const {
  std::vector<WinControl*> out;
  CollectTabs(this, out);
  return out;
}

void Form::SelectNext(WinControl* current, bool forward, bool checkTabStop) {
  if (!current) current = active_;
  auto list = TabOrderList();
  if (list.empty()) return;
  int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[i] == current) start = i;
  // When current is not in the list, a forward search starts at n-1 so it tries index 0 first, and
  // a backward search tries n-1 first.
  if (start < 0) start = forward ? n - 1 : 0;
  for (int k = 1; k <= n; ++k) {
    // Adding n before the second modulo keeps backward steps in range: n=4, start=0, k=1 gives
    // (-1%4+4)%4 = 3.
    int i = ((forward ? start + k : start - k) % n + n) % n;
    WinControl* w = list[i];
    // The search stops on reaching current again, so it never refocuses the control it started
    // from.
    if (w == current) break;
    if (w->CanFocus() && (!checkTabStop || w->TabStop())) {
      w->SetFocus();
      return;
    }
  }
}

static bool Contains(const WinControl* outer, const Control* inner) {
  // The walk begins with inner itself, so a control contains itself.
  for (const Control* c = inner; c; c = c->Parent())
    if (c == outer) return true;
  return false;
}

void Form::EnterChain(WinControl* c, WinControl* stop) {
  std::vector<WinControl*> chain;
  // Collects c and its parents up to, but not including, the form or stop. Enter handlers then run
  // outermost first.
  for (WinControl* w = c; w && w != this && w != stop; w = w->Parent()) chain.push_back(w);
  unsigned serial = focusSerial_;
  Weak<Form> self(this);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->DoEnter();
    if (!self || serial != focusSerial_) return;  // an enter handler freed the form or moved the focus
  }
}

void Form::FocusControl(WinControl* c) {
  // Refocusing the active control still bumps the serial, which stops any exit or enter chain that
  // is still running.
  if (c == active_) {
    ++focusSerial_;
    if (Visible()) App().SetActiveForm(this);
    return;
  }
  WinControl* old = active_;
  // Inside an exit handler, the handler's new focus takes effect at once. The bumped serial makes
  // the outer exit loop break and return.
  if (exitDepth_ > 0) {
    // An exit handler moves the focus itself: it goes there at once.
    ++focusSerial_;
    active_ = c;
    Changed("ActiveControl");
    EnterChain(c, nullptr);
    return;
  }
  unsigned serial = ++focusSerial_;
  WinControl* common = nullptr;
  if (old) {
    // common is old's nearest container that also holds c. Neither exits nor enters run for it:
    // with Edit1 and Edit2 both in Panel1, only Edit1 exits and only Edit2 enters.
    for (WinControl* w = old->Parent(); w; w = w->Parent())
      if (Contains(w, c)) {
        common = w;
        break;
      }
    ++exitDepth_;
    // Saves the outer target, so that nested focus changes inside exit handlers restore it.
    WinControl* outerTarget = focusTarget_;
    focusTarget_ = c;
    try {
      for (WinControl* w = old; w && w != this && w != common; w = w->Parent()) {
        w->DoExit();
        if (serial != focusSerial_) break;
      }
    } catch (...) {
      --exitDepth_;
      focusTarget_ = outerTarget;
      throw;
    }
    --exitDepth_;
    focusTarget_ = outerTarget;
    // An exit handler moved the focus, and that change has already set active_ and run its enters.
    if (serial != focusSerial_) return;
  }
  active_ = c;
  Changed("ActiveControl");
  if (Visible()) App().SetActiveForm(this);
  EnterChain(c, common);
}

void Form::ControlGone(Control* c) {
  // A removed container that holds the focused control clears the focus. For a control that is not
  // windowed, the cast gives null and only the direct check below applies.
  if (active_ && Contains(dynamic_cast<WinControl*>(c), active_)) active_ = nullptr;
  if (active_ == c) active_ = nullptr;
}

void Form::ControlHidden(Control* c) {
  auto* w = dynamic_cast<WinControl*>(c);
  // Hiding a container of the focused control clears the focus without running exit handlers.
  if (w && active_ && Contains(w, active_)) active_ = nullptr;
}

bool Form::IsShortCut(Word& key, ShiftState shift) {
  bool handled = false;
  if (OnShortCut) OnShortCut(*this, key, shift, handled);
  // The handler can claim the key, either by setting handled or by setting key to 0.
  if (handled || key == 0) return true;
  // After OnShortCut come the main menu, then each owned ActionList in component order. The first
  // match runs.
  ShortCut sc = MakeShortCut(key, shift);
  if (MainMenu* menu = GetMenu())
    if (MenuItem* item = menu->FindShortCut(sc)) {
      item->Click();
      return true;
    }
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<ActionList*>(Components(i)))
      if (Action* a = list->FindShortCut(sc)) {
        a->Execute();
        return true;
      }
  return false;
}

static bool AccelIn(WinControl* w, char32_t ch) {
  // A hidden or disabled control is skipped along with everything inside it.
  for (int i = 0; i < w->ControlCount(); ++i) {
    Control* c = w->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->Accelerator() == ch && c->AcceleratorUsed()) return true;
    if (auto* cw = dynamic_cast<WinControl*>(c))
      if (AccelIn(cw, ch)) return true;
  }
  return false;
}

bool Form::DialogChar(char32_t ch) {
  // Folds ASCII lower case to upper case, so 'f' (102) becomes 'F' (70) before comparing.
  if (ch >= 'a' && ch <= 'z') ch -= 32;
  // The controls' accelerators come first, then the main menu's top-level items.
  if (AccelIn(this, ch)) return true;
  MainMenu* menu = GetMenu();
  return menu && menu->OpenAccelerator(ch);
}

static Button* FindButton(WinControl* w, bool cancel) {
  for (int i = 0; i < w->ControlCount(); ++i) {
    Control* c = w->Controls(i);
    // Returns the first showing, enabled button marked for the key, in depth-first order. A
    // control is checked before its children.
    if (auto* b = dynamic_cast<Button*>(c); b && (cancel ? b->Cancel : b->Default) && b->Showing() && b->IsEnabled())
      return b;
    if (auto* cw = dynamic_cast<WinControl*>(c))
      if (Button* b = FindButton(cw, cancel)) return b;
  }
  return nullptr;
}

bool Form::DialogKey(Word key, ShiftState shift) {
  switch (key) {
    case VK_TAB:
      // Ctrl+Tab and Alt+Tab are left to the caller.
      if (shift & (ssCtrl | ssAlt)) return false;
      SelectNext(active_, !(shift & ssShift), true);
      return true;
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      // Arrow keys move the focus only when a control has it. Right and Down go forward.
      if (!active_) return false;
      SelectNext(active_, key == VK_RIGHT || key == VK_DOWN, true);
      return true;
    case VK_RETURN: case VK_ESCAPE: {
      Button* b = nullptr;
      // Return on a focused button clicks that button instead of the default one.
      if (key == VK_RETURN) b = dynamic_cast<Button*>(active_);
      if (!b) b = FindButton(this, key == VK_ESCAPE);
      if (!b) return false;
      b->Click();
      return true;
    }
    default: return false;
  }
}

YZ_PROPS(Form, WinControl,
         YZ_PROP(BorderStyle, GetBorderStyle, SetBorderStyle),
         YZ_PROP(WindowState, GetWindowState, SetWindowState),
         YZ_PROP(Position, GetPosition, SetPosition),
         YZ_PROP(ModalResult, GetModalResult, SetModalResult),
         YZ_FIELD(KeyPreview),
         YZ_READONLY(ActiveControl),
         YZ_GETTER(Menu, GetMenu))

// ---------------------------------------------------------------- Application

Application& Application::Instance() {
  // A function-local static: the single instance is created on first use.
  static Application app;
  return app;
}

void Application::Reset() {
  // The form list, timers, title and modal depth are kept.
  ModalDriver = nullptr;
  BoxDriver = nullptr;
  answers_.clear();
  boxes_.clear();
  posted_.clear();
  presets_.clear();
  cursor_ = crDefault;
  cursorHistory_.clear();
  beeps_ = 0;
}

Form* Application::ActiveForm() const {
  // The most recently activated visible form. Hidden forms are skipped.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
    if ((*it)->Visible()) return *it;
  return nullptr;
}

void Application::SetActiveForm(Form* f) {
  // Removing first keeps each form in the list at most once.
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  forms_.push_back(f);
}

void Application::FormGone(Form* f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
}

void Application::QueueAnswer(ModalResult answer, std::string expectText) {
  answers_.emplace_back(answer, std::move(expectText));
}

// Results with no button, such as mrAll, map to 0 and so never match a box's buttons.
static unsigned ButtonOf(ModalResult r) {
  switch (r) {
    case mrOk: return mbOK;
    case mrCancel: return mbCancel;
    case mrYes: return mbYes;
    case mrNo: return mbNo;
    case mrAbort: return mbAbort;
    case mrRetry: return mbRetry;
    case mrIgnore: return mbIgnore;
    default: return 0;
  }
}

ModalResult Application::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, unsigned buttons) {
  BoxRecord r{caption, text, icon, buttons, mrNone, false};
  // The driver is asked only when no answer is queued. mrNone, or an answer that is not a button
  // of the box, falls through to the unexpected-box error.
  if (answers_.empty() && BoxDriver) {
    ModalResult answer = BoxDriver(r);
    if (answer != mrNone && (ButtonOf(answer) & buttons)) {
      r.answer = answer;
      boxes_.push_back(r);
      return answer;
    }
  }
  if (answers_.empty()) {
    boxes_.push_back(r);
    throw Error("Unexpected message box: " + text);
  }
  // Copies the front entry before popping it.
  auto [answer, expect] = answers_.front();
  answers_.pop_front();
  // An empty expected text accepts any box. Each failure still records the box before throwing.
  if (!expect.empty() && expect != text) {
    boxes_.push_back(r);
    throw Error("Message box \"" + text + "\" came where \"" + expect + "\" was expected");
  }
  // For example, mrYes (button 4) against mbOKCancel (3) gives 4&3 = 0, so it throws.
  if (!(ButtonOf(answer) & buttons)) {
    boxes_.push_back(r);
    throw Error("The answer " + std::to_string(answer) + " is not a button of the message box \"" + text + "\"");
  }
  r.answer = answer;
  boxes_.push_back(r);
  return answer;
}

void Application::Preset(const std::string& form, const std::string& property, const std::string& value) {
  // Matching ignores case, so setting the same form and property again replaces the value.
  for (auto& [f, p, v] : presets_)
    if (text::SameText(f, form) && text::SameText(p, property)) {
      v = value;
      return;
    }
  presets_.emplace_back(form, property, value);
}

void Application::ForgetPreset(const std::string& form, const std::string& property) {
  std::erase_if(presets_, [&](const auto& x) {
    return text::SameText(std::get<0>(x), form) && text::SameText(std::get<1>(x), property);
  });
}

void Application::ApplyPresets(Form& f) const {
  // Applies, in the order they were added, every preset whose form name matches this form's name
  // without regard to case.
  for (auto& [form, property, value] : presets_)
    if (text::SameText(form, f.Name())) f.SetProperty(property, value);
}

void Application::ShowException(const std::string& text) {
  // Recorded as already answered with mrOk; it takes nothing from the answer queue.
  boxes_.push_back(BoxRecord{Title, text, MsgIcon::Error, mbOK, mrOk, true});
}

bool Application::Guard(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const Abort&) {
    return false;
  } catch (const std::exception& e) {
    ShowException(e.what());
    return false;
  } catch (...) {
    ShowException("Unknown error");
    return false;
  }
}

void Application::Post(std::function<void()> work) { posted_.push_back(std::move(work)); }

void Application::ProcessMessages() {
  // Work posted by running work also runs in this call. Each item runs under the guard, so one
  // failure does not stop the rest.
  while (!posted_.empty()) {
    auto work = std::move(posted_.front());
    posted_.pop_front();
    Guard(work);
  }
}

void Application::AddTimer(Timer* t) {
  // Adding a timer twice has no effect.
  if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) timers_.push_back(t);
}

void Application::RemoveTimer(Timer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

Timer* Application::NextTimer(int64_t until) const {
  Timer* next = nullptr;
  for (Timer* t : timers_)
    if (t->Active() && t->Due() <= until && (!next || t->Due() < next->Due())) next = t;
  return next;
}

std::int64_t Application::NextTimerDue() const {
  Timer* next = NextTimer(INT64_MAX);
  return next ? next->Due() : -1;
}

void Application::RunDueTimers() {
  int64_t now = GetClock().Milliseconds();
  // A timer that is still due at or before now after firing is picked again. Posted work runs
  // after each fire.
  while (Timer* next = NextTimer(now)) {
    next->Fire();
    ProcessMessages();
  }
}

void Application::Advance(int64_t ms) {
  auto* clock = dynamic_cast<ManualClock*>(&GetClock());
  if (!clock) throw Error("Advance needs the manual clock installed as the process clock");
  // The clock steps to each timer's due time before it fires: for ms=100 with timers at +30 and
  // +70, it moves to +30, then +70, then +100. An overdue timer fires without moving the clock
  // back.
  int64_t end = clock->Milliseconds() + ms;
  while (Timer* next = NextTimer(end)) {
    if (next->Due() > clock->Milliseconds()) clock->Advance(next->Due() - clock->Milliseconds());
    next->Fire();
    ProcessMessages();
  }
  if (end > clock->Milliseconds()) clock->Advance(end - clock->Milliseconds());
  ProcessMessages();
}

void Application::SetCursor(int c) {
  cursor_ = c;
  // The history records every change, including the restores done by BusyCursor.
  cursorHistory_.push_back(c);
}

// ---------------------------------------------------------------- user input

int ApplyArrangement(Component& window, std::string_view arrangement) {
  int applied = 0;
  // "Edit1.Text=a=b" splits at the first dot and the first '=' into control "Edit1", property
  // "Text" and value "a=b". The value is not trimmed.
  for (auto& raw : text::Split(arrangement, '\n')) {
    std::string line = text::Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    size_t dot = line.find('.');
    // The dot must come before the '=', so a line like "x=1.5" is skipped.
    if (eq == std::string::npos || dot == std::string::npos || dot > eq) continue;
    std::string control = text::Trim(line.substr(0, dot));
    std::string prop = text::Trim(line.substr(dot + 1, eq - dot - 1));
    std::string value = line.substr(eq + 1);
    // The window's own name, matched without regard to case, targets the window itself; any other
    // name is looked up among the components it owns.
    Component* target = text::SameText(control, window.Name()) ? &window : window.FindComponent(control);
    if (!target || !target->HasProperty(prop)) continue;
    try {
      target->SetProperty(prop, value);
      ++applied;
    } catch (const std::exception&) {
      // A value the control does not take leaves that property as designed.
    }
  }
  return applied;
}

namespace user {
namespace {

char32_t CharOf(Word key, ShiftState shift) {
  // Ctrl or Alt combinations type no character.
  if (shift & (ssCtrl | ssAlt)) return 0;
  switch (key) {
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_SPACE: return ' ';
    default: break;
  }
  // Letter key codes are upper case, and +32 gives the lower-case letter. Shifted digits and any
  // other keys type nothing.
  if (key >= 'A' && key <= 'Z') return (shift & ssShift) ? key : key + 32;
  if (key >= '0' && key <= '9' && !(shift & ssShift)) return key;
  return 0;
}

bool IsDialogKey(Word key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN);
}

WinControl* Target(Form& form) {
  WinControl* t = form.ActiveControl();
  return t ? t : &form;
}

// The key preview of the form, then the target's own stages; either may free the target.
void DoKeyDown(Form& form, WinControl* target, Word& key, ShiftState shift) {
  Weak<WinControl> t(target);
  // The preview is skipped when the form itself is the target. It can set key to 0 to keep the key
  // from the control.
  if (form.KeyPreview && target != &form && form.OnKeyDown) form.OnKeyDown(form, key, shift);
  if (key && t) t->DoKeyDown(key, shift);
}

void DoKeyPress(Form& form, const Weak<WinControl>& t, char32_t ch) {
  if (form.KeyPreview && t.get() != &form && form.OnKeyPress) form.OnKeyPress(form, ch);
  if (ch && t) t->DoKeyPress(ch);
}

void DoKeyUp(const Weak<Form>& alive, Word key, ShiftState shift) {
  if (!alive) return;
  Form& form = *alive;
  // Key up goes to the control focused now, which may differ from the one that got the key down.
  Weak<WinControl> t(Target(form));
  if (form.KeyPreview && t.get() != &form && form.OnKeyUp) form.OnKeyUp(form, key, shift);
  if (key && t) t->DoKeyUp(key, shift);
}

// One key as the platform delivers it; `ch` is the character it types (0: none). Every stage
// may close or free the form.
void Deliver(Form& form, Word key, ShiftState shift, char32_t ch) {
  Weak<Form> alive(&form);
  WinControl* t = Target(form);
  if (key) {
    Word k = key;
    // k may be changed by OnShortCut and is what the key down stages receive. The original key
    // drives the accelerator and dialog key tests.
    if (form.IsShortCut(k, shift)) return DoKeyUp(alive, key, shift);
    if (!alive) return;
    // Alt without Ctrl: the accelerator lookup gets the key code (an upper-case letter), and no
    // key press is delivered.
    if ((shift & ssAlt) && !(shift & ssCtrl)) {
      // Alt+key goes down first (the form's preview, then the control) and its character is an
      // accelerator after that, in the order the key and its character arrive.
      DoKeyDown(form, Target(form), k, shift);
      if (!alive) return;
      form.DialogChar(key);
      if (!alive) return;
      return DoKeyUp(alive, key, shift);
    }
    t = Target(form);
    // Dialog keys are skipped with Alt, and when the focused control wants the key itself.
    if (IsDialogKey(key) && !(shift & ssAlt) && !t->WantsKey(key) && form.DialogKey(key, shift))
      return DoKeyUp(alive, key, shift);
    if (!alive) return;
    // The target is read again because short cut or dialog key handlers may have moved the focus.
    t = Target(form);
    Weak<WinControl> target(t);
    DoKeyDown(form, t, k, shift);
    if (!alive) return;
    // The character goes to the control that had the key down, while it exists.
    if (ch) DoKeyPress(form, target, ch);
    return DoKeyUp(alive, key, shift);
  }
  // With key 0 (characters from Type that have no key), only the key press stage runs.
  if (ch) DoKeyPress(form, Weak<WinControl>(t), ch);
  if (key) DoKeyUp(alive, key, shift);
}

Form* ActiveOrFail() {
  Form* f = App().ActiveForm();
  if (!f) throw Error("No window is active to receive the input");
  return f;
}

}  // namespace

bool Press(Form& form, Word key, ShiftState shift) {
  return App().Guard([&] { Deliver(form, key, shift, CharOf(key, shift)); });
}

bool Press(Word key, ShiftState shift) {
  // With no active form, ActiveOrFail throws inside the guard, which shows the error and returns
  // false.
  return App().Guard([&] { Deliver(*ActiveOrFail(), key, shift, CharOf(key, shift)); });
}

bool KeyDown(Form& form, Word key, ShiftState shift) {
  return App().Guard([&] {
    Word k = key;
    // Runs only the short cut, dialog key and key down stages: no accelerator, character or key
    // up.
    if (form.IsShortCut(k, shift)) return;
    WinControl* t = Target(form);
    if (IsDialogKey(key) && !t->WantsKey(key) && form.DialogKey(key, shift)) return;
    DoKeyDown(form, Target(form), k, shift);
  });
}

bool KeyPress(Form& form, char32_t ch) {
  return App().Guard([&] { DoKeyPress(form, Weak<WinControl>(Target(form)), ch); });
}

bool KeyUp(Form& form, Word key, ShiftState shift) {
  return App().Guard([&] { DoKeyUp(Weak<Form>(&form), key, shift); });
}

bool Type(Form& form, const std::string& text) {
  Weak<Form> alive(&form);
  return App().Guard([&] {
    for (char32_t ch : Utf8ToChars(text)) {
      // Checked before each character, since a handler may free the form partway through the text.
      if (!alive) return;
      // ASCII letters and digits go as their key with the character itself: "a" sends key 'A' with
      // no shift, and "A" sends key 'A' with Shift.
      if (ch < 0x80 && isalnum(static_cast<int>(ch))) {
        bool upper = ch >= 'A' && ch <= 'Z';
        Word key = static_cast<Word>(toupper(static_cast<int>(ch)));
        Deliver(form, key, upper ? ShiftState{ssShift} : ShiftState{0}, ch);
      } else if (ch == ' ') {
        Deliver(form, VK_SPACE, 0, ch);
      } else {
        // Punctuation and non-ASCII characters such as "é" have no key: only the key press is
        // delivered.
        Deliver(form, 0, 0, ch);  // through the input method: a character only
      }
    }
  });
}

bool Type(const std::string& text) {
  Form* f = App().ActiveForm();
  if (!f) {
    // Reports the missing form the way the guard would: an error box and a false result.
    App().ShowException("No window is active to receive the input");
    return false;
  }
  return Type(*f, text);
}

static bool Usable(Control& c) {
  if (!c.Showing() || !c.IsEnabled()) return false;
  Form* f = c.GetParentForm();
  // The control's form must be visible, unless the control is the form itself.
  return !f || f->Visible() || f == &c;
}

bool MouseDown(Control& c, MouseButton button, int x, int y, ShiftState shift) {
  if (!Usable(c)) return false;
  return App().Guard([&] { c.MouseDown(button, shift, x, y); });
}

bool Click(Control& c, ShiftState shift) {
  if (!Usable(c)) return false;
  bool done = false;
  Weak<Control> alive(&c);
  App().Guard([&] {
    // The press comes at client point (1,1) with the left button added to the shift state.
    c.MouseDown(MouseButton::Left, shift | ssLeft, 1, 1);
    if (!alive) return;
    if (auto* w = dynamic_cast<WinControl*>(&c); w && w->TakesFocusOnClick() && w->CanFocus() && !w->Focused()) {
      w->SetFocus();
      // The focus was refused (an exit handler kept it elsewhere): the click does not happen.
      if (!alive || !w->Focused()) return;
    }
    c.MouseUp(MouseButton::Left, shift | ssLeft, 1, 1);
    if (!alive) return;
    c.UserClick();
    done = true;
  });
  // Returns whether the click went through, not whether the guard finished.
  return done;
}

bool RightClick(Control& c) {
  if (!Usable(c)) return false;
  Weak<Control> alive(&c);
  return App().Guard([&] {
    c.MouseDown(MouseButton::Right, ssRight, 1, 1);
    if (!alive) return;
    c.MouseUp(MouseButton::Right, ssRight, 1, 1);
    // Uses the nearest AutoPopup menu, starting at c itself and moving up its parents. The menu
    // opens at c's client (1,1) in screen coordinates.
    for (Control* p = &c; p; p = p->Parent())
      if (PopupMenu* m = p->GetPopupMenu(); m && m->AutoPopup) {
        Point at = c.ClientToScreen(Point{1, 1});
        m->PopupComponent = &c;
        m->Popup(at.X, at.Y);
        return;
      }
  });
}

bool DblClick(Control& c) {
  Weak<Control> alive(&c);
  // A double click is a full Click, then a second press with ssDouble, DblClick and a release.
  // UserClick runs only once.
  if (!Click(c) || !alive) return false;
  return App().Guard([&] {
    c.MouseDown(MouseButton::Left, ssLeft | ssDouble, 1, 1);
    if (!alive) return;
    c.DblClick();
    if (!alive) return;
    c.MouseUp(MouseButton::Left, ssLeft, 1, 1);
  });
}

bool Focus(WinControl& c) {
  Weak<WinControl> alive(&c);
  bool ok = App().Guard([&] { c.SetFocus(); });
  // True only when the focus really landed on the control and the control still exists.
  return ok && alive && c.Focused();
}

}  // namespace user

}  // namespace yz::ui
