// The mirror of the module's windows: nodes from the view interface's batches, widgets made
// and updated through the kinds, the person's input handed back, the timers on the real clock,
// message boxes as Qt boxes, modal windows in a nested event loop.
#include "front.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>
#include <QTableWidget>

#include <cstdio>

#include "kinds.h"

namespace yzgui {

namespace {
// Shared empty string that Prop returns by reference for a missing property, so a caller never
// holds a reference to a temporary.
const std::string kEmpty;
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Returns the last value the batches gave this property, or the empty string when none came, so an
// absent property and one set to empty read the same.
const std::string& Node::Prop(const std::string& name) const {
  auto it = props.find(name);
  return it == props.end() ? kEmpty : it->second;
}

// Parses the property with std::stoi. A missing or empty value, or text stoi rejects (no leading
// number, or out of int range), yields fallback. A value such as "12px" gives 12, because stoi
// stops at the first non-digit.
int Node::Int(const std::string& name, int fallback) const {
  auto it = props.find(name);
  if (it == props.end() || it->second.empty()) return fallback;
  try {
    return std::stoi(it->second);
  } catch (const std::exception&) {
    return fallback;
  }
}

// The single-shot timer is re-armed by ScheduleTimers after each run, so the module's next due
// time decides each wait. The application-wide event filter lets eventFilter see input to every
// widget before Qt handles it.
Front::Front(const Api& a) : api(a) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { RunTimers(); });
  qApp->installEventFilter(this);
}

// The three callbacks are cleared first so the module cannot call back into a Front being torn
// down. Form widgets are deleted by hand because MakeForm creates them without a parent; controls
// are children of a client or of the host and go with them.
Front::~Front() {
  qApp->removeEventFilter(this);
  api.listen(nullptr, nullptr);
  api.on_box(nullptr, nullptr);
  api.on_modal(nullptr, nullptr);
  for (auto& [id, n] : nodes_)
    if (n.kind == "Form" && n.widget) delete n.widget.data();
  delete host_.data();
}

// Made lazily as a top-level window of 1200x760. The QPointer turns null if Qt deletes it, and the
// next call then makes a new one.
QWidget* Front::Host() {
  if (!host_) {
    host_ = new QWidget(nullptr, Qt::Window);
    host_->setObjectName("yzhost");
    host_->setWindowTitle("yzhost");
    host_->resize(1200, 760);
  }
  return host_;
}

void Front::Start() {
  // A listener failure is only printed; the box and modal handlers are installed anyway, and
  // ScheduleTimers arms the first wait.
  if (api.listen(&Front::Listener, this) != 0) std::fprintf(stderr, "yzgui: %s\n", api.last_error());
  api.on_box(&Front::Box, this);
  api.on_modal(&Front::Modal, this);
  ScheduleTimers();
}

Node* Front::Find(yzview_id id) {
  auto it = nodes_.find(id);
  // Id 0 always gives null, so a parent or owner of 0 reads as none.
  return id && it != nodes_.end() ? &it->second : nullptr;
}
const Node* Front::Find(yzview_id id) const {
  auto it = nodes_.find(id);
  return id && it != nodes_.end() ? &it->second : nullptr;
}

// Climbs parent links, falling back to the owner when no parent node exists, until it reaches a
// Form. It returns null when the chain ends first. For example, a control on a tab sheet climbs to
// the sheet, then the page control, then the form.
Node* Front::WindowOf(Node* n) {
  while (n && n->kind != "Form") {
    Node* up = Find(n->parent);
    n = up ? up : Find(n->owner);
  }
  return n;
}

// Names compare case-insensitively. When several forms share a name, the last in id order wins. An
// empty control name returns the window itself; otherwise the result is the first node in id order
// with that name whose WindowOf is that window.
Node* Front::FindByName(const std::string& window, const std::string& control) {
  Node* w = nullptr;
  for (auto& [id, n] : nodes_)
    if (n.kind == "Form" && QString::compare(Q(n.name), Q(window), Qt::CaseInsensitive) == 0) w = &n;
  if (!w || control.empty()) return w;
  for (auto& [id, n] : nodes_)
    if (QString::compare(Q(n.name), Q(control), Qt::CaseInsensitive) == 0 && WindowOf(&n) == w) return &n;
  return nullptr;
}

