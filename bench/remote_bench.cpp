// Server round trips through the embedded transport, each next to the bare database work of
// the same step on the same data:
// - a lookup through a numbered SQL list (tag 118, 20 rows) on dictionaries of 1,000 to
//   100,000 drugs, next to the statement SQLite runs for it on the sqlite3 interface alone;
// - applying 500 and 5,000 new orders through a client data set on the order provider as a
//   save does (the last row still being edited: posted, the delta built, applied by the
//   resolver, the applied rows merged), next to one transaction inserting the same rows with
//   the same columns and values into the same table with one prepared statement.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "../tests/remote/yzserver_process.h"
#include "bare_sqlite.h"
#include "bench_ward.h"
#include "ratios.h"

#include <string>

#include "platform/data/clientdataset.h"
#include "platform/data/packet.h"
#include "platform/data/params.h"
#include "remote/callrecord.h"
#include "remote/connection.h"
#include "remote/network.h"
#include "servers/database.h"
#include "servers/dialect.h"
#include "servers/servers.h"

namespace {

using namespace yz;

std::shared_ptr<servers::Database> Ward(int dictionaryRows = 0) { return bench::BenchWard(dictionaryRows); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int rows : {1000, 10000, 100000}) b->Arg(rows);
}

data::Params ListParams(remote::Connection& c) {
  data::Params p = c.GetParams("DSP_dict");
  for (int i = 0; i < p.Count(); ++i) p[i].SetValue(Variant("%"));
  p[0].SetValue(Variant("BENCH%"));
  p.ParamByName("yp_zy").SetValue(Variant("1011"));
  return p;
}

// A yzserver on the loopback address over a file holding the benchmarks' ward with a
// dictionary of 1,000 drugs; started at first use, stopped at exit. The benchmark process
// keeps the database open too, to clear rows between runs. With
// YZ_TEST_SERVER_DATABASE=postgresql in the environment the database is a throw-away
// PostgreSQL cluster instead (yzserver_process.h), and "the same file" below is that database.
struct NetworkWard {
  test::YzServerProcess server;
  std::shared_ptr<servers::Database> db;
  NetworkWard() {
    servers::InstallEmbeddedServers();
    db = std::make_shared<servers::Database>(server.DatabaseLocation());
    bench::AddBenchDrugs(*db, 1000);
    server.Start();
    remote::Network().siteKey = test::YzServerProcess::kSiteKey;
    remote::Network().caFile = server.Path("server.crt");
  }
};

NetworkWard& Network() {
  static NetworkWard ward;
  return ward;
}

// A lookup through tag 118 (20 rows) on the servers a computer name reaches.
void Lookup(benchmark::State& state, const std::string& computer) {
  remote::Connection c("jx_mts_tagsql.jx_mts_tag_sql", "", computer);
  VariantArray tag{Variant(118)};
  std::string sql = c.Call("NewSetsql", tag).ToString();
  data::Params p = ListParams(c);
  for (auto _ : state) {
    remote::ClearCallRecord();
    VariantArray set{Variant(sql), Variant(20)};
    c.Call("SetADOSQL", set);
    data::DataPacket rows = c.GetRecords("DSP_dict", p, "");
    if (rows.rows.size() != 20) state.SkipWithError("expected 20 rows");
    benchmark::DoNotOptimize(rows);
  }
}

void BM_Tag118Lookup_Connection(benchmark::State& state) {
  auto db = Ward(static_cast<int>(state.range(0)));
  Lookup(state, "sqlite::memory:");
}

void BM_Tag118Lookup_Network(benchmark::State& state) { Lookup(state, Network().server.Address()); }

// The embedded servers over the yzserver's own database.
void BM_Tag118Lookup_EmbeddedFile(benchmark::State& state) { Lookup(state, Network().server.Database()); }

void BM_Tag118Lookup_Sqlite(benchmark::State& state) {
  auto db = Ward(static_cast<int>(state.range(0)));
  std::string text = db->Scalar("select sql_text from yz_sql_tag where tag = 118").ToString();
  servers::TranslatedSql t = servers::TranslateSql(text);
  std::string sql = t.sql + " limit 20";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db->Handle(), sql.c_str(), -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_reset(st);
    for (size_t i = 0; i < t.params.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i + 1), i == 0 ? "BENCH%" : t.params[i] == "yp_zy" ? "1011" : "%", -1,
                        SQLITE_STATIC);
    int n = bench::ReadAllRows(st);
    if (n != 20) state.SkipWithError("expected 20 rows");
  }
  sqlite3_finalize(st);
}

// The new orders of the first demo patient: numbers from 9,000,000, an amount and a start time.
constexpr int kFirstNew = 9000000;
const DateTime kStart = DateTime::FromParts(2024, 5, 6, 10, 0);

data::Params PatientParams() {
  data::Params p;
  p.Add(data::Param("ppid", data::FieldType::String, Variant("000100100")));
  p.Add(data::Param("ptimes", data::FieldType::Word, Variant(1)));
  return p;
}

// The amount differs from round to round: a yzserver answers a change packet it applied whole
// a moment ago with its first answer instead of applying it again (docs/servers.md), which a
// save of the very same rows after the rows were cleared would measure instead of the save.
void AppendOrder(data::ClientDataSet& cds, int i, int round) {
  cds.Append();
  cds["act_order_no"].SetValue(Variant(kFirstNew + i));
  cds["patient_id"].SetValue(Variant("000100100"));
  cds["admiss_times"].SetValue(Variant(1));
  cds["charge_amount"].SetValue(Variant(10.5 + i + 1000.0 * round));
  cds["start_time"].SetValue(Variant(kStart));
}

