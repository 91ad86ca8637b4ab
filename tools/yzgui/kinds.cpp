// The control kinds: which Qt widget draws each toolkit kind, how a property shows on it and
// which of its signals goes back to the module as input. A kind is one row of kKinds: a make
// function and an apply function; what every control shares (bounds, visibility, enabled,
// font, colours, hint) is applied by ApplyCommon before the kind's own apply.
#include "kinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QImage>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

#include "front.h"

namespace yzgui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "打印(&P)" keeps its accelerator for buttons (Qt underlines the letter); labels show it too.
QString Caption(const std::string& s) { return Q(s); }

// The font of the module's text "name,height,colour[,Bold]...", with CJK faces after it so
// Chinese shows when the named face (宋体) is missing.
QFont FontOf(const std::string& text) {
  // The parts are the face, the height (sign dropped; 0 keeps Qt's size), the colour (read by
  // ApplyCommon, not here), and then style words from the fourth part on. Fewer than two parts
  // gives Qt's default font. "Arial,-12,c,Bold" gives Arial, then the CJK faces, at 12 px and
  // bold.
  QStringList parts = Q(text).split(',');
  QFont f;
  if (parts.size() < 2) return f;
  f.setFamilies({parts[0], "Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei", "Noto Sans"});
  int h = std::abs(parts[1].toInt());
  if (h > 0) f.setPixelSize(h);
  for (int i = 3; i < parts.size(); ++i) {
    if (parts[i] == "Bold") f.setBold(true);
    if (parts[i] == "Italic") f.setItalic(true);
    if (parts[i] == "Underline") f.setUnderline(true);
    if (parts[i] == "StrikeOut") f.setStrikeOut(true);
  }
  return f;
}

// A shape drawn as the module describes it.
class ShapeWidget : public QWidget {
 public:
  using QWidget::QWidget;
  // These stay the defaults until ApplyShape sets them; an unknown type string draws a rectangle.
  QColor brush = Qt::white, pen = Qt::black;
  std::string type = "stRectangle";

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setBrush(brush);
    p.setPen(pen);
    // The rect is shrunk by one pixel so the pen's right and bottom edges stay inside the widget.
    QRect r = rect().adjusted(0, 0, -1, -1);
    // Square and circle types draw in the largest centred square. A 100x60 widget gives a 99x59
    // rect and a 59x59 square at x 20.
    if (type == "stSquare" || type == "stRoundSquare" || type == "stCircle") {
      int s = std::min(r.width(), r.height());
      r = QRect(r.x() + (r.width() - s) / 2, r.y() + (r.height() - s) / 2, s, s);
    }
    if (type == "stEllipse" || type == "stCircle") p.drawEllipse(r);
    else if (type == "stRoundRect" || type == "stRoundSquare") p.drawRoundedRect(r, 4, 4);
    else p.drawRect(r);
  }
};

// ---- make functions: the widget of a node, under `parent`

QWidget* MakeContainer(Front&, Node&, QWidget* parent) {
  // A plain frame for kinds that show only their children and the common properties.
  auto* w = new QFrame(parent);
  return w;
}

QWidget* MakePanel(Front&, Node&, QWidget* parent) {
  auto* w = new QLabel(parent);  // a panel shows its caption centred behind its children
  w->setAlignment(Qt::AlignCenter);
  return w;
}

QWidget* MakeLabel(Front&, Node& n, QWidget* parent) {
  auto* w = new QLabel(parent);
  // A status label differs from a label only by its sunken frame.
  if (n.kind == "StatusLabel") w->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return w;
}

QWidget* MakeEdit(Front&, Node&, QWidget* parent) {
  auto* w = new QLineEdit(parent);
  w->setContextMenuPolicy(Qt::NoContextMenu);  // the module's popup menu opens instead
  return w;
}

QWidget* MakeButton(Front& f, Node& n, QWidget* parent) {
  auto* w = new QPushButton(parent);
  // Not auto-default, so Qt does not click it on Enter; Enter reaches the module as a key.
  w->setAutoDefault(false);
  yzview_id id = n.id;
  QObject::connect(w, &QPushButton::clicked, &f, [&f, id] { f.Input("click", [&] { return f.api.click(id); }); });
  return w;
}

QWidget* MakeCheckBox(Front& f, Node& n, QWidget* parent) {
  QAbstractButton* w = n.kind == "RadioButton" ? static_cast<QAbstractButton*>(new QRadioButton(parent))
                                              : static_cast<QAbstractButton*>(new QCheckBox(parent));
  // Not auto-exclusive, because which button is checked is the module's, shown again after each
  // click.
  w->setAutoExclusive(false);
  yzview_id id = n.id;
  QObject::connect(w, &QAbstractButton::clicked, &f, [&f, id] {
    f.Input("click", [&] { return f.api.click(id); });
    // Qt turned the box itself: it shows the module's state again.
    if (Node* node = f.Find(id)) Kinds::Apply(f, *node, node->kind == "RadioButton" ? "Checked" : "State");
  });
  return w;
}

