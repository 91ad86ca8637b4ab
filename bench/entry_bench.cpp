// The order entry window. Opening it as a host does: the export that makes the window, embeds
// it and loads the session patient, here a patient with 500 orders on the ward, until both
// order lists are filled. Choosing an item: Enter on the item list's row (the pause already
// over, the list shown) until the new order row is complete with its dose-unit list. The bare
// work of each is every statement SQLite ran during the same step (recorded once with a
// statement trace), run directly: prepared, stepped to the end, each column read as text.
// Saving N new drug orders: each row written and posted through the save rules, then the save
// (mirrored into the browse list, applied to the server), next to SQLite inserting the same rows
// with one prepared statement in one transaction; N from 50 to 5,000 shows how it grows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>
#include <yzinput.h>

#include "bare_sqlite.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry/mainform.h"
#include "orders/dmyzinput.h"
#include "platform/base/clock.h"
#include "platform/os/window.h"
#include "platform/ui/forms.h"
#include "remote/callrecord.h"
#include "servers/database.h"
#include "servers/servers.h"

namespace {

using namespace yz;
namespace fs = std::filesystem;

constexpr int kOrders = 500;

// A working directory whose settings point at the in-memory ward, the unconfirmed-items prompt
// off (it is modal), and the demo ward with 500 more confirmed orders for its first patient.
std::shared_ptr<servers::Database> EntryWard() {
  static std::shared_ptr<servers::Database> db;
  if (db) return db;
  fs::path dir = fs::temp_directory_path() / ("yz-entry-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream("omra.ini") << "[server]\r\nappserver=sqlite::memory:\r\n[user]\r\nyp_zy=1011\r\n"
                               "calc_balance=1\r\nnoconfirm_show=1\r\n";
  static ManualClock clock(DateTime::FromParts(2024, 5, 10, 9, 30, 0));
  SetClock(&clock);
  servers::InstallEmbeddedServers();
  servers::CloseDatabases();
  db = servers::DatabaseAt(":memory:");
  db->ExecScript("begin; create temp table one as select * from yz_act_order where act_order_no = 901");
  for (int i = 0; i < kOrders; ++i) {
    db->Exec("update one set act_order_no = ?1, alter_print_order = ?1", {Variant(20000 + i)});
    db->Exec("insert into yz_act_order select * from one");
  }
  db->ExecScript("drop table one; commit");
  if (!YzinputInitVariant("000100100", "1", "00001", 0)) std::abort();
  return db;
}

bool OpenAndCheck(YzWindow host) {
  const char* info = nullptr;
  if (!MaininputCreateForm(host, &info)) return false;
  TfrmMainInput* w = CurrentEntryWindow();
  return w && w->dmYzInput->cdsActOrder->RecordCount() >= kOrders &&
         w->dmYzInput->cdsBrowserOrder->RecordCount() >= kOrders;
}

void CloseWindow() {
  btnClose();
  remote::ClearCallRecord();
}

void BM_OpenEntryWindow500_Module(benchmark::State& state) {
  EntryWard();
  YzWindow host = os::CreateHostWindow("bench host");
  for (auto _ : state) {
    if (!OpenAndCheck(host)) {
      state.SkipWithError("the window did not open with both lists filled");
      break;
    }
    state.PauseTiming();
    CloseWindow();
    state.ResumeTiming();
  }
}

// The statements SQLite ran during one run of `step`.
std::vector<std::string> Trace(servers::Database& db, const std::function<void()>& step) {
  std::vector<std::string> statements;
  auto trace = [](unsigned, void* out, void* stmt, void*) -> int {
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
      static_cast<std::vector<std::string>*>(out)->push_back(sql);
      sqlite3_free(sql);
    }
    return 0;
  };
  sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, trace, &statements);
  step();
  sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);
  return statements;
}