// A save of new orders as the entry window makes it, on the servers a computer name reaches
// (db: their database, to clear the rows of the previous run).
void ApplyOrders(benchmark::State& state, servers::Database& db, const std::string& computer) {
  int rows = static_cast<int>(state.range(0));
  remote::Connection c("qz_DataCom.qz_YzData", "", computer);
  data::ClientDataSet cds("cdsActOrder");
  cds.SetRemoteServer(&c);
  cds.SetProviderName("dspInputOrder");
  cds.GetParams() = PatientParams();
  static int round = 0;  // on across the runs Google Benchmark makes of one benchmark
  for (auto _ : state) {
    state.PauseTiming();
    db.Exec("delete from yz_act_order where act_order_no >= ?1", {Variant(kFirstNew)});
    // PostgreSQL keeps the deleted rows until a vacuum: without one every save would find more
    // dead rows under its keys than the one before.
    if (db.Target() == servers::SqlTarget::Postgres) db.ExecScript("vacuum yz_act_order");
    remote::ClearCallRecord();
    cds.Close();
    cds.Open();
    ++round;
    for (int i = 0; i < rows; ++i) {
      AppendOrder(cds, i, round);
      if (i + 1 < rows) cds.Post();  // the last row is still being edited when the save starts
    }
    state.ResumeTiming();
    if (int errors = cds.ApplyUpdates(0)) {
      std::string why = std::to_string(errors);
      why += " rows refused";
      state.SkipWithError(why.c_str());
    }
    if (cds.ChangeCount() != 0) state.SkipWithError("rows were left in the change log");
    state.PauseTiming();
    int64_t stored = db.Scalar("select count(*) from yz_act_order where act_order_no >= ?1", {Variant(kFirstNew)}).ToInt64();
    if (stored != rows) {
      std::string why = std::to_string(stored) + " of the rows are in the database";
      state.SkipWithError(why.c_str());
      break;
    }
    state.ResumeTiming();
  }
}

void BM_ApplyOrders_ClientDataSet(benchmark::State& state) { ApplyOrders(state, *Ward(), "sqlite::memory:"); }

void BM_ApplyOrders_Network(benchmark::State& state) {
  ApplyOrders(state, *Network().db, Network().server.Address());
}

// The embedded servers over the same database as the yzserver (each save synced to disk).
void BM_ApplyOrders_EmbeddedFile(benchmark::State& state) {
  ApplyOrders(state, *Network().db, Network().server.Database());
}

// The same rows as the client data set sends them (every column of the provider's table, the
// ones the save did not fill null), inserted in one transaction.
void BM_ApplyOrders_SqliteInsert(benchmark::State& state) {
  auto db = Ward();
  int rows = static_cast<int>(state.range(0));
  sqlite3* h = db->Handle();
  std::vector<std::string> columns;
  for (const auto& col : db->TableColumns("yz_act_order")) columns.push_back(col.name);
  std::string sql = "insert into yz_act_order (", marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ", ";
    sql += columns[i];
    marks += i ? ", ?" : "?";
  }
  sql += ") values (";
  sql += marks;
  sql += ")";
  auto at = [&](const char* name) {
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == name) return static_cast<int>(i + 1);
    return 0;
  };
  const int no = at("act_order_no"), pid = at("patient_id"), times = at("admiss_times"), amount = at("charge_amount"),
            start = at("start_time");
  std::string startText = servers::DateTimeText(kStart);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    db->Exec("delete from yz_act_order where act_order_no >= ?1", {Variant(kFirstNew)});
    state.ResumeTiming();
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      sqlite3_bind_int(st, no, kFirstNew + i);
      sqlite3_bind_text(st, pid, "000100100", -1, SQLITE_STATIC);
      sqlite3_bind_int(st, times, 1);
      sqlite3_bind_double(st, amount, 10.5 + i);
      sqlite3_bind_text(st, start, startText.c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(h));
    }
    sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
}

BENCHMARK(BM_Tag118Lookup_Connection)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tag118Lookup_Sqlite)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyOrders_ClientDataSet)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyOrders_SqliteInsert)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
// Through a yzserver on loopback, next to the same calls on the embedded servers, in memory
// and over the yzserver's own file (wall-clock).
BENCHMARK(BM_Tag118Lookup_Network)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tag118Lookup_EmbeddedFile)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyOrders_Network)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyOrders_EmbeddedFile)->Arg(500)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

YZ_BENCH_MAIN({"BM_Tag118Lookup_Connection", "BM_Tag118Lookup_Sqlite"},
              {"BM_ApplyOrders_ClientDataSet", "BM_ApplyOrders_SqliteInsert"},
              {"BM_Tag118Lookup_Network", "BM_Tag118Lookup_Connection", true},
              {"BM_Tag118Lookup_Network", "BM_Tag118Lookup_EmbeddedFile", true},
              {"BM_ApplyOrders_Network", "BM_ApplyOrders_ClientDataSet", true},
              {"BM_ApplyOrders_Network", "BM_ApplyOrders_EmbeddedFile", true})