QWidget* MakeRadioGroup(Front&, Node&, QWidget* parent) {
  return new QGroupBox(parent);
}

// A combo box whose list the module opened (Alt+Down) shows its Qt list, and a Qt list the
// person closes closes the module's. A lookup combo box reads its list's rows from the module
// when its list opens.
class Combo : public QComboBox {
 public:
  Combo(Front& f, yzview_id id, bool lookup, QWidget* parent) : QComboBox(parent), f_(f), id_(id), lookup_(lookup) {}
  // A lookup combo's items are refilled from the module's ListItems (newline-separated, empty
  // lines dropped). Signals are blocked while it is cleared and refilled. The shown text is
  // selected again, or index -1 when it is not in the new list.
  void showPopup() override {
    if (lookup_) {
      const char* items = f_.api.get(id_, "ListItems");
      QSignalBlocker block(this);
      QString shown = currentText();
      clear();
      addItems(QString::fromUtf8(items ? items : "").split('\n', Qt::SkipEmptyParts));
      setCurrentIndex(findText(shown));
    }
    QComboBox::showPopup();
  }
  // The module is told only when it still has its list down. A close the module asked for through
  // DroppedDown False therefore sends nothing back.
  void hidePopup() override {
    QComboBox::hidePopup();
    const char* down = f_.api.get(id_, "DroppedDown");
    if (down && std::strcmp(down, "True") == 0)
      f_.Input("close up", [&] { return f_.api.set(id_, "DroppedDown", "False"); });
  }

 private:
  Front& f_;
  yzview_id id_;
  bool lookup_;
};

QWidget* MakeCombo(Front& f, Node& n, QWidget* parent) {
  auto* w = new Combo(f, n.id, n.kind == "DBLookupComboBox", parent);
  yzview_id id = n.id;
  // activated fires only on a person's choice, not on setCurrentIndex, so ApplyCombo's updates are
  // not echoed.
  QObject::connect(w, &QComboBox::activated, &f, [&f, id](int index) {
    f.Input("select", [&] { return f.api.select(id, index); });
  });
  return w;
}

QWidget* MakeList(Front& f, Node& n, QWidget* parent) {
  auto* w = new QListWidget(parent);
  yzview_id id = n.id;
  // itemClicked fires on a person's click, not on setCurrentRow, so ApplyList sends nothing back.
  QObject::connect(w, &QListWidget::itemClicked, &f, [&f, id, w](QListWidgetItem* item) {
    int row = w->row(item);
    f.Input("select", [&] { return f.api.select(id, row); });
  });
  return w;
}

QWidget* MakeToolButton(Front& f, Node& n, QWidget* parent) {
  auto* w = new QToolButton(parent);
  w->setToolButtonStyle(Qt::ToolButtonTextOnly);
  w->setFocusPolicy(Qt::NoFocus);  // a tool button leaves the focus where it is
  yzview_id id = n.id;
  QObject::connect(w, &QToolButton::clicked, &f, [&f, id] { f.Input("click", [&] { return f.api.click(id); }); });
  return w;
}

// ChildAdded appends children to this row in join order; the module's bounds for them are not
// used.
QWidget* MakeToolBar(Front&, Node&, QWidget* parent) {
  auto* w = new QFrame(parent);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(1);
  row->setAlignment(Qt::AlignLeft);
  return w;
}

// The widget holds a tab bar and a client that the pages go under. ApplyPageControl lays both out,
// and a tab's index is its position in page order.
QWidget* MakePageControl(Front& f, Node& n, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* tabs = new QTabBar(w);
  tabs->setObjectName("tabs");
  tabs->setFocusPolicy(Qt::NoFocus);
  tabs->setExpanding(false);
  auto* client = new QWidget(w);
  client->setObjectName("client");
  n.client = client;
  yzview_id id = n.id;
  QObject::connect(tabs, &QTabBar::tabBarClicked, &f, [&f, id](int index) {
    // tabBarClicked reports -1 for a click outside any tab, and that index is skipped.
    if (index >= 0) f.Input("select", [&] { return f.api.select(id, index); });
  });
  return w;
}

QWidget* MakeShape(Front&, Node&, QWidget* parent) { return new ShapeWidget(parent); }

QWidget* MakeProgress(Front&, Node&, QWidget* parent) {
  auto* w = new QProgressBar(parent);
  w->setTextVisible(false);
  return w;
}

QWidget* MakeGrid(Front& f, Node& n, QWidget* parent) {
  auto* w = new QTableWidget(parent);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the module edits cells
  w->setSelectionMode(QAbstractItemView::NoSelection);    // and colours the current one
  w->verticalHeader()->setVisible(false);
  w->horizontalHeader()->setHighlightSections(false);
  w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the module scrolls its rows
  yzview_id id = n.id;
  // The Qt column is mapped back to the module's column, because hidden columns are not in the
  // table. The last argument is 0 for a single click and 1 for a double click.
  QObject::connect(w, &QTableWidget::cellClicked, &f, [&f, id](int row, int col) {
    f.Input("cell", [&] { return f.api.grid_cell(id, row, Kinds::GridColumn(f, id, col), 0); });
  });
  QObject::connect(w, &QTableWidget::cellDoubleClicked, &f, [&f, id](int row, int col) {
    f.Input("cell", [&] { return f.api.grid_cell(id, row, Kinds::GridColumn(f, id, col), 1); });
  });
  return w;
}

