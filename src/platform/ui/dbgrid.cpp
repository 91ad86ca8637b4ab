/*
 * Shows a data source's rows in columns and records each paint as a list of DrawCall entries
 * instead of drawing pixels. A private Link relays the set's notifications: opening, changing or
 * scrolling drops the in-cell editor, scrolls top_ so the current record stays visible and reports
 * "Rows"; an imminent post commits the editor. Paint makes each visible row current in turn, with
 * the set's scroll handlers and controls held back, and a guard puts the current record back
 * afterwards. In-cell edits live in editText_ until CommitEditor writes them to the field, and
 * starting_ keeps notifications raised by that write from closing the editor. Columns are either
 * added by the caller or built from the set's visible fields.
 */
#include "platform/ui/dbgrid.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace yz::ui {

using data::DataSetState;

// Every change of the rows shown tells the grid's view ("Rows": what a paint would draw).
struct DBGrid::Link : data::DataLink {
  DBGrid* grid;
  explicit Link(DBGrid* g) : grid(g) {}
  void ActiveChanged() override {
    grid->DropEditor();
    grid->Follow();
    grid->Changed("Rows");
  }
  void DataSetChanged() override {
    grid->DropEditor();
    grid->Follow();
    grid->Changed("Rows");
  }
  void DataSetScrolled(int) override {
    grid->DropEditor();
    grid->Follow();
    grid->Changed("Rows");
  }
  // A field change inside the current row neither moves the row nor drops the editor, so top_ and
  // the typed text are left alone.
  void RecordChanged(data::Field*) override { grid->Changed("Rows"); }
  void UpdateData() override { grid->CommitEditor(); }  // the row is about to be posted
};

// ---------------------------------------------------------------- Canvas

void Canvas::FillRect(const Rect& r) {
  // A canvas without a grid records nothing; inside Paint, drawRow_ and drawCol_ tag each call
  // with the cell being drawn, and outside it they are -1.
  if (!grid_) return;
  DrawCall d{"fill", grid_->drawRow_, grid_->drawCol_, r, {}, BrushColor, Font};
  grid_->draws_.push_back(d);
}

void Canvas::TextOut(int x, int y, const std::string& text) {
  if (!grid_) return;
  // A text call keeps only its anchor point, as a rectangle of zero size.
  DrawCall d{"text", grid_->drawRow_, grid_->drawCol_, Rect{x, y, x, y}, text, BrushColor, Font};
  grid_->draws_.push_back(d);
}

void Canvas::Draw(int x, int y, const ImageList& images, int index) {
  if (!grid_) return;
  // The image's rectangle runs from (x, y) over the image list's width and height.
  DrawCall d{"image", grid_->drawRow_, grid_->drawCol_, Rect{x, y, x + images.Width, y + images.Height}, {},
             BrushColor, Font};
  d.imageIndex = index;
  // The picture's name (or file) goes with its index, so that a front end can draw it.
  if (index >= 0 && index < static_cast<int>(images.Images.size())) d.text = images.Images[static_cast<size_t>(index)];
  grid_->draws_.push_back(d);
}

// ---------------------------------------------------------------- DBGrid

DBGrid::DBGrid(Component* owner) : WinControl(owner), link_(std::make_unique<Link>(this)) {
  SetTabStop(true);
  focusOnClick_ = true;
  SetColor(clWindow);
  SetBounds(0, 0, 320, 120);
  // Gives the canvas its grid so that handler drawing lands in draws_.
  canvas_.grid_ = this;
}

DBGrid::~DBGrid() = default;

// The columns one a line: field, title, width, visible, read-only, check box.
static std::string ColumnsText(const DBGrid& g) {
  // The cast is needed because Columns is not const.
  auto& grid = const_cast<DBGrid&>(g);
  std::string out;
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    const GridColumn& c = grid.Columns(i);
    if (i) out += "\n";
    out += c.FieldName + "|" + c.Title + "|" + std::to_string(c.Width) + "|" + BoolText(c.Visible) + "|" +
           BoolText(c.ReadOnly) + "|" + BoolText(c.CheckBox);
  }
  return out;
}

