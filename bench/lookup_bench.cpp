// The drop-down lookup edit. "Pause end to list shown": the refresh timer fires once the
// 130 ms pause is over; the edit sets the search keys, asks the SQL-tag server for tag 118
// (20 rows), lays out the columns, places and shows the grid. It runs on item dictionaries of
// 1,000, 10,000 and 100,000 drugs, for a narrow pinyin prefix ("bench", 60 drugs) and a
// one-letter one ("b", about a 26th of the dictionary). Its bare work is the statement SQLite
// runs for it, prepared once through the sqlite3 interface, bound with the same keys and read
// for the 20 rows of the list. "Keystroke": a typed character that only restarts the pause,
// next to the same character typed into a plain edit.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include "bare_sqlite.h"
#include "bench_ward.h"
#include "ratios.h"

#include <string>

#include "framework/components.h"
#include "framework/session.h"
#include "framework/twdbeditdd.h"
#include "framework/twdbgriddd.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "remote/callrecord.h"
#include "servers/database.h"
#include "servers/dialect.h"
#include "servers/servers.h"

namespace {

using namespace yz;

ManualClock& BenchClock() {
  static ManualClock clock;
  return clock;
}

// The bench ward, with the module's clock, application and session pointed at it.
std::shared_ptr<servers::Database> Ward(int dictionaryRows = 0) {
  SetClock(&BenchClock());
  ui::App().Reset();
  Session().settings.appserver = "sqlite::memory:";
  return bench::BenchWard(dictionaryRows);
}

// The benchmarks' arguments (registered below): dictionary size and the typed prefix (0:
// "bench", 1: "b").
const char* Typed(const benchmark::State& state) { return state.range(1) == 0 ? "bench" : "b"; }

class BenchForm : public ui::Form {
 public:
  BenchForm() {
    SetBounds(0, 0, 1000, 700);
    auto* conn = new TDCOMConnection(this, "dmc_zd", "jx_mts_tagsql.jx_mts_tag_sql");
    conn->SetComputerName("sqlite::memory:");
    list = new TClientDataSet(this, "cds_zd");
    list->Bind(conn, "DSP_dict");
    auto* listSource = new TDataSource(this, "dts_zd", list);
    orders = new TClientDataSet(this, "cdsOrder");
    data::FieldDef code;
    code.name = "order_code";
    code.size = 10;
    orders->AddField(code);
    data::FieldDef name;
    name.name = "lookup_order";
    name.size = 128;
    name.kind = data::FieldKind::Lookup;
    name.keyFields = "order_code";
    name.lookupDataSet = list;
    name.lookupKeyFields = "医嘱码";
    name.lookupResultField = "医嘱名";
    orders->AddField(name);
    auto* source = new TDataSource(this, "dtsOrder", orders);
    grid = new TtwDBGridDD(this);
    grid->SetName("grd_order");
    grid->SetParent(this);
    grid->SetExtendFormOnCreate(true);
    edit = new TtwDBEditDD(this);
    edit->SetName("edtyzname");
    edit->SetParent(this);
    edit->SetBounds(10, 10, 200, 21);
    edit->SetDataSource(source);
    edit->SetDataField("lookup_order");
    edit->SetListSource(listSource);
    edit->SetSqlTag(118);
    edit->SetDropDBGrid(grid);
    edit->ColumnWidth = "170,100,45,230,100,60,";
    edit->Params.Add(data::Param("yp_zy", data::FieldType::String, Variant("1011")));
    plain = new ui::Edit(this);
    plain->SetName("edtPlain");
    plain->SetParent(this);
    plain->SetBounds(10, 40, 200, 21);
  }
  TClientDataSet *list, *orders;
  TtwDBGridDD* grid;
  TtwDBEditDD* edit;
  ui::Edit* plain;
};

struct Window {
  std::shared_ptr<servers::Database> db;
  ui::Owned<BenchForm> form;
  explicit Window(int dictionaryRows = 0) : db(Ward(dictionaryRows)), form(ui::Create<BenchForm>()) {
    form->orders->CreateDataSet();
    form->orders->Append();
    form->orders->Post();
    form->Show();
    ui::user::Focus(*form->edit);
    ui::user::Type("bench");
    ui::App().Advance(200);  // first list: SQL text, parameters, SetADOSQL
  }
  ~Window() {
    form.reset();
    ui::App().Reset();
  }
};

void BM_PauseEndToListShown(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  std::string lower = Typed(state), upper = text::Upper(lower);
  bool up = false;
  for (auto _ : state) {
    state.PauseTiming();
    w.form->grid->Hide();
    up = !up;
    w.form->edit->SetText(up ? upper : lower);  // restarts the pause
    BenchClock().Advance(131);
    remote::ClearCallRecord();
    state.ResumeTiming();
    ui::App().RunDueTimers();
    if (!w.form->grid->Visible() || w.form->list->RecordCount() != 20) state.SkipWithError("the list did not show 20 rows");
  }
}

// The statement the SQL-tag server runs for the list, on the sqlite3 interface alone: the
// tag's text as SQLite reads it with the list's row limit, prepared once; each request binds
// the values the edit sends (the typed prefix for the pinyin code, "%" for the other keys, the
// inpatient pharmacy) and reads the 20 rows, every column.
void BM_PauseEndToListShown_SqliteQuery(benchmark::State& state) {
  auto db = Ward(static_cast<int>(state.range(0)));
  std::string text = db->Scalar("select sql_text from yz_sql_tag where tag = 118").ToString();
  servers::TranslatedSql t = servers::TranslateSql(text);
  std::string sql = t.sql + " limit 20";
  std::string prefix = text::Upper(Typed(state)) + "%";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db->Handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db->Handle()));
    return;
  }
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < t.params.size(); ++i) {
      // The edit gives the search keys and its one context value (the inpatient pharmacy); the
      // other pharmacies stay null, as the edit leaves them.
      const std::string& name = t.params[i];
      const char* value = i == 0 ? prefix.c_str() : i < 5 ? "%" : name == "yp_zy" ? "1011" : nullptr;
      if (value) sqlite3_bind_text(st, static_cast<int>(i + 1), value, -1, SQLITE_STATIC);
    }
    int n = bench::ReadAllRows(st);
    if (n != 20) state.SkipWithError("expected 20 rows");
  }
  sqlite3_finalize(st);
}