QWidget* Front::WidgetOf(yzview_id id) {
  Node* n = Find(id);
  // Null for unknown ids, for nodes without a drawn widget, and for widgets Qt has already
  // deleted, because the QPointer clears.
  return n ? n->widget.data() : nullptr;
}

// Walks up the QObject parents, so an inner part such as a combo's line edit or a table's viewport
// maps to its control's node. The walk stops at the first window widget, so keys in a QMessageBox
// parented to the host stay with the box.
Node* Front::NodeOfWidget(QObject* o) {
  for (; o; o = o->parent()) {
    auto it = byWidget_.find(o);
    if (it != byWidget_.end()) return Find(it.value());
    if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
  }
  return nullptr;
}

// Caches the module's rgb answer per colour text, failures included. A negative answer is stored
// as an invalid QColor, and every later lookup of that text returns fallback without asking the
// module again.
QColor Front::Colour(const std::string& text, const QColor& fallback) const {
  auto it = colours_.find(text);
  if (it == colours_.end()) {
    int32_t rgb = api.rgb(text.c_str());
    it = colours_.emplace(text, rgb < 0 ? QColor() : QColor::fromRgb(static_cast<QRgb>(rgb))).first;
  }
  return it->second.isValid() ? it->second : fallback;
}

// Descends from the window into the innermost visible child that contains the point, moving the
// point into each child's coordinates. Each page control passed adds its client's top, which is
// its tab strip. Example: a page control at (10,40) with a 24-high strip and point (50,100) gives
// offset 24 and continues at (40,60).
int Front::PageOffset(Node& window, int x, int y, yzview_id except) {
  int offset = 0;
  Node* at = &window;
  for (;;) {
    Node* inner = nullptr;
    for (yzview_id c : at->children) {
      Node* child = Find(c);
      // The control being placed is skipped so it is not found inside itself. Among overlapping
      // children, the last one in join order wins.
      if (!child || c == except || !child->widget || child->Prop("Visible") != "True") continue;
      int l = child->Int("Left"), t = child->Int("Top");
      if (x >= l && y >= t && x < l + child->Int("Width") && y < t + child->Int("Height")) inner = child;
    }
    if (!inner) return offset;
    if (inner->kind == "PageControl" && inner->client) offset += inner->client->y();
    x -= inner->Int("Left");
    y -= inner->Int("Top");
    at = inner;
  }
}

// ---------------------------------------------------------------- batches

void Front::Listener(const yzview_event* events, int count, void* context) {
  // Events are applied in batch order. applying_ marks the span, so FocusIn events Qt raises while
  // widgets are made or shown do not queue extra ApplyFocus calls.
  auto* f = static_cast<Front*>(context);
  f->applying_ = true;
  for (int i = 0; i < count; ++i) {
    const yzview_event& e = events[i];
    switch (e.kind) {
      case YZVIEW_CREATED: f->Created(e); break;
      case YZVIEW_DESTROYED: f->Destroyed(e.id); break;
      case YZVIEW_CHANGED: f->Changed(e); break;
      case YZVIEW_SHOWN:
      case YZVIEW_HIDDEN:
        // An event value of "modal" marks a modal show. The node's shown flag is what Modal's loop
        // polls to end.
        if (Node* n = f->Find(e.id)) f->ShownOrHidden(*n, e.kind == YZVIEW_SHOWN, std::string(e.value) == "modal");
        break;
      case YZVIEW_FOCUS:
        // Only recorded here; ApplyFocus runs once after the whole batch, when the target widget
        // exists and is placed.
        f->focus_ = e.id;
        f->focusWindow_ = e.owner;
        break;
      case YZVIEW_ERROR: {
        // The module's error display: a Qt box once this batch is drawn.
        QString caption = e.name, text = e.value;
        // When unattended and the queue does not start with an OK click (answer 1), the error is
        // only counted and printed.
        if (f->unattended_ && (f->boxClicks_.empty() || f->boxClicks_.front() != 1)) {
          ++f->unexpectedBoxes_;
          std::fprintf(stderr, "yzgui: the module's error: %s\n", e.value);
          break;
        }
        // Deferred to the event loop so the box's nested exec does not run inside the listener
        // mid-batch. boxDepth_ holds the module's timers while the box is open.
        QTimer::singleShot(0, f, [f, caption, text] {
          ++f->boxDepth_;
          QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, f->host_);
          QTimer::singleShot(0, &box, [f, &box] {
            // A queued OK answer clicks the box once its loop runs. Any other queued answer is
            // left for the next box.
            if (!f->boxClicks_.empty() && f->boxClicks_.front() == 1) {
              f->boxClicks_.erase(f->boxClicks_.begin());
              box.button(QMessageBox::Ok)->click();
            }
          });
          box.exec();
          ++f->boxesShown_;
          --f->boxDepth_;
        });
        break;
      }
      default: break;
    }
  }
  f->applying_ = false;
  f->ApplyFocus();
}

