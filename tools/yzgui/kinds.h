// The control kinds of the Qt front end (kinds.cpp): the widget each toolkit kind is drawn
// with and how its properties show. docs/frontend.md says how to add one.
#pragma once
#include <string>

#include "yzview.h"

class QMenu;
class QSize;
class QWidget;

namespace yzgui {

class Front;
struct Node;

struct Kinds {
  // The widget of a node (null for kinds not drawn: menus and their items), under `parent`.
  static QWidget* Make(Front& f, Node& n, QWidget* parent);
  static bool Drawn(const std::string& kind);
  // A window's size on screen: the module's size of its client area, and its menu bar.
  static QSize FormSize(Node& n);
  // Shows property `p` of the node (its value is in n.props) on its widget.
  static void Apply(Front& f, Node& n, const std::string& p);
  // A child joined the node (tool bars line their buttons up, page controls make tabs).
  static void ChildAdded(Front& f, Node& parent, Node& child);
  static void Tabs(Front& f, Node& pageControl);
  // The module's column of a grid's Qt column (hidden columns are not drawn).
  static int GridColumn(Front& f, yzview_id grid, int qtColumn);
  // The drop-down arrow of a tool button: the module drops the menu down, `menu` shows it.
  static void DropDown(Front& f, yzview_id button, QMenu* menu);

 private:
  static void ApplyCommon(Front& f, Node& n, const std::string& p, QWidget* w);
};

}  // namespace yzgui