YZ_PROPS(DBGrid, WinControl,
         YZ_FIELD(ReadOnly),
         YZ_ACCESSOR(SelectedIndex),
         YZ_ACCESSOR(EditorMode),
         YZ_READONLY(EditorText),
         YZ_FIELD(Options),
         YZ_FIELD(DefaultRowHeight),
         YZ_FIELD(TitleHeight),
         YZ_FIELD(IndicatorWidth),
         YZ_FIELD(DefaultDrawing),
         YZ_CUSTOM_READONLY("Columns", ColumnsText(c)),
         YZ_READONLY(Row),
         YZ_READONLY(TopRecNo))

data::DataSource* DBGrid::DataSource() const { return link_->GetDataSource(); }
void DBGrid::SetDataSource(data::DataSource* s) { link_->SetDataSource(s); }
data::DataSet* DBGrid::DataSet() const { return link_->GetDataSet(); }

GridColumn& DBGrid::AddColumn(std::string fieldName, std::string title, int width) {
  auto c = std::make_unique<GridColumn>();
  c->FieldName = std::move(fieldName);
  c->Title = std::move(title);
  c->Width = width;
  columns_.push_back(std::move(c));
  return *columns_.back();
}

int DBGrid::ColumnCount() const {
  // Added columns take precedence: while any exist, the automatic ones are neither used nor
  // rebuilt.
  if (!columns_.empty()) return static_cast<int>(columns_.size());
  // The automatic columns follow the set's visible fields. They are rebuilt only when that
  // list changes, so a column reference a caller (or a draw handler) holds stays valid and
  // a width given to an automatic column is kept.
  std::vector<data::Field*> fields;
  data::DataSet* ds = DataSet();
  if (ds && ds->Active())
    for (int i = 0; i < ds->FieldCount(); ++i)
      if (data::Field& f = ds->FieldAt(i); f.Visible()) fields.push_back(&f);
  // When the visible field names match the current automatic columns in order (fields A, B against
  // columns A, B), nothing is rebuilt.
  bool same = fields.size() == defaultColumns_.size();
  for (size_t i = 0; same && i < fields.size(); ++i) same = fields[i]->FieldName() == defaultColumns_[i]->FieldName;
  if (same) return static_cast<int>(defaultColumns_.size());
  std::vector<std::unique_ptr<GridColumn>> built;
  for (data::Field* f : fields) {
    // A column for a field that stays is moved into the new list, keeping its object and width:
    // fields A, C after columns A, B keep A, create C and drop B.
    auto old = std::find_if(defaultColumns_.begin(), defaultColumns_.end(),
                            [&](const std::unique_ptr<GridColumn>& c) { return c && c->FieldName == f->FieldName(); });
    if (old != defaultColumns_.end()) {
      built.push_back(std::move(*old));
      continue;
    }
    auto c = std::make_unique<GridColumn>();
    c->FieldName = f->FieldName();
    // New automatic columns are 7 pixels per display character, so a display width of 10 gives 70.
    c->Width = f->DisplayWidth() * 7;
    built.push_back(std::move(c));
  }
  defaultColumns_ = std::move(built);
  return static_cast<int>(defaultColumns_.size());
}

GridColumn& DBGrid::Columns(int i) {
  // The range check calls ColumnCount, which may rebuild the automatic columns first.
  if (i < 0 || i >= ColumnCount()) throw Error("Grid index out of range (" + std::to_string(i) + ")");
  return columns_.empty() ? *defaultColumns_[i] : *columns_[i];
}

void DBGrid::ClearColumns() { columns_.clear(); }

