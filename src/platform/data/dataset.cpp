// The dataset core: fields, rows, cursor, states, events, filters, search and sorting.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <algorithm>
#include <cctype>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/dataset_impl.h"

namespace yz::data {

// Lowers each byte with std::tolower, casting through unsigned char first because passing a
// negative char to tolower is undefined behavior; the result is a new string and the input is left
// alone.
std::string LowerKey(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

namespace {

// Builds the prefix used in error messages: just "Dataset" when the set has no name, otherwise the
// name in quotes.
std::string SetLabel(const DataSet& ds) { return ds.Name.empty() ? std::string("Dataset") : "Dataset '" + ds.Name + "'"; }

// Edit and Insert are the two states in which the buffer row, not the cursor row, holds the values
// being read and written.
bool IsEditing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

// Runs a handler, restoring a member after it whatever happens.
template <class T>
struct Restore {
  T& ref;
  T saved;
  // The constructor saves the member's current value and then sets the new one; the destructor
  // puts the saved value back, so a handler that throws still leaves the member as it was.
  Restore(T& r, T v) : ref(r), saved(r) { ref = v; }
  ~Restore() { ref = saved; }
};

}  // namespace

// ---------------------------------------------------------------------------- Impl helpers

Row* DataSet::Impl::ActiveRow() const {
  // The override row comes first; it is set while a calculation, filter or lookup handler runs.
  // Next comes the edit buffer while editing, and last the cursor row. The const_cast is needed
  // because callers such as SetFieldValue write through the returned pointer.
  if (override) return override;
  if (IsEditing(ds.state_)) return const_cast<Row*>(&buf);
  return CursorRow();
}

int DataSet::Impl::FieldIndex(std::string_view name) const {
  auto it = byName.find(name);
  if (it == byName.end()) {
    // Names given with blanks around them are found too.
    std::string_view trimmed = text::TrimView(name);
    // When trimming removed nothing there is no second name to try, so the lookup fails at once.
    // For example, "  Price " is retried as "Price", but "Price" that is not registered returns -1
    // straight away.
    if (trimmed.size() == name.size()) return -1;
    it = byName.find(trimmed);
  }
  return it == byName.end() ? -1 : it->second;
}

// Splits on ';' and skips blank parts, so "A;;B" yields two indexes and an empty string yields an
// empty list. Any unknown name throws and no partial result is returned.
std::vector<int> DataSet::Impl::FieldList(std::string_view names) const {
  std::vector<int> out;
  for (const auto& part : text::Split(names, ';')) {
    if (text::Trim(part).empty()) continue;
    int i = FieldIndex(part);
    if (i < 0) throw Error(SetLabel(ds) + ": field '" + text::Trim(part) + "' not found");
    out.push_back(i);
  }
  return out;
}

// Rebuilds the name map and the three kind flags from the field list. This must run after every
// change to the list. On duplicate names emplace keeps the first index. packetKey is reset to
// zeros, one per field, so keys flagged by an earlier packet are forgotten.
void DataSet::Impl::RegisterFields() {
  byName.clear();
  hasCalc = hasLookup = hasInternal = false;
  for (size_t i = 0; i < fields.size(); ++i) {
    byName.emplace(fields[i]->FieldName(), static_cast<int>(i));
    switch (fields[i]->Kind()) {
      case FieldKind::Calculated: hasCalc = true; break;
      case FieldKind::Lookup: hasLookup = true; break;
      case FieldKind::InternalCalc: hasInternal = true; break;
      default: break;
    }
  }
  packetKey.assign(fields.size(), 0);
}

// Fields of other sets whose lookup source is this set. The destructor clears their lookup
// pointer, and a field is listed only once.
void DataSet::Impl::AddLookupUser(Field* f) {
  if (std::find(lookupUsers.begin(), lookupUsers.end(), f) == lookupUsers.end()) lookupUsers.push_back(f);
}

// Removes every entry for the field; nothing happens if it is not listed.
void DataSet::Impl::RemoveLookupUser(Field* f) {
  lookupUsers.erase(std::remove(lookupUsers.begin(), lookupUsers.end(), f), lookupUsers.end());
}

// Puts the set back to no rows, no cursor and no pending edit, with bof and eof both true. Trim
// only frees blocks when no slot is live, so it is called after the row lists are cleared.
void DataSet::Impl::ClearRows() {
  rows.clear();
  byId.Clear(nextId);
  deletedRows.clear();
  pool.Trim();
  log.clear();
  view.clear();
  cur = -1;
  bof = eof = true;
  buf = Row{};
  editRow = insertBefore = nullptr;
  modified = false;
}

// A place not in use is marked unreadable for the address sanitizer, so that a row read after
// it was freed is still reported in the sanitized build although its memory stays in the pool.
#if defined(__SANITIZE_ADDRESS__)
#define YZ_ROWS_HIDE(p, n) __asan_poison_memory_region((p), (n))
#define YZ_ROWS_SHOW(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define YZ_ROWS_HIDE(p, n) ((void)(p), (void)(n))
#define YZ_ROWS_SHOW(p, n) ((void)(p), (void)(n))
#endif

// Returns early when the current block still has room for n rows. Otherwise it allocates a new
// block of exactly n rows and starts handing out slots from it. Any space left in the old block is
// abandoned, but the block stays owned by blocks_. New memory is not zeroed and stays hidden from
// the sanitizer until Slot hands it out.
void RowPool::Reserve(size_t n) {
  if (n == 0 || static_cast<size_t>(end_ - next_) >= n * sizeof(Row)) return;
  const size_t size = n * sizeof(Row);
  blocks_.push_back(Block{std::unique_ptr<std::byte[]>(new std::byte[size]), size});  // not zeroed
  next_ = blocks_.back().bytes.get();
  end_ = next_ + size;
  YZ_ROWS_HIDE(next_, size);
}

// Freed places are reused first, last freed first out. The link to the next freed place is read
// out of the place itself after it is unpoisoned.
void* RowPool::Slot() {
  if (freed_) {
    void* at = freed_;
    YZ_ROWS_SHOW(at, sizeof(Row));
    freed_ = *static_cast<void**>(at);
    return at;
  }
  // next_ and end_ both start as null, so the first call reserves blockRows_ rows. Block sizes
  // then double, 64, 128, 256 and so on, and stop growing at 4096 rows.
  if (next_ == end_) {
    Reserve(blockRows_);
    blockRows_ = std::min<size_t>(blockRows_ * 2, 4096);
  }
  void* at = next_;
  next_ += sizeof(Row);
  YZ_ROWS_SHOW(at, sizeof(Row));
  return at;
}

// The free list lives inside the freed places, so a Row must be at least as large as a pointer.
// The link is written before the place is poisoned, so the write itself is not reported.
void RowPool::Free(void* at) noexcept {
  *static_cast<void**>(at) = freed_;  // a freed place holds the next freed one
  freed_ = at;
  YZ_ROWS_HIDE(at, sizeof(Row));
}

// Does nothing while any slot is live. Otherwise every block is unpoisoned before it is released,
// so the allocator can reuse the memory without sanitizer reports, and block growth starts again
// at 64 rows.
void RowPool::Trim() noexcept {
  if (live_ != 0) return;
  for (auto& b : blocks_) YZ_ROWS_SHOW(b.bytes.get(), b.size);
  blocks_.clear();
  next_ = end_ = nullptr;
  freed_ = nullptr;
  blockRows_ = 64;
}

// Unpoisons all blocks before the unique_ptrs free them, so freeing them is not reported by the
// sanitizer.
RowPool::~RowPool() {
  for (auto& b : blocks_) YZ_ROWS_SHOW(b.bytes.get(), b.size);
}

// Gives the row a fresh id and one null value per field. seq is not set here; Post sets it before
// placing the row.
RowPtr DataSet::Impl::MakeRow() {
  auto r = NewRow();
  r->id = nextId++;
  r->v.assign(fields.size(), Variant());
  return r;
}

Row* DataSet::Impl::FindRow(long long id) const {
  // byId maps row ids to row pointers. It is kept in step by InsertRowBySeq, TakeRow, LoadPacket
  // and Post.
  return byId.Find(id);
}

// The rows stay in seq order, so a row is found by its seq; rows of equal seq are walked.
int DataSet::Impl::RowIndex(long long id) const {
  // An unknown id returns -1. If the walk over rows with an equal seq misses the row, the full
  // scan below still finds it.
  Row* r = FindRow(id);
  if (!r) return -1;
  auto it = std::lower_bound(rows.begin(), rows.end(), r->seq,
                             [](const RowPtr& a, double s) { return a->seq < s; });
  for (; it != rows.end() && (*it)->seq == r->seq; ++it)
    if (it->get() == r) return static_cast<int>(it - rows.begin());
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].get() == r) return static_cast<int>(i);
  return -1;
}

