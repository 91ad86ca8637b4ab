/*
 * A data-aware edit that finds a code from typed text. While focused, it shows the record set's
 * key field. After a short pause it asks the SQL-tag server, through the list record set's
 * connection, for matching rows and shows them in a drop-down grid. Enter writes the chosen code
 * into the record set and adds the code–name pair to a private store that the lookup field reads.
 * SetUpLookupEdits must run after the window is built: it wraps the focus and key handlers, chains
 * AfterScroll to refresh the displayed names, and marks each edit set up. With FetchDataOnce, all
 * rows are fetched once into a separate record set and filtered locally instead of queried.
 */
#include "framework/twdbeditdd.h"

#include <algorithm>
#include <set>

#include "framework/components.h"
#include "framework/twdbgriddd.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/clientdataset.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "remote/connection.h"

namespace yz {

namespace {

// Quiet time after the last change before the list is queried, unless DropDown is set. The timer
// ticks every 1 ms, and TimerTick measures this gap.
constexpr std::int64_t kPauseMs = 130;

// Connects on first use. It throws a named error when the list record set has no remote
// connection, so no server call below runs on a null.
remote::Connection& ConnectionOf(data::ClientDataSet& list) {
  auto* conn = dynamic_cast<remote::Connection*>(list.RemoteServer());
  if (!conn) throw Error("The list record set '" + list.Name + "' has no connection to the SQL-tag server");
  if (!conn->Connected()) conn->Connect();
  return *conn;
}

// Visits lookup edits owned by the form itself and by frames the form owns directly. Edits owned
// at any deeper level are not visited.
template <class Fn>
void ForEachLookupEdit(ui::Form& form, Fn fn) {
  auto visit = [&](ui::Component& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i)
      if (auto* e = dynamic_cast<TtwDBEditDD*>(owner.Components(i))) fn(*e);
  };
  visit(form);
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* frame = dynamic_cast<ui::Frame*>(form.Components(i))) visit(*frame);
}

}  // namespace

// Builds the code/name store (50 and 100 characters) that HookHandlers points the lookup field at.
// Change logging is off because the rows are only a cache of pairs.
TtwDBEditDD::TtwDBEditDD(ui::Component* owner) : ui::DBEdit(owner) {
  store_ = std::make_unique<data::ClientDataSet>("code_name_store");
  data::FieldDef code;
  code.name = "code";
  code.size = 50;
  store_->FieldDefs().push_back(code);
  data::FieldDef name;
  name.name = "name";
  name.size = 100;
  store_->FieldDefs().push_back(name);
  store_->LogChanges = false;
  store_->CreateDataSet();
  // The input-method menu records the edit's colour now and shows "输入法=拼音" as its hint.
  SetPopupMenu(new TtwPopupMenuDD(this));
}

TtwDBEditDD::~TtwDBEditDD() {
  // Unbinds the grid so it keeps no pointer to the freed edit.
  if (grid_) grid_->BindEdit(nullptr);
}

// The list grid of the edit, found by name among the components of the edit's owners.
static TtwDBGridDD* FindListGrid(const TtwDBEditDD& e, std::string_view name) {
  // An empty name means no grid, which SetDropDBGrid treats as unbinding.
  if (name.empty()) return nullptr;
  TtwDBGridDD* g = nullptr;
  // Walks up the owner chain, and the nearest owner with a grid of that name wins. A component of
  // that name that is not a TtwDBGridDD does not stop the search.
  for (ui::Component* o = e.Owner(); o && !g; o = o->Owner()) g = dynamic_cast<TtwDBGridDD*>(o->FindComponent(name));
  if (!g) throw Error("No list grid named '" + std::string(name) + "' for " + e.Name());
  return g;
}

// DropDBGrid reads as the grid's name and is set by name through FindListGrid. A name that no
// owner has throws.
YZ_PROPS(TtwDBEditDD, ui::DBEdit,
         YZ_CUSTOM("DropDBGrid", c.DropDBGrid() ? c.DropDBGrid()->Name() : std::string(),
                   c.SetDropDBGrid(FindListGrid(c, v))),
         YZ_ACCESSOR(DBGridVisible),
         YZ_FIELD(ListField),
         YZ_FIELD(KeyField),
         YZ_FIELD(LookUpKeyField),
         YZ_FIELD(LookUpResultField),
         YZ_FIELD(GenesisGrid),
         YZ_FIELD(ColumnWidth),
         YZ_FIELD(DropDown),
         YZ_ACCESSOR(SqlTag),
         YZ_FIELD(SqlTagV),
         YZ_FIELD(FetchDataOnce),
         YZ_READONLY(InputMethod))