data::Field* DBGrid::ColumnField(int i) const {
  data::DataSet* ds = DataSet();
  // Null when the set is missing or closed, the index is out of range, or the set has no field of
  // the column's name.
  if (!ds || !ds->Active() || i < 0 || i >= ColumnCount()) return nullptr;
  const GridColumn& c = columns_.empty() ? *defaultColumns_[i] : *columns_[i];
  return ds->FindField(c.FieldName);
}

void DBGrid::SetSelectedIndex(int i) {
  // An out-of-range or unchanged index is ignored; the editor is committed before the move, so a
  // refused value throws and the selection stays.
  if (i < 0 || i >= ColumnCount() || i == selectedIndex_) return;
  CommitEditor();
  selectedIndex_ = i;
  Changed("SelectedIndex");
  if (OnColEnter) OnColEnter(*this);
}

int DBGrid::VisibleRowCount() const {
  int title = (Options & dgTitles) ? TitleHeight : 0;
  // Row lines are not counted: Height 120 with titles of 18 and rows of 18 gives (120 - 18) / 18 =
  // 5; the result is at least 1.
  return std::max(1, (Height() - title) / std::max(1, DefaultRowHeight()));
}

void DBGrid::Follow() {
  data::DataSet* ds = DataSet();
  // Paint moves RecNo itself while walking the rows, so following is skipped then.
  if (!ds || !ds->Active() || painting_) return;
  int rec = ds->RecNo();
  if (rec < 1) return;
  int n = VisibleRowCount();
  // top_ moves just enough to show rec, then is clamped so the last page is full: top_ 8, 5 rows,
  // 9 records and rec 9 becomes 5.
  if (rec < top_) top_ = rec;
  if (rec >= top_ + n) top_ = rec - n + 1;
  top_ = std::max(1, std::min(top_, std::max(1, ds->RecordCount() - n + 1)));
}

int DBGrid::Row() const {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->RecNo() < 1) return -1;
  // Relative to top_, so it can fall outside 0..VisibleRowCount-1 until Follow has run.
  return ds->RecNo() - top_;
}

Rect DBGrid::CellRect(int col, int row) const {
  // x starts after the indicator and its 1-pixel line; hidden columns before col take no space,
  // and col gets its own width even when hidden. With the indicator of 11, column lines and widths
  // 64, 64, column 2 starts at 12 + 65 + 65 = 142.
  int x = (Options & dgIndicator) ? IndicatorWidth + 1 : 0;
  auto* self = const_cast<DBGrid*>(this);
  for (int i = 0; i < col && i < ColumnCount(); ++i)
    if (self->Columns(i).Visible) x += self->Columns(i).Width + ((Options & dgColLines) ? 1 : 0);
  int w = col < ColumnCount() ? self->Columns(col).Width : 0;
  int rowH = DefaultRowHeight + ((Options & dgRowLines) ? 1 : 0);
  int y = ((Options & dgTitles) ? TitleHeight + 1 : 0) + row * rowH;
  // Each row step includes the row line, but the rectangle's height is DefaultRowHeight alone.
  return Rect{x, y, x + w, y + DefaultRowHeight};
}

Rect DBGrid::ScreenCellRect(int col, int row) const {
  Rect r = CellRect(col, row);
  // Only the top-left corner is converted; width and height carry over.
  Point p = ClientToScreen(Point{r.Left, r.Top});
  return Rect{p.X, p.Y, p.X + r.Width(), p.Y + r.Height()};
}

bool DBGrid::RowSelected() const {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return false;
  // Selection is kept by bookmark, so it follows the record rather than the visible row.
  return std::find(selected_.begin(), selected_.end(), ds->GetBookmark()) != selected_.end();
}

void DBGrid::SetRowSelected(bool v) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  data::Bookmark b = ds->GetBookmark();
  auto it = std::find(selected_.begin(), selected_.end(), b);
  // Selecting an already selected row adds no duplicate; unselecting an unselected row does
  // nothing.
  if (v && it == selected_.end()) selected_.push_back(b);
  if (!v && it != selected_.end()) selected_.erase(it);
}