void Front::Created(const yzview_event& e) {
  // operator[] reuses an existing entry with the same id, keeping its props and children. The node
  // joins its parent's children before its widget is made.
  Node& n = nodes_[e.id];
  n.id = e.id;
  n.owner = e.owner;
  n.parent = e.parent;
  n.cls = e.class_name;
  n.name = e.name;
  n.kind = e.value;
  Node* parent = Find(n.parent);
  if (parent) parent->children.push_back(n.id);
  if (Kinds::Drawn(n.kind)) {
    QWidget* under = parent && parent->client ? parent->client.data() : nullptr;
    if (n.kind != "Form" && !under) under = Host();  // a control without a parent stays out of sight
    n.widget = Kinds::Make(*this, n, under);
    if (n.widget) {
      // byWidget_ is the reverse map that NodeOfWidget reads. The yzName and yzClass properties
      // carry the module's name and class on the widget.
      byWidget_.insert(n.widget, n.id);
      n.widget->setProperty("yzName", Q(n.name));
      n.widget->setProperty("yzClass", Q(n.cls));
      // A parentless control sits hidden on the host until Reparent gives it a parent.
      if (n.kind != "Form" && !parent) n.widget->hide();
    }
    if (parent && n.widget) Kinds::ChildAdded(*this, *parent, n);
  }
}

// Child nodes stay in nodes_ until their own events arrive; their widgets go with this one when Qt
// deletes it, and their QPointers turn null.
void Front::Destroyed(yzview_id id) {
  Node* n = Find(id);
  if (!n) return;
  if (Node* parent = Find(n->parent)) std::erase(parent->children, id);
  if (n->widget) {
    byWidget_.remove(n->widget);
    n->widget->hide();
    // deleteLater defers the delete to the event loop, so a signal handler of this widget still on
    // the stack does not run on a deleted object. Hiding first takes it off screen at once.
    n->widget->deleteLater();
  }
  if (focus_ == id) focus_ = 0;
  nodes_.erase(id);
}

void Front::Changed(const yzview_event& e) {
  Node* n = Find(e.id);
  if (!n) return;
  std::string name = e.name;
  // A Parent change moves the node instead of being stored as a property.
  if (name == "Parent") {
    Reparent(*n, e.parent);
    return;
  }
  // The value is stored before Apply, because Apply reads values from the node, not from the
  // event.
  n->props[name] = e.value;
  Kinds::Apply(*this, *n, name);
  // A popup menu the module opened is shown after the batch, but only when no Qt menu already
  // shows it (QtShowing is set by PopupMenu and DropDown). The test is repeated in the deferred
  // call, because later events may have closed the menu or shown it meanwhile.
  if (name == "Open" && n->kind == "PopupMenu" && n->Bool("Open") && n->Prop("QtShowing").empty()) {
    yzview_id id = n->id;
    QTimer::singleShot(0, this, [this, id] {
      if (Node* m = Find(id); m && m->Bool("Open") && m->Prop("QtShowing").empty()) PopupMenu(*m);
    });
  }
}

void Front::Reparent(Node& n, yzview_id parent) {
  if (Node* old = Find(n.parent)) std::erase(old->children, n.id);
  n.parent = parent;
  Node* p = Find(parent);
  if (p) p->children.push_back(n.id);
  // A Form keeps its own window. A control moves to the new parent's client, or with no parent to
  // the hidden host.
  if (!n.widget || n.kind == "Form") return;
  QWidget* under = p && p->client ? p->client.data() : Host();
  n.widget->setParent(under);
  if (!p) {
    n.widget->hide();
    return;
  }
  // setParent hides a widget, so Left (which places it, page offset included) and Visible are
  // applied again.
  for (const char* prop : {"Left", "Visible"}) Kinds::Apply(*this, n, prop);
  Kinds::ChildAdded(*this, *p, n);
}