// A window: its main menu's bar (when it has one) above the client area its controls sit in.
QWidget* MakeForm(Front&, Node& n, QWidget*) {
  // The parent argument is ignored: every form starts as a top-level window, and ShownOrHidden
  // parents it later. ApplyForm fills the layout's menu-bar slot.
  auto* w = new QWidget(nullptr, Qt::Window);
  w->setAutoFillBackground(true);
  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  auto* client = new QWidget(w);
  client->setObjectName("client");
  box->addWidget(client);
  n.client = client;
  return w;
}

// ---- apply functions: one property of the node onto its widget

void ApplyForm(Front& f, Node& n, const std::string& p, QWidget* w) {
  if (p == "Caption") w->setWindowTitle(Q(n.Prop("Caption")));
  if (p != "Menu") return;
  // The main menu: a bar of its top items, each dropping down the items under it (filled
  // afresh from the mirror as it opens), captions with their accelerators.
  QLayout* box = w->layout();
  // The old bar is deleted and rebuilt on every Menu change. Menu names a menu node in the same
  // window.
  delete box->menuBar();
  box->setMenuBar(nullptr);
  Node* menu = f.FindByName(n.name, n.Prop("Menu"));
  if (!menu) return;
  auto* bar = new QMenuBar(w);
  box->setMenuBar(bar);
  // The menu's direct children are roots, and their children are the bar's items, as PopupMenu
  // reads them.
  for (yzview_id r : menu->children)
    if (Node* root = f.Find(r))
      for (yzview_id c : root->children) {
        Node* top = f.Find(c);
        if (!top || top->Prop("Visible") == "False") continue;
        yzview_id id = top->id;
        // A top item without children is a plain bar action that sends its menu call at once.
        if (top->children.empty()) {
          QAction* a = bar->addAction(Q(top->Prop("Caption")));
          a->setEnabled(top->Prop("Enabled") != "False");
          QObject::connect(a, &QAction::triggered, &f, [&f, id] { f.Input("menu", [&] { return f.api.menu(id); }); });
          continue;
        }
        QMenu* drop = bar->addMenu(Q(top->Prop("Caption")));
        // The drop-down is refilled each time it opens, so it shows the items' current captions,
        // checks and visibility.
        QObject::connect(drop, &QMenu::aboutToShow, &f, [&f, id, drop] {
          drop->clear();
          if (Node* item = f.Find(id)) f.FillMenu(drop, *item);
        });
      }
}

void ApplyLabel(Front&, Node& n, const std::string& p, QWidget* w) {
  // Single ampersands are removed and each "&&" becomes one "&", with \x01 holding the doubled
  // ones aside. "Save && &Exit" shows as "Save & Exit".
  if (p == "Caption") static_cast<QLabel*>(w)->setText(Q(n.Prop("Caption")).replace("&&", "\x01").remove('&').replace("\x01", "&"));
}

void ApplyPanel(Front& f, Node& n, const std::string& p, QWidget* w) {
  auto* l = static_cast<QLabel*>(w);
  if (p == "Caption") l->setText(Q(n.Prop("Caption")));
  if (p == "BevelOuter") {
    std::string b = n.Prop("BevelOuter");
    // bvNone shows no frame, bvLowered a sunken panel, and any other value a raised panel.
    l->setFrameStyle(b == "bvNone" ? QFrame::NoFrame
                                   : QFrame::Panel | (b == "bvLowered" ? QFrame::Sunken : QFrame::Raised));
  }
  (void)f;
}

void ApplyEdit(Front&, Node& n, const std::string& p, QWidget* w) {
  auto* e = static_cast<QLineEdit*>(w);
  // Edits show DisplayText, and a date picker shows Text. The cursor goes to SelStart, or to the
  // end of the text when SelStart is missing or empty.
  if (p == "DisplayText" || (p == "Text" && n.kind == "DateTimePicker")) {
    e->setText(Q(n.Prop(p)));
    e->setCursorPosition(n.Int("SelStart", e->text().size()));
  }
  if (p == "SelStart" || p == "SelLength") {
    int start = n.Int("SelStart"), length = n.Int("SelLength");
    // A positive length selects from start; otherwise the cursor sits at start.
    if (length > 0) e->setSelection(start, length);
    else e->setCursorPosition(start);
  }
  if (p == "ReadOnly") e->setReadOnly(n.Bool("ReadOnly"));
}

void ApplyButton(Front&, Node& n, const std::string& p, QWidget* w) {
  auto* b = static_cast<QPushButton*>(w);
  if (p == "Caption") b->setText(Caption(n.Prop("Caption")));
  if (p == "Default") b->setDefault(n.Bool("Default"));
}