// The statements SQLite ran while the window opened once.
std::vector<std::string> RecordedStatements(servers::Database& db) {
  static std::vector<std::string> statements;
  if (!statements.empty()) return statements;
  statements = Trace(db, [] { OpenAndCheck(os::CreateHostWindow("bench host")); });
  CloseWindow();
  return statements;
}

// Runs each statement to its end; answers the rows read.
size_t Replay(servers::Database& db, const std::vector<std::string>& statements) {
  size_t rows = 0;
  for (auto& q : statements) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), q.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
    rows += static_cast<size_t>(bench::ReadAllRows(st));
    sqlite3_finalize(st);
  }
  return rows;
}

bool IsQuery(const std::string& sql) {
  size_t i = sql.find_first_not_of(" \t\r\n(");
  std::string head = i == std::string::npos ? "" : sql.substr(i, 6);
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "select" || head.rfind("with", 0) == 0;
}

void BM_OpenEntryWindow500_Sqlite(benchmark::State& state) {
  auto db = EntryWard();
  std::vector<std::string> queries;
  for (auto& s : RecordedStatements(*db))
    if (IsQuery(s)) queries.push_back(s);
  size_t rows = 0;
  for (auto _ : state) rows = Replay(*db, queries);
  state.counters["queries"] = static_cast<double>(queries.size());
  state.counters["rows"] = static_cast<double>(rows);
}

// The entry window on the edit page with a new row whose item list shows the rows of "amxl";
// Enter then inserts the first one.
struct Insertion {
  TfrmMainInput* w = nullptr;
  Insertion() {
    EntryWard();
    if (!OpenAndCheck(os::CreateHostWindow("bench host"))) return;
    w = CurrentEntryWindow();
  }
  ~Insertion() {
    if (!w) return;
    Reset();
    CloseWindow();
  }
  void Reset() {
    auto& a = *w->dmYzInput->cdsActOrder;
    if (a.State() != data::DataSetState::Browse) a.Cancel();
    a.CancelUpdates();
  }
  bool Prepare() {
    Reset();
    w->stext_info->SetCaption("");
    w->NewOrder();
    ui::user::Type("amxl");
    ui::App().Advance(200);
    return w->grd_order->Visible();
  }
  bool Insert() {
    ui::user::Press(ui::VK_RETURN);
    return w->stext_info->Caption() == "处理完毕" && w->dmYzInput->cdsdoseage_unit->RecordCount() == 3;
  }
};

void BM_InsertItem_Module(benchmark::State& state) {
  Insertion ins;
  for (auto _ : state) {
    state.PauseTiming();
    bool shown = ins.w && ins.Prepare();
    remote::ClearCallRecord();
    state.ResumeTiming();
    if (!shown || !ins.Insert()) {
      state.SkipWithError("the item was not inserted");
      break;
    }
  }
}

void BM_InsertItem_Sqlite(benchmark::State& state) {
  auto db = EntryWard();
  std::vector<std::string> statements;
  {
    Insertion ins;
    if (!ins.w || !ins.Prepare()) {
      state.SkipWithError("the item list did not show");
      return;
    }
    statements = Trace(*db, [&] { ins.Insert(); });
  }
  size_t rows = 0;
  for (auto _ : state) rows = Replay(*db, statements);
  state.counters["statements"] = static_cast<double>(statements.size());
  state.counters["rows"] = static_cast<double>(rows);
}

// The columns a saved new drug order carries, in the order of the bare insert.
const char* const kSavedColumns[] = {"act_order_no", "alter_print_order", "patient_id", "admiss_times", "order_code",
                                     "Serial", "order_name", "order_type", "status_flag", "supply_code", "frequ_code",
                                     "doseage", "doseage_unit", "charge_amount", "drug_occ", "start_time",
                                     "order_time", "enter_time", "enter_oper", "order_doctor", "group_no", "exec_unit",
                                     "self_buy", "pay_self", "deleted_flag", "long_once_flag", "print_order"};
constexpr int64_t kFirstNew = 100000;