void TtwDBEditDD::Notification(ui::Component* gone) {
  // The base class is notified first. The null checks keep a null notice from matching an empty
  // list-source or list-set slot.
  ui::DBEdit::Notification(gone);
  if (gone == grid_) grid_ = nullptr;
  if (gone && gone == listSourceComponent_) {
    listSource_ = nullptr;
    listSourceComponent_ = nullptr;
  }
  if (gone && gone == listSetComponent_) {
    listSet_ = nullptr;
    listSetComponent_ = nullptr;
  }
}

// ---------------------------------------------------------------- properties

void TtwDBEditDD::SetDropDBGrid(TtwDBGridDD* grid) {
  // With tag 0 a grid is refused with a message and nothing changes, so SetSqlTag must come before
  // SetDropDBGrid. Passing null is still allowed.
  if (grid && sqlTag_ == 0) {
    ui::App().ShowMessage(Name() + ".SqlTag不能等于0");
    return;
  }
  if (grid_ == grid) return;
  // The old grid stops notifying this edit and is unbound before the new one is taken.
  if (grid_) {
    grid_->RemoveFreeNotification(this);
    grid_->BindEdit(nullptr);
  }
  grid_ = grid;
  if (!grid_) return;
  grid_->FreeNotification(this);
  grid_->BindEdit(this);
  grid_->SetDataSource(listSource_);
  // A grid meant to stay hidden is also detached. PlaceGrid gives it the form as parent again when
  // it is shown.
  if (!dbGridVisible_) {
    grid_->Hide();
    grid_->SetParent(nullptr);
  }
  data::DataSet* ds = RecordSet();
  data::Field* f = ds ? ds->FindField(DataField()) : nullptr;
  // When the data field is a lookup field, the four lookup names are copied from its definition.
  // AddLookupEdit overwrites them afterwards.
  if (f && f->Kind() == data::FieldKind::Lookup) {
    KeyField = f->KeyFields();
    ListField = f->FieldName();
    LookUpKeyField = f->LookupKeyFields();
    LookUpResultField = f->LookupResultField();
  }
}

void TtwDBEditDD::SetListSource(data::DataSource* source) { AssignListSource(source, nullptr); }

void TtwDBEditDD::SetListSource(TDataSource* source) { AssignListSource(source, source); }

// Only the TDataSource overload passes a component whose freeing is watched. The list record set
// is watched whenever it is itself a component. Old watches are dropped before the new pointers
// are stored.
void TtwDBEditDD::AssignListSource(data::DataSource* source, ui::Component* asComponent) {
  // Sources and record sets that are components tell the edit when they go.
  if (listSourceComponent_) listSourceComponent_->RemoveFreeNotification(this);
  if (listSetComponent_) listSetComponent_->RemoveFreeNotification(this);
  listSource_ = source;
  listSet_ = source ? dynamic_cast<data::ClientDataSet*>(source->GetDataSet()) : nullptr;
  listSourceComponent_ = asComponent;
  listSetComponent_ = dynamic_cast<ui::Component*>(listSet_);
  if (listSourceComponent_) listSourceComponent_->FreeNotification(this);
  if (listSetComponent_) listSetComponent_->FreeNotification(this);
  if (grid_) grid_->SetDataSource(source);
}

void TtwDBEditDD::SetDBGridVisible(bool v) {
  dbGridVisible_ = v;
  if (!v && grid_) {
    grid_->Hide();
    grid_->SetParent(nullptr);
  }
}

// Before AfterWindowCreated sets setUp_, the tag is only stored. Afterwards a new tag clears the
// SQL text and the parameter cache, then prepares the list again. The search "*" is non-empty, so
// a request is sent. The grid is then placed just under the edit.
void TtwDBEditDD::SetSqlTag(int tag) {
  sqlTag_ = tag;
  if (!setUp_) return;  // while the window is built the tag is only stored
  sql_.clear();
  cache_.Clear();
  cacheValid_ = false;
  if (!listSource_) {
    ui::App().ShowMessage("选择" + Name() + ".ListSource");
    return;
  }
  if (data::ClientDataSet* list = ListSet()) PrepareList("*", *list);
  if (grid_) {
    grid_->SetTop(Top() + Height());
    grid_->SetLeft(Left());
    grid_->SetDataSource(listSource_);
  }
}

// ---------------------------------------------------------------- helpers