void ApplyCheck(Front&, Node& n, const std::string& p, QWidget* w) {
  auto* b = static_cast<QAbstractButton*>(w);
  if (p == "Caption") b->setText(Caption(n.Prop("Caption")));
  // A checkbox reads State, so it is tristate only while grayed. A radio button reads Checked.
  if (p == "State" || p == "Checked") {
    if (auto* c = qobject_cast<QCheckBox*>(b)) {
      std::string s = n.Prop("State");  // 0 unchecked, 1 checked, 2 grayed
      c->setTristate(s == "2");
      c->setCheckState(s == "1" ? Qt::Checked : s == "2" ? Qt::PartiallyChecked : Qt::Unchecked);
    } else {
      b->setChecked(n.Bool("Checked"));
    }
  }
}

void ApplyRadioGroup(Front& f, Node& n, const std::string& p, QWidget* w) {
  auto* g = static_cast<QGroupBox*>(w);
  if (p == "Caption") g->setTitle(Q(n.Prop("Caption")));
  // Only properties that change the items or their layout get past here.
  if (p != "Items" && p != "Columns" && p != "ItemIndex" && p != "Width" && p != "Height") return;
  QStringList items = Q(n.Prop("Items")).split('\n', Qt::SkipEmptyParts);
  QList<QRadioButton*> buttons = g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
  // The buttons are rebuilt only when the item count differs or Columns changed; otherwise the
  // existing buttons get new texts.
  if (buttons.size() != items.size() || p == "Columns") {
    for (auto* b : buttons) delete b;
    buttons.clear();
    yzview_id id = n.id;
    for (int i = 0; i < items.size(); ++i) {
      auto* b = new QRadioButton(g);
      b->setAutoExclusive(false);
      b->setFocusPolicy(Qt::NoFocus);
      QObject::connect(b, &QRadioButton::clicked, &f, [&f, id, i] {
        f.Input("select", [&] { return f.api.select(id, i); });
        // The module's ItemIndex is shown again after Qt turned the clicked button.
        if (Node* node = f.Find(id)) Kinds::Apply(f, *node, "ItemIndex");
      });
      buttons.push_back(b);
    }
  }
  // The items in columns, each row an equal part of the box below its caption.
  int index = n.Int("ItemIndex", -1), columns = std::max(1, n.Int("Columns", 1));
  // Buttons fill the columns top to bottom: 5 items in 2 columns give 3 rows, with items 0-2 in
  // the first column and 3-4 in the second.
  int rows = std::max(1, (static_cast<int>(buttons.size()) + columns - 1) / columns);
  // 14 pixels are left for the caption. In a 200x100 box with 2 columns and 3 rows, each cell is
  // 100 wide and (100-14-2)/3 = 28 high.
  int top = 14, cellW = g->width() / columns, cellH = std::max(1, (g->height() - top - 2) / rows);
  for (int i = 0; i < buttons.size(); ++i) {
    buttons[i]->setText(items[i]);
    buttons[i]->setChecked(i == index);
    buttons[i]->setGeometry(6 + (i / rows) * cellW, top + (i % rows) * cellH, cellW - 8, cellH);
    buttons[i]->show();
  }
}

void ApplyCombo(Front&, Node& n, const std::string& p, QWidget* w) {
  auto* c = static_cast<QComboBox*>(w);
  if (p == "Style") {
    // Every style except a drop-down list is editable. The line edit made with it gets no Qt
    // context menu, as edits do not.
    c->setEditable(n.Prop("Style") != "csDropDownList");
    if (c->lineEdit()) c->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
  }
  if (p == "Items") {
    c->clear();
    c->addItems(Q(n.Prop("Items")).split('\n', Qt::SkipEmptyParts));
  }
  // A plain combo selects ItemIndex and then puts Text into its edit; a lookup combo's text is
  // handled below.
  if (n.kind == "ComboBox" && (p == "Items" || p == "ItemIndex" || p == "Text" || p == "Style")) {
    c->setCurrentIndex(n.Int("ItemIndex", -1));
    if (c->isEditable()) c->setEditText(Q(n.Prop("Text")));
  }
  if (p == "DroppedDown") {
    const bool down = n.Prop("DroppedDown") == "True";
    // Qt's list changes only when it differs from the module's DroppedDown.
    if (down && !c->view()->isVisible()) c->showPopup();
    else if (!down && c->view()->isVisible()) c->hidePopup();
  }
  if (n.kind == "DBLookupComboBox" && p == "Text") {  // a lookup combo shows its key's text
    // This one item is replaced by the full list when the list opens in Combo::showPopup.
    c->clear();
    c->addItem(Q(n.Prop("Text")));
    c->setCurrentIndex(0);
  }
}

void ApplyList(Front&, Node& n, const std::string& p, QWidget* w) {
  auto* l = static_cast<QListWidget*>(w);
  if (p == "Items") {
    l->clear();
    l->addItems(Q(n.Prop("Items")).split('\n', Qt::SkipEmptyParts));
  }
  // An ItemIndex of -1, or none, clears the current row.
  if (p == "Items" || p == "ItemIndex") l->setCurrentRow(n.Int("ItemIndex", -1));
}

