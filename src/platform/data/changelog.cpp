// The change log: pending edits, inserts and deletes with the rows' fetched values, the
// delta built from them, reverting, merging and save points.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/error.h"
#include "platform/data/dataset_impl.h"

namespace yz::data {

// Counts each deleted row plus each live row that is not Unmodified; a modified row counts once
// however many edits the log holds for it.
int DataSet::Impl::ChangeCount() const {
  int n = static_cast<int>(deletedRows.size());
  for (const auto& r : rows)
    if (r->status != RowStatus::Unmodified) ++n;
  return n;
}

DataPacket DataSet::Impl::BuildDelta(std::vector<long long>* ids) const {
  // With lent null, inserted rows' values are copied into the packet, never moved out of the rows.
  return const_cast<Impl*>(this)->LendDelta(ids, nullptr);  // lends nothing without `lent`
}

// Returns lent values from the packet to their rows. A row for which keep answers true gets a copy
// and the packet keeps its values; any other row swaps them back, leaving the packet row with what
// the row held.
void DataSet::Impl::GiveBack(DataPacket& delta, std::vector<Lent>& lent,
                             const std::function<bool(long long)>& keep) {
  for (Lent& l : lent) {
    if (!l.row) continue;
    std::vector<Variant>& values = delta.rows[l.packetRow].values;
    if (keep && keep(l.row->id)) l.row->v = values;
    else l.row->v.swap(values);
    // Nulling the entry is what makes a later GiveBack skip it.
    l.row = nullptr;
  }
}

// Builds the delta: an insert is one Inserted row, a modification an Unmodified row of old values
// followed by a Modified row, a delete one Deleted row of old values; ids receives the row id of
// each packet row, index for index.
DataPacket DataSet::Impl::LendDelta(std::vector<long long>* ids, std::vector<Lent>* lent) {
  DataPacket p = MakePacketColumns();
  std::unordered_map<long long, const Row*> gone;
  for (const auto& r : deletedRows) gone.emplace(r->id, r.get());
  // Log order first (so a parent inserted before its child goes first), then anything else.
  std::vector<long long> order;
  order.reserve(log.size());
  std::unordered_set<long long> seen;
  seen.reserve(log.size());
  for (const auto& e : log)
    if (seen.insert(e.id).second) order.push_back(e.id);
  for (const auto& r : rows)
    if (r->status != RowStatus::Unmodified && seen.insert(r->id).second) order.push_back(r->id);
  for (const auto& r : deletedRows)
    if (seen.insert(r->id).second) order.push_back(r->id);

  std::vector<size_t> dataIdx;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->IsData()) dataIdx.push_back(i);
  auto push = [&](RowStatus s, std::vector<Variant> values, long long id) {
    p.rows.push_back(PacketRow{s, std::move(values)});
    if (ids) ids->push_back(id);
  };
  p.rows.reserve(order.size());
  // A failure while the packet is made (out of memory) gives back what was lent so far.
  try {
    for (long long id : order) {
      if (const Row* live = FindRow(id); live && live->status != RowStatus::Unmodified) {
        const Row& r = *live;
        if (r.status == RowStatus::Inserted) {
          // Values are moved instead of copied only when a lent list is given, every field is a
          // data field and the row holds one value per field, so the row's vector serves as the
          // packet row as it is.
          if (lent && dataIdx.size() == fields.size() && r.v.size() == fields.size()) {
            // The packet row and its entry exist before the values move, which cannot fail.
            push(RowStatus::Inserted, {}, id);
            // The entry records which packet row now holds the row's values.
            lent->push_back(Lent{FindRow(id), p.rows.size() - 1});
            p.rows.back().values.swap(lent->back().row->v);
          } else {
            push(RowStatus::Inserted, DataValues(r), id);
          }
        } else {
          const std::vector<Variant>& o = r.orig ? *r.orig : r.v;
          std::vector<Variant> oldv, newv;
          for (size_t i : dataIdx) {
            oldv.push_back(o[i]);
            // Unchanged columns go out as Unassigned, e.g. old ("A", 5) and new ("A", 6) give a
            // Modified row (unassigned, 6).
            newv.push_back(r.v[i] == o[i] ? Variant::Unassigned() : r.v[i]);
          }
          push(RowStatus::Unmodified, std::move(oldv), id);
          push(RowStatus::Modified, std::move(newv), id);
        }
      } else if (auto gt = gone.find(id); gt != gone.end()) {
        const Row& r = *gt->second;
        const std::vector<Variant>& o = r.orig ? *r.orig : r.v;
        std::vector<Variant> oldv;
        for (size_t i : dataIdx) oldv.push_back(o[i]);
        push(RowStatus::Deleted, std::move(oldv), id);
      }
    }
  } catch (...) {
    if (lent) GiveBack(p, *lent, nullptr);
    throw;
  }
  return p;
}

void DataSet::Impl::DropLogOf(long long id) {
  log.erase(std::remove_if(log.begin(), log.end(), [id](const LogEntry& e) { return e.id == id; }), log.end());
}

void DataSet::Impl::MergeRows(const std::unordered_set<long long>& ids) {
  // Accepted rows become fetched rows: status Unmodified, orig dropped, their deletes forgotten
  // and their log entries removed, which also shortens SavePoint values taken before.
  if (ids.empty()) return;
  for (auto& r : rows) {
    if (r->status == RowStatus::Unmodified || !ids.count(r->id)) continue;
    r->status = RowStatus::Unmodified;
    r->orig.reset();
  }
  std::erase_if(deletedRows, [&](const RowPtr& d) { return ids.count(d->id) != 0; });
  std::erase_if(log, [&](const LogEntry& e) { return ids.count(e.id) != 0; });
}

