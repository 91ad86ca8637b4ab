// Internal state of a dataset: fields, rows, the sorted and filtered view, the cursor, the
// edit buffer and the change log. Only the data layer's own sources include this.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/data/filter.h"

namespace yz::data {

struct Row {
  long long id = -1;
  double seq = 0;  // natural (arrival) order; stays with a deleted row so it can come back in place
  RowStatus status = RowStatus::Unmodified;  // Unmodified, Modified or Inserted for live rows
  RowStatus pstatus = RowStatus::Unmodified; // status the row had in the packet it came from (a delta)
  std::vector<Variant> v;                    // one slot per field; calculated slots are a cache
  std::shared_ptr<const std::vector<Variant>> orig;  // values as fetched; null for inserted rows
};

// Rows come from blocks of many rows instead of one allocation each: a packet's rows lie side
// by side in memory, which opening, filtering and sorting walk in order, and each row costs
// one allocation less. A freed row's place is reused; the blocks go when no row is left.
class RowPool {
 public:
  RowPool() = default;
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;
  ~RowPool();  // the pool's owner frees its rows first

  // Room for `n` more rows in one block (the rows of a packet).
  void Reserve(size_t n);
  template <class... Args>
  Row* New(Args&&... args) {
    void* at = Slot();
    try {
      Row* r = new (at) Row(std::forward<Args>(args)...);
      ++live_;
      return r;
    } catch (...) {
      Free(at);
      throw;
    }
  }
  void Delete(Row* r) noexcept {
    r->~Row();
    --live_;
    Free(r);
  }
  // Gives the blocks back when every row has been freed.
  void Trim() noexcept;

 private:
  void* Slot();
  void Free(void* at) noexcept;
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    size_t size;
  };
  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;  // the current block's first unused place
  std::byte* end_ = nullptr;
  void* freed_ = nullptr;
  size_t live_ = 0;
  size_t blockRows_ = 64;  // the next block's size when none was reserved; grows to 4096
};

struct RowRelease {
  RowPool* pool = nullptr;
  void operator()(Row* r) const noexcept { pool->Delete(r); }
};
using RowPtr = std::unique_ptr<Row, RowRelease>;

struct LogEntry {
  enum Op { Edit, Insert, Delete } op;
  long long id;
  Row before;  // the row as it was before the change (Edit, Delete)
};

enum class LinkEvent { Active, Changed, Scrolled, Record, State };

// Field names matched without regard to ASCII case, looked up from a string_view without
// building a key (a field is found by name many times per row in the save rules).
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return h;
  }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x != y && (x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
  }
};

// The live rows by id. Ids are handed out in rising order, so the rows of a set are found by
// their place from the first id given since the set last emptied, without hashing; an older id
// (a row a log entry brings back) goes to a small map.
class RowIndexById {
 public:
  Row* Find(long long id) const {
    if (id >= base_) {
      const auto at = static_cast<size_t>(id - base_);
      return at < slots_.size() ? slots_[at] : nullptr;
    }
    auto it = older_.find(id);
    return it == older_.end() ? nullptr : it->second;
  }
  void Set(long long id, Row* r) {
    if (id < base_) {
      older_[id] = r;
      return;
    }
    const auto at = static_cast<size_t>(id - base_);
    if (at >= slots_.size()) slots_.resize(at + 1, nullptr);
    slots_[at] = r;
  }
  void Erase(long long id) {
    if (id < base_) older_.erase(id);
    else if (static_cast<size_t>(id - base_) < slots_.size()) slots_[static_cast<size_t>(id - base_)] = nullptr;
  }
  // Forgets every row; ids from `nextId` on are the set's new rows.
  void Clear(long long nextId) {
    slots_.clear();
    older_.clear();
    base_ = nextId;
  }
  void Reserve(size_t n) { slots_.reserve(n); }

 private:
  long long base_ = 0;
  std::vector<Row*> slots_;
  std::unordered_map<long long, Row*> older_;
};

struct DataSet::Impl {
  explicit Impl(DataSet& d) : ds(d) {}
  DataSet& ds;

  // ---- fields
  std::vector<std::unique_ptr<Field>> fields;
  std::vector<std::unique_ptr<Field>> retired;  // replaced dynamic fields, kept so old pointers stay valid
  std::unordered_map<std::string, int, NameHash, NameEqual> byName;  // name (any case) -> index
  bool persistent = false;
  std::vector<char> packetKey;  // key flag a packet gave the column
  bool hasCalc = false, hasLookup = false, hasInternal = false;

  // ---- rows
  RowPool pool;                      // where the rows below live (declared first, freed last)
  std::vector<RowPtr> rows;          // live rows in natural order (by seq)
  RowIndexById byId;                 // the live rows by id
  std::vector<RowPtr> deletedRows;   // deleted fetched rows (for the delta)
  std::vector<LogEntry> log;
  long long nextId = 0;