void ApplyToolButton(Front& f, Node& n, const std::string& p, QWidget* w) {
  auto* b = static_cast<QToolButton*>(w);
  if (p == "Caption") b->setText(Caption(n.Prop("Caption")));
  if (p == "Style" || p == "Caption") {
    std::string s = n.Prop("Style");
    // A separator or divider becomes an empty gap 8 pixels wide; other styles drop the fixed width
    // and get their text's width.
    bool separator = s == "tbsSeparator" || s == "tbsDivider";
    b->setCheckable(s == "tbsCheck");
    b->setAutoRaise(true);
    if (separator) b->setText(QString());
    b->setFixedWidth(separator ? 8 : QWIDGETSIZE_MAX);
    if (!separator) b->setMinimumWidth(b->sizeHint().width());
    // The menu is made once, when the style first becomes tbsDropDown, and removed when it stops
    // being one.
    if (s == "tbsDropDown" && !b->menu()) {
      // The arrow asks the module to drop its menu down; the menu shows what the module has.
      auto* menu = new QMenu(b);
      b->setMenu(menu);
      b->setPopupMode(QToolButton::MenuButtonPopup);
      yzview_id id = n.id;
      QObject::connect(menu, &QMenu::aboutToShow, &f, [&f, id, menu] { Kinds::DropDown(f, id, menu); });
    } else if (s != "tbsDropDown" && b->menu()) {
      b->setPopupMode(QToolButton::DelayedPopup);
      delete b->menu();
      b->setMenu(nullptr);
    }
  }
  if (p == "Down") b->setChecked(n.Bool("Down"));
}

void ApplyPageControl(Front& f, Node& n, const std::string& p, QWidget* w) {
  // The tab bar takes its preferred height across the top and the client gets the rest, never
  // below 0: a height of 300 with a 24-high bar leaves 276.
  if (p == "Width" || p == "Height") {
    auto* tabs = w->findChild<QTabBar*>("tabs");
    int h = tabs->sizeHint().height();
    tabs->setGeometry(0, 0, w->width(), h);
    n.client->setGeometry(0, h, w->width(), std::max(0, w->height() - h));
  }
  if (p == "ActivePageIndex" || p == "Pages") Kinds::Tabs(f, n);
}

void ApplyTabSheet(Front& f, Node& n, const std::string& p, QWidget*) {
  // A page's caption or tab visibility rebuilds its page control's tabs.
  if (p == "Caption" || p == "TabVisible")
    if (Node* pc = f.Find(n.parent); pc && pc->kind == "PageControl") Kinds::Tabs(f, *pc);
}

void ApplyShape(Front& f, Node& n, const std::string& p, QWidget* w) {
  auto* s = static_cast<ShapeWidget*>(w);
  if (p == "Brush.Color") s->brush = f.Colour(n.Prop(p), Qt::white);
  if (p == "PenColor") s->pen = f.Colour(n.Prop(p), Qt::black);
  if (p == "Type") s->type = n.Prop(p);
  // Every property repaints, including those the shape ignores.
  s->update();
}

// A report preview: the page the module shows, drawn from its pixels, in a scrolling area.
QWidget* MakePreview(Front&, Node&, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  // The scroll area owns the page label once setWidget is called.
  auto* page = new QLabel;
  page->setObjectName("page");
  page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  area->setWidget(page);
  area->setBackgroundRole(QPalette::Dark);
  return area;
}

void ApplyPreview(Front& f, Node& n, const std::string& p, QWidget* w) {
  if (p != "PageIndex" && p != "Zoom" && p != "PageCount") return;
  auto* page = static_cast<QLabel*>(static_cast<QScrollArea*>(w)->widget());
  int width = 0, height = 0, stride = 0;
  const unsigned char* pixels = f.api.page_image(n.id, &width, &height, &stride);
  // No pixels, or a size of zero, clears the page.
  if (!pixels || width <= 0 || height <= 0) {
    page->setPixmap(QPixmap());
    page->resize(0, 0);
    return;
  }
  // The pixels are the module's: the image is copied before they go.
  QImage image(pixels, width, height, stride, QImage::Format_ARGB32_Premultiplied);
  page->setPixmap(QPixmap::fromImage(image.copy()));
  page->resize(width, height);
}

void ApplyProgress(Front&, Node& n, const std::string& p, QWidget* w) {
  auto* b = static_cast<QProgressBar*>(w);
  // Min falls back to 0 and Max to 100 when unset.
  if (p == "Min" || p == "Max") b->setRange(n.Int("Min"), n.Int("Max", 100));
  if (p == "Position") b->setValue(n.Int("Position"));
}

void ApplyGroupBox(Front&, Node& n, const std::string& p, QWidget* w) {
  if (p == "Caption") static_cast<QGroupBox*>(w)->setTitle(Q(n.Prop("Caption")));
}

QWidget* MakeGroupBox(Front&, Node&, QWidget* parent) { return new QGroupBox(parent); }