void DataSet::Impl::RevertRow(long long id) {
  // An inserted row is taken out, a modified row gets its fetched values back, and a row in
  // deletedRows returns to its sequence place; an unmodified row is left as it is, but its log
  // entries go in every case.
  if (Row* r = FindRow(id)) {
    if (r->status == RowStatus::Inserted) {
      TakeRow(id);
    } else if (r->status == RowStatus::Modified) {
      if (r->orig) r->v = *r->orig;
      r->orig.reset();
      r->status = RowStatus::Unmodified;
    }
  } else {
    for (auto it = deletedRows.begin(); it != deletedRows.end(); ++it) {
      if ((*it)->id != id) continue;
      auto row = std::move(*it);
      deletedRows.erase(it);
      if (row->orig) row->v = *row->orig;
      row->orig.reset();
      row->status = RowStatus::Unmodified;
      InsertRowBySeq(std::move(row));
      break;
    }
  }
  DropLogOf(id);
}

void DataSet::Impl::UndoEntry(LogEntry& e) {
  switch (e.op) {
    case LogEntry::Edit:
      if (Row* r = FindRow(e.id)) {
        // The row's values, status and orig are restored from the snapshot taken before the edit.
        r->v = e.before.v;
        r->status = e.before.status;
        r->orig = e.before.orig;
      }
      break;
    case LogEntry::Insert:
      TakeRow(e.id);
      break;
    case LogEntry::Delete: {
      deletedRows.erase(std::remove_if(deletedRows.begin(), deletedRows.end(),
                                       [&](const RowPtr& d) { return d->id == e.id; }),
                        deletedRows.end());
      // The row is rebuilt from the snapshot only when no live row has that id.
      if (!FindRow(e.id)) InsertRowBySeq(NewRow(e.before));
      break;
    }
  }
}

// ---------------------------------------------------------------------------- DataSet API

int DataSet::ChangeCount() const { return Active() ? impl_->ChangeCount() : 0; }

DataPacket DataSet::Delta() const { return impl_->BuildDelta(nullptr); }

RowStatus DataSet::UpdateStatus() const {
  if (state_ == DataSetState::Insert) return RowStatus::Inserted;
  Row* r = state_ == DataSetState::Edit ? impl_->editRow : impl_->ActiveRow();
  if (!r) return RowStatus::Unmodified;
  // A row with no pending change reports pstatus instead.
  return r->status != RowStatus::Unmodified ? r->status : r->pstatus;
}

void DataSet::RefreshAfterLogChange(long long keepId) {
  auto& im = *impl_;
  // keepId -1 means no row to keep; otherwise the row, if it still exists, is handed to
  // RebuildView.
  Row* keep = keepId >= 0 ? im.FindRow(keepId) : nullptr;
  im.RebuildView(keep);
  im.bof = im.eof = im.view.empty();
  im.CurrentChanged();
  im.Notify(LinkEvent::Changed);
}

void DataSet::CancelUpdates() {
  auto& im = *impl_;
  if (!Active()) return;
  Cancel();
  Row* c = im.CursorRow();
  long long keep = c ? c->id : -1;
  // Ids are collected first because RevertRow takes rows out of rows and deletedRows, which a loop
  // over them would still be walking.
  std::vector<long long> ids;
  for (const auto& r : im.rows)
    if (r->status != RowStatus::Unmodified) ids.push_back(r->id);
  for (const auto& r : im.deletedRows) ids.push_back(r->id);
  for (long long id : ids) im.RevertRow(id);
  // Clearing the log also removes entries of rows that were no longer changed and so were not
  // reverted.
  im.log.clear();
  RefreshAfterLogChange(keep);
}

void DataSet::RevertRecord() {
  auto& im = *impl_;
  im.CheckActive();
  Cancel();
  Row* r = im.CursorRow();
  if (!r) return;
  long long id = r->id;
  im.RevertRow(id);
  RefreshAfterLogChange(id);
}

void DataSet::MergeChangeLog() {
  auto& im = *impl_;
  if (!Active()) return;
  // Every pending change is accepted without being sent anywhere; the view is neither rebuilt nor
  // notified here.
  im.CheckBrowseMode();
  for (auto& r : im.rows) {
    r->status = RowStatus::Unmodified;
    r->orig.reset();
  }
  im.deletedRows.clear();
  im.log.clear();
}

// A save point is the log length: e.g. take 3, make two edits so the log holds 5, and
// SetSavePoint(3) undoes those two.
int DataSet::SavePoint() const { return static_cast<int>(impl_->log.size()); }

void DataSet::SetSavePoint(int savePoint) {
  auto& im = *impl_;
  im.CheckActive();
  if (savePoint < 0 || savePoint > static_cast<int>(im.log.size()))
    throw Error("Invalid save point " + std::to_string(savePoint));
  Cancel();
  Row* c = im.CursorRow();
  long long keep = c ? c->id : -1;
  // Entries are undone newest first, so each restores the state the entry before it left.
  while (static_cast<int>(im.log.size()) > savePoint) {
    im.UndoEntry(im.log.back());
    im.log.pop_back();
  }
  RefreshAfterLogChange(keep);
}

}  // namespace yz::data