  // ---- view and cursor
  std::vector<Row*> view;
  int cur = -1;
  bool bof = true, eof = true;

  // ---- editing
  Row buf;
  Row* editRow = nullptr;       // row being edited (Edit state)
  Row* insertBefore = nullptr;  // Insert: the row the new one goes before; null: append
  bool modified = false;
  Row* override = nullptr;      // row fields read while filtering, sorting or looking up
  DataSetState savedState = DataSetState::Browse;

  // ---- filter and sort
  std::unique_ptr<filter::Expression> filterExpr;
  bool filterUsesComputed = false;
  std::vector<int> sortFields;
  std::vector<char> sortDesc;
  bool sortCI = false;

  // ---- data sources, and lookup fields of other sets that read this one
  std::vector<DataSource*> sources;
  std::vector<Field*> lookupUsers;
  void AddLookupUser(Field* f);
  void RemoveLookupUser(Field* f);
  bool pendingChange = false, pendingActive = false;

  // ---- helpers (dataset.cpp)
  Row* ActiveRow() const;
  Row* CursorRow() const { return cur >= 0 && cur < static_cast<int>(view.size()) ? view[cur] : nullptr; }
  int FieldIndex(std::string_view name) const;
  std::vector<int> FieldList(std::string_view names) const;  // "a;b" -> indices, throws when missing
  void RegisterFields();
  void ClearRows();
  RowPtr MakeRow();
  // A row of the pool: empty, or a copy of `from`.
  RowPtr NewRow() { return RowPtr(pool.New(), RowRelease{&pool}); }
  RowPtr NewRow(const Row& from) { return RowPtr(pool.New(from), RowRelease{&pool}); }
  void CalcRow(Row* r);  // runs OnCalcFields for r (calculated slots cleared first)
  void FillComputed(Row* r, bool calc, bool lookup);
  Variant LookupValue(const Field& f, Row* r);
  bool PassesFilter(Row* r);
  void RebuildView(Row* keep);
  // One row changed or arrived: only it is filtered and placed again (linear, where
  // RebuildView re-tests and re-sorts every row); the cursor goes to it.
  void RepositionInView(Row* r);
  bool SortUsesComputed() const;
  bool RowLess(const Row* a, const Row* b);  // the view's sort order (ties by arrival)
  void SortView();
  void ApplySortSpec();
  void PrepareFilter();
  void CurrentChanged();  // recalculates the cursor row
  void Notify(LinkEvent e, Field* f = nullptr, int distance = 0);
  void Fire(DataSetEvent& e);
  void CheckBrowseMode();
  void CheckActive() const;
  std::vector<Variant> DataValues(const Row& r) const;  // data fields only
  void LoadPacket(const DataPacket& p);
  DataPacket MakePacketColumns() const;  // columns of the data fields, no rows
  DataPacket MakePacket() const;
  Row* FindRow(long long id) const;
  int RowIndex(long long id) const;
  void InsertRowBySeq(RowPtr r);
  RowPtr TakeRow(long long id);
  void SetFieldValue(int idx, const Variant& v);
  Variant Convert(const Field& f, const Variant& v) const;

  // ---- change log (changelog.cpp)
  int ChangeCount() const;
  // The delta and, per packet row, the id of the row it came from.
  DataPacket BuildDelta(std::vector<long long>* ids) const;
  // The same delta for a save: the values of a new row whose fields are all stored ones are
  // lent to the packet instead of copied (a save of thousands of rows copied and freed them
  // all); the row holds nothing until GiveBack, which must follow whatever the save does.
  struct Lent {
    Row* row;
    size_t packetRow;
  };
  DataPacket LendDelta(std::vector<long long>* ids, std::vector<Lent>* lent);
  // Lent values back to their rows (each once: a given-back entry is marked so); a row for
  // which `keep` answers true gets a copy, and the packet keeps its values (for the reconcile
  // of a refused row).
  void GiveBack(DataPacket& delta, std::vector<Lent>& lent, const std::function<bool(long long)>& keep);
  // The rows' current values become their fetched values (their changes leave the log), in
  // one pass over the rows, the deleted rows and the log.
  void MergeRows(const std::unordered_set<long long>& ids);
  void RevertRow(long long id);   // the row back to its fetched values
  void DropLogOf(long long id);
  void UndoEntry(LogEntry& e);
};

// Case-insensitive key for the field-name map.
std::string LowerKey(std::string_view s);

}  // namespace yz::data

namespace yz::data {
// Lets the dataset re-point a field's lookup definition when its lookup set goes away.
struct DataSetImplAccess {
  static FieldDef& Def(Field& f) { return f.def_; }
};
}  // namespace yz::data
