// The Qt front end (tools/yzgui) over the module loaded as a host loads it, on Qt's offscreen
// platform when no display is set. Two pairs, each next to the headless step alone:
//   - a property change of a control (the status label's caption) until its Qt widget shows it
//     and has painted: the change, the batch, the widget's update and paint; the bare work is
//     the same change in the module with no front end listening;
//   - opening the entry window through the export until its first paint (every widget made,
//     every property applied, the host window rendered); the bare work is the export alone.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "front.h"
#include "ratios.h"

namespace {

namespace fs = std::filesystem;
using yzgui::Api;
using yzgui::Front;

struct World {
  Api api;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<Front> front;
  intptr_t host = 0;
};

// The module loaded from the build tree, in a working directory on the in-memory demo ward
// (the unconfirmed-items prompt off: it is modal), the session of the demo patient.
World& TheWorld() {
  static World* w = [] {
    auto* world = new World;
    fs::path dir = fs::temp_directory_path() / ("yz-gui-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("omra.ini") << "[server]\r\nappserver=sqlite::memory:\r\n[user]\r\nyp_zy=1011\r\n"
                                 "calc_balance=1\r\nnoconfirm_show=1\r\n";
    void* h = dlopen(YZINPUT_LIB, RTLD_NOW | RTLD_LOCAL);
    std::string error;
    if (!h || !world->api.Load(h, error)) {
      std::fprintf(stderr, "bench_gui: %s\n", h ? error.c_str() : dlerror());
      std::abort();
    }
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_gui";
    static char* argv[] = {name, nullptr};
    world->app = std::make_unique<QApplication>(argc, argv);
    world->front = std::make_unique<Front>(world->api);
    if (!world->api.YzinputInitVariant("000100100", "1", "00001", 0)) std::abort();
    world->host = world->api.host_window();
    return world;
  }();
  return *w;
}

void Open(World& w) {
  const char* info = nullptr;
  if (!w.api.MaininputCreateForm(w.host, &info)) std::abort();
}

void Close(World& w) {
  w.api.btnClose();
  w.api.flush();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The entry window open, with or without the front end listening.
void Prepare(World& w, bool listening) {
  if (listening) w.front->Start();
  else w.api.listen(nullptr, nullptr);
  Open(w);
  w.api.flush();
}

void BM_ChangeToWidget_Shown(benchmark::State& state) {
  World& w = TheWorld();
  Prepare(w, true);
  w.front->Host()->show();
  yzview_id label = w.api.find("frmMainInput", "stext_info");
  auto* widget = qobject_cast<QLabel*>(w.front->WidgetOf(label));
  if (!widget) std::abort();
  int i = 0;
  for (auto _ : state) {
    std::string text = "处理 " + std::to_string(++i);
    w.api.set(label, "Caption", text.c_str());
    widget->repaint();
    if (widget->text().toStdString() != text) state.SkipWithError("the widget did not follow");
  }
  Close(w);
}

void BM_ChangeToWidget_Headless(benchmark::State& state) {
  World& w = TheWorld();
  Prepare(w, false);
  int i = 0;
  for (auto _ : state) {
    std::string text = "处理 " + std::to_string(++i);
    w.api.auto_set("frmMainInput", "stext_info", "Caption", text.c_str());
  }
  Close(w);
}

void BM_OpenToFirstPaint_Shown(benchmark::State& state) {
  World& w = TheWorld();
  w.front->Start();
  w.front->Host()->show();
  for (auto _ : state) {
    Open(w);
    w.api.flush();
    QPixmap painted = w.front->Host()->grab();
    benchmark::DoNotOptimize(painted);
    state.PauseTiming();
    Close(w);
    state.ResumeTiming();
  }
}

void BM_OpenToFirstPaint_Headless(benchmark::State& state) {
  World& w = TheWorld();
  w.api.listen(nullptr, nullptr);
  for (auto _ : state) {
    Open(w);
    state.PauseTiming();
    Close(w);
    state.ResumeTiming();
  }
}

// The headless change goes through the automation interface: the same reflection and event
// guard as the view's, with no front end listening.
BENCHMARK(BM_ChangeToWidget_Shown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeToWidget_Headless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenToFirstPaint_Shown)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenToFirstPaint_Headless)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

YZ_BENCH_MAIN({"BM_ChangeToWidget_Shown", "BM_ChangeToWidget_Headless"},
              {"BM_OpenToFirstPaint_Shown", "BM_OpenToFirstPaint_Headless"})