// A character typed and taken back: two keystrokes that only restart the pause.
void BM_KeystrokeRestartsPause(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    ui::user::Type(*w.form, "x");
    ui::user::Press(*w.form, ui::VK_BACK);
  }
  if (!w.form->edit->Typing()) state.SkipWithError("the edit is not typing");
}

void BM_KeystrokeRestartsPause_PlainEdit(benchmark::State& state) {
  Window w;
  ui::user::Focus(*w.form->plain);
  for (auto _ : state) {
    ui::user::Type(*w.form, "x");
    ui::user::Press(*w.form, ui::VK_BACK);
  }
}

// Each size's step and its bare statement run one after the other, on the same ward, so that
// the pair shares the machine's state of the moment (run one family after the other, the two
// sides of a pair were minutes apart and moved apart with the machine's load).
const bool kPairsRegistered = [] {
  for (int rows : {1000, 10000, 100000})
    for (int prefix : {0, 1}) {
      benchmark::RegisterBenchmark("BM_PauseEndToListShown", BM_PauseEndToListShown)
          ->Args({rows, prefix})
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("BM_PauseEndToListShown_SqliteQuery", BM_PauseEndToListShown_SqliteQuery)
          ->Args({rows, prefix})
          ->Unit(benchmark::kMicrosecond);
    }
  return true;
}();
BENCHMARK(BM_KeystrokeRestartsPause)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeRestartsPause_PlainEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

YZ_BENCH_MAIN({"BM_PauseEndToListShown", "BM_PauseEndToListShown_SqliteQuery"},
              {"BM_KeystrokeRestartsPause", "BM_KeystrokeRestartsPause_PlainEdit"})