void Front::ShownOrHidden(Node& n, bool shown, bool modal) {
  n.shown = shown;
  // modal is true only while the window is shown.
  n.modal = shown && modal;
  QWidget* w = n.widget;
  if (!w) return;
  if (!shown) {
    w->hide();
    return;
  }
  // An embedded window (aligned to fill, no border) fills the host window; any other is a
  // window of its own, centred when the module asks for it.
  bool embedded = n.Prop("Align") == "alClient" && n.Prop("BorderStyle") == "bsNone";
  if (embedded) {
    if (w->parentWidget() != Host()) w->setParent(Host(), Qt::Widget);
    w->setGeometry(Host()->rect());
    Host()->setWindowTitle(Q(n.Prop("Caption")));
    Host()->show();
  } else {
    Qt::WindowFlags flags = modal ? Qt::Dialog : Qt::Window;
    if (n.Prop("BorderStyle") == "bsNone") flags |= Qt::FramelessWindowHint;
    // Only a modal window gets the visible host as its parent, so it stays in front of it; every
    // other window is top level.
    w->setParent(n.modal && host_ && host_->isVisible() ? host_.data() : nullptr, flags);
    w->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    // FormSize adds any menu bar's height to the module's client size.
    w->resize(Kinds::FormSize(n));
    std::string pos = n.Prop("Position");
    // Each of the four centring positions centres on the primary screen's available area. A
    // 400x300 window on a 1920x1040 area goes to (759,369), because QRect::center rounds down.
    if (pos == "poScreenCenter" || pos == "poDesktopCenter" || pos == "poMainFormCenter" || pos == "poOwnerFormCenter") {
      QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
      w->move(screen.center() - QPoint(w->width() / 2, w->height() / 2));
    } else {
      w->move(n.Int("Left"), n.Int("Top"));
    }
  }
  // An embedded window is never maximised itself, since it already fills the host.
  if (n.Prop("WindowState") == "wsMaximized" && !embedded) w->showMaximized();
  else w->show();
}

