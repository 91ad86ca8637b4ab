// The self-check of the Qt front end, run by the test suite under Xvfb: the entry window on
// the demo patient, worked only through the Qt widgets (mouse clicks, typed keys, the Qt
// boxes' buttons), each step checked against the module's own state, the widgets compared
// with the module for every control, and a picture of the window kept.
#include "check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <functional>

#include "front.h"

namespace yzgui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
// Removes accelerator ampersands the way a caption shows them: a single "&" goes and "&&" becomes
// one "&". For example, "&Save && Exit" becomes "Save & Exit". The \x01 placeholder keeps the
// doubled pair from being removed along with the single ones.
QString Plain(const std::string& caption) { return Q(caption).replace("&&", "\x01").remove('&').replace("\x01", "&"); }

// When the module answers null, the result is the module's last error in angle brackets, not an
// empty string. A failed read then shows up in a mismatch message and never matches an empty
// widget text by accident.
std::string Get(Front& f, yzview_id id, const char* property) {
  const char* v = f.api.get(id, property);
  return v ? v : std::string("<") + f.api.last_error() + ">";
}

// What a grid's Qt table shows against what the module draws now.
void CompareGrid(Front& f, Node& n, QTableWidget* t, std::vector<std::string>& out) {
  // If the Rows property is not valid JSON, object() is empty, so columns and rows are empty
  // arrays. The table must then be 0x0 to match.
  QJsonObject rows = QJsonDocument::fromJson(QByteArray::fromStdString(Get(f, n.id, "Rows"))).object();
  QJsonArray columns = rows["columns"].toArray(), data = rows["rows"].toArray();
  std::vector<int> shown;
  // Only columns marked visible become Qt columns, so table column q stands for module column
  // shown[q]. For example, visibility false, true, true gives shown {1,2}, and table column 0 is
  // compared with module column 1.
  for (int c = 0; c < columns.size(); ++c)
    if (columns[c].toObject()["visible"].toBool()) shown.push_back(c);
  // A size mismatch is reported once and the cell loop is skipped, since rows and columns would no
  // longer line up.
  if (t->rowCount() != data.size() || t->columnCount() != static_cast<int>(shown.size())) {
    out.push_back(n.name + ": " + std::to_string(t->rowCount()) + "x" + std::to_string(t->columnCount()) +
                  " cells shown, the module draws " + std::to_string(data.size()) + "x" + std::to_string(shown.size()));
    return;
  }
  for (int r = 0; r < data.size(); ++r)
    for (size_t q = 0; q < shown.size(); ++q) {
      QJsonObject cell = data[r].toArray()[shown[q]].toObject();
      QTableWidgetItem* item = t->item(r, static_cast<int>(q));
      QString text = item ? item->text() : QString();
      // The alpha byte is masked off because the module's bg value is compared as plain RGB. A
      // missing item counts as empty text on background 0.
      QRgb bg = item ? item->background().color().rgb() & 0xFFFFFF : 0;
      // The message names the module's column index (shown[q]) and quotes only the texts, even
      // when only the backgrounds differ.
      if (text != cell["text"].toString() || bg != static_cast<QRgb>(cell["bg"].toInt()))
        out.push_back(n.name + " cell " + std::to_string(r) + "," + std::to_string(shown[q]) + ": shows \"" +
                      text.toStdString() + "\", the module draws \"" + cell["text"].toString().toStdString() + "\"");
    }
}

}  // namespace