data::DataSet* TtwDBEditDD::RecordSet() const {
  data::DataSource* s = DataSource();
  return s ? s->GetDataSet() : nullptr;
}

// Null when there is no record set or KeyField is empty.
data::Field* TtwDBEditDD::KeyFieldOf() const {
  data::DataSet* ds = RecordSet();
  return ds && !KeyField().empty() ? ds->FindField(KeyField) : nullptr;
}

// Uses the stored pointer first. Otherwise it casts the source's record set, which gives null when
// that set is not a ClientDataSet.
data::ClientDataSet* TtwDBEditDD::ListSet() const {
  if (listSet_) return listSet_;
  return listSource_ ? dynamic_cast<data::ClientDataSet*>(listSource_->GetDataSet()) : nullptr;
}

bool TtwDBEditDD::RecordSetOpen() const {
  data::DataSet* ds = RecordSet();
  return ds && ds->Active();
}

// True while the edit is switched to the key field, which is between FocusEnter and FocusExit. The
// name comparison ignores case.
bool TtwDBEditDD::ShowsKeyField() const { return !KeyField().empty() && text::SameText(DataField(), KeyField); }

bool TtwDBEditDD::IgnoresKeys() const { return ReadOnly() || !IsEnabled(); }

int TtwDBEditDD::InputMethod() const {
  TtwPopupMenuDD* m = InputMethodMenu();
  return m ? m->InputMethod() : 0;
}

// 0 asks for all rows when everything is fetched once. Without an input-method menu the limit is
// 100.
int TtwDBEditDD::RowLimit() const {
  if (FetchDataOnce) return 0;
  TtwPopupMenuDD* m = InputMethodMenu();
  return m ? m->RowLimit() : 100;
}

TtwPopupMenuDD* TtwDBEditDD::InputMethodMenu() const { return dynamic_cast<TtwPopupMenuDD*>(GetPopupMenu()); }

// Does nothing on a closed set or a missing key field. A browsing set is put into edit state
// before the key is cleared.
void TtwDBEditDD::SetKeyNull() {
  data::DataSet* ds = RecordSet();
  data::Field* key = KeyFieldOf();
  if (!ds || !ds->Active() || !key) return;
  if (ds->State() == data::DataSetState::Browse) ds->Edit();
  key->Clear();
}

void TtwDBEditDD::AddPair(const std::string& code, const std::string& name) {
  // Only an exact code-and-name duplicate is skipped. The same code with another name adds a
  // second row.
  if (store_->Locate("code;name", std::vector<Variant>{Variant(code), Variant(name)})) return;
  store_->AppendRecord({Variant(code), Variant(name)});
}

// Slots from index 5 on take context values. A slot whose name matches an entry in Params takes
// that value; otherwise it takes Params[i - 5]. For example, with two Params, slots 5 and 6 take
// Params[0] and Params[1], and slot 7 is left alone.
void TtwDBEditDD::CopyContextParams(data::Params& target) const {
  for (int i = 5; i < target.Count(); ++i) {
    if (const data::Param* p = Params.FindParam(target[i].Name()))
      target[i].SetValue(p->Value());
    else if (i - 5 < Params.Count())
      target[i].SetValue(Params[i - 5].Value());
  }
}

// Connects on every call, but asks NewSetsql for the SQL text only once per tag. SqlTagV wins when
// it is non-zero. SetSqlTag clears the text.
void TtwDBEditDD::EnsureSqlText(data::ClientDataSet& list) {
  remote::Connection& conn = ConnectionOf(list);
  if (!sql_.empty()) return;
  VariantArray args{Variant(SqlTagV != 0 ? SqlTagV : sqlTag_)};
  sql_ = conn.Call("NewSetsql", args).ToString();
}