// A cell's picture by its name: the drug check's results as coloured marks (passed green, hint
// blue, warning orange, contraindication red, not checked grey); any other name as a grey mark.
QIcon PictureIcon(const QString& name) {
  // Each name's icon is made once and kept for the rest of the run.
  static QHash<QString, QIcon> made;
  if (auto it = made.find(name); it != made.end()) return *it;
  QColor colour = name == "通过" ? QColor(0x2e, 0x9d, 0x3a)
                  : name == "提示" ? QColor(0x2f, 0x6f, 0xd6)
                  : name == "警告" ? QColor(0xf0, 0x8c, 0x00)
                  : name == "禁忌" ? QColor(0xd0, 0x21, 0x21)
                                   : QColor(0x9a, 0x9a, 0x9a);
  // A 12-pixel transparent pixmap with a 10-pixel disc inset by one pixel and outlined a shade
  // darker.
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(colour.darker(130));
  painter.drawEllipse(1, 1, 10, 10);
  painter.end();
  return made[name] = QIcon(pixmap);
}

void ApplyGrid(Front& f, Node& n, const std::string& p, QWidget* w) {
  auto* t = static_cast<QTableWidget*>(w);
  if (p == "Options") t->horizontalHeader()->setVisible(n.Int("Options") & 2);  // dgTitles
  if (p != "Rows") return;
  // Rows is a JSON object. Its "columns" entries carry visible, title and width; its "rows" are
  // arrays of cells indexed by module column, with text, bg, fg, check and picture.
  QJsonObject rows = QJsonDocument::fromJson(QByteArray::fromStdString(n.Prop("Rows"))).object();
  QJsonArray columns = rows["columns"].toArray(), data = rows["rows"].toArray();
  std::vector<int> shown;  // the module's column of each Qt column
  for (int c = 0; c < columns.size(); ++c)
    if (columns[c].toObject()["visible"].toBool()) shown.push_back(c);
  t->setColumnCount(static_cast<int>(shown.size()));
  t->setRowCount(static_cast<int>(data.size()));
  QStringList titles;
  for (size_t q = 0; q < shown.size(); ++q) {
    QJsonObject col = columns[shown[q]].toObject();
    titles << col["title"].toString();
    t->setColumnWidth(static_cast<int>(q), col["width"].toInt());
  }
  t->setHorizontalHeaderLabels(titles);
  for (int r = 0; r < data.size(); ++r) {
    QJsonArray row = data[r].toArray();
    for (size_t q = 0; q < shown.size(); ++q) {
      QJsonObject cell = row[shown[q]].toObject();
      auto* item = t->item(r, static_cast<int>(q));
      // Existing items are reused, since setRowCount and setColumnCount have already dropped any
      // surplus.
      if (!item) t->setItem(r, static_cast<int>(q), item = new QTableWidgetItem);
      item->setText(cell["text"].toString());
      // bg and fg are QRgb values, and a missing one reads as 0, which gives black.
      item->setBackground(QColor::fromRgb(static_cast<QRgb>(cell["bg"].toInt())));
      item->setForeground(QColor::fromRgb(static_cast<QRgb>(cell["fg"].toInt())));
      // A check of -1, or none, removes the check box; 0 shows unchecked and any other value
      // checked.
      int check = cell["check"].toInt(-1);
      if (check >= 0) item->setData(Qt::CheckStateRole, check ? Qt::Checked : Qt::Unchecked);
      else item->setData(Qt::CheckStateRole, QVariant());
      QString picture = cell["picture"].toString();
      item->setIcon(picture.isEmpty() ? QIcon() : PictureIcon(picture));
      item->setToolTip(picture);
    }
  }
  // Records the module's column for each Qt column. With column 1 of 0-3 hidden it reads "0,2,3,",
  // so GridColumn turns Qt column 1 into module column 2.
  n.props["QtColumns"].clear();
  for (int c : shown) n.props["QtColumns"] += std::to_string(c) + ",";
  (void)f;
}

// make creates the widget under the given parent. apply may be null for kinds that take only the
// common properties.
struct KindDef {
  const char* kind;
  QWidget* (*make)(Front&, Node&, QWidget*);
  void (*apply)(Front&, Node&, const std::string&, QWidget*);
};

// One row per toolkit kind. Kinds with no row (menus, their items) have no widget.
const KindDef kKinds[] = {
    {"Form", MakeForm, ApplyForm},
    {"Label", MakeLabel, ApplyLabel},
    {"StatusLabel", MakeLabel, ApplyLabel},
    {"Edit", MakeEdit, ApplyEdit},
    {"DateTimePicker", MakeEdit, ApplyEdit},
    {"CheckBox", MakeCheckBox, ApplyCheck},
    {"RadioButton", MakeCheckBox, ApplyCheck},
    {"RadioGroup", MakeRadioGroup, ApplyRadioGroup},
    {"ComboBox", MakeCombo, ApplyCombo},
    {"DBLookupComboBox", MakeCombo, ApplyCombo},
    {"ListBox", MakeList, ApplyList},
    {"Button", MakeButton, ApplyButton},
    {"ToolButton", MakeToolButton, ApplyToolButton},
    {"ToolBar", MakeToolBar, nullptr},
    {"Panel", MakePanel, ApplyPanel},
    {"GroupBox", MakeGroupBox, ApplyGroupBox},
    {"PageControl", MakePageControl, ApplyPageControl},
    {"TabSheet", MakeContainer, ApplyTabSheet},
    {"Shape", MakeShape, ApplyShape},
    {"Image", MakeLabel, nullptr},
    {"ProgressBar", MakeProgress, ApplyProgress},
    {"ReportPreview", MakePreview, ApplyPreview},
    {"Splitter", MakeContainer, nullptr},
    {"DBGrid", MakeGrid, ApplyGrid},
    {"WinControl", MakeContainer, nullptr},
    {"Control", MakeContainer, nullptr},
};