void Front::ApplyFocus() {
  QWidget* w = WidgetOf(focus_);
  if (!w) return;
  // For an editable combo, the focus goes to its line edit, which takes the keys.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) w = combo->lineEdit();
  // A Qt box or another modal window in front keeps the keyboard until it closes.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w->window()) return;
  // A hidden widget is skipped, and the focus stays where Qt has it.
  if (QApplication::focusWidget() != w && w->isVisible()) {
    if (!w->window()->isActiveWindow()) w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------- input

void Front::Input(const char* what, const std::function<int()>& call) {
  // A non-zero result stores last_error for LastInputError and prints it. The focus and timers are
  // brought up to date whether or not the call failed.
  if (call() != 0) {
    lastError_ = api.last_error();
    std::fprintf(stderr, "yzgui: %s: %s\n", what, lastError_.c_str());
  }
  ApplyFocus();
  ScheduleTimers();
}

// The module's key code of a Qt key (0: none: the key's text is typed instead).
static int KeyCode(int key) {
  // Keys not listed here, outside F1-F12 and outside letters and digits, return 0 and send
  // nothing.
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  // Counts up from F1: F1 gives 0x70 and F12 gives 0x7B.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + (key - Qt::Key_F1);
  // Qt's codes for A-Z and 0-9 equal their upper-case ASCII codes and pass through unchanged; for
  // example, Key_A is 65.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  return 0;
}

// Keys are sent to the window, not to the control. Returns false only when the target has no
// window or the key has no code.
bool Front::KeyToModule(Node& target, QKeyEvent* k) {
  Node* window = WindowOf(&target);
  if (!window) return false;
  // shift packs Shift as 1, Alt as 2 and Ctrl as 4.
  int shift = (k->modifiers() & Qt::ShiftModifier ? 1 : 0) | (k->modifiers() & Qt::AltModifier ? 2 : 0) |
              (k->modifiers() & Qt::ControlModifier ? 4 : 0);
  // Qt reports Shift+Tab as Backtab, so the Shift bit is forced.
  if (k->key() == Qt::Key_Backtab) shift |= 1;
  QString text = k->text();
  yzview_id w = window->id;
  // The clipboard is the desktop's: a paste types its text, a copy takes the edit's selection.
  if (k->matches(QKeySequence::Paste)) {
    std::string t = QGuiApplication::clipboard()->text().toStdString();
    Input("paste", [&] { return api.type(w, t.c_str()); });
    return true;
  }
  // Outside an Edit, Ctrl+C falls through and goes on as key 67 with shift 4.
  if (k->matches(QKeySequence::Copy) && target.kind == "Edit") {
    if (const char* sel = api.get(target.id, "SelText"); sel && *sel) QGuiApplication::clipboard()->setText(sel);
    return true;
  }
  // A character typed without Ctrl or Alt goes in as typed (its key with it), so case and
  // punctuation come out as the keyboard made them.
  if (!(shift & 6) && !text.isEmpty() && text[0].isPrint()) {
    std::string t = text.toStdString();
    Input("type", [&] { return api.type(w, t.c_str()); });
    return true;
  }
  int code = KeyCode(k->key());
  if (!code) return false;
  Input("key", [&] { return api.key(w, code, shift); });
  return true;
}

// Filters the events of every object in the application but acts only on widgets that map to a
// node. Returning true keeps the event from its widget.
bool Front::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
      Node* n = NodeOfWidget(watched);
      if (!n || !watched->isWidgetType()) return false;
      auto* k = static_cast<QKeyEvent*>(event);
      // Accepting the override keeps Qt's own short cuts off: the module has the keys.
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
      }
      // Lone modifier presses are swallowed; their state travels in the next key's shift value.
      if (k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control || k->key() == Qt::Key_Alt) return true;
      // The key is consumed even when KeyToModule sends nothing, so a Qt widget never edits its
      // own text.
      KeyToModule(*n, k);
      return true;
    }
    // Releases on mirrored widgets are swallowed, as their presses were.
    case QEvent::KeyRelease: return NodeOfWidget(watched) != nullptr;
    case QEvent::InputMethod: {
      Node* n = NodeOfWidget(watched);
      if (!n) return false;
      auto* im = static_cast<QInputMethodEvent*>(event);
      Node* window = WindowOf(n);
      std::string t = im->commitString().toStdString();
      // Text an input method commits goes in as typed text. Events with no committed text are
      // consumed and send nothing.
      if (window && !t.empty()) Input("type", [&] { return api.type(window->id, t.c_str()); });
      return true;
    }
    case QEvent::MouseButtonPress: {
      Node* n = NodeOfWidget(watched);
      if (!n) return false;
      auto* m = static_cast<QMouseEvent*>(event);
      yzview_id id = n->id;
      if (m->button() == Qt::RightButton) {
        // A right click sends no focus change first.
        Input("right click", [&] { return api.right_click(id); });
        return true;
      }
      // A click into a field moves the module's focus there first.
      if (n->kind == "Edit" || n->kind == "ComboBox" || n->kind == "ListBox" || n->kind == "DBGrid" ||
          n->kind == "DateTimePicker" || n->kind == "DBLookupComboBox") {
        if (focus_ != id) Input("focus", [&] { return api.focus(id); });
        if (focus_ != id) return true;  // the module kept the focus elsewhere
        if (n->kind == "Edit" || n->kind == "DateTimePicker") return true;  // the caret is the module's
      }
      // Buttons, and lists or grids the module has focused, get the press so Qt's click signals
      // fire.
      return false;
    }
    case QEvent::Wheel: {
      // The module scrolls its grids: the wheel moves the current row as the arrows do.
      Node* n = NodeOfWidget(watched);
      if (!n || n->kind != "DBGrid") return false;
      Node* window = WindowOf(n);
      int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      // The wheel event is eaten even when nothing can be sent, so the table never scrolls by
      // itself.
      if (!window || delta == 0) return true;
      yzview_id id = n->id, w = window->id;
      if (focus_ != id) Input("focus", [&] { return api.focus(id); });
      // Up sends the code KeyCode gives Key_Up, and down sends Key_Down's. Each event moves one
      // row, whatever the size of the delta.
      if (focus_ == id) Input("wheel", [&] { return api.key(w, delta > 0 ? 38 : 40, 0); });
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      Node* n = NodeOfWidget(watched);
      // Grids and buttons keep their double clicks; a grid reports them through cellDoubleClicked.
      if (!n || n->kind == "DBGrid" || n->kind == "Button" || n->kind == "ToolButton") return false;
      yzview_id id = n->id;
      Input("double click", [&] { return api.dblclick(id); });
      return true;
    }
    case QEvent::FocusIn: {
      // Qt moved the focus by itself (a window activated): the module's focus stands.
      if (!applying_ && NodeOfWidget(watched)) QTimer::singleShot(0, this, [this] { ApplyFocus(); });
      return false;
    }
    case QEvent::Resize: {
      if (watched == host_) {
        for (auto& [id, n] : nodes_)
          if (n.kind == "Form" && n.widget && n.widget->parentWidget() == host_) n.widget->setGeometry(host_->rect());
        return false;
      }
      Node* n = NodeOfWidget(watched);
      // Only the form's client size counts, which leaves out the menu bar.
      if (!n || n->kind != "Form" || watched != n->client) return false;
      // The window's new size goes to the module once this event is over: it lays its
      // aligned controls out again and the batch brings their bounds.
      yzview_id id = n->id;
      QTimer::singleShot(0, this, [this, id] {
        Node* node = Find(id);
        if (!node || !node->widget) return;
        QSize s = node->client->size();
        // The size is sent only when it differs from the module's Width and Height, so a resize
        // the module made itself, coming back in a batch, is not echoed.
        if (s.width() != node->Int("Width") || s.height() != node->Int("Height")) {
          std::string w = std::to_string(s.width()), h = std::to_string(s.height());
          // Both results are combined with a bitwise or: both calls always run, and a failure of
          // either is reported.
          Input("resize", [&] { return api.set(id, "Width", w.c_str()) | api.set(id, "Height", h.c_str()); });
        }
      });
      return false;
    }
    case QEvent::Close: {
      Node* n = NodeOfWidget(watched);
      yzview_id id = 0;
      if (watched == host_) {
        // Closing the host closes the embedded form that is shown; when several are shown, the
        // last in id order is closed.
        for (auto& [nid, node] : nodes_)
          if (node.kind == "Form" && node.widget && node.widget->parentWidget() == host_ && node.shown) id = nid;
      } else if (n && n->kind == "Form" && watched == n->widget) {
        id = n->id;
      }
      if (!id) return false;
      // The module decides: its close query may keep the window open.
      Input("close", [&] { return api.close(id); });
      Node* after = Find(id);
      if (after && after->shown) {
        // Ignoring the event keeps Qt from hiding a window the module still shows.
        event->ignore();
        return true;
      }
      return false;
    }
    default: return false;
  }
}