void TtwDBEditDD::PrepareList(const std::string& search, data::ClientDataSet& list) {
  EnsureSqlText(list);
  std::string s = text::Trim(search);
  if (!cacheValid_) {
    list.FetchParams();
    data::Params& p = list.GetParams();
    // Wildcards go into up to five leading slots. With 6 parameters, slots 0–4 get "%". With 4,
    // slots 0–3. With 3, slots 0–2.
    int keys = std::min(p.Count(), p.Count() > 4 ? 5 : 4);
    for (int i = 0; i < keys; ++i) p[i].SetValue(Variant("%"));
    CopyContextParams(p);
    // A real search goes into slot 2 of the cached copy. "%" and an empty search leave the
    // wildcard.
    if (s != "%" && !s.empty() && p.Count() > 2) p[2].SetValue(Variant(s));
    // The copy is reused for every later query until SetSqlTag clears cacheValid_.
    cache_ = p;
    cacheValid_ = true;
  }
  // An empty search only builds the cache and sends no request.
  if (s.empty()) return;
  // A failing request leaves the list as it was: its rows are put back.
  bool wasOpen = list.Active();
  // The rows are kept only when the list was open, so they can be put back.
  data::DataPacket before = wasOpen ? list.Data() : data::DataPacket{};
  try {
    VariantArray args{Variant(sql_), Variant(RowLimit())};
    ConnectionOf(list).Call("SetADOSQL", args);
    list.GetParams() = cache_;
    CopyContextParams(list.GetParams());
    // Slot 2 gets the search untrimmed, unlike the cached copy.
    if (list.GetParams().Count() > 2) list.GetParams()[2].SetValue(Variant(search));
    list.Close();
    list.Open();
  } catch (const std::exception&) {
    try {
      // Rows are put back only when the list was open before and the failure closed it. Otherwise
      // the error is dropped and the list stays as it is.
      if (wasOpen && !list.Active()) list.SetData(before);
    } catch (const std::exception&) {
      // The old rows cannot be shown again; the list stays closed.
    }
  }
}

// ---------------------------------------------------------------- window creation

void TtwDBEditDD::HookHandlers() {
  // Runs once per edit, and only for an edit that has a grid.
  if (hooked_ || !grid_) return;
  hooked_ = true;
  // The record set is closed before its lookup field is pointed at the store. Reopening it is left
  // to the caller.
  if (data::DataSet* ds = RecordSet(); ds && ds->Active()) ds->Close();
  if (data::DataSet* ds = RecordSet()) {
    data::Field* f = ds->FindField(ListField);
    // From here on, the displayed name is looked up in store_ by KeyField against its code column.
    if (f && f->Kind() == data::FieldKind::Lookup) f->SetLookup(KeyField, store_.get(), "code", "name");
  }
  // The handlers set before hooking are kept and run after the edit's own.
  prevEnter_ = std::move(OnEnter);
  prevExit_ = std::move(OnExit);
  prevKeyDown_ = std::move(OnKeyDown);
  OnEnter = [this](ui::Component&) {
    FocusEnter();
    if (prevEnter_) prevEnter_(*this);
  };
  OnExit = [this](ui::Component&) {
    FocusExit();
    if (prevExit_) prevExit_(*this);
  };
  OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState shift) {
    KeyDownHook(key);
    if (prevKeyDown_) prevKeyDown_(*this, key, shift);
  };
}

// Needs HookHandlers first, and sets the edit up only once.
void TtwDBEditDD::AfterWindowCreated() {
  if (setUp_ || !hooked_) return;
  setUp_ = true;
  if (!FetchDataOnce) return;
  data::ClientDataSet* list = ListSet();
  if (!list) return;
  fetched_ = std::make_unique<data::ClientDataSet>(Name() + "_fetched");
  fetched_->SetRemoteServer(list->RemoteServer());
  fetched_->SetProviderName(list->ProviderName());
  // Fetches every row: with "%", slot 2 stays a wildcard, and RowLimit is 0 for FetchDataOnce.
  PrepareList("%", *fetched_);
}

TtwDBEditDD* AddLookupEdit(ui::Component* owner, ui::WinControl* parent, const LookupEditSpec& spec) {
  auto* grid = ui::Add<TtwDBGridDD>(owner, parent, spec.gridName);
  grid->Hide();
  auto* e = ui::Add<TtwDBEditDD>(owner, parent, spec.name, spec.bounds);
  e->SetDataSource(spec.record);
  e->SetDataField(spec.lookupField);
  e->SetListSource(spec.list);
  e->SetSqlTag(spec.sqlTag);
  // The tag is set just above this, so the grid is accepted. The names set below overwrite any
  // copied from a lookup field.
  e->SetDropDBGrid(grid);
  e->KeyField = spec.keyField;
  e->ListField = spec.lookupField;
  e->LookUpKeyField = spec.listCode;
  e->LookUpResultField = spec.listName;
  return e;
}