const KindDef* DefOf(const std::string& kind) {
  // An exact, case-sensitive linear search over kKinds.
  for (auto& k : kKinds)
    if (kind == k.kind) return &k;
  return nullptr;
}

}  // namespace

// Null for kinds without a row. client defaults to the widget itself unless the make function set
// an inner area, as forms and page controls do.
QWidget* Kinds::Make(Front& f, Node& n, QWidget* parent) {
  const KindDef* def = DefOf(n.kind);
  if (!def) return nullptr;
  QWidget* w = def->make(f, n, parent);
  w->setObjectName(Q(n.name));
  if (!n.client) n.client = w;
  return w;
}

bool Kinds::Drawn(const std::string& kind) { return DefOf(kind) != nullptr; }

// The module's Width and Height are the client area, and a menu bar adds its preferred height:
// 400x300 with a 22-high bar gives 400x322.
QSize Kinds::FormSize(Node& n) {
  QSize client(n.Int("Width"), n.Int("Height"));
  if (QWidget* w = n.widget; w && w->layout() && w->layout()->menuBar())
    client.rheight() += w->layout()->menuBar()->sizeHint().height();
  return client;
}

void Kinds::Apply(Front& f, Node& n, const std::string& p) {
  QWidget* w = n.widget;
  if (!w) return;
  // The widget's signals are blocked while it is updated, so setting its state does not raise the
  // signals that send input to the module. The common properties are applied first.
  QSignalBlocker block(w);
  ApplyCommon(f, n, p, w);
  if (const KindDef* def = DefOf(n.kind); def && def->apply) def->apply(f, n, p, w);
}

void Kinds::ApplyCommon(Front& f, Node& n, const std::string& p, QWidget* w) {
  Node* parent = f.Find(n.parent);
  bool inToolBar = parent && parent->kind == "ToolBar";
  if (p == "Left" || p == "Top" || p == "Width" || p == "Height") {
    if (n.kind == "Form") {
      if (!w->isWindow()) return;  // an embedded window fills its host
      w->resize(FormSize(n));
    } else if (inToolBar) {
      // A tool bar lines its buttons up (the module gives them no bounds); a bar inside a
      // bar sizes to its buttons.
      if (n.kind != "ToolBar") w->setFixedHeight(n.Int("Height") > 0 ? n.Int("Height") : parent->Int("ButtonHeight", 22));
    } else {
      // An unaligned control placed straight on a form moves down by the tab strips of the page
      // controls it lies over.
      int down = parent && parent->kind == "Form" && n.Prop("Align") == "alNone"
                     ? f.PageOffset(*parent, n.Int("Left"), n.Int("Top"), n.id)
                     : 0;
      w->setGeometry(n.Int("Left"), n.Int("Top") + down, n.Int("Width"), n.Int("Height"));
    }
  }
  // A form's visibility comes from the shown and hidden events, not from this property.
  if (p == "Visible" && n.kind != "Form") w->setVisible(n.Bool("Visible"));
  if (p == "Enabled") w->setEnabled(n.Bool("Enabled"));
  if (p == "Hint") w->setToolTip(Q(n.Prop("Hint")));
  // A font the parent has already comes to the widget from its parent.
  if (p == "Font" && !(parent && parent->widget && parent->Prop("Font") == n.Prop("Font") &&
                       !w->testAttribute(Qt::WA_SetFont)))
    w->setFont(FontOf(n.Prop("Font")));
  if (p == "Color" || p == "Font") {
    // Fields colour their Base, the text area, instead of Window.
    bool field = n.kind == "Edit" || n.kind == "ComboBox" || n.kind == "ListBox" || n.kind == "DBGrid" ||
                 n.kind == "DateTimePicker" || n.kind == "DBLookupComboBox";
    // A container or label of its parent's colours shows through to the parent.
    if (!field && parent && parent->widget && parent->kind != "Form" && parent->Prop("Color") == n.Prop("Color") &&
        parent->Prop("Font") == n.Prop("Font") && !w->testAttribute(Qt::WA_SetPalette)) {
      w->setAutoFillBackground(false);
      return;
    }
    QPalette pal = w->palette();
    QColor back = f.Colour(n.Prop("Color"), pal.color(QPalette::Window));
    pal.setColor(field ? QPalette::Base : QPalette::Window, back);
    QStringList parts = Q(n.Prop("Font")).split(',');
    // The font's third part is the text colour, set on the window, text and button text roles.
    if (parts.size() >= 3) {
      QColor text = f.Colour(parts[2].toStdString(), pal.color(QPalette::WindowText));
      pal.setColor(QPalette::WindowText, text);
      pal.setColor(QPalette::Text, text);
      pal.setColor(QPalette::ButtonText, text);
    }
    w->setPalette(pal);
    bool fills = n.kind == "Form" || n.kind == "Panel" || n.kind == "Label" || n.kind == "StatusLabel" ||
                 n.kind == "TabSheet" || n.kind == "WinControl";
    // Only forms, panels, labels, status labels, tab sheets and plain win controls fill their
    // background; a label coloured clBtnFace does not.
    w->setAutoFillBackground(fills && !(n.kind == "Label" && n.Prop("Color") == "clBtnFace"));
  }
}