void DBGrid::DefaultDrawColumnCell(const Rect& rect, int col, GridColumn& column, GridDrawState state) {
  DrawCall d{"cell", drawRow_, col, rect, {}, canvas_.BrushColor, canvas_.Font};
  d.state = state;
  if (data::Field* f = ColumnField(col)) {
    // A check-box cell gets checkState 1 when the field's text equals ValueChecked
    // case-insensitively, otherwise 0; a column without a field yields a cell with no text and
    // checkState -1.
    if (column.CheckBox) d.checkState = text::SameText(f->AsString(), column.ValueChecked) ? 1 : 0;
    else d.text = f->DisplayText();
  }
  draws_.push_back(d);
}

std::vector<DrawCall> DBGrid::CellDraws(int row, int col) const {
  // Filters the calls of the last Paint by visible row and column; titles are row -1.
  std::vector<DrawCall> out;
  for (auto& d : draws_)
    if (d.row == row && d.col == col) out.push_back(d);
  return out;
}

void DBGrid::Paint() {
  // Each paint starts a fresh record; titles are recorded even when the set is closed or empty.
  draws_.clear();
  int cols = ColumnCount();
  if (Options & dgTitles)
    for (int c = 0; c < cols; ++c) {
      GridColumn& col = Columns(c);
      if (!col.Visible) continue;
      data::Field* f = ColumnField(c);
      // The title is the column's Title, else the field's display label, else the column's field
      // name.
      std::string title = !col.Title.empty() ? col.Title : f ? f->DisplayLabel() : col.FieldName;
      Rect r = CellRect(c, 0);
      r.Top = 0;
      r.Bottom = TitleHeight;
      draws_.push_back(DrawCall{"title", -1, c, r, title, clBtnFace, GetFont(), -1, -1, gdFixed});
    }
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  Follow();
  bool editing = ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
  int current = ds->RecNo();
  // last is capped at RecordCount: top_ 4 with 5 visible rows and 6 records draws records 4 to 6.
  int first = top_, last = std::min(ds->RecordCount(), top_ + VisibleRowCount() - 1);
  if (editing || current < 1) first = last = current;  // moving away would post the row
  bool focused = Focused();

  // Each row is made current while it is drawn, with the set's scroll handlers held back so
  // that drawing is not taken for navigation.
  data::DataSetEvent before = ds->BeforeScroll, after = ds->AfterScroll;
  ds->BeforeScroll = nullptr;
  ds->AfterScroll = nullptr;
  painting_ = true;
  // Only a paint that walks other rows holds the controls back: enabling them again makes
  // every data-aware control show its field anew, which would drop text a person has typed
  // into one of them while the row is being edited.
  bool walks = first != last || first != current;
  if (walks) ds->DisableControls();
  // The destructor restores the current record, the scroll handlers, painting_ and the controls
  // even when a handler throws; a failure to move back is swallowed so that the rest is still
  // restored.
  struct Restore {
    data::DataSet* ds;
    data::DataSetEvent before, after;
    int rec;
    bool& painting;
    bool walks;
    ~Restore() {
      try {
        if (ds->RecNo() != rec && rec >= 1) ds->SetRecNo(rec);
      } catch (...) {
      }
      ds->BeforeScroll = before;
      ds->AfterScroll = after;
      painting = false;
      if (walks) ds->EnableControls();
    }
  } restore{ds, before, after, current, painting_, walks};

  // With no current record (current below 1), first and last are that number and the loop does not
  // run.
  for (int rec = first; rec <= last && rec >= 1; ++rec) {
    if (ds->RecNo() != rec) ds->SetRecNo(rec);
    drawRow_ = rec - top_;
    for (int c = 0; c < cols; ++c) {
      GridColumn& col = Columns(c);
      if (!col.Visible) continue;
      drawCol_ = c;
      GridDrawState state = 0;
      bool isCurrent = rec == current;
      // The current row's selected column is selected, or each of its columns with dgRowSelect;
      // only the selected column is focused, and only while the grid has focus.
      if (isCurrent && (c == selectedIndex_ || (Options & dgRowSelect))) state |= gdSelected;
      if (isCurrent && focused && c == selectedIndex_) state |= gdFocused;
      canvas_.BrushColor = col.Color;
      canvas_.Font = GetFont();
      // Selection is highlighted only when focused or with dgAlwaysShowSelection, while
      // multi-selected rows are highlighted in any case.
      if ((state & gdSelected) && (focused || (Options & dgAlwaysShowSelection))) {
        canvas_.BrushColor = clHighlight;
        canvas_.Font.Color = clHighlightText;
      }
      if ((Options & dgMultiSelect) && RowSelected()) {
        canvas_.BrushColor = clHighlight;
        canvas_.Font.Color = clHighlightText;
      }
      // The handler can change the canvas's font and brush before the cell is drawn; the state it
      // receives is a copy.
      if (OnGetCellParams) OnGetCellParams(*this, ColumnField(c), canvas_.Font, canvas_.BrushColor, state);
      Rect r = CellRect(c, drawRow_);
      if (DefaultDrawing) DefaultDrawColumnCell(r, c, col, state);
      // The handler runs after the default drawing, so its calls follow the "cell" call in draws_.
      if (OnDrawColumnCell) OnDrawColumnCell(*this, r, c, col, state);
      // The editor is recorded last for its cell, over everything else drawn there.
      if (editing_ && isCurrent && c == selectedIndex_)
        draws_.push_back(DrawCall{"editor", drawRow_, c, r, editText_, clWindow, GetFont(), -1, -1, state});
    }
  }
  // Canvas calls made after painting are tagged -1.
  drawRow_ = drawCol_ = -1;
}