// ---------------------------------------------------------------- menus

void Front::FillMenu(QMenu* qmenu, Node& item) {
  // Items whose Visible is "False" are skipped, and a Caption of "-" becomes a separator. The
  // short cut is only text after a tab, which QMenu shows right-aligned; it is not bound as a Qt
  // shortcut.
  for (yzview_id c : item.children) {
    Node* sub = Find(c);
    if (!sub || sub->Prop("Visible") == "False") continue;
    if (sub->Prop("Caption") == "-") {
      qmenu->addSeparator();
      continue;
    }
    QString caption = Q(sub->Prop("Caption"));
    if (!sub->Prop("ShortCut").empty()) caption += "\t" + Q(sub->Prop("ShortCut"));
    // An item with children becomes a sub-menu and is never triggered itself.
    if (!sub->children.empty()) {
      QMenu* inner = qmenu->addMenu(caption);
      inner->setEnabled(sub->Prop("Enabled") != "False");
      FillMenu(inner, *sub);
      continue;
    }
    QAction* a = qmenu->addAction(caption);
    a->setEnabled(sub->Prop("Enabled") != "False");
    // A radio item is checkable even while unchecked. The check itself is the module's and shows
    // on the next fill.
    a->setCheckable(sub->Bool("Checked") || sub->Bool("RadioItem"));
    a->setChecked(sub->Bool("Checked"));
    yzview_id id = sub->id;
    connect(a, &QAction::triggered, this, [this, id] {
      // After the menu has closed: the item's work may open boxes and windows.
      QTimer::singleShot(0, this, [this, id] { Input("menu", [&] { return api.menu(id); }); });
    });
  }
}

void Front::PopupMenu(Node& menu) {
  // Each direct child of the popup node is a root whose children are the items.
  QMenu q;
  for (yzview_id c : menu.children)
    if (Node* root = Find(c)) FillMenu(&q, *root);
  // Set before exec, which blocks in a nested loop until the menu closes, so Changed does not open
  // a second Qt menu meanwhile.
  menu.props["QtShowing"] = "True";
  yzview_id id = menu.id;
  q.exec(QCursor::pos());
  // No choice: the module's menu is dismissed (a choice dismisses it when it runs).
  QTimer::singleShot(0, this, [this, id] {
    if (Node* m = Find(id)) {
      m->props.erase("QtShowing");
      // A chosen item's deferred call was queued before this one and has run, so only a menu still
      // open is dismissed.
      if (m->Bool("Open")) Input("dismiss", [&] { return api.dismiss(id); });
    }
  });
}

