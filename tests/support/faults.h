// Fault at the n-th call: the same work is run again and again, run n with its n-th server call
// failing (n = 1, 2, 3, ...), until a run makes fewer than n calls and so meets no fault. After
// every run (the last, faultless one too) `check` asserts that nothing was lost. For the test
// programs that link the remote layer.
//
//   FaultLoop loop;
//   loop.prepare = [&] { ... a fresh world, the record set opened, the doctor's edits posted;
//                        entered = orders.Data(); };
//   loop.run = [&] { orders.ApplyUpdates(-1); };             // its calls fail one by one
//   loop.check = [&](const FaultRun&) { ExpectNothingLost(orders, StoredRows(orders), "act_order_no", &entered); };
//   EXPECT_GT(FailEachCallInTurn(loop), 0);
//
// A fault makes the call throw before it reaches the server, with `text`, as a connection
// that cannot reach its server does.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/base/text.h"
#include "platform/data/clientdataset.h"
#include "remote/callrecord.h"

namespace yz::test {

struct FaultRun {
  int n = 0;            // the call made to fail in this run
  bool failed = false;  // whether the run made an n-th call (it failed); false in the last run
  int calls = 0;        // the calls the run made
  std::string error;    // what the run threw, "" when it finished
};

struct FaultLoop {
  std::function<void()> prepare;                  // optional; its calls never fail
  std::function<void()> run;                      // the work whose calls fail in turn
  std::function<void(const FaultRun&)> check;     // asserts that nothing was lost
  std::string text = "服务器无法连接";            // the fault's error text
  int maxRuns = 500;                              // a run that never ends its calls fails the test
};

// Runs the loop; answers how many runs met their fault. A run that throws although its call
// did not fail, or a loop that reaches maxRuns, fails the test.
inline int FailEachCallInTurn(const FaultLoop& loop) {
  for (int n = 1; n <= loop.maxRuns; ++n) {
    if (loop.prepare) loop.prepare();
    FaultRun r;
    r.n = n;
    size_t before = remote::CallRecord().size();
    remote::FailNthCall(n, loop.text);
    try {
      loop.run();
    } catch (const std::exception& e) {
      r.error = e.what();
      if (r.error.empty()) r.error = "(an error without text)";
    }
    r.failed = remote::NthCallFailed();
    r.calls = static_cast<int>(remote::CallRecord().size() - before);
    remote::ClearFaults();
    SCOPED_TRACE("the run with call " + std::to_string(n) + " of " + std::to_string(r.calls) +
                 (r.failed ? " failing" : " (none failed)"));
    if (!r.failed && !r.error.empty()) ADD_FAILURE() << "the run failed without a fault: " << r.error;
    if (loop.check) loop.check(r);
    if (!r.failed) return n - 1;
  }
  ADD_FAILURE() << "every one of " << loop.maxRuns << " runs met its fault: the run never ends its calls";
  return loop.maxRuns;
}

// The rows a provider set's server holds now: a second set on the same server, provider,
// params and command text, opened (with no fault set).
inline data::DataPacket StoredRows(data::ClientDataSet& shown) {
  data::ClientDataSet twin("stored");
  twin.SetRemoteServer(shown.RemoteServer());
  twin.SetProviderName(shown.ProviderName());
  twin.GetParams() = shown.GetParams();
  twin.SetCommandText(shown.CommandText());
  twin.Open();
  return twin.Data();
}

// Asserts that nothing was lost: the stored rows with the set's pending changes applied
// (what the next save would store) are, value by value, the rows the set shows, and, when
// given, the rows `entered` that the user had entered before the work (a snapshot of
// shown.Data()). Rows are matched by the column `key`; the columns both sides have are
// compared as text (null as "").
inline void ExpectNothingLost(const data::DataSet& shown, const data::DataPacket& stored, const std::string& key,
                              const data::DataPacket* entered = nullptr) {
  using Row = std::map<std::string, std::string>;  // lower-case column -> value text
  using Rows = std::map<std::string, Row>;         // key text -> row
  auto cell = [](const Variant& v) { return v.IsNull() ? std::string() : v.ToString(); };
  auto rowsOf = [&](const data::DataPacket& p) {
    Rows rows;
    int k = p.ColumnIndex(key);
    for (const auto& r : p.rows) {
      Row row;
      for (size_t c = 0; c < p.columns.size(); ++c) row[text::Lower(p.columns[c].name)] = cell(r.values[c]);
      rows[cell(r.values[static_cast<size_t>(k)])] = row;
    }
    return rows;
  };
  ASSERT_GE(stored.ColumnIndex(key), 0) << "the stored rows have no column " << key;

  // What is stored, with the pending changes applied.
  Rows held = rowsOf(stored);
  const data::DataPacket delta = shown.Delta();
  const int k = delta.ColumnIndex(key);
  ASSERT_TRUE(delta.rows.empty() || k >= 0) << "the change log has no column " << key;
  for (size_t i = 0; i < delta.rows.size(); ++i) {
    const data::PacketRow& r = delta.rows[i];
    if (r.status == data::RowStatus::Unmodified) continue;
    const data::PacketRow& keyRow = r.status == data::RowStatus::Modified && i > 0 ? delta.rows[i - 1] : r;
    std::string id = cell(keyRow.values[static_cast<size_t>(k)]);
    if (r.status == data::RowStatus::Deleted) {
      held.erase(id);
      continue;
    }
    Row& row = held[id];
    for (size_t c = 0; c < delta.columns.size(); ++c)
      if (r.status == data::RowStatus::Inserted || !r.values[c].IsUnassigned())
        row[text::Lower(delta.columns[c].name)] = cell(r.values[c]);
  }

  auto expectHeld = [&](const data::DataPacket& p, const char* what) {
    ASSERT_GE(p.ColumnIndex(key), 0) << "the rows " << what << " have no column " << key;
    const Rows want = rowsOf(p);
    for (const auto& [id, row] : want) {
      auto it = held.find(id);
      if (it == held.end()) {
        ADD_FAILURE() << key << " " << id << " (" << what << ") is neither stored nor pending";
        continue;
      }
      for (const auto& [column, value] : row) {
        auto h = it->second.find(column);
        if (h != it->second.end() && h->second != value)
          ADD_FAILURE() << key << " " << id << ": " << column << " is \"" << value << "\" " << what
                        << ", \"" << h->second << "\" stored and pending";
      }
    }
    for (const auto& [id, row] : held)
      if (!want.count(id)) ADD_FAILURE() << key << " " << id << " is stored or pending but not among the rows " << what;
  };
  expectHeld(shown.Data(), "shown");
  if (entered) expectHeld(*entered, "entered");
}

}  // namespace yz::test