// Compares every node whose window is windowName's window, skipping the Form nodes themselves. The
// empty control name makes FindByName answer the window node.
std::vector<std::string> MirrorDifferences(Front& f, const std::string& windowName) {
  std::vector<std::string> out;
  Node* window = f.FindByName(windowName, "");
  if (!window) return {"no window " + windowName + " is mirrored"};
  int compared = 0;
  for (auto& [id, node] : f.Nodes()) {
    // Nodes() yields const entries, but WindowOf, Find and the comparisons below take a Node&.
    Node& n = const_cast<Node&>(node);
    if (f.WindowOf(&n) != window || n.kind == "Form") continue;
    if (!n.widget) {
      // Menus and menu items may have no widget of their own; any other control without a widget
      // is reported as a difference.
      if (n.kind != "MainMenu" && n.kind != "PopupMenu" && n.kind != "MenuItem")
        out.push_back(n.name + " (" + n.kind + "): no widget");
      continue;
    }
    ++compared;
    QWidget* w = n.widget;
    auto differ = [&](const char* what, const QString& shown, const std::string& held) {
      if (shown != Q(held))
        out.push_back(n.name + " " + what + ": shows \"" + shown.toStdString() + "\", the module holds \"" + held + "\"");
    };
    // Both sides are compared as the module's "True"/"False" text. isHidden reflects the widget's
    // own hidden flag, so a control whose parent is hidden still reads "True" if it was not hidden
    // itself.
    differ("Visible", w->isHidden() ? "False" : "True", Get(f, n.id, "Visible"));
    // WA_ForceDisabled is set only by the widget's own setEnabled(false), not by a disabled
    // parent. That matches the module's per-control Enabled.
    differ("Enabled", w->testAttribute(Qt::WA_ForceDisabled) ? "False" : "True", Get(f, n.id, "Enabled"));
    Node* parent = f.Find(n.parent);
    // Controls on a ToolBar skip the bounds check; only their text-like state is compared.
    if (!(parent && parent->kind == "ToolBar")) {
      QRect g = w->geometry();
      // Unaligned controls placed directly on a Form are shifted back by the page offset before
      // comparing. For example, if PageOffset answers 40, a widget at y 140 is compared as Top
      // 100.
      if (parent && parent->kind == "Form" && n.Prop("Align") == "alNone")
        g.translate(0, -f.PageOffset(*parent, n.Int("Left"), n.Int("Top"), n.id));
      // Both sides become "x,y,width,height", so one line reports all four bounds.
      differ("bounds", QString("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()),
             Get(f, n.id, "Left") + "," + Get(f, n.id, "Top") + "," + Get(f, n.id, "Width") + "," +
                 Get(f, n.id, "Height"));
    }
    // The order of casts matters: QCheckBox must be tried before QAbstractButton, which it also
    // is. Date pickers compare Text, and other edits compare DisplayText.
    if (auto* e = qobject_cast<QLineEdit*>(w))
      differ("text", e->text(), Get(f, n.id, n.kind == "DateTimePicker" ? "Text" : "DisplayText"));
    else if (auto* b = qobject_cast<QCheckBox*>(w))
      differ("state", QString::number(b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0),
             Get(f, n.id, "State"));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      differ("caption", b->text(), Get(f, n.id, "Caption"));
    else if (auto* l = qobject_cast<QLabel*>(w))
      differ("caption", l->text(), n.kind == "Panel" ? Get(f, n.id, "Caption") : Plain(Get(f, n.id, "Caption")).toStdString());
    else if (auto* c = qobject_cast<QComboBox*>(w); c && n.kind == "DBLookupComboBox")
      differ("text", c->currentText(), Get(f, n.id, "Text"));
    else if (auto* c = qobject_cast<QComboBox*>(w); c && n.kind == "ComboBox") {
      // Items are joined with newlines to match the module's Items text, and an empty combo gives
      // an empty string.
      differ("items", c->count() ? QStringList([&] {
                                     QStringList l;
                                     for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
                                     return l;
                                   }()).join('\n')
                                 : QString(),
             Get(f, n.id, "Items"));
      // currentIndex is -1 when nothing is chosen, and that is compared as text with ItemIndex.
      differ("item", QString::number(c->currentIndex()), Get(f, n.id, "ItemIndex"));
    } else if (auto* g = qobject_cast<QGroupBox*>(w))
      differ("caption", g->title(), Get(f, n.id, "Caption"));
    else if (auto* t = qobject_cast<QTableWidget*>(w))
      CompareGrid(f, n, t, out);
  }
  // Keeps a window with nothing compared from passing as "no differences".
  if (compared == 0) out.push_back("no control of " + windowName + " was compared");
  return out;
}

namespace {

// Counts the checks and prints one line each. The flush makes every result appear at once, even if
// a later step hangs or the process stops.
struct Checker {
  Front& f;
  int passed = 0, failed = 0;
  void Check(bool ok, const std::string& what, const std::string& found = {}) {
    if (ok) {
      ++passed;
      std::printf("ok: %s\n", what.c_str());
    } else {
      ++failed;
      std::printf("FAILED: %s%s%s\n", what.c_str(), found.empty() ? "" : ": ", found.c_str());
    }
    std::fflush(stdout);
  }
  // Always reads from the entry window's datasets; null becomes an empty string.
  std::string Field(const char* dataset, const char* field) {
    const char* v = f.api.field("frmMainInput", dataset, field);
    return v ? v : "";
  }
  std::string Prop(const char* window, const char* control, const char* property) {
    Node* n = f.FindByName(window, control);
    // A missing control yields "<no name>", so the check fails with that text instead of
    // dereferencing null.
    return n ? Get(f, n->id, property) : std::string("<no ") + control + ">";
  }
  QWidget* Widget(const char* window, const char* control) {
    Node* n = f.FindByName(window, control);
    return n ? n->widget.data() : nullptr;
  }
  void Mirror(const std::string& when) { Mirror("frmMainInput", when); }
  void Mirror(const std::string& window, const std::string& when) {
    // The 50 ms wait lets queued events reach the widgets before they are compared. Only the first
    // 8 differences go into the failure line.
    QTest::qWait(50);
    auto diffs = MirrorDifferences(f, window);
    std::string first;
    for (size_t i = 0; i < diffs.size() && i < 8; ++i) first += "\n  " + diffs[i];
    Check(diffs.empty(), "every control's widget of " + window + " mirrors the module " + when, first);
  }
  // The last box the module recorded: caption, text, icon, buttons, answer.
  std::string LastBox() {
    // The newest box is at index count-1; with no boxes recorded the result is empty.
    int n = f.api.box_count();
    const char* b = n > 0 ? f.api.box(n - 1) : nullptr;
    return b ? b : "";
  }
};

void Click(QWidget* w) {
  // Clicks the widget's centre; a null widget is ignored, so the check that follows fails rather
  // than the run crashing.
  if (w) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

int RunCheck(Front& f, const std::string& dir, const char* patient, const char* admission, const char* user) {
  Checker c{f};
  // Unattended is set before anything opens, so the module's boxes and modal windows go through
  // the Front's handlers.
  f.SetUnattended(true);
  // The stay has unconfirmed orders: the prompt opens modally as the window is made; the
  // person closes it with its button.
  bool prompted = false;
  std::vector<std::string> promptDiffs;
  // Registered before the entry window is created, because the prompt opens while
  // MaininputCreateForm runs. The handler records, compares and pictures the prompt, then closes
  // it through its own button.
  f.WhenModal([&](Node& dlg) {
    // True only when the modal window is dlgCheck and its widget is both modal and visible at that
    // moment.
    prompted = dlg.name == "dlgCheck" && dlg.widget && dlg.widget->isModal() && dlg.widget->isVisible();
    QTest::qWait(50);
    promptDiffs = MirrorDifferences(f, dlg.name);
    if (dlg.widget) dlg.widget->grab().save(QString::fromStdString(dir + "/yzgui-prompt.png"));
    Node* exit = f.FindByName(dlg.name, "btnExit");
    Click(exit ? exit->widget.data() : nullptr);
  });
  // The session must be set up before any form is created; a failure is reported but the run goes
  // on.
  c.Check(f.api.YzinputInitVariant(patient, admission, user, 0), "the session is set up for the demo patient");
  const char* info = nullptr;
  // The form is created inside the host window the module gives; the info it returns is not used
  // here.
  f.api.MaininputCreateForm(f.api.host_window(), &info);
  f.api.flush();
  f.Host()->show();
  // Gives the prompt's handler and the first layout time to run before the checks read their
  // results.
  QTest::qWait(100);
  c.Check(prompted, "the unconfirmed-items prompt came as a modal Qt window and closed with its button");
  c.Check(promptDiffs.empty(), "every control of the prompt mirrors the module",
          promptDiffs.empty() ? "" : promptDiffs.front());
  c.Check(c.Prop("frmMainInput", "", "Caption") == "录入主窗口", "the entry window is open");
  c.Check(f.Host()->isVisible() && f.WidgetOf(f.FindByName("frmMainInput", "")->id)->isVisible(),
          "its widget is shown in the host window");
  c.Mirror("after opening");

  // 打印P by mouse opens the order sheet window as a modal Qt window: its controls mirror the
  // module; a preview by mouse shows the sheet's pages; 退出E closes it.
  bool printShown = false;
  std::vector<std::string> printDiffs;
  std::string previewPages;
  // Registered before the 打印P click that opens the order sheet window. It opens the preview,
  // measures the drawn page, then closes the window with ToolButton3.
  f.WhenModal([&](Node& dlg) {
    printShown = dlg.name == "frm_yzprintset" && dlg.widget && dlg.widget->isModal() && dlg.widget->isVisible();
    printDiffs = MirrorDifferences(f, dlg.name);
    Node* preview = f.FindByName(dlg.name, "ToolButton1");
    Click(preview ? preview->widget.data() : nullptr);
    QTest::qWait(50);
    // The module's page, drawn: a picture of the page's size in the preview's Qt area.
    if (Node* view = f.FindByName(dlg.name, "qrpView"); view && view->widget)
      if (auto* area = qobject_cast<QScrollArea*>(view->widget.data()))
        if (auto* page = qobject_cast<QLabel*>(area->widget())) {
          int width = 0, height = 0, stride = 0;
          // page_image answers the module's page size in width and height, which are compared with
          // the size of the pixmap Qt shows.
          f.api.page_image(view->id, &width, &height, &stride);
          QPixmap shown = page->pixmap();
          previewPages = std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " of " +
                         std::to_string(width) + "x" + std::to_string(height);
        }
    if (dlg.widget) dlg.widget->grab().save(QString::fromStdString(dir + "/yzgui-print.png"));
    Node* quit = f.FindByName(dlg.name, "ToolButton3");
    Click(quit ? quit->widget.data() : nullptr);
  });
  Click(c.Widget("frmMainInput", "btnprint"));
  QTest::qWait(100);
  c.Check(printShown, "打印P opened the order sheet window as a modal Qt window and 退出E closed it");
  c.Check(printDiffs.empty(), "every control of the order sheet window mirrors the module",
          printDiffs.empty() ? "" : printDiffs.front());
  // previewPages reads "WxH of WxH". The check passes when it is non-empty, not "0x0", and the
  // part before " of" equals the part after "of ". For example, "800x1100 of 800x1100" passes.
  c.Check(!previewPages.empty() && previewPages.rfind("0x0", 0) != 0 &&
              previewPages.substr(0, previewPages.find(" of")) == previewPages.substr(previewPages.find("of ") + 3),
          "the preview's page is drawn in Qt at the module's page size", previewPages);
  c.Check(c.Prop("frmMainInput", "", "Visible") == "True", "the entry window is there again");

  // 编辑F1 by mouse turns to the edit page; New by mouse adds a row.
  Click(c.Widget("frmMainInput", "BitBtn1"));
  c.Check(c.Prop("frmMainInput", "pgeYzMain", "ActivePage") == "tabYzEdit", "a click on 编辑F1 turns to the edit page",
          c.Prop("frmMainInput", "pgeYzMain", "ActivePage"));
  Click(c.Widget("frmMainInput", "btnnew"));
  QWidget* name = c.Widget("frmMainInput", "edtyzname");
  // On failure it prints the module's ActiveControl and the object name of the Qt focus widget
  // side by side.
  c.Check(name && name->hasFocus(), "New puts the focus into the order name's widget",
          c.Prop("frmMainInput", "", "ActiveControl") + " / " +
              (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none"));
  // The pinyin abbreviation typed on the keyboard reaches the module's field.
  QTest::keyClicks(name, "amxl");
  // Only the module's text is lowered before the comparison with the typed "amxl".
  c.Check(QString::fromStdString(c.Prop("frmMainInput", "edtyzname", "Text")).toLower() == "amxl",
          "the keys typed into the Qt edit are the module's text", c.Prop("frmMainInput", "edtyzname", "Text"));
  // Read right after typing, before the pause has passed, so the list must not be visible yet.
  c.Check(c.Prop("frmMainInput", "grd_order", "Visible") != "True", "the list waits for the pause");
  QTest::qWait(300);  // past the 130 ms pause, on the real clock
  QWidget* list = c.Widget("frmMainInput", "grd_order");
  auto* table = qobject_cast<QTableWidget*>(list);
  c.Check(table && table->isVisible() && table->rowCount() > 0, "after the pause the list drops down with rows");
  if (table && name) {
    // The list's top-left must lie no higher than 1 px above the edit's bottom-left and within 40
    // px of it sideways, both measured in host coordinates.
    QPoint under = name->mapTo(f.Host(), QPoint(0, name->height()));
    QPoint at = table->mapTo(f.Host(), QPoint(0, 0));
    c.Check(at.y() >= under.y() - 1 && std::abs(at.x() - under.x()) < 40, "the list lies under its edit",
            QString("edit bottom %1,%2, list %3,%4").arg(under.x()).arg(under.y()).arg(at.x()).arg(at.y()).toStdString());
  }
  c.Mirror("with the list dropped down");
  // The list follows the keys: Down moves its current row (its colours come from the module).
  std::string before = c.Prop("frmMainInput", "grd_order", "Rows");
  QTest::keyClick(name, Qt::Key_Down);
  c.Check(c.Prop("frmMainInput", "grd_order", "Rows") != before, "Down in the edit moves the list's current row");
  c.Mirror("after Down in the list");
  // Up undoes the Down, and Enter takes the row the list started on; the module's field must then
  // hold 阿莫西林胶囊.
  QTest::keyClick(name, Qt::Key_Up);
  QTest::keyClick(name, Qt::Key_Return);
  QTest::qWait(50);
  c.Check(c.Field("dmYzInput.cdsActOrder", "order_name") == "阿莫西林胶囊",
          "Enter takes the row: the new order is 阿莫西林胶囊", c.Field("dmYzInput.cdsActOrder", "order_name"));
  bool rowShown = false;
  // Any cell of the edit list's grid may hold the new name; the column is not fixed.
  if (auto* orders = qobject_cast<QTableWidget*>(c.Widget("frmMainInput", "grd_orderDir")))
    for (int r = 0; r < orders->rowCount(); ++r)
      for (int col = 0; col < orders->columnCount(); ++col)
        if (orders->item(r, col) && orders->item(r, col)->text() == "阿莫西林胶囊") rowShown = true;
  c.Check(rowShown, "the new order row shows in the Qt grid of the edit list");
  // A combo box's list opened from the keyboard: Alt+Down reaches the module, whose list opens
  // as the Qt list; Escape in the Qt list closes the module's too.
  if (auto* units = qobject_cast<QComboBox*>(c.Widget("frmMainInput", "cbxdoseage"))) {
    // The module's focus is moved to the combo first, so the Alt+Down reaches that control in the
    // module.
    if (Node* unitsNode = f.FindByName("frmMainInput", "cbxdoseage")) f.api.focus(unitsNode->id);
    f.api.flush();
    QTest::qWait(50);
    QTest::keyClick(units, Qt::Key_Down, Qt::AltModifier);
    QTest::qWait(100);
    c.Check(c.Prop("frmMainInput", "cbxdoseage", "DroppedDown") == "True" && units->view()->isVisible(),
            "Alt+Down opens the dose unit list in the module and in Qt",
            c.Prop("frmMainInput", "cbxdoseage", "DroppedDown"));
    QTest::keyClick(units->view(), Qt::Key_Escape);
    QTest::qWait(100);
    c.Check(c.Prop("frmMainInput", "cbxdoseage", "DroppedDown") == "False" && !units->view()->isVisible(),
            "Escape in the Qt list closes it in the module too", c.Prop("frmMainInput", "cbxdoseage", "DroppedDown"));
  } else {
    c.Check(false, "the dose unit list is a Qt combo box");
  }
  c.Mirror("after the order was written");
  // The order name's popup menu (its input methods) opens on the right button as a Qt menu
  // with the module's items; 代码 chosen in it switches the edit's input method.
  std::string hintBefore = c.Prop("frmMainInput", "edtyzname", "Hint");
  QStringList menuShown;
  // Armed before the right click, the timer inspects whatever popup is active 200 ms later. It
  // records the items, with separators as "-", triggers 代码 if present, and closes the menu.
  QTimer::singleShot(200, &f, [&menuShown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* code = nullptr;
    for (QAction* a : menu->actions()) {
      menuShown << (a->isSeparator() ? "-" : a->text());
      if (a->text() == "代码") code = a;
    }
    if (code) code->trigger();
    menu->close();
  });
  QTest::mouseClick(name, Qt::RightButton);
  QTest::qWait(400);
  // startsWith allows more items after the sixth.
  c.Check(menuShown.join('|').startsWith("拼音|自定义码|代码|名称|-|显示记录数=10"),
          "the right button shows the edit's popup menu with the module's items", menuShown.join('|').toStdString());
  std::string hint = c.Prop("frmMainInput", "edtyzname", "Hint");
  // The hint must change, and the Qt tooltip must carry the new hint.
  c.Check(hint != hintBefore && name->toolTip() == QString::fromStdString(hint),
          "代码 chosen in the Qt menu switches the module's input method (the edit's hint follows)", hint);
  // The drop-down arrow of 增加A shows the module's menu of the button; Esc closes both.
  QStringList dropShown;
  QTimer::singleShot(200, &f, [&dropShown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) dropShown << a->text();
    menu->close();
  });
  // Clicking 4 px from the right edge hits the tool button's drop-down arrow rather than its main
  // part.
  if (auto* add = qobject_cast<QToolButton*>(c.Widget("frmMainInput", "btnnew")))
    QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, QPoint(add->width() - 4, add->height() / 2));
  QTest::qWait(400);
  c.Check(dropShown.join('|') == "申请处方授权|撤销处方授权", "the tool button's drop-down arrow shows its menu",
          dropShown.join('|').toStdString());
  // The Qt menu was closed without a choice, so the module's PMAuthorize must report itself
  // closed.
  c.Check(c.Prop("frmMainInput", "PMAuthorize", "Open") == "False", "closed without a choice, the module's menu is closed too");
  std::string picture = dir + "/yzgui-entry.png";
  c.Check(f.Host()->grab().save(QString::fromStdString(picture)), "the picture is kept in " + picture);

  // Closing the window with the order unsaved asks; No, clicked on the Qt box, keeps it.
  int boxes = f.BoxesShown();
  // 7 is the answer given to the next Qt box; the record checked below must carry it between tabs.
  f.ClickNextBox(7);
  f.Host()->close();
  // Exactly one more box must have been shown by the close.
  c.Check(f.BoxesShown() == boxes + 1, "the close question came as a Qt message box");
  std::string box = c.LastBox();
  // The record holds the box's text, its button list and the answer, separated by tabs.
  c.Check(box.find("数据没有保存，是否退出?") != std::string::npos && box.find("Yes,No") != std::string::npos &&
              box.find("\t7\t") != std::string::npos,
          "the box had the module's text and buttons and No reached the module", box);
  c.Check(c.Prop("frmMainInput", "", "Visible") == "True", "after No the window stays open");
  // Yes closes it.
  f.ClickNextBox(6);
  f.Host()->close();
  QTest::qWait(50);
  f.api.flush();
  // Either the window's node is gone or it is no longer shown; both count as closed.
  c.Check(f.FindByName("frmMainInput", "") == nullptr || !f.FindByName("frmMainInput", "")->shown,
          "after Yes the window closed and its widgets went");

  // The parameter window embedded: its controls mirror the module; the pharmacy list (a lookup
  // combo box) offers the module's rows when opened, and the row taken in Qt's list is the
  // module's choice.
  f.api.ConfigEditCreateForm(f.api.host_window(), &info);
  f.api.flush();
  QTest::qWait(100);
  Node* config = f.FindByName("frmConfigEdit", "");
  c.Check(config && config->shown && f.Host()->isVisible(), "the parameter window is open in the host window");
  c.Mirror("frmConfigEdit", "after opening");
  auto* pharmacy = qobject_cast<QComboBox*>(c.Widget("frmConfigEdit", "DBLookupComboBox1"));
  std::string chosen;
  // Armed before the click opens the list. It picks the next row and wraps around: index 2 of 3
  // gives (2+1)%3 = 0. With fewer than two rows nothing is chosen and the check fails.
  QTimer::singleShot(200, &f, [&] {
    if (!pharmacy || pharmacy->count() < 2) return;
    int next = (pharmacy->currentIndex() + 1) % pharmacy->count();
    chosen = pharmacy->itemText(next).toStdString();
    QAbstractItemView* list = pharmacy->view();
    list->setCurrentIndex(list->model()->index(next, 0));
    QTest::keyClick(list, Qt::Key_Return);
  });
  if (pharmacy) QTest::mouseClick(pharmacy, Qt::LeftButton);
  QTest::qWait(400);
  c.Check(!chosen.empty() && c.Prop("frmConfigEdit", "DBLookupComboBox1", "Text") == chosen,
          "a pharmacy taken from the lookup combo's Qt list is the module's choice",
          chosen + " / " + c.Prop("frmConfigEdit", "DBLookupComboBox1", "Text"));
  c.Mirror("frmConfigEdit", "after the choice");
  f.Host()->grab().save(QString::fromStdString(dir + "/yzgui-config.png"));
  f.Host()->close();
  QTest::qWait(50);
  c.Check(!f.FindByName("frmConfigEdit", "") || !f.FindByName("frmConfigEdit", "")->shown,
          "closing the host closes the parameter window");

  // The template editor embedded: its controls mirror the module; a template clicked in the Qt
  // list becomes the module's current template and its rows show in the Qt grid of the rows.
  f.api.GroupinputCreateForm(f.api.host_window(), &info);
  f.api.flush();
  QTest::qWait(100);
  Node* group = f.FindByName("frm_groupyz_input", "");
  c.Check(group && group->shown && f.Host()->isVisible(), "the template editor is open in the host window");
  c.Mirror("frm_groupyz_input", "after opening");
  auto* templates = qobject_cast<QTableWidget*>(c.Widget("frm_groupyz_input", "DBGrid1"));
  bool clicked = false;
  if (templates) {
    // Finds the row whose first column is P002 and clicks its second cell. visualItemRect is in
    // viewport coordinates, hence the click on the viewport.
    for (int r = 0; r < templates->rowCount() && !clicked; ++r)
      if (templates->item(r, 0) && templates->item(r, 0)->text() == "P002") {
        QRect cell = templates->visualItemRect(templates->item(r, 1));
        QTest::mouseClick(templates->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        clicked = true;
      }
  }
  QTest::qWait(50);
  // The module's current template is read straight from its dataset, not from a widget.
  const char* code = f.api.field("frm_groupyz_input", "cds_pattern", "pattern_code");
  c.Check(clicked && code && std::string(code) == "P002", "the template clicked in Qt is the module's template",
          code ? code : "");
  bool rowsShown = false;
  if (auto* rows = qobject_cast<QTableWidget*>(c.Widget("frm_groupyz_input", "DBGrid2")))
    for (int r = 0; r < rows->rowCount(); ++r)
      if (rows->item(r, 0) && rows->item(r, 0)->text() == "心电图") rowsShown = true;
  c.Check(rowsShown, "the template's rows show in the Qt grid of the rows");
  c.Mirror("frm_groupyz_input", "after the choice");
  f.Host()->grab().save(QString::fromStdString(dir + "/yzgui-group.png"));
  f.Host()->close();
  QTest::qWait(50);
  c.Check(!f.FindByName("frm_groupyz_input", "") || !f.FindByName("frm_groupyz_input", "")->shown,
          "closing the host closes the template editor");
  // Boxes or errors that arrived without being armed through ClickNextBox or WhenModal count here.
  c.Check(f.UnexpectedBoxes() == 0, "no box or error came that the check did not ask for");
  std::printf("%d passed, %d failed\n", c.passed, c.failed);
  // The process exit code: 0 when every check held, else 1.
  return c.failed == 0 ? 0 : 1;
}

}  // namespace yzgui