// ---------------------------------------------------------------- timers, boxes, modal windows

void Front::ScheduleTimers() {
  if (boxDepth_ > 0) return;  // a box holds the module's timers until it is answered
  // The module's answer is the wait in milliseconds until its next timer, negative when none is
  // pending.
  int64_t next = api.timers();
  if (next < 0) {
    timer_.stop();
    return;
  }
  // Waits are capped at 60 s, and a capped wait simply asks again.
  timer_.start(static_cast<int>(std::min<int64_t>(next, 60000)));
}

// The timeout goes straight back to ScheduleTimers, whose api.timers call is the only thing sent
// to the module on each tick.
void Front::RunTimers() { ScheduleTimers(); }

// Returns the code of the clicked button (OK 1, Cancel 2, Yes 6, No 7). When unattended with no
// queued click, the box is never shown and 0 is returned.
int Front::Box(const char* caption, const char* text, int icon, unsigned buttons, void* context) {
  auto* f = static_cast<Front*>(context);
  if (f->unattended_ && f->boxClicks_.empty()) {
    ++f->unexpectedBoxes_;
    std::fprintf(stderr, "yzgui: a box nobody answers: %s: %s\n", caption, text);
    return 0;
  }
  static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Warning,
                                            QMessageBox::Information, QMessageBox::Question};
  // An icon outside 0 to 4 shows no icon.
  QMessageBox box(icon >= 0 && icon <= 4 ? icons[icon] : QMessageBox::NoIcon, QString::fromUtf8(caption),
                  QString::fromUtf8(text), QMessageBox::NoButton, f->host_ && f->host_->isVisible() ? f->host_ : nullptr);
  struct Map {
    unsigned bit;
    QMessageBox::StandardButton qt;
    int answer;
  } const map[] = {{4, QMessageBox::Yes, 6}, {8, QMessageBox::No, 7}, {1, QMessageBox::Ok, 1}, {2, QMessageBox::Cancel, 2}};
  for (auto& m : map)
    if (buttons & m.bit) box.addButton(m.qt);
  ++f->boxDepth_;
  // The timers stop while the box is open, and ScheduleTimers refuses to restart them until
  // boxDepth_ drops to 0.
  f->timer_.stop();
  // The queued answer is used up even when the box lacks that button; then nothing is clicked and
  // the box waits for a person.
  if (!f->boxClicks_.empty()) {
    int want = f->boxClicks_.front();
    f->boxClicks_.erase(f->boxClicks_.begin());
    QTimer::singleShot(0, &box, [&box, want, &map] {
      for (auto& m : map)
        if (m.answer == want && box.button(m.qt)) box.button(m.qt)->click();
    });
  }
  box.exec();
  --f->boxDepth_;
  ++f->boxesShown_;
  QAbstractButton* clicked = box.clickedButton();
  for (auto& m : map)
    if (clicked && clicked == box.button(m.qt)) return m.answer;
  // Closed without a button: Cancel where the box has it, else No, else OK.
  return buttons & 2 ? 2 : buttons & 8 ? 7 : 1;
}

// Blocks in a nested event loop and returns at once for an unknown window. The window's shown flag
// is polled every 15 ms.
void Front::Modal(yzview_id window, void* context) {
  auto* f = static_cast<Front*>(context);
  Node* n = f->Find(window);
  if (!n) return;
  QEventLoop loop;
  QTimer check;
  // The loop ends when the module hid (closed) the window or it went.
  connect(&check, &QTimer::timeout, &loop, [f, window, &loop] {
    Node* m = f->Find(window);
    if (!m || !m->shown) loop.quit();
  });
  check.start(15);
  if (!f->modalWork_.empty()) {
    auto work = std::move(f->modalWork_.front());
    f->modalWork_.erase(f->modalWork_.begin());
    // Queued WhenModal work runs once the loop is running, on the node looked up again by id.
    QTimer::singleShot(0, f, [f, window, work] {
      if (Node* m = f->Find(window)) work(*m);
    });
  }
  // The timers are armed before the loop so the module's timers keep running while the modal
  // window is up.
  f->ScheduleTimers();
  loop.exec();
}

}  // namespace yzgui