void SetUpLookupEdits(ui::Form& form) {
  std::vector<TtwDBEditDD*> edits;
  ForEachLookupEdit(form, [&](TtwDBEditDD& e) {
    if (e.DropDBGrid() && !e.SetUp()) edits.push_back(&e);
  });
  // All edits are hooked before any OnAfterCreate handler runs.
  for (TtwDBEditDD* e : edits) e->HookHandlers();
  std::set<data::DataSet*> chained;
  ui::Form* owner = &form;
  for (TtwDBEditDD* e : edits) {
    if (e->OnAfterCreate) e->OnAfterCreate(*e);
    data::DataSet* ds = e->DataSource() ? e->DataSource()->GetDataSet() : nullptr;
    // A record set shared by several edits is chained only once.
    if (ds && chained.insert(ds).second) {
      // The record set may belong to a data module that outlives the window: the link goes
      // with the window.
      ui::ChainWhileAlive(*owner, dynamic_cast<ui::Component*>(ds), ds->AfterScroll,
                                          [owner](data::DataSet& set) {
                                            // Skipped while the window is being destroyed.
                                            if (!owner->Destroying()) RefreshAllDisplays(*owner, &set);
                                          });
    }
    e->AfterWindowCreated();
  }
}

// With a null record set, every edit that has a grid is refreshed. Otherwise only the edits on
// that record set are.
void RefreshAllDisplays(ui::Form& form, const data::DataSet* recordSet) {
  std::vector<TtwDBEditDD*> edits;
  ForEachLookupEdit(form, [&](TtwDBEditDD& e) {
    if (!e.DropDBGrid()) return;
    if (recordSet && (!e.DataSource() || e.DataSource()->GetDataSet() != recordSet)) return;
    edits.push_back(&e);
  });
  // Refreshing one edit may free another (its handlers run).
  std::vector<ui::Weak<TtwDBEditDD>> alive(edits.begin(), edits.end());
  for (auto& e : alive)
    if (e) e->RefreshDisplay();
}

// ---------------------------------------------------------------- focus

void TtwDBEditDD::FocusEnter() {
  // Skipped while Enter is taking a row, so focus coming back from OnDBEditEnter does not start a
  // new entry.
  if (taking_ || !grid_ || !RecordSetOpen()) return;
  pending_ = false;
  // While focused, the edit shows and takes the code rather than the name.
  SetDataField(KeyField);
  setSql_ = true;
  SelectAll();
  grid_->SetDataSource(listSource_);
  if (listSource_) {
    // With a fetched-once copy, the list source is pointed at that copy.
    data::DataSet* list = FetchDataOnce && fetched_ ? static_cast<data::DataSet*>(fetched_.get()) : ListSet();
    if (list && listSource_->GetDataSet() != list) listSource_->SetDataSet(list);
  }
  // The timer is created on entering and freed in FocusExit. It starts disabled, and TextChanged
  // enables it.
  if (!timer_) {
    timer_ = new ui::Timer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(1);
    timer_->OnTimer = [this](ui::Component&) { TimerTick(); };
  }
  // OnChange is replaced only while focused. The saved handler runs from RefreshList.
  if (!changeHooked_) {
    changeHooked_ = true;
    prevChange_ = std::move(OnChange);
    OnChange = [this](ui::Component&) { TextChanged(); };
  }
  data::DataSet* ds = RecordSet();
  // RecordSetOpen above guarantees the set here.
  if (ds->State() == data::DataSetState::Browse) ds->Edit();
  // With DropDown, the list shows at once. The text is cleared only when no typing is already
  // going on.
  if (DropDown) {
    if (!typing_) SetText("");
    typing_ = true;
    RefreshList();
  }
}

void TtwDBEditDD::FocusExit() {
  // The focus going into the list (a mouse press, a key, a script) is the user picking from
  // it, not leaving the edit.
  ui::Form* form = GetParentForm();
  // Focus moving into the grid means the user is picking from the list, not leaving.
  bool intoList = grid_ && form && form->FocusTarget() == grid_;
  if (grid_ && (grid_->TakeMouseFocusing() || intoList)) return;
  if (!hooked_) return;
  // Leaving while a list is shown but no row was taken clears the key. RefreshList sets pending_;
  // typing, Enter and Escape clear it.
  if (ShowsKeyField() && pending_) SetKeyNull();
  // Switches back so the edit shows the name again.
  if (!ListField().empty()) SetDataField(ListField);
  HideGrid();
  if (timer_) {
    ui::Timer* t = timer_;
    timer_ = nullptr;
    t->Free();
  }
  if (changeHooked_) {
    changeHooked_ = false;
    OnChange = std::move(prevChange_);
    prevChange_ = nullptr;
  }
}

void TtwDBEditDD::HideGrid() {
  if (grid_ && grid_->Visible()) grid_->Hide();
}

// ---------------------------------------------------------------- typing and the pause