// lower_bound places the new row before any existing rows with the same seq. The row is registered
// by id before ownership moves into rows.
void DataSet::Impl::InsertRowBySeq(RowPtr r) {
  auto it = std::lower_bound(rows.begin(), rows.end(), r->seq,
                             [](const RowPtr& a, double s) { return a->seq < s; });
  byId.Set(r->id, r.get());
  rows.insert(it, std::move(r));
}

// Takes the row out of rows, byId and the view and hands ownership to the caller. cur is not
// adjusted here; Delete does that.
RowPtr DataSet::Impl::TakeRow(long long id) {
  int i = RowIndex(id);
  if (i < 0) return nullptr;
  byId.Erase(id);
  auto r = std::move(rows[static_cast<size_t>(i)]);
  rows.erase(rows.begin() + i);
  view.erase(std::remove(view.begin(), view.end(), r.get()), view.end());
  return r;
}

void DataSet::Impl::CalcRow(Row* r) {
  // Values of Calculated fields are reset to null before the handler runs, so a value it does not
  // set stays null. InternalCalc values are kept. With calculated fields but no handler, the
  // values are only cleared.
  if (!hasCalc && !ds.OnCalcFields) return;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->Kind() == FieldKind::Calculated) r->v[i] = Variant();
  if (!ds.OnCalcFields) return;
  // While the handler runs, field access goes to r and the state reads CalcFields. Both are
  // restored on exit, even on a throw. The handler is copied so it may replace OnCalcFields while
  // running.
  Restore<Row*> ov(override, r);
  Restore<DataSetState> st(ds.state_, DataSetState::CalcFields);
  auto handler = ds.OnCalcFields;
  handler(ds);
}

Variant DataSet::Impl::LookupValue(const Field& f, Row* r) {
  const FieldDef& d = f.Def();
  // Returns null when there is no lookup set, it is closed, or no key fields are named. Any null
  // key value also gives null. Otherwise the other set's Lookup searches its current view, so its
  // filter applies.
  if (!d.lookupDataSet || !d.lookupDataSet->Active() || d.keyFields.empty()) return Variant();
  std::vector<Variant> keys;
  for (int k : FieldList(d.keyFields)) {
    const Variant& v = r->v[static_cast<size_t>(k)];
    if (v.IsNull()) return Variant();
    keys.push_back(v);
  }
  return d.lookupDataSet->Lookup(d.lookupKeyFields, keys, d.lookupResultField);
}

void DataSet::Impl::FillComputed(Row* r, bool calc, bool lookup) {
  // Lookups run before the calculation so an OnCalcFields handler can read lookup values.
  if (lookup && hasLookup) {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i]->Kind() == FieldKind::Lookup) r->v[i] = LookupValue(*fields[i], r);
  }
  if (calc) CalcRow(r);
}

bool DataSet::Impl::PassesFilter(Row* r) {
  // A row must pass both the expression and the handler. Computed values are filled first only
  // when the expression reads a Calculated or Lookup field. The handler sees r through override.
  if (filterExpr) {
    if (filterUsesComputed) FillComputed(r, true, true);
    if (!filterExpr->Match(r->v)) return false;
  }
  if (ds.OnFilterRecord) {
    Restore<Row*> ov(override, r);
    auto handler = ds.OnFilterRecord;
    if (!handler(ds)) return false;
  }
  return true;
}

void DataSet::Impl::PrepareFilter() {
  // The old expression is dropped before parsing, so a parse error thrown here leaves no
  // expression at all. A blank filter, or a set with no fields yet, also leaves none.
  filterExpr.reset();
  filterUsesComputed = false;
  if (text::Trim(ds.filter_).empty() || fields.empty()) return;
  filter::Binding b{[this](std::string_view n) { return FieldIndex(n); },
                    [this](int i) { return fields[static_cast<size_t>(i)]->DataType(); }};
  filterExpr = filter::Expression::Parse(ds.filter_, b);
  // InternalCalc fields do not set the flag: their values are stored with the rows when the set
  // opens.
  for (int i : filterExpr->Fields()) {
    FieldKind k = fields[static_cast<size_t>(i)]->Kind();
    if (k == FieldKind::Calculated || k == FieldKind::Lookup) filterUsesComputed = true;
  }
}

void DataSet::Impl::ApplySortSpec() {
  sortFields.clear();
  sortDesc.clear();
  sortCI = false;
  // An index name takes precedence over indexFieldNames_. The loop does not stop at the first
  // match, so the last definition with the matching name is used.
  if (!ds.indexName_.empty()) {
    const IndexDef* def = nullptr;
    for (const auto& d : ds.indexDefs_)
      if (text::SameText(d.name, ds.indexName_)) def = &d;
    if (!def) throw Error(SetLabel(ds) + ": index '" + ds.indexName_ + "' not found");
    sortFields = FieldList(def->fields);
    std::vector<int> desc = FieldList(def->descFields);
    // Each sort field is descending exactly when it also appears in the index's descending list.
    // Only an index can make the sort case-insensitive.
    for (int f : sortFields) sortDesc.push_back(std::find(desc.begin(), desc.end(), f) != desc.end());
    sortCI = def->caseInsensitive;
  } else if (!text::Trim(ds.indexFieldNames_).empty()) {
    sortFields = FieldList(ds.indexFieldNames_);
    // Sort fields named directly are always ascending and case-sensitive.
    sortDesc.assign(sortFields.size(), 0);
  }
}

bool DataSet::Impl::SortUsesComputed() const {
  // The answer tells callers whether values must be filled before sorting, and whether a single
  // moved row can be placed without a full rebuild.
  for (int f : sortFields) {
    FieldKind k = fields[static_cast<size_t>(f)]->Kind();
    if (k == FieldKind::Calculated || k == FieldKind::Lookup) return true;
  }
  return false;
}

// Compares field by field and stops at the first difference. A descending field flips the sign: c
// = 1 with sortDesc set puts a first. Values that cannot be compared are compared as their text
// forms. Full ties fall back to seq, so rows that are equal on every key keep their natural order.
bool DataSet::Impl::RowLess(const Row* a, const Row* b) {
  for (size_t i = 0; i < sortFields.size(); ++i) {
    size_t f = static_cast<size_t>(sortFields[i]);
    int c;
    try {
      c = Variant::Compare(a->v[f], b->v[f], sortCI);
    } catch (const ConvertError&) {
      c = a->v[f].ToString().compare(b->v[f].ToString());
    }
    if (c != 0) return sortDesc[i] ? c > 0 : c < 0;
  }
  return a->seq < b->seq;
}

void DataSet::Impl::SortView() {
  if (sortFields.empty()) return;
  // Every row in the view gets its computed values before sorting, because comparisons read them
  // directly from r->v.
  if (SortUsesComputed())
    for (Row* r : view) FillComputed(r, true, true);
  std::sort(view.begin(), view.end(), [this](const Row* a, const Row* b) { return RowLess(a, b); });
}

// Moves one changed row to its new place and points cur at it. This avoids rebuilding the whole
// view after a Post.
void DataSet::Impl::RepositionInView(Row* r) {
  // A filter handler or a computed sort key may look beyond the row itself: all rows again.
  if (ds.OnFilterRecord || SortUsesComputed()) return RebuildView(r);
  auto at = std::find(view.begin(), view.end(), r);
  if (at != view.end()) {
    // cur is first set to the row's old position, so if the row now fails the filter, the cursor
    // stays near where it was.
    cur = static_cast<int>(at - view.begin());
    view.erase(at);
  }
  if (ds.filtered_ && filterExpr && !PassesFilter(r)) {
    // For example, with three rows and r at index 2, the view shrinks to two rows and cur is
    // clamped to 1. An emptied view gives -1.
    cur = view.empty() ? -1 : std::clamp(cur, 0, static_cast<int>(view.size()) - 1);
    return;
  }
  std::vector<Row*>::iterator pos;
  if (sortFields.empty()) {
    // The unsorted view keeps the rows' natural order; rows sharing an arrival number are
    // ordered by their place among the rows, which a full rebuild knows.
    pos = std::upper_bound(view.begin(), view.end(), r, [](const Row* a, const Row* b) { return a->seq < b->seq; });
    if ((pos != view.begin() && (*(pos - 1))->seq == r->seq) || (pos != view.end() && (*pos)->seq == r->seq))
      return RebuildView(r);
  } else {
    // upper_bound with RowLess is correct here because RowLess breaks ties on seq, which keeps the
    // view strictly ordered.
    pos = std::upper_bound(view.begin(), view.end(), r, [this](const Row* a, const Row* b) { return RowLess(a, b); });
  }
  cur = static_cast<int>(pos - view.begin());
  view.insert(pos, r);
}