void DBGrid::ToggleCheck(int col) {
  GridColumn& column = Columns(col);
  data::Field* f = ColumnField(col);
  data::DataSet* ds = DataSet();
  // Non-editable cases return silently, without a beep.
  if (!f || ReadOnly || column.ReadOnly || f->ReadOnly() || !(Options & dgEditing)) return;
  if (ds->State() == DataSetState::Browse) ds->Edit();
  // Any text other than ValueChecked (compared case-insensitively) becomes ValueChecked: with the
  // defaults, "1" becomes "0" and "" becomes "1".
  f->SetAsString(text::SameText(f->AsString(), column.ValueChecked) ? column.ValueUnchecked : column.ValueChecked);
}

bool DBGrid::CanEditCell() const {
  data::DataSet* ds = DataSet();
  // Check-box, calculated and lookup fields are never edited in the cell.
  if (!(Options & dgEditing) || ReadOnly || !ds || !ds->Active() || selectedIndex_ >= ColumnCount()) return false;
  const GridColumn& c = const_cast<DBGrid*>(this)->Columns(selectedIndex_);
  data::Field* f = ColumnField(selectedIndex_);
  return f && !c.ReadOnly && !c.CheckBox && !f->ReadOnly() &&
         (f->Kind() == data::FieldKind::Data || f->Kind() == data::FieldKind::InternalCalc);
}

bool DBGrid::StartEditor(const std::string* typed) {
  // An open editor is kept as it is.
  if (editing_) return true;
  if (!CanEditCell()) {
    App().Beep();
    return false;
  }
  data::DataSet* ds = DataSet();
  data::Field* f = ColumnField(selectedIndex_);
  starting_ = true;
  try {
    if (ds->State() == DataSetState::Browse) ds->Edit();  // an empty set appends a row
  } catch (...) {
    starting_ = false;
    throw;
  }
  starting_ = false;
  f = ColumnField(selectedIndex_);
  // A typed character replaces the field's text: typing "7" on a field holding "42" starts the
  // editor with "7".
  editText_ = typed ? *typed : f ? f->AsString() : std::string();
  editing_ = true;
  Changed("EditorMode");
  return true;
}