void TtwDBEditDD::TextChanged() {
  // Each change restarts the pause from this time. It also clears pending_, so Enter waits for the
  // new list.
  lastKey_ = GetClock().Milliseconds();
  pending_ = false;
  if (timer_) {
    timer_->SetInterval(1);
    timer_->SetEnabled(true);
  }
}

void TtwDBEditDD::StopTimer() {
  if (timer_) timer_->SetEnabled(false);
}

void TtwDBEditDD::TimerTick() {
  data::DataSet* list = listSource_ ? listSource_->GetDataSet() : nullptr;
  bool listEmpty = !list || !list->Active() || list->IsEmpty();
  // A refresh is wanted while typing with the record set open, when the text is not blank, the
  // list is empty or closed, or the grid is hidden.
  bool wanted = typing_ && grid_ && RecordSetOpen() &&
                (!text::Trim(Text()).empty() || listEmpty || !grid_->Visible());
  if (!wanted) {
    StopTimer();  // nothing to refresh: the next change starts the pause again
    return;
  }
  // For example, with the last key at 1000 ms, a tick at 1100 returns because 100 < 130. A tick at
  // 1130 queries.
  if (!DropDown && GetClock().Milliseconds() - lastKey_ < kPauseMs) return;
  StopTimer();
  RefreshList();
}

void TtwDBEditDD::RefreshList() {
  if (!grid_) return;
  // Searches the fetched-once copy when there is one, else the list record set.
  data::ClientDataSet* list = FetchDataOnce && fetched_ ? fetched_.get() : ListSet();
  if (!list) throw Error(Name() + " has no list record set (ListSource)");
  if (!cacheValid_) PrepareList("", *list);
  std::string t = text::Upper(text::Trim(Text()));
  int method = InputMethod();
  if (FetchDataOnce && fetched_) {
    // Input methods 0–3 search columns 2, 3, 0 and 1. Other values are clamped, so 5 searches
    // column 1.
    static constexpr int kColumnOf[4] = {2, 3, 0, 1};
    int col = kColumnOf[std::clamp(method, 0, 3)];
    if (col >= list->FieldCount())
      throw Error("The list of " + Name() + " has no column " + std::to_string(col + 1) + " to search in");
    // Filters on the column starting with the quoted, upper-cased text. Method 2 ends the pattern
    // with a run of wildcards, the others with one.
    list->SetFilter(list->FieldAt(col).FieldName() + " LIKE '" + text::QuoteSql(t) + (method == 2 ? "%%%%%'" : "%'"));
    list->SetFiltered(true);
  } else {
    list->GetParams() = cache_;
    data::Params& p = list->GetParams();
    int n = p.Count();
    // Wildcard slots are 4 or 5 when there are 4 or 5 parameters, and 5 for 6 to 13. With 3, or 14
    // or more, none are set.
    int keys = n == 4 || n == 5 ? n : n >= 6 && n <= 13 ? 5 : 0;
    for (int i = 0; i < keys; ++i) p[i].SetValue(Variant("%"));
    std::string upper = text::Upper(Text());
    switch (method) {
      // Method 0 uses the trimmed text. The other methods use the untrimmed, upper-cased text.
      case 0: if (n > 0) p[0].SetValue(Variant(t + "%")); break;
      case 1: if (n > 1) p[1].SetValue(Variant(upper + "%")); break;
      case 2: if (n > 2) p[2].SetValue(Variant(upper + "%")); break;
      case 3: if (n > 3) p[3].SetValue(Variant("%" + upper + "%%%%%")); break;
      default: break;
    }
    CopyContextParams(p);
    // SetADOSQL is sent once per focus entry, because FocusEnter sets setSql_.
    if (setSql_) {
      VariantArray args{Variant(sql_), Variant(RowLimit())};
      ConnectionOf(*list).Call("SetADOSQL", args);
      setSql_ = false;
    }
    list->Close();
    list->Open();
  }
  // Marks a shown list from which no row has been taken yet.
  pending_ = true;
  // Columns are laid out and the grid placed only when it becomes visible.
  if (!grid_->Visible()) {
    LayoutColumns();
    PlaceGrid();
    grid_->Show();
    grid_->BringToFront();
  }
  if (prevChange_) prevChange_(*this);
}

// ---------------------------------------------------------------- the list grid