// Rebuilds the view from all rows, applying the filter only when filtering is on and there is
// something to filter. The cursor goes to keep if it is still visible; otherwise the old cur is
// clamped into range. Callers set cur to 0 first to start at the top.
void DataSet::Impl::RebuildView(Row* keep) {
  view.clear();
  view.reserve(rows.size());
  bool filt = ds.filtered_ && (filterExpr || ds.OnFilterRecord);
  if (!filt) {
    for (auto& r : rows) view.push_back(r.get());
  } else {
    // The test of one row waits on memory: the values the filter reads are asked for a few
    // rows ahead, so those reads overlap the tests (the rows themselves lie side by side).
    size_t from = 0, to = 0;  // bytes of a row's values the filter reads
    if (filterExpr && !filterExpr->Fields().empty()) {
      auto [lo, hi] = std::minmax_element(filterExpr->Fields().begin(), filterExpr->Fields().end());
      // The range runs from the lowest to the highest field index the expression reads. For
      // example, fields 2 and 5 give from = 2 * sizeof(Variant) and to = 6 * sizeof(Variant).
      from = static_cast<size_t>(*lo) * sizeof(Variant);
      to = static_cast<size_t>(*hi + 1) * sizeof(Variant);
    }
    // An expression on stored values alone is matched straight against the rows.
    const bool plain = filterExpr && !filterUsesComputed && !ds.OnFilterRecord;
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
      // Prefetches for the row four places ahead, one 64-byte step at a time, and only if that
      // row's value array covers the whole range.
      if (i + 4 < n && to > from && rows[i + 4]->v.size() * sizeof(Variant) >= to) {
        const char* base = reinterpret_cast<const char*>(rows[i + 4]->v.data());
        for (size_t at = from; at < to; at += 64) __builtin_prefetch(base + at);
      }
      Row* r = rows[i].get();
      if (plain ? filterExpr->Match(r->v) : PassesFilter(r)) view.push_back(r);
    }
  }
  SortView();
  if (keep) {
    auto it = std::find(view.begin(), view.end(), keep);
    if (it != view.end()) {
      cur = static_cast<int>(it - view.begin());
      return;
    }
  }
  if (view.empty()) cur = -1;
  else cur = std::clamp(cur, 0, static_cast<int>(view.size()) - 1);
}

void DataSet::Impl::CurrentChanged() {
  // Called after every cursor move, so the calculated values of the new current row are fresh.
  // Nothing happens when there is no current row.
  if (Row* r = CursorRow()) CalcRow(r);
}

void DataSet::Impl::Fire(DataSetEvent& e) {
  // An empty event does nothing.
  if (!e) return;
  auto handler = e;  // the handler may replace itself while it runs
  handler(ds);
}

void DataSet::Impl::Notify(LinkEvent e, Field* f, int distance) {
  // While controls are disabled, nothing is sent; the notice is only recorded. An Active notice is
  // recorded separately so EnableControls can send it later, since a Changed notice does not
  // replace it.
  if (ds.disableCount_ > 0) {
    pendingChange = true;
    if (e == LinkEvent::Active) pendingActive = true;
    return;
  }
  // The sources and each source's links are copied, so a callback that attaches or detaches them
  // does not break the loops. Disabled sources get nothing.
  auto srcs = sources;
  for (DataSource* s : srcs) {
    if (!s->Enabled()) continue;
    auto links = s->Links();
    for (DataLink* l : links) {
      switch (e) {
        case LinkEvent::Active: l->ActiveChanged(); break;
        case LinkEvent::Changed: l->DataSetChanged(); break;
        case LinkEvent::Scrolled: l->DataSetScrolled(distance); break;
        case LinkEvent::Record: l->RecordChanged(f); break;
        case LinkEvent::State: l->EditingChanged(); break;
      }
    }
    // Active and State notices go to OnStateChange. The others go to OnDataChange together with
    // the field, which is null except for Record notices.
    if (e == LinkEvent::Active || e == LinkEvent::State) {
      if (s->OnStateChange) s->OnStateChange(*s);
    } else if (s->OnDataChange) {
      s->OnDataChange(*s, f);
    }
  }
}

void DataSet::Impl::CheckActive() const {
  // Every operation that needs rows calls this first and throws on a closed set.
  if (!ds.Active()) throw Error(SetLabel(ds) + ": cannot perform this operation on a closed dataset");
}

void DataSet::Impl::CheckBrowseMode() {
  // Before leaving edit mode, controls write their contents into the buffer through UpdateData,
  // which may mark it modified. An exception from Post propagates and leaves the set editing.
  CheckActive();
  if (!IsEditing(ds.state_)) return;
  for (DataSource* s : sources)
    for (DataLink* l : s->Links()) l->UpdateData();
  // A row nobody changed is dropped rather than stored as an empty row.
  if (modified) ds.Post();
  else ds.Cancel();
}

std::vector<Variant> DataSet::Impl::DataValues(const Row& r) const {
  // Only data fields are included, in field order. This matches the columns MakePacketColumns
  // writes.
  std::vector<Variant> out;
  out.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i]->IsData()) continue;
    // Most columns of a new row are empty: a null is made, not copied.
    if (r.v[i].Type() == VarType::Null) out.emplace_back();
    else out.push_back(r.v[i]);
  }
  return out;
}