void Kinds::ChildAdded(Front& f, Node& parent, Node& child) {
  // Tool bar children join the row in join order, and a page control rebuilds its tabs.
  if (parent.kind == "ToolBar" && parent.widget && child.widget) {
    static_cast<QHBoxLayout*>(parent.widget->layout())->addWidget(child.widget);
  }
  if (parent.kind == "PageControl") Tabs(f, parent);
}

// The tabs of a page control: one per page in page order, hidden ones kept hidden.
void Kinds::Tabs(Front& f, Node& pc) {
  if (!pc.widget) return;
  auto* tabs = pc.widget->findChild<QTabBar*>("tabs");
  QSignalBlocker block(tabs);
  std::vector<Node*> pages;
  for (yzview_id c : pc.children)
    if (Node* child = f.Find(c); child && child->kind == "TabSheet") pages.push_back(child);
  // Pages are ordered by PageIndex. stable_sort keeps join order among equal values, and pages
  // without one all read 0.
  std::stable_sort(pages.begin(), pages.end(),
                   [](Node* a, Node* b) { return a->Int("PageIndex") < b->Int("PageIndex"); });
  while (tabs->count() > static_cast<int>(pages.size())) tabs->removeTab(tabs->count() - 1);
  while (tabs->count() < static_cast<int>(pages.size())) tabs->addTab(QString());
  for (size_t i = 0; i < pages.size(); ++i) {
    tabs->setTabText(static_cast<int>(i), Q(pages[i]->Prop("Caption")).remove('&'));
    tabs->setTabVisible(static_cast<int>(i), pages[i]->Prop("TabVisible") != "False");
  }
  // An ActivePageIndex out of range leaves the current tab as it was.
  int active = pc.Int("ActivePageIndex", -1);
  if (active >= 0 && active < tabs->count()) tabs->setCurrentIndex(active);
  // The layout is redone because the bar's height may change with its tabs.
  ApplyPageControl(f, pc, "Width", pc.widget);
}

int Kinds::GridColumn(Front& f, yzview_id grid, int qtColumn) {
  Node* n = f.Find(grid);
  if (!n) return qtColumn;
  QStringList cols = Q(n->Prop("QtColumns")).split(',', Qt::SkipEmptyParts);
  // Falls back to the Qt column when the grid is unknown, when QtColumns is not yet set (before
  // the first Rows), or when the column lies outside the mapping.
  return qtColumn >= 0 && qtColumn < cols.size() ? cols[qtColumn].toInt() : qtColumn;
}

void Kinds::DropDown(Front& f, yzview_id button, QMenu* menu) {
  menu->clear();
  Node* b = f.Find(button);
  Node* window = b ? f.WindowOf(b) : nullptr;
  // The menu is looked up by the button's DropdownMenu name within the button's window.
  Node* m = window ? f.FindByName(window->name, b->Prop("DropdownMenu")) : nullptr;
  if (!m) return;
  // This Qt menu shows the module's: the module's opening must not show another.
  m->props["QtShowing"] = "True";
  yzview_id menuId = m->id;
  // The module runs its drop-down (it may change the items), then the menu shows them.
  f.Input("dropdown", [&] { return f.api.dropdown(button); });
  if (Node* mn = f.Find(menuId))
    for (yzview_id c : mn->children)
      if (Node* root = f.Find(c)) f.FillMenu(menu, *root);
  // Each opening adds one connection, and SingleShotConnection removes it after one hide.
  QObject::connect(menu, &QMenu::aboutToHide, &f, [&f, menuId] {
    // Without a choice the module's menu closes too (a choice closes it first).
    QTimer::singleShot(0, &f, [&f, menuId] {
      if (Node* mn = f.Find(menuId); mn && mn->Bool("Open")) f.Input("dismiss", [&] { return f.api.dismiss(menuId); });
      // QtShowing is cleared after the dismiss, so a reopening during the dismiss call does not
      // open a second Qt menu.
      if (Node* mn = f.Find(menuId)) mn->props.erase("QtShowing");
    });
  }, Qt::SingleShotConnection);
}

}  // namespace yzgui