void DBGrid::CommitEditor() {
  if (!editing_) return;
  data::DataSet* ds = DataSet();
  data::Field* f = ColumnField(selectedIndex_);
  if (ds && ds->Active() && f) {
    // starting_ makes DropEditor a no-op while Edit and the field write raise the set's
    // notifications, so the editor survives them; after a throw it is cleared and the editor stays
    // open with its text.
    starting_ = true;
    try {
      if (ds->State() == DataSetState::Browse) ds->Edit();
      // A refused value throws: the editor stays open with its text.
      if (editText_ != f->AsString()) editText_.empty() ? f->Clear() : f->SetAsString(editText_);
    } catch (...) {
      starting_ = false;
      throw;
    }
    starting_ = false;
  }
  // The text is also dropped, unwritten, when the set is closed or the column's field is gone.
  DropEditor();
}

void DBGrid::DropEditor() {
  if (!editing_ || starting_) return;
  editing_ = false;
  editText_.clear();
  Changed("EditorMode");
}

// The field is untouched and the set stays in whatever state the editor put it in.
void DBGrid::CancelEditor() { DropEditor(); }

bool DBGrid::SetEditorMode(bool on) {
  if (!on) {
    CommitEditor();
    return true;
  }
  return StartEditor(nullptr);
}

void DBGrid::KeyPressDefault(char32_t& key) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  if (editing_) {
    // Backspace removes the last code point, not the last byte, by going through UTF-32; other
    // control characters are ignored while editing.
    if (key == 8) {
      std::u32string t = Utf8ToChars(editText_);
      if (!t.empty()) t.pop_back();
      editText_.clear();
      for (char32_t c : t) editText_ += CharToUtf8(c);
    } else if (key >= 32) {
      editText_ += CharToUtf8(key);
    }
    return;
  }
  // Space on a check-box column toggles it instead of starting the editor.
  if (key == ' ' && selectedIndex_ < ColumnCount() && Columns(selectedIndex_).CheckBox) return ToggleCheck(selectedIndex_);
  // Other control characters, or a grid that cannot edit, do nothing; StartEditor beeps when the
  // cell itself cannot be edited.
  if (key < 32 || !(Options & dgEditing) || ReadOnly) return;
  std::string typed = CharToUtf8(key);
  StartEditor(&typed);
}

void DBGrid::ClickCell(int row, int col, ShiftState shift) {
  if (!Showing() || !IsEnabled()) return;
  // self is checked after each step that runs handlers, since a handler may destroy the grid.
  Weak<DBGrid> self(this);
  App().Guard([&] {
    MouseDown(MouseButton::Left, shift | ssLeft, CellRect(col, row).Left + 1, CellRect(col, row).Top + 1);
    if (!self) return;
    // The click stops when focus cannot be taken.
    if (CanFocus() && !Focused()) {
      SetFocus();
      if (!self || !Focused()) return;
    }
    CommitEditor();  // a click on any cell ends the cell's edit
    data::DataSet* ds = DataSet();
    if (ds && ds->Active() && !ds->IsEmpty()) {
      // row is a visible row, so the record is top_ + row: top_ 4 and row 2 give record 6; a row
      // past the last record ends the click before selection, MouseUp and Click.
      int target = top_ + row;
      if (target < 1 || target > ds->RecordCount()) return;
      // Moving by MoveBy fires the set's scroll handlers like any navigation.
      if (ds->RecNo() != target) ds->MoveBy(target - ds->RecNo());
      if (Options & dgMultiSelect) {
        // Ctrl toggles the row, Shift keeps the selection as it is, and a plain click clears it.
        if (shift & ssCtrl) SetRowSelected(!RowSelected());
        else if (!(shift & ssShift)) ClearSelection();
      }
    }
    SetSelectedIndex(col);
    if (col >= 0 && col < ColumnCount() && Columns(col).CheckBox) ToggleCheck(col);
    MouseUp(MouseButton::Left, shift | ssLeft, 1, 1);
    if (!self) return;
    if (OnCellClick && col >= 0 && col < ColumnCount()) OnCellClick(*this, Columns(col));
    if (!self) return;
    Click();
  });
}