std::vector<Variant> NewOrderValues(int64_t number) {
  DateTime t = DateTime::FromParts(2024, 5, 10, 9, 30, 0);
  return {Variant(number), Variant(number), Variant("000100100"), Variant(int64_t{1}), Variant("Y0001"),
          Variant("01"), Variant("阿莫西林胶囊"), Variant("c"), Variant("1"), Variant("001"), Variant("TID"),
          Variant(0.5), Variant("g"), Variant(2.0), Variant(2.0), Variant(t), Variant(t), Variant(t),
          Variant("00001"), Variant("00001"), Variant("1011"), Variant("0111"), Variant("0"), Variant("0"),
          Variant("0"), Variant("1"), Variant("0")};
}

void RemoveNewOrders(servers::Database& db) {
  db.Exec("delete from yz_act_order where act_order_no >= ?1", {Variant(kFirstNew)});
}

// Writing the rows (each posted through the save rules) is timed too unless `saveOnly`; then
// only the save itself (mirror and apply) is.
void SaveNewOrders(benchmark::State& state, bool saveOnly) {
  auto db = EntryWard();
  const int n = static_cast<int>(state.range(0));
  if (!OpenAndCheck(os::CreateHostWindow("bench host"))) {
    state.SkipWithError("the window did not open");
    return;
  }
  TfrmMainInput* w = CurrentEntryWindow();
  auto& a = *w->dmYzInput->cdsActOrder;
  for (auto _ : state) {
    if (saveOnly) state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      a.Append();
      auto values = NewOrderValues(kFirstNew + i);
      for (size_t c = 0; c < values.size(); ++c) a.FieldByName(kSavedColumns[c]).SetValue(values[c]);
      a.Post();
    }
    if (saveOnly) state.ResumeTiming();
    bool saved = w->SaveOrders();
    state.PauseTiming();
    if (!saved || a.ChangeCount() != 0) {
      state.SkipWithError("the save did not go through");
      break;
    }
    RemoveNewOrders(*db);
    w->ReloadOrders();
    remote::ClearCallRecord();
    state.ResumeTiming();
  }
  state.counters["orders"] = n;
  CloseWindow();
}

void BM_SaveNewOrders_Module(benchmark::State& state) { SaveNewOrders(state, false); }
void BM_SaveNewOrders_SaveOnly(benchmark::State& state) { SaveNewOrders(state, true); }

void BM_SaveNewOrders_Sqlite(benchmark::State& state) {
  auto db = EntryWard();
  const int n = static_cast<int>(state.range(0));
  std::string sql = "insert into yz_act_order (", marks;
  for (const char* c : kSavedColumns) {
    sql += std::string(marks.empty() ? "" : ", ") + c;
    marks += std::string(marks.empty() ? "?" : ", ?");
  }
  sql += ") values (" + marks + ")";
  for (auto _ : state) {
    sqlite3_exec(db->Handle(), "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db->Handle(), sql.c_str(), -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
      auto values = NewOrderValues(kFirstNew + i);
      for (size_t c = 0; c < values.size(); ++c) {
        const Variant& v = values[c];
        int at = static_cast<int>(c) + 1;
        if (v.Type() == VarType::Int64) sqlite3_bind_int64(st, at, v.ToInt64());
        else if (v.Type() == VarType::Double) sqlite3_bind_double(st, at, v.ToDouble());
        else {
          std::string text = v.Type() == VarType::DateTime ? v.ToDateTime().Format("yyyy-mm-dd hh:nn:ss") : v.ToString();
          sqlite3_bind_text(st, at, text.c_str(), -1, SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db->Handle(), "commit", nullptr, nullptr, nullptr);
    state.PauseTiming();
    RemoveNewOrders(*db);
    state.ResumeTiming();
  }
  state.counters["orders"] = n;
}

}  // namespace

BENCHMARK(BM_SaveNewOrders_Module)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNewOrders_SaveOnly)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNewOrders_Sqlite)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertItem_Module)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertItem_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenEntryWindow500_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEntryWindow500_Sqlite)->Unit(benchmark::kMillisecond);