Variant DataSet::Impl::Convert(const Field& f, const Variant& v) const {
  // Null stays null. Empty strings, and blank text given to numeric or date fields, become null.
  // Strings longer than Size are cut to Size characters as text::Length counts them. Integer text
  // is parsed as a number and then made an integer, and text that does not parse throws
  // ConvertError. Booleans convert any value, and blobs are kept as given.
  if (v.IsNull()) return Variant();
  auto blankText = [&] { return v.IsText() && text::Trim(v.ToString()).empty(); };
  switch (f.DataType()) {
    case FieldType::String:
    case FieldType::FixedChar: {
      std::string s = v.ToString();
      if (s.empty()) return Variant();
      if (f.Size() > 0 && text::Length(s) > static_cast<size_t>(f.Size())) s = text::Left(s, static_cast<size_t>(f.Size()));
      return Variant(std::move(s));
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word: {
      if (blankText()) return Variant();
      if (v.IsText()) {
        double d;
        if (!ParseNumber(v.ToString(), &d))
          throw ConvertError("'" + v.ToString() + "' is not a valid integer value");
        return Variant(Variant(d).ToInt());
      }
      return Variant(v.ToInt());
    }
    case FieldType::LargeInt: {
      if (blankText()) return Variant();
      return Variant(v.ToInt64());
    }
    case FieldType::Float: {
      if (blankText()) return Variant();
      return Variant(v.ToDouble());
    }
    case FieldType::Boolean: return Variant(v.ToBool());
    case FieldType::DateTime: {
      if (blankText()) return Variant();
      return Variant(v.ToDateTime());
    }
    case FieldType::Blob: return v;
  }
  return v;
}

void DataSet::Impl::SetFieldValue(int idx, const Variant& value) {
  // During CalcFields only calculated fields may be set, and the value goes to the row being
  // calculated. This path does not mark the row modified, notify links or run handlers.
  Field& f = *fields[static_cast<size_t>(idx)];
  if (ds.state_ == DataSetState::CalcFields) {
    if (f.Kind() != FieldKind::Calculated && f.Kind() != FieldKind::InternalCalc)
      throw Error(SetLabel(ds) + ": field '" + f.FieldName() + "' cannot be modified while calculating fields");
    ActiveRow()->v[static_cast<size_t>(idx)] = Convert(f, value);
    return;
  }
  if (f.Kind() == FieldKind::Calculated || f.Kind() == FieldKind::Lookup)
    throw Error("Field '" + f.FieldName() + "' cannot be modified");
  if (f.ReadOnly()) throw Error("Field '" + f.FieldName() + "' cannot be modified");
  if (!IsEditing(ds.state_)) throw Error(SetLabel(ds) + " is not in edit or insert mode");
  // The value is converted before anything is stored, so a ConvertError leaves the buffer
  // unchanged.
  Variant nv = Convert(f, value);
  Variant old = std::move(buf.v[static_cast<size_t>(idx)]);
  buf.v[static_cast<size_t>(idx)] = std::move(nv);
  if (f.OnValidate) {
    // If OnValidate throws, the previous value is put back and the exception propagates. modified,
    // the recalculation and OnChange are then skipped.
    try {
      auto h = f.OnValidate;
      h(f);
    } catch (...) {
      buf.v[static_cast<size_t>(idx)] = std::move(old);
      throw;
    }
  }
  // OnChange and the link notice run only after the value has passed validation and calculated
  // fields have been recomputed.
  modified = true;
  if (ds.AutoCalcFields) CalcRow(&buf);
  if (f.OnChange) {
    auto h = f.OnChange;
    h(f);
  }
  Notify(LinkEvent::Record, &f);
}

void DataSet::Impl::LoadPacket(const DataPacket& p) {
  // Existing rows go first. Fields not made by AddField are kept when the packet has the same
  // number of columns with matching names, compared case-insensitively, and the same types in the
  // same order. Otherwise they are replaced by fields built from the columns. The old field
  // objects move to retired rather than being destroyed.
  ClearRows();
  if (!persistent) {
    bool same = fields.size() == p.columns.size();
    for (size_t i = 0; same && i < fields.size(); ++i)
      same = text::SameText(fields[i]->FieldName(), p.columns[i].name) && fields[i]->DataType() == p.columns[i].type;
    if (!same) {
      for (auto& f : fields) retired.push_back(std::move(f));
      fields.clear();
      for (const auto& c : p.columns) {
        FieldDef d;
        d.name = c.name;
        d.type = c.type;
        d.size = c.size;
        d.required = c.required;
        d.readOnly = c.readOnly;
        d.key = c.key;
        fields.push_back(std::make_unique<Field>(ds, std::move(d), static_cast<int>(fields.size())));
      }
    }
    RegisterFields();
  }
  // Column of the packet for each field (-1: not in the packet, stays null).
  std::vector<int> col(fields.size(), -1);
  packetKey.assign(fields.size(), 0);
  // Packet columns are matched to fields by name, not position. A non-data field, or a field with
  // no column, gets null in every row. packetKey keeps the key flags the packet gave, for
  // MakePacketColumns to write back.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i]->IsData()) continue;
    col[i] = p.ColumnIndex(fields[i]->FieldName());
    if (col[i] >= 0) packetKey[i] = p.columns[static_cast<size_t>(col[i])].key;
  }
  std::vector<FieldType> types(fields.size());
  std::vector<char> numeric(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    types[i] = fields[i]->DataType();
    numeric[i] = IsNumericType(types[i]);
  }
  // Whether a value is stored as it comes for a field (else it is converted to the field's type).
  auto fits = [&](const Variant& v, size_t i) {
    const FieldType t = types[i];
    if (t == FieldType::Blob) return true;
    switch (v.Type()) {
      case VarType::Unassigned:
      case VarType::Null: return true;
      case VarType::Text: return t == FieldType::String || t == FieldType::FixedChar;
      case VarType::Bool: return numeric[i] || t == FieldType::Boolean;
      case VarType::Int:
      case VarType::Int64:
      case VarType::Double: return numeric[i] != 0;
      case VarType::DateTime: return t == FieldType::DateTime;
      default: return false;
    }
  };
  rows.reserve(p.rows.size());
  byId.Reserve(p.rows.size());
  pool.Reserve(p.rows.size());
  // Rows get seq 0, 1, 2, … in packet order, which is the order RowIndex and the unsorted view
  // rely on.
  double seq = 0;
  for (const auto& pr : p.rows) {
    auto r = NewRow();
    r->id = nextId++;
    r->seq = seq++;
    r->pstatus = pr.status;
    // The values are made in place (copied once, not made empty and then assigned).
    r->v.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      int c = col[i];
      // A packet row with fewer values than columns leaves the missing fields null.
      if (c < 0 || static_cast<size_t>(c) >= pr.values.size()) {
        r->v.emplace_back();
        continue;
      }
      const Variant& v = pr.values[static_cast<size_t>(c)];
      if (fits(v, i)) {
        r->v.push_back(v);
      } else {
        try {
          r->v.push_back(Convert(*fields[i], v));
        } catch (const ConvertError& e) {
          // The conversion message is wrapped with the set label, the value and the column name,
          // and thrown as an Error.
          throw Error(SetLabel(ds) + ": value " + v.Debug() + " of column '" + fields[i]->FieldName() +
                      "' does not fit its type (" + e.what() + ")");
        }
      }
    }
    byId.Set(r->id, r.get());
    rows.push_back(std::move(r));
  }
}

// Writes the data fields as columns. A column is marked key when its definition says so or when
// the last loaded packet marked it key.
DataPacket DataSet::Impl::MakePacketColumns() const {
  DataPacket p;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = *fields[i];
    if (!f.IsData()) continue;
    p.columns.push_back(PacketColumn{f.FieldName(), f.DataType(), f.Size(), f.Required(), f.ReadOnly(),
                                     f.Def().key || (i < packetKey.size() && packetKey[i] != 0)});
  }
  return p;
}

DataPacket DataSet::Impl::MakePacket() const {
  // All rows are written in seq order, whatever the filter or sort. Only values are filled into
  // each packet row.
  DataPacket p = MakePacketColumns();
  p.rows.reserve(rows.size());
  for (const auto& r : rows) {
    PacketRow pr;
    pr.values = DataValues(*r);
    p.rows.push_back(std::move(pr));
  }
  return p;
}

// ---------------------------------------------------------------------------- DataSet

DataSet::DataSet(std::string name) : Name(std::move(name)), impl_(std::make_unique<Impl>(*this)) {}

DataSet::~DataSet() {
  // The order matters. Lookup fields in other sets drop this set first. Then attached sources are
  // detached, iterating a copy because the list may change. Last, this set's own fields, including
  // retired ones, remove themselves from other sets' user lists so those sets never reach a
  // destroyed field. A field that looks up this same set is skipped.
  auto& im = *impl_;
  // The lookup fields let go first: a source told that this set goes may ask a lookup field
  // for its list again, and must not be handed this set.
  for (Field* f : im.lookupUsers) DataSetImplAccess::Def(*f).lookupDataSet = nullptr;
  for (DataSource* s : std::vector<DataSource*>(im.sources)) s->SetDataSet(nullptr);
  auto unhook = [this](std::vector<std::unique_ptr<Field>>& list) {
    for (auto& f : list)
      if (f->Def().lookupDataSet && f->Def().lookupDataSet != this)
        f->Def().lookupDataSet->impl().RemoveLookupUser(f.get());
  };
  unhook(im.fields);
  unhook(im.retired);
}

Field& DataSet::AddField(FieldDef def) {
  auto& im = *impl_;
  // Fields can only be added while the set is closed. The name check goes through FieldIndex, so a
  // name that matches an existing one after trimming is also refused.
  if (Active()) throw Error(SetLabel(*this) + ": fields cannot be added to an open dataset");
  if (im.FieldIndex(def.name) >= 0) throw Error(SetLabel(*this) + ": duplicate field name '" + def.name + "'");
  // The first AddField retires any fields built from definitions or a packet and marks the field
  // list persistent. After that LoadPacket keeps these fields and only matches columns to them.
  if (!im.persistent) {
    for (auto& f : im.fields) im.retired.push_back(std::move(f));
    im.fields.clear();
    im.persistent = true;
  }
  DataSet* target = def.lookupDataSet;
  im.fields.push_back(std::make_unique<Field>(*this, std::move(def), static_cast<int>(im.fields.size())));
  Field& f = *im.fields.back();
  // The target set records the field so its destructor can clear the field's lookup pointer.
  if (target) target->impl().AddLookupUser(&f);
  im.RegisterFields();
  return f;
}

int DataSet::FieldCount() const { return static_cast<int>(impl_->fields.size()); }

