// The long-term order sheets of a stay with 2,000 orders nothing of which is printed yet, laid
// out by the order sheet print window (its preview: the report definition loaded, the rows
// fetched, the continuation layout asked of the print logic, the pages built with the window's
// row handling) and rendered to PDF, per page; next to the bare work: the same texts and lines
// drawn straight with pango onto PDF pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bare_pango.h"
#include "framework/session.h"
#include "platform/base/clock.h"
#include "platform/data/dataset.h"
#include "platform/report/render.h"
#include "printing/yzprintset.h"
#include "ratios.h"
#include "remote/callrecord.h"
#include "servers/database.h"
#include "servers/servers.h"

namespace {

using namespace yz;
namespace fs = std::filesystem;

constexpr int kOrders = 2000;

std::string OutPath() { return "/tmp/yz_bench_sheets_" + std::to_string(::getpid()) + ".pdf"; }

// The demo ward in memory; 刘德明's long-term sheet emptied and 2,000 confirmed long-term
// orders added to his stay.
void SheetWard() {
  static bool done = false;
  if (done) return;
  done = true;
  fs::path dir = fs::temp_directory_path() / ("yz-sheets-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  static ManualClock clock(DateTime::FromParts(2024, 5, 10, 9, 30, 0));
  SetClock(&clock);
  servers::InstallEmbeddedServers();
  servers::CloseDatabases();
  auto db = servers::DatabaseAt(":memory:");
  db->ExecScript("begin; delete from yz_order_print; create temp table one as select * from yz_act_order "
                 "where act_order_no = 901");
  for (int i = 0; i < kOrders; ++i) {
    db->Exec("update one set act_order_no = ?1, alter_print_order = ?1, order_name = ?2",
             {Variant(30000 + i), Variant("头孢呋辛钠 1.5g 静滴 bid #" + std::to_string(i))});
    db->Exec("insert into yz_act_order select * from one");
  }
  db->ExecScript("drop table one; commit");
  SessionContext& s = Session();
  s.patient_id = "000100100";
  s.admiss_times = "1";
  s.user_code = "00002";
  s.admiss_dept = "0101";
  s.admiss_ward = "0111";
  s.settings.appserver = "sqlite::memory:";
}

struct Patient {
  data::DataSet set{"cdsCurrentPatient"};
  Patient() {
    data::AddFields(set, {{"patient_id", data::FieldType::String, 12},
                          {"admiss_times", data::FieldType::Integer},
                          {"name", data::FieldType::String, 20}});
    set.CreateDataSet();
    set.AppendRecord({Variant("000100100"), Variant(1), Variant("刘德明")});
  }
};

void PerPage(benchmark::State& state, int pages) {
  state.counters["pages"] = pages;
  state.counters["time_per_page"] = benchmark::Counter(
      static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SheetPreviewAndPdf_Module(benchmark::State& state) {
  SheetWard();
  Patient patient;
  ui::Owned<Tfrm_yzprintset> w(ui::Create<Tfrm_yzprintset>(nullptr, &patient.set));
  int pages = 0;
  for (auto _ : state) {
    w->Preview();
    const report::Document& doc = w->qrpView->GetDocument();
    report::RenderPdf(doc, OutPath());
    pages = doc.PageCount();
    remote::ClearCallRecord();
  }
  if (pages < kOrders / 25) state.SkipWithError("the preview did not lay out every order");
  PerPage(state, pages);
}

void BM_SheetBarePango(benchmark::State& state) {
  SheetWard();
  Patient patient;
  ui::Owned<Tfrm_yzprintset> w(ui::Create<Tfrm_yzprintset>(nullptr, &patient.set));
  w->Preview();
  report::Document doc = w->qrpView->GetDocument();
  for (auto _ : state) bench::DrawBarePdf(doc, OutPath());
  PerPage(state, doc.PageCount());
}

BENCHMARK(BM_SheetPreviewAndPdf_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetBarePango)->Unit(benchmark::kMillisecond);

}  // namespace

YZ_BENCH_MAIN({"BM_SheetPreviewAndPdf_Module", "BM_SheetBarePango"})