void TtwDBEditDD::LayoutColumns() {
  // Widths are taken in field order and split at ',' or ';'. Each needs a separator after it.
  // "60,70,60,60,60" gives four columns totalling 250 and a grid width of 290, while the last 60
  // is unused. A bad width skips that field but still uses up its entry.
  grid_->ClearColumns();
  if (ColumnWidth().empty()) return;
  data::DataSet* list = listSource_ ? listSource_->GetDataSet() : nullptr;
  int total = 0;
  size_t pos = 0;
  for (int col = 0; list && col < list->FieldCount(); ++col) {
    size_t sep = ColumnWidth().find_first_of(",;", pos);
    if (sep == std::string::npos) break;  // a last width without a separator is not used
    std::string w = text::Trim(ColumnWidth().substr(pos, sep - pos));
    pos = sep + 1;
    int64_t width = 0;
    if (w.empty() || !ParseInteger(w, &width) || width <= 0 || width > 10000) continue;
    data::Field& f = list->FieldAt(col);
    ui::GridColumn& c = grid_->AddColumn(f.FieldName(), f.DisplayLabel(), static_cast<int>(width));
    c.TitleAlignment = ui::TitleAlign::Center;
    total += static_cast<int>(width);
  }
  // 40 is added to the sum of the widths. An empty ColumnWidth returns earlier and leaves the
  // width unchanged.
  grid_->SetWidth(total + 40);
}

void TtwDBEditDD::PlaceGrid() {
  ui::Form* form = GetParentForm();
  if (!form) return;
  // A grid with a fixed position only gets the form as its parent when it has none.
  if (grid_->FixPosition) {
    if (!grid_->Parent()) grid_->SetParent(form);
    return;
  }
  grid_->SetParent(form);
  ui::Point origin = ClientToScreen(ui::Point{});
  ui::Point formOrigin = form->ClientToScreen(ui::Point{});
  int editLeft = origin.X - formOrigin.X, editTop = origin.Y - formOrigin.Y;
  int width = grid_->Width(), height = grid_->Height();
  // Positions are in form coordinates, just under the edit.
  int left = editLeft, top = editTop + Height();
  // A grid too wide for the form is moved left. On a form 300 wide, a grid 350 wide would start at
  // -50, so it is put at 0 with width 300.
  if (left + width > form->Width()) left = form->Width() - width;
  if (left < 0) {
    left = 0;
    width = form->Width();
  }
  // A grid that would go past the bottom of the form is put above the edit instead.
  if (top + height > form->Height()) top = editTop - height;
  grid_->SetBounds(left, top, width, height);
}

// ---------------------------------------------------------------- keys

bool TtwDBEditDD::WantsKey(ui::Word key) const {
  // A hooked edit always takes Return and Escape. It takes Up and Down only while the grid shows.
  if (hooked_ && (key == ui::VK_RETURN || key == ui::VK_ESCAPE)) return true;
  if (hooked_ && grid_ && grid_->Visible() && (key == ui::VK_UP || key == ui::VK_DOWN)) return true;
  return ui::DBEdit::WantsKey(key);
}

void TtwDBEditDD::KeyDownHook(ui::Word& key) {
  // Read-only or disabled edits ignore these keys. The key itself is never consumed here.
  if (IgnoresKeys()) return;
  bool shown = grid_ && grid_->Visible();
  data::DataSet* list = shown && listSource_ ? listSource_->GetDataSet() : nullptr;
  bool listOpen = list && list->Active();
  switch (key) {
    case ui::VK_PRIOR:
    case ui::VK_NEXT:
      if (!shown) break;
      // Page keys move the list five rows. Stopping the timer keeps a pending query from replacing
      // the list being browsed.
      if (listOpen) list->MoveBy(key == ui::VK_PRIOR ? -5 : 5);
      StopTimer();
      break;
    case ui::VK_UP:
    case ui::VK_DOWN:
      if (!shown) break;
      if (listOpen) key == ui::VK_UP ? list->Prior() : list->Next();
      StopTimer();
      break;
    case ui::VK_END:
      // End and Home step through the input methods, even while the list is hidden.
      if (TtwPopupMenuDD* m = InputMethodMenu()) m->NextMethod();
      break;
    case ui::VK_HOME:
      if (TtwPopupMenuDD* m = InputMethodMenu()) m->PriorMethod();
      break;
    default: break;
  }
}

void TtwDBEditDD::KeyPressDefault(char32_t& key) {
  // Every key is swallowed while the edit is read-only or disabled.
  if (IgnoresKeys()) {
    key = 0;
    return;
  }
  if (!hooked_) {
    ui::DBEdit::KeyPressDefault(key);
    return;
  }
  // Enter is handled here, so the platform never sees it.
  if (key == U'\r') {
    key = 0;
    EnterKey();
    return;
  }
  // Escape clears the key, ends the entry and hides the list.
  if (key == 27) {
    key = 0;
    SetKeyNull();
    pending_ = typing_ = false;
    HideGrid();
    return;
  }
  // Any other key marks typing before the platform handles it.
  typing_ = true;
  ui::DBEdit::KeyPressDefault(key);
}

