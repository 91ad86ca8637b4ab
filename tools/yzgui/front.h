// The Qt 6 front end: mirrors the module's windows with Qt widgets through the view interface.
//
// Every window, control and menu of the module is a Node holding its properties as the last
// batch told them; a node of a control kind has its widget (kinds.cpp makes and updates it).
// The widgets only show: every key, click and choice goes to the module, and what the module
// changes comes back in the next batch. Timers run on the real clock, message boxes are Qt
// boxes, modal windows run a nested event loop until the module hides them.
#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api.h"

class QMenu;

namespace yzgui {

struct Node {
  yzview_id id = 0, owner = 0, parent = 0;
  std::string cls, name, kind;
  std::map<std::string, std::string> props;
  std::vector<yzview_id> children;  // in the order they joined
  QPointer<QWidget> widget;         // null for menus, menu items and kinds not drawn
  QPointer<QWidget> client;         // where children go (a page control's page area), else widget
  bool shown = false, modal = false;
  const std::string& Prop(const std::string& name) const;
  bool Bool(const std::string& name) const { return Prop(name) == "True"; }
  int Int(const std::string& name, int fallback = 0) const;
};

class Front : public QObject {
 public:
  explicit Front(const Api& api);
  ~Front() override;

  const Api& api;

  // The host window the embedded windows fill (made on first use).
  QWidget* Host();
  void Start();  // listens, installs the box and modal handlers, starts the timers

  // ---- the mirror
  Node* Find(yzview_id id);
  const Node* Find(yzview_id id) const;
  Node* FindByName(const std::string& window, const std::string& control);
  Node* WindowOf(Node* n);
  const std::map<yzview_id, Node>& Nodes() const { return nodes_; }
  QWidget* WidgetOf(yzview_id id);
  // The node a widget (or a widget inside it) mirrors; null for widgets of no node.
  Node* NodeOfWidget(QObject* w);
  QColor Colour(const std::string& text, const QColor& fallback) const;
  // How far a control placed straight on `window` at (x, y) of the module's coordinates lies
  // lower on screen: the tab strips of the page controls above that point, which the module's
  // coordinates do not count (a lookup edit's list placed under an edit on a page).
  int PageOffset(Node& window, int x, int y, yzview_id except);

  // ---- input to the module: each call reports a failure and brings the focus and timers up
  // to date afterwards
  void Input(const char* what, const std::function<int()>& call);

  // The last error the module reported for an input.
  const std::string& LastInputError() const { return lastError_; }
  int BoxesShown() const { return boxesShown_; }
  // Answers the next Qt message box by clicking this button (1 OK, 2 Cancel, 6 Yes, 7 No)
  // once it shows (what a person does; the self-test uses it).
  void ClickNextBox(int answer) { boxClicks_.push_back(answer); }
  // Without a person (the self-check): a box nobody asked to click is not shown but told on
  // standard error and left unanswered, so the module ends the action instead of waiting.
  void SetUnattended(bool v) { unattended_ = v; }
  int UnexpectedBoxes() const { return unexpectedBoxes_; }
  // Works the next modal window when it shows (the self-check uses it).
  void WhenModal(std::function<void(Node&)> work) { modalWork_.push_back(std::move(work)); }

  // Fills a Qt menu with the items under a menu item of the mirror (sub-menus, separators,
  // checks, short cuts); a chosen item goes to the module once the menu has closed.
  void FillMenu(QMenu* qmenu, Node& item);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend struct Kinds;
  static void Listener(const yzview_event* events, int count, void* context);
  static int Box(const char* caption, const char* text, int icon, unsigned buttons, void* context);
  static void Modal(yzview_id window, void* context);
  void Created(const yzview_event& e);
  void Destroyed(yzview_id id);
  void Changed(const yzview_event& e);
  void ShownOrHidden(Node& n, bool shown, bool modal);
  void Reparent(Node& n, yzview_id parent);
  void ApplyFocus();
  void ScheduleTimers();
  void RunTimers();
  void PopupMenu(Node& menu);
  bool KeyToModule(Node& target, QKeyEvent* key);

  std::map<yzview_id, Node> nodes_;
  QHash<QObject*, yzview_id> byWidget_;
  QPointer<QWidget> host_;
  QTimer timer_;
  yzview_id focus_ = 0, focusWindow_ = 0;
  int boxDepth_ = 0, boxesShown_ = 0;
  bool applying_ = false, unattended_ = false;
  int unexpectedBoxes_ = 0;
  std::string lastError_;
  std::vector<int> boxClicks_;
  std::vector<std::function<void(Node&)>> modalWork_;
  mutable std::map<std::string, QColor> colours_;
};

}  // namespace yzgui