void DBGrid::DblClickCell(int row, int col) {
  Weak<DBGrid> self(this);
  // A double click first runs a whole click, then DblClick only if the grid still exists, shows
  // and is enabled.
  ClickCell(row, col);
  if (!self || !Showing() || !IsEnabled()) return;
  App().Guard([&] { DblClick(); });
}

bool DBGrid::WantsKey(Word key) const {
  // Enter and Esc are taken only while the editor is open.
  if (editing_ && (key == VK_RETURN || key == VK_ESCAPE)) return true;
  if (key == VK_TAB) return (Options & dgTabs) != 0;
  return key >= VK_LEFT && key <= VK_DOWN;
}

void DBGrid::KeyDownDefault(Word& key, ShiftState shift) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  int cols = ColumnCount();
  if (editing_) {
    // F2 while editing is ignored.
    if (key == VK_RETURN) return CommitEditor();
    if (key == VK_ESCAPE) return CancelEditor();
    if (key == VK_F2) return;
    // Tab and navigation keys commit first; a refused value throws, so the move does not happen.
    if (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN)) CommitEditor();  // then move
  } else if (key == VK_F2 || key == VK_RETURN) {
    if (CanEditCell()) StartEditor(nullptr);
    return;
  }
  auto moveRows = [&](int by) {
    if (ds->IsEmpty()) return;
    // Shift extends by marking the row before and after the move: Shift+Down from record 3 marks 3
    // and 4, and Page Down marks only the rows it starts and ends on.
    if ((Options & dgMultiSelect) && (shift & ssShift)) SetRowSelected(true);
    ds->MoveBy(by);
    if ((Options & dgMultiSelect) && (shift & ssShift)) SetRowSelected(true);
  };
  switch (key) {
    case VK_UP: moveRows(-1); break;
    case VK_DOWN: moveRows(1); break;
    case VK_PRIOR: moveRows(-VisibleRowCount()); break;
    case VK_NEXT: moveRows(VisibleRowCount()); break;
    case VK_HOME: (shift & ssCtrl) ? ds->First() : SetSelectedIndex(0); break;
    // With no columns this asks for index -1, which is ignored.
    case VK_END: (shift & ssCtrl) ? ds->Last() : SetSelectedIndex(cols - 1); break;
    case VK_LEFT: SetSelectedIndex(selectedIndex_ - 1); break;
    case VK_RIGHT: SetSelectedIndex(selectedIndex_ + 1); break;
    case VK_TAB:
      if (shift & ssShift) {
        if (selectedIndex_ > 0) SetSelectedIndex(selectedIndex_ - 1);
        else if (!ds->Bof() && ds->RecNo() > 1) ds->Prior(), SetSelectedIndex(cols - 1);
      } else if (selectedIndex_ < cols - 1) {
        SetSelectedIndex(selectedIndex_ + 1);
      } else if (ds->RecNo() < ds->RecordCount()) {
        ds->Next();
        SetSelectedIndex(0);
      }
      break;
    default: break;
  }
}

void DBGrid::DoExit() {
  CommitEditor();  // a refused value keeps the focus in the grid
  data::DataSet* ds = DataSet();
  // Leaving the grid with an untouched new row drops it.
  if ((Options & dgCancelOnExit) && ds && ds->State() == DataSetState::Insert && !ds->Modified()) ds->Cancel();
  WinControl::DoExit();
}

}  // namespace yz::ui