Field& DataSet::FieldAt(int i) const {
  // Indexes run from 0 to FieldCount() - 1; anything else throws.
  if (i < 0 || i >= FieldCount()) throw Error(SetLabel(*this) + ": field index " + std::to_string(i) + " out of range");
  return *impl_->fields[static_cast<size_t>(i)];
}

Field* DataSet::FindField(std::string_view name) const {
  // Returns null, not an exception, for an unknown name.
  int i = impl_->FieldIndex(name);
  return i < 0 ? nullptr : impl_->fields[static_cast<size_t>(i)].get();
}

Field& DataSet::FieldByName(std::string_view name) const {
  // Throws instead of returning null; the message names the set only when it has a name.
  if (Field* f = FindField(name)) return *f;
  throw Error("Field '" + std::string(name) + "' not found" + (Name.empty() ? "" : " in " + Name));
}

void DataSet::InternalOpen() {
  auto& im = *impl_;
  // Existing fields are kept. Fields are built from fieldDefs_ only when there are none, and a set
  // with neither fields nor definitions cannot open.
  if (im.fields.empty()) {
    if (fieldDefs_.empty()) throw Error(SetLabel(*this) + ": missing data provider or data packet");
    for (const auto& d : fieldDefs_)
      im.fields.push_back(std::make_unique<Field>(*this, d, static_cast<int>(im.fields.size())));
    im.RegisterFields();
  }
}

void DataSet::OpenWith(const DataPacket* packet, bool local) {
  auto& im = *impl_;
  // BeforeOpen fires before anything changes. If any step then throws, the set is closed again,
  // its rows are dropped, and AfterOpen is not fired.
  im.Fire(BeforeOpen);
  try {
    im.ClearRows();
    if (packet) im.LoadPacket(*packet);
    else if (local) DataSet::InternalOpen();
    else InternalOpen();
    state_ = DataSetState::Browse;
    // Internally calculated fields are kept with the rows: worked out as the rows arrive, so a
    // filter or an index on them sees every row's value, not only of rows shown before.
    if (im.hasInternal && OnCalcFields)
      for (auto& r : im.rows) im.FillComputed(r.get(), true, true);
    im.ApplySortSpec();
    im.PrepareFilter();
    // Starting at 0 means RebuildView's clamp puts the cursor on the first visible row.
    im.cur = 0;
    im.RebuildView(nullptr);
  } catch (...) {
    state_ = DataSetState::Inactive;
    im.ClearRows();
    throw;
  }
  // After opening, the cursor is at the first row. eof is also true when no row is visible, and
  // AfterScroll fires only when there is a row.
  im.bof = true;
  im.eof = im.view.empty();
  im.CurrentChanged();
  im.Fire(AfterOpen);
  im.Notify(LinkEvent::Active);
  if (!IsEmpty()) im.Fire(AfterScroll);
}

void DataSet::Open() {
  // Opening an open set does nothing, so no events fire.
  if (Active()) return;
  OpenWith(nullptr, false);
}

void DataSet::Close() {
  // A pending edit is posted or cancelled first. If posting throws, the set stays open and the
  // close is abandoned.
  if (!Active()) return;
  auto& im = *impl_;
  im.CheckBrowseMode();
  im.Fire(BeforeClose);
  state_ = DataSetState::Inactive;
  im.ClearRows();
  im.Fire(AfterClose);
  im.Notify(LinkEvent::Active);
}

void DataSet::CreateDataSet() {
  auto& im = *impl_;
  // An open set is closed first, so its pending edit is resolved. With definitions present and no
  // fields from AddField, the fields are rebuilt from the definitions.
  if (Active()) Close();
  if (!im.persistent && !fieldDefs_.empty()) {
    for (auto& f : im.fields) im.retired.push_back(std::move(f));
    im.fields.clear();
  }
  if (im.fields.empty() && fieldDefs_.empty())
    throw Error(SetLabel(*this) + ": no fields defined for CreateDataSet");
  OpenWith(nullptr, true);
}

void DataSet::EmptyDataSet() {
  auto& im = *impl_;
  // Drops every row, the change log included, and leaves the set open with no cursor. No scroll
  // events fire.
  im.CheckActive();
  if (IsEditing(state_)) Cancel();
  im.ClearRows();
  im.Notify(LinkEvent::Changed);
}

// ---- navigation

void DataSet::First() {
  auto& im = *impl_;
  im.CheckBrowseMode();
  im.Fire(BeforeScroll);
  // The scroll distance sent to links is the change in cur; moving from row 5 to the first row
  // sends -5. An empty view gives cur -1.
  int old = im.cur;
  im.cur = im.view.empty() ? -1 : 0;
  im.bof = true;
  im.eof = im.view.empty();
  im.CurrentChanged();
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Scrolled, nullptr, im.cur - old);
}

// eof is set even when the view has rows; bof is set only when the view is empty. An empty view
// gives cur -1.
void DataSet::Last() {
  auto& im = *impl_;
  im.CheckBrowseMode();
  im.Fire(BeforeScroll);
  int old = im.cur;
  im.cur = static_cast<int>(im.view.size()) - 1;
  im.eof = true;
  im.bof = im.view.empty();
  im.CurrentChanged();
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Scrolled, nullptr, im.cur - old);
}

// Next and Prior are single steps through MoveBy and report nothing.
void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

int DataSet::MoveBy(int distance) {
  auto& im = *impl_;
  im.CheckBrowseMode();
  // Moving by zero resolves a pending edit and fires no events.
  if (distance == 0) return 0;
  im.Fire(BeforeScroll);
  // At an edge, a move outward returns 0 with BeforeScroll already fired and no AfterScroll.
  if ((distance > 0 && im.eof) || (distance < 0 && im.bof)) return 0;
  int n = static_cast<int>(im.view.size());
  int old = im.cur;
  int target = im.cur + distance;
  im.bof = im.eof = false;
  // For example, with 10 rows and cur 8, MoveBy(5) targets 13, stops at 9 with eof set, and
  // returns 1. With cur 0, MoveBy(-3) stays at 0 with bof set and returns 0.
  if (target >= n) {
    target = n - 1;
    im.eof = true;
  }
  if (target < 0) {
    target = n > 0 ? 0 : -1;
    im.bof = true;
  }
  if (n == 0) im.bof = im.eof = true;
  im.cur = target;
  int moved = im.cur - old;
  // Calculated values and links are updated only when the cursor actually moved; AfterScroll fires
  // either way.
  if (moved != 0) im.CurrentChanged();
  im.Fire(AfterScroll);
  if (moved != 0) im.Notify(LinkEvent::Scrolled, nullptr, moved);
  return moved;
}

// A closed set reports both edges as true.
bool DataSet::Eof() const { return !Active() || impl_->eof; }
bool DataSet::Bof() const { return !Active() || impl_->bof; }

int DataSet::RecNo() const {
  // Record numbers count from 1 within the visible rows. Closed, empty and inserting states give
  // -1.
  if (!Active() || state_ == DataSetState::Insert || impl_->view.empty()) return -1;
  return impl_->cur + 1;
}

void DataSet::SetRecNo(int recNo) {
  auto& im = *impl_;
  im.CheckBrowseMode();
  if (im.view.empty()) return;
  // Out-of-range numbers are clamped: 0 goes to the first row, and 99 with 10 rows goes to the
  // tenth. Landing on the current row fires no events.
  int target = std::clamp(recNo, 1, static_cast<int>(im.view.size())) - 1;
  if (target == im.cur) return;
  im.Fire(BeforeScroll);
  int old = im.cur;
  im.cur = target;
  im.bof = im.eof = false;
  im.CurrentChanged();
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Scrolled, nullptr, im.cur - old);
}

// Counts the visible rows only, so filtered-out rows are not included.
int DataSet::RecordCount() const { return Active() ? static_cast<int>(impl_->view.size()) : 0; }

// A row being inserted counts, so an empty set in Insert state is not empty.
bool DataSet::IsEmpty() const { return !Active() || (impl_->view.empty() && state_ != DataSetState::Insert); }

Bookmark DataSet::GetBookmark() const {
  // A bookmark is the row's id. It is empty while inserting, when the set is closed, or when there
  // is no current row.
  if (!Active() || state_ == DataSetState::Insert) return {};
  Row* r = impl_->CursorRow();
  return r ? Bookmark{r->id} : Bookmark{};
}