void TtwDBEditDD::EnterKey() {
  if (typing_ && !pending_ && !text::Trim(Text()).empty()) return;  // the list comes first
  ui::Form* form = GetParentForm();
  // With no list shown, Enter moves focus to the next control.
  if (!grid_ || !grid_->Visible()) {
    if (form) form->SelectNext(this, true, true);
    return;
  }
  pending_ = typing_ = false;
  // Outside the key field, Enter only ends the entry.
  if (!ShowsKeyField()) return;
  data::DataSet* list = listSource_ ? listSource_->GetDataSet() : nullptr;
  // A closed or empty list clears the key and beeps.
  if (!list || !list->Active() || list->IsEmpty()) {
    SetKeyNull();
    ui::App().Beep();
    return;
  }
  std::string code = text::Trim(list->FieldByName(LookUpKeyField).AsString());
  std::string name = text::Trim(list->FieldByName(LookUpResultField).AsString());
  // The pair is stored first, so the lookup field can show the name once the code is written.
  AddPair(code, name);
  data::DataSet* ds = RecordSet();
  data::Field* key = KeyFieldOf();
  if (!ds || !key) throw Error(Name() + ": the key field '" + KeyField() + "' is not in the record set");
  if (ds->State() == data::DataSetState::Browse) ds->Edit();
  key->SetAsString(code);
  // While the row is taken, focusing the edit again does not start a new entry.
  struct Taking {
    ui::Weak<TtwDBEditDD> edit;
    ~Taking() {
      if (edit) edit->taking_ = false;
    }
  } taking{this};
  taking_ = true;
  ui::Weak<ui::Form> formRef(form);
  if (OnDBEditEnter) OnDBEditEnter(*this);
  // OnDBEditEnter may free the edit. The guard then skips everything below.
  if (!taking.edit) return;
  // Handlers may have moved focus. It is set back before moving to the next control.
  if (CanFocus() && !Focused()) SetFocus();
  if (formRef && taking.edit) formRef->SelectNext(this, true, true);
  if (taking.edit) HideGrid();
}

// ---------------------------------------------------------------- display

void TtwDBEditDD::RefreshDisplay() {
  // Fills in the name for the current key. It tries the store first, with a case-insensitive
  // prefix match, then the fetched-once copy, then a list query with the key as the search.
  if (!grid_ || !RecordSetOpen()) return;
  data::Field* key = KeyFieldOf();
  if (!key) return;
  std::string value = text::Trim(key->AsString());
  if (value.empty()) return;
  constexpr data::LocateOptions kPrefix = data::loCaseInsensitive | data::loPartialKey;
  if (!store_->Locate("code", Variant(value), kPrefix)) {
    data::DataSet* found = nullptr;
    if (FetchDataOnce) {
      if (fetched_ && fetched_->Active() && fetched_->FindField(LookUpKeyField) &&
          fetched_->Locate(LookUpKeyField, Variant(value), kPrefix))
        found = fetched_.get();
    } else if (data::ClientDataSet* list = ListSet()) {
      // The query runs on the list record set, so the list source is pointed back at it.
      if (listSource_ && listSource_->GetDataSet() != list) listSource_->SetDataSet(list);
      PrepareList(value, *list);
      if (list->Active() && !list->IsEmpty() && list->FindField(LookUpKeyField) &&
          list->Locate(LookUpKeyField, Variant(value), kPrefix))
        found = list;
    }
    // An unknown code leaves the display as it is.
    if (!found) return;
    AddPair(text::Trim(found->FieldByName(LookUpKeyField).AsString()),
            text::Trim(found->FieldByName(LookUpResultField).AsString()));
  }
  // The lookup field reads the store each time it is shown: showing it again is enough, and
  // the record is neither put into edit state nor marked as changed.
  if (!Focused()) Reset();
}

// ---------------------------------------------------------------- input-method menu

void TtwDBEditDD::RowLimitChanged(int limit) {
  // Sends the SQL text again with the new row limit. This is skipped when rows are fetched once,
  // since they are never queried again.
  data::ClientDataSet* list = ListSet();
  if (!list || FetchDataOnce) return;
  EnsureSqlText(*list);
  VariantArray args{Variant(sql_), Variant(limit)};
  ConnectionOf(*list).Call("SetADOSQL", args);
}

}  // namespace yz