bool DataSet::BookmarkValid(const Bookmark& b) const {
  // Only rows in the current view count, so a row hidden by the filter gives false.
  if (!Active() || !b.Valid()) return false;
  for (Row* r : impl_->view)
    if (r->id == b.id) return true;
  return false;
}

void DataSet::GotoBookmark(const Bookmark& b) {
  auto& im = *impl_;
  im.CheckBrowseMode();
  int pos = -1;
  // The search is a linear scan of the view, and a row hidden by the filter throws below.
  for (size_t i = 0; i < im.view.size(); ++i)
    if (im.view[i]->id == b.id) pos = static_cast<int>(i);
  if (pos < 0) throw Error(SetLabel(*this) + ": record not found");
  im.Fire(BeforeScroll);
  int old = im.cur;
  im.cur = pos;
  im.bof = im.eof = false;
  im.CurrentChanged();
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Scrolled, nullptr, im.cur - old);
}

// ---- editing

void DataSet::Edit() {
  auto& im = *impl_;
  im.CheckActive();
  if (IsEditing(state_)) return;
  // On an empty view, Edit starts appending a new row instead.
  if (im.view.empty()) {
    Append();
    return;
  }
  im.Fire(BeforeEdit);
  // The buffer is a full copy of the cursor row, and editRow remembers which row Post writes back
  // to.
  im.editRow = im.CursorRow();
  im.buf = *im.editRow;
  im.modified = false;
  state_ = DataSetState::Edit;
  im.Notify(LinkEvent::State);
  im.Fire(AfterEdit);
}

void DataSet::BeginInsert(bool append) {
  auto& im = *impl_;
  // Any pending edit is resolved first. Insert places the new row before the cursor row; Append
  // uses no anchor and adds at the end.
  im.CheckBrowseMode();
  im.Fire(BeforeInsert);
  im.Fire(BeforeScroll);
  im.insertBefore = append ? nullptr : im.CursorRow();
  im.buf = Row{};
  im.buf.v.assign(im.fields.size(), Variant());
  im.buf.status = RowStatus::Inserted;
  im.modified = false;
  state_ = DataSetState::Insert;
  im.Notify(LinkEvent::State);
  try {
    im.CalcRow(&im.buf);
    im.Fire(OnNewRecord);
  } catch (...) {
    state_ = DataSetState::Browse;
    im.buf = Row{};
    im.insertBefore = nullptr;
    im.Notify(LinkEvent::State);
    throw;
  }
  // Values set by OnNewRecord do not count as changes. A new row that nobody then edits is
  // cancelled, not posted, when browse mode is forced.
  im.modified = false;
  im.Fire(AfterInsert);
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Changed);
}

void DataSet::Append() { BeginInsert(true); }
void DataSet::Insert() { BeginInsert(false); }

void DataSet::Post() {
  auto& im = *impl_;
  // Controls write their contents into the buffer even when the set is not editing. Both lists are
  // copied so UpdateData may change them.
  im.CheckActive();
  for (DataSource* s : std::vector<DataSource*>(im.sources))
    for (DataLink* l : std::vector<DataLink*>(s->Links())) l->UpdateData();
  if (!IsEditing(state_)) return;
  im.Fire(BeforePost);
  // A required data field that is still null throws before any row changes, and the set stays
  // editing.
  for (size_t i = 0; i < im.fields.size(); ++i) {
    const Field& f = *im.fields[i];
    if (f.Required() && f.IsData() && im.buf.v[i].IsNull())
      throw Error("Field '" + f.DisplayLabel() + "' must have a value");
  }
  Row* posted;
  // Without an active filter or sort, the view can be updated in place, without repositioning the
  // row.
  bool simple = !(filtered_ && (im.filterExpr || OnFilterRecord)) && im.sortFields.empty();
  if (state_ == DataSetState::Edit) {
    Row* r = im.editRow;
    // An edit that changed no stored value is no change to send.
    bool changed = false;
    for (size_t i = 0; i < im.fields.size() && !changed; ++i)
      changed = im.fields[i]->IsData() && !(r->v[i] == im.buf.v[i]);
    if (LogChanges && changed) {
      im.log.push_back(LogEntry{LogEntry::Edit, r->id, *r});
      // The values as they were before the first change are kept in orig. Later edits keep the
      // same orig.
      if (r->status == RowStatus::Unmodified) {
        r->orig = std::make_shared<const std::vector<Variant>>(r->v);
        r->status = RowStatus::Modified;
      }
    }
    r->v = std::move(im.buf.v);
    posted = r;
    if (!simple) im.RepositionInView(r);
  } else {
    auto nr = im.MakeRow();
    nr->v = std::move(im.buf.v);
    nr->status = LogChanges ? RowStatus::Inserted : RowStatus::Unmodified;
    Row* before = im.insertBefore;
    int idx = before ? im.RowIndex(before->id) : -1;
    if (idx >= 0) {
      // The new row gets a seq halfway between its neighbours. For example, with the previous row
      // at 3 and the anchor at 4, it gets 3.5. Before the first row, whose seq is 0, it gets -0.5.
      double prev = idx > 0 ? im.rows[static_cast<size_t>(idx) - 1]->seq : before->seq - 1;
      nr->seq = (prev + before->seq) / 2;
      im.rows.insert(im.rows.begin() + idx, std::move(nr));
      posted = im.rows[static_cast<size_t>(idx)].get();
    } else {
      // Appending gives the last seq plus one, or 0 for the first row.
      nr->seq = im.rows.empty() ? 0 : im.rows.back()->seq + 1;
      im.rows.push_back(std::move(nr));
      posted = im.rows.back().get();
    }
    im.byId.Set(posted->id, posted);
    if (LogChanges) im.log.push_back(LogEntry{LogEntry::Insert, posted->id, {}});
    if (simple) {
      // The row goes in at the anchor's place in the view when the anchor is visible, otherwise at
      // the cursor. Appending puts it at the end of the view.
      int at = before ? std::max(im.cur, 0) : static_cast<int>(im.view.size());
      if (before) {
        auto it = std::find(im.view.begin(), im.view.end(), before);
        if (it != im.view.end()) at = static_cast<int>(it - im.view.begin());
      }
      im.view.insert(im.view.begin() + at, posted);
      im.cur = at;
    } else {
      im.RepositionInView(posted);
    }
  }
  // Editing ends and the cursor is on the posted row. bof and eof are true only when no row is
  // visible.
  state_ = DataSetState::Browse;
  im.buf = Row{};
  im.editRow = im.insertBefore = nullptr;
  im.modified = false;
  im.bof = im.eof = false;
  if (im.view.empty()) im.bof = im.eof = true;
  im.CurrentChanged();
  im.Notify(LinkEvent::State);
  im.Fire(AfterPost);
  im.Notify(LinkEvent::Changed);
}

void DataSet::Cancel() {
  auto& im = *impl_;
  // Cancelling outside edit mode does nothing. The rows are never touched; only the buffer is
  // dropped.
  if (!IsEditing(state_)) return;
  im.Fire(BeforeCancel);
  bool wasInsert = state_ == DataSetState::Insert;
  state_ = DataSetState::Browse;
  im.buf = Row{};
  im.editRow = im.insertBefore = nullptr;
  im.modified = false;
  im.CurrentChanged();
  im.Notify(LinkEvent::State);
  im.Fire(AfterCancel);
  im.Notify(LinkEvent::Changed);
  // AfterScroll fires only after an insert, because the cursor goes back from the new row to an
  // existing one.
  if (wasInsert) im.Fire(AfterScroll);
}

void DataSet::Delete() {
  auto& im = *impl_;
  im.CheckActive();
  // Deleting while inserting just cancels the new row.
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (im.view.empty()) throw Error(SetLabel(*this) + ": cannot perform this operation on an empty dataset");
  im.Fire(BeforeDelete);
  im.Fire(BeforeScroll);
  // A pending edit of the row is dropped without Cancel events before the row goes.
  if (state_ == DataSetState::Edit) {
    state_ = DataSetState::Browse;
    im.buf = Row{};
    im.editRow = nullptr;
    im.modified = false;
    im.Notify(LinkEvent::State);
  }
  Row* r = im.CursorRow();
  long long id = r->id;
  // Rows that were not inserted in this session are kept in deletedRows when changes are logged.
  // An inserted row is just destroyed, as is any deleted row when changes are not logged.
  bool fetched = r->status != RowStatus::Inserted;
  auto owned = im.TakeRow(id);
  if (LogChanges) {
    im.log.push_back(LogEntry{LogEntry::Delete, id, *owned});
    if (fetched) im.deletedRows.push_back(std::move(owned));
  }
  if (im.view.empty()) {
    im.cur = -1;
    im.bof = im.eof = true;
  } else {
    // cur is unchanged, so the next row moves into its place. When the last row was deleted the
    // cursor steps back: with 5 rows and cur 4, the view shrinks to 4 and cur becomes 3 with eof
    // set.
    if (im.cur >= static_cast<int>(im.view.size())) {
      im.cur = static_cast<int>(im.view.size()) - 1;
      im.eof = true;
    }
  }
  im.CurrentChanged();
  im.Fire(AfterDelete);
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Changed);
}

void DataSet::AppendRecord(const std::vector<Variant>& values) {
  Append();
  auto& im = *impl_;
  size_t vi = 0;
  try {
    // Values go in order to data and internally calculated fields; other fields are skipped. Extra
    // values are ignored, and missing ones leave nulls. Any failure cancels the new row and
    // propagates.
    for (size_t i = 0; i < im.fields.size() && vi < values.size(); ++i) {
      if (!im.fields[i]->IsData() && im.fields[i]->Kind() != FieldKind::InternalCalc) continue;
      im.fields[i]->SetValue(values[vi++]);
    }
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

// True once a field value was set in the current edit or insert, or when UpdateData marks the
// buffer changed.
bool DataSet::Modified() const { return impl_->modified; }

// ---- filters

void DataSet::SetFilter(std::string expr) {
  // Without fields the text is only stored. When the set is open but not filtered, PrepareFilter
  // still parses it, but the view stays as it is.
  auto& im = *impl_;
  if (!im.fields.empty() && !text::Trim(expr).empty()) {
    // Parse before anything changes, so a bad text leaves the old filter working.
    filter::Binding b{[&im](std::string_view n) { return im.FieldIndex(n); },
                      [&im](int i) { return im.fields[static_cast<size_t>(i)]->DataType(); }};
    filter::Expression::Parse(expr, b);
  }
  if (Active() && filtered_) im.CheckBrowseMode();
  filter_ = std::move(expr);
  im.PrepareFilter();
  if (Active() && filtered_) {
    // The view is rebuilt from the top, and the cursor goes to the first matching row.
    im.cur = 0;
    im.RebuildView(nullptr);
    im.cur = im.view.empty() ? -1 : 0;
    im.bof = true;
    im.eof = im.view.empty();
    im.CurrentChanged();
    im.Notify(LinkEvent::Changed);
    im.Fire(AfterScroll);
  }
}

void DataSet::SetFiltered(bool v) {
  auto& im = *impl_;
  // Setting the same value does nothing. A closed set only stores the flag.
  if (v == filtered_) return;
  if (Active()) im.CheckBrowseMode();
  filtered_ = v;
  if (!Active()) return;
  // The expression is prepared only if there is none yet; PrepareFilter may throw here for a bad
  // stored text.
  if (v && !im.filterExpr) im.PrepareFilter();
  im.cur = 0;
  im.RebuildView(nullptr);
  im.cur = im.view.empty() ? -1 : 0;
  im.bof = true;
  im.eof = im.view.empty();
  im.CurrentChanged();
  im.Notify(LinkEvent::Changed);
  im.Fire(AfterScroll);
}

// ---- search

namespace {

// Number variants, which are the only key values allowed to use FindInView's binary search.
bool IsNumberType(VarType t) { return t == VarType::Int || t == VarType::Int64 || t == VarType::Double; }

// Numeric field types whose values sort as numbers in the view.
bool IsNumericField(FieldType t) {
  return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::LargeInt ||
         t == FieldType::Float;
}

bool KeyMatches(const Variant& fv, const Variant& kv, LocateOptions opt) {
  // A null key matches only a null value.
  if (kv.IsNull()) return fv.IsNull();
  if (fv.IsNull()) return false;
  bool ci = opt & loCaseInsensitive;
  // A partial text key matches as a prefix of the value's text form. For example, "Sm" matches
  // "Smith", and with case insensitivity also "smith".
  if ((opt & loPartialKey) && kv.IsText()) {
    std::string f = fv.ToString(), k = kv.ToString();
    if (f.size() < k.size()) return false;
    return ci ? text::SameText(std::string_view(f).substr(0, k.size()), k) : f.compare(0, k.size(), k) == 0;
  }
  // Values that cannot be compared simply do not match.
  try {
    return Variant::Compare(fv, kv, ci) == 0;
  } catch (const ConvertError&) {
    return false;
  }
}

}  // namespace

int DataSet::FindInView(std::string_view keyFields, const std::vector<Variant>& keyValues, LocateOptions options) {
  auto& im = *impl_;
  // An unknown key field throws, and the number of values must equal the number of key fields.
  std::vector<int> idx = im.FieldList(keyFields);
  if (idx.empty()) throw Error(SetLabel(*this) + ": no key fields given");
  if (idx.size() != keyValues.size())
    throw Error(SetLabel(*this) + ": " + std::to_string(idx.size()) + " key fields but " +
                std::to_string(keyValues.size()) + " values");
  bool computed = false;
  for (int f : idx) {
    FieldKind k = im.fields[static_cast<size_t>(f)]->Kind();
    if (k == FieldKind::Calculated || k == FieldKind::Lookup) computed = true;
  }
  // A number looked up by the view's first sort key (ascending, a numeric field): the rows
  // holding it sit together where a binary search finds them.
  if (idx.size() == 1 && !computed && !im.sortFields.empty() && im.sortFields[0] == idx[0] && !im.sortDesc[0] &&
      !(options & loPartialKey) && IsNumberType(keyValues[0].Type()) &&
      IsNumericField(im.fields[static_cast<size_t>(idx[0])]->DataType())) {
    const size_t f = static_cast<size_t>(idx[0]);
    // This is valid only because the view is sorted ascending on this field. The loop then checks
    // the run of rows equal to the key and returns the first match.
    auto it = std::lower_bound(im.view.begin(), im.view.end(), keyValues[0],
                               [f](const Row* r, const Variant& k) { return Variant::Compare(r->v[f], k) < 0; });
    for (; it != im.view.end() && Variant::Compare((*it)->v[f], keyValues[0]) == 0; ++it)
      if (KeyMatches((*it)->v[f], keyValues[0], options)) return static_cast<int>(it - im.view.begin());
    return -1;
  }
  // Other searches scan the view in order and return the first row whose keys all match. Computed
  // values are filled per row when a key reads them.
  for (size_t i = 0; i < im.view.size(); ++i) {
    Row* r = im.view[i];
    if (computed) im.FillComputed(r, true, true);
    bool ok = true;
    for (size_t k = 0; ok && k < idx.size(); ++k) ok = KeyMatches(r->v[static_cast<size_t>(idx[k])], keyValues[k], options);
    if (ok) return static_cast<int>(i);
  }
  return -1;
}

bool DataSet::Locate(std::string_view keyFields, const Variant& keyValue, LocateOptions options) {
  // An array value supplies one key per field; any other value is a single key.
  if (keyValue.Type() == VarType::Array) return Locate(keyFields, keyValue.AsArray(), options);
  return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

bool DataSet::Locate(std::string_view keyFields, const std::vector<Variant>& keyValues, LocateOptions options) {
  auto& im = *impl_;
  // A pending edit is resolved first. When no row matches, the cursor stays put and no events
  // fire.
  im.CheckBrowseMode();
  int pos = FindInView(keyFields, keyValues, options);
  if (pos < 0) return false;
  // Both scroll events fire even when the match is the current row.
  im.Fire(BeforeScroll);
  int old = im.cur;
  im.cur = pos;
  im.bof = im.eof = false;
  im.CurrentChanged();
  im.Fire(AfterScroll);
  im.Notify(LinkEvent::Scrolled, nullptr, im.cur - old);
  return true;
}

Variant DataSet::Lookup(std::string_view keyFields, const std::vector<Variant>& keyValues,
                        std::string_view resultFields) {
  auto& im = *impl_;
  // Returns null on a closed set or when no row matches. The cursor never moves.
  if (!Active()) return Variant();
  // Result names are checked first, so an unknown result field throws even when no row would
  // match.
  std::vector<int> res = im.FieldList(resultFields);
  int pos = FindInView(keyFields, keyValues, loNone);
  if (pos < 0) return Variant();
  Row* r = im.view[static_cast<size_t>(pos)];
  // While the values are read, override points field access at the found row, and it is restored
  // on return.
  Restore<Row*> ov(im.override, r);
  bool computed = false;
  for (int f : res)
    if (im.fields[static_cast<size_t>(f)]->Kind() == FieldKind::Calculated) computed = true;
  if (computed) im.CalcRow(r);
  // A single result field gives a plain value; several give an array in the order named.
  if (res.size() == 1) return im.fields[static_cast<size_t>(res[0])]->Value();
  VariantArray out;
  for (int f : res) out.push_back(im.fields[static_cast<size_t>(f)]->Value());
  return Variant(std::move(out));
}

// ---- sorting

void DataSet::ResortKeepingRow() {
  auto& im = *impl_;
  // A closed set only keeps the stored names; they are applied when the set opens.
  if (!Active()) return;
  im.CheckBrowseMode();
  // The current row stays current after the resort, if it is still visible.
  Row* keep = im.CursorRow();
  im.ApplySortSpec();
  im.RebuildView(keep);
  im.CurrentChanged();
  im.Notify(LinkEvent::Changed);
}

void DataSet::SetIndexFieldNames(std::string fields) {
  auto& im = *impl_;
  // On an open set, names are checked before anything changes. On a closed set, a bad name only
  // throws when the set opens.
  if (Active()) im.FieldList(fields);  // a missing field is refused before anything changes
  indexFieldNames_ = std::move(fields);
  // Naming fields replaces any chosen index.
  indexName_.clear();
  ResortKeepingRow();
}

void DataSet::AddIndex(IndexDef def) {
  for (auto& d : indexDefs_) {
    // An index with the same name, compared case-insensitively, is replaced in place, and the view
    // is resorted when it is the active index. A new index only takes effect once it is chosen.
    if (text::SameText(d.name, def.name)) {
      d = std::move(def);
      if (text::SameText(d.name, indexName_)) ResortKeepingRow();
      return;
    }
  }
  indexDefs_.push_back(std::move(def));
}

void DataSet::SetIndexName(std::string name) {
  // An empty name is always accepted. Since it also clears the field names, the view loses its
  // sort.
  if (!name.empty()) {
    bool found = false;
    for (const auto& d : indexDefs_) found = found || text::SameText(d.name, name);
    if (!found) throw Error(SetLabel(*this) + ": index '" + name + "' not found");
  }
  indexName_ = std::move(name);
  indexFieldNames_.clear();
  ResortKeepingRow();
}

// ---- data-aware controls

void AddFields(DataSet& ds, std::initializer_list<FieldRow> rows) {
  // Optional names left null keep the definition's defaults. Each field goes through AddField, so
  // duplicates and open sets throw.
  for (const FieldRow& r : rows) {
    if (!r.name) continue;  // a row left out (a table shared by several sets)
    FieldDef d;
    d.name = r.name;
    d.type = r.type;
    d.size = r.size;
    d.kind = r.kind;
    if (r.keyFields) d.keyFields = r.keyFields;
    d.lookupDataSet = r.lookupDataSet;
    if (r.lookupKeyFields) d.lookupKeyFields = r.lookupKeyFields;
    if (r.lookupResultField) d.lookupResultField = r.lookupResultField;
    ds.AddField(std::move(d));
  }
}

CursorGuard::CursorGuard(DataSet& ds, unsigned what)
    : ds_(ds), what_(what), at_(ds.GetBookmark()), filter_(ds.Filter()), filtered_(ds.Filtered()) {
  // Links receive nothing until the guard ends; the cursor, filter text and filter flag are saved
  // first.
  ds_.DisableControls();
}

CursorGuard::~CursorGuard() {
  // Each step is tried on its own: a failing step must not keep the controls held back.
  if (what_ & kKeepFilter) {
    try {
      if (ds_.State() != DataSetState::Browse) ds_.Cancel();
      ds_.SetFilter(filter_);
      ds_.SetFiltered(filtered_);
    } catch (...) {
    }
  }
  try {
    if (at_.Valid() && ds_.Active() && ds_.BookmarkValid(at_)) ds_.GotoBookmark(at_);
  } catch (...) {
  }
  ds_.EnableControls();
}

void DataSet::DisableControls() {
  // Calls nest. Pending notices are forgotten only when the outermost call begins.
  if (disableCount_ == 0) {
    impl_->pendingChange = false;
    impl_->pendingActive = false;
  }
  ++disableCount_;
}

void DataSet::EnableControls() {
  // Extra Enable calls are ignored. At the outermost call, a missed Active notice is sent first,
  // then a Changed notice is sent if the set is open, whether or not anything changed.
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  auto& im = *impl_;
  if (im.pendingActive) im.Notify(LinkEvent::Active);
  if (Active()) im.Notify(LinkEvent::Changed);
  im.pendingChange = im.pendingActive = false;
}

// ---- whole content

DataPacket DataSet::Data() const {
  // Gives every row in natural order with stored values only, ignoring the filter and sort.
  return impl_->MakePacket();
}

DataPacket DataSet::ViewData(int* current) const {
  // current must point to an int. It receives the index of the current row in the result, or -1
  // when there is none.
  auto& im = *impl_;
  // Every field a grid may show: data fields, lookups (looked up now) and calculated fields
  // (as last calculated).
  DataPacket p;
  for (const auto& f : im.fields)
    if (f->Kind() != FieldKind::InternalCalc)
      p.columns.push_back(PacketColumn{f->FieldName(), f->DataType(), f->Size(), f->Required(), f->ReadOnly(), false});
  *current = -1;
  auto add = [&](const Row& r) {
    // Lookups are evaluated on a copy, so the set's rows are not changed.
    Row copy = r;
    PacketRow pr;
    for (size_t i = 0; i < im.fields.size(); ++i) {
      const Field& f = *im.fields[i];
      if (f.Kind() == FieldKind::InternalCalc) continue;
      pr.values.push_back(f.Kind() == FieldKind::Lookup ? im.LookupValue(f, &copy) : copy.v[i]);
    }
    p.rows.push_back(std::move(pr));
  };
  auto addBuffer = [&] {
    *current = static_cast<int>(p.rows.size());
    add(im.buf);
  };
  for (int i = 0; i < static_cast<int>(im.view.size()); ++i) {
    Row* r = im.view[i];
    // An inserted row appears just before its anchor. When appending, or when the anchor is not
    // visible, it is added at the end below.
    if (state_ == DataSetState::Insert && r == im.insertBefore) addBuffer();
    // While editing, the buffer takes the place of the current row.
    if (state_ == DataSetState::Edit && i == im.cur) {
      addBuffer();
      continue;
    }
    if (i == im.cur && *current < 0 && state_ != DataSetState::Insert) *current = static_cast<int>(p.rows.size());
    add(*r);
  }
  if (state_ == DataSetState::Insert && *current < 0) addBuffer();
  return p;
}

void DataSet::SetData(const DataPacket& packet) {
  auto& im = *impl_;
  // A closed set is opened straight from the packet, with the usual open events.
  if (!Active()) {
    OpenWith(&packet, true);
    return;
  }
  // An open set drops its pending edit without Cancel events.
  if (IsEditing(state_)) {
    state_ = DataSetState::Browse;
    im.Notify(LinkEvent::State);
  }
  // The copy matters because LoadPacket clears the rows first, which would destroy a packet built
  // from them.
  DataPacket copy = packet;  // the packet may be this set's own Data()
  im.LoadPacket(copy);
  im.ApplySortSpec();
  im.PrepareFilter();
  // The view is rebuilt from the top, and the cursor goes to the first visible row.
  im.cur = 0;
  im.RebuildView(nullptr);
  im.cur = im.view.empty() ? -1 : 0;
  im.bof = true;
  im.eof = im.view.empty();
  im.CurrentChanged();
  im.Notify(LinkEvent::Changed);
  if (!IsEmpty()) im.Fire(AfterScroll);
}

// ---- sources

void DataSet::AttachSource(DataSource* s) {
  auto& v = impl_->sources;
  // A source is listed once, however often it attaches.
  if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

void DataSet::DetachSource(DataSource* s) {
  auto& v = impl_->sources;
  // Detaching a source that is not listed does nothing.
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

}  // namespace yz::data
