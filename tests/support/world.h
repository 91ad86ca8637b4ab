// One test world: ResetWorld puts back every process-wide state a test can leave behind, for
// the layers the test executable links (the test build defines YZ_TEST_WORLD_<LAYER> for each
// yz_<layer> library it links, directly or not; see yz_test in tests/CMakeLists.txt), so a
// lower layer's tests never pull in a higher layer.
//
//   class MyTest : public ::testing::Test {
//     void SetUp() override { test::ResetWorld(&clock); }
//     void TearDown() override { test::ResetWorld(); }
//     ManualClock clock;
//   };
//
// or, for a test of its own, `test::FreshWorld world(&clock);` (resets now and when it goes).
// A new process-wide state gets its reset here, in its layer's block.
#pragma once

#include "platform/base/clock.h"
#if defined(YZ_TEST_WORLD_OS)
#include "platform/os/printers.h"
#include "platform/os/window.h"
#endif
#if defined(YZ_TEST_WORLD_UI)
#include "platform/ui/forms.h"
#endif
#if defined(YZ_TEST_WORLD_REMOTE)
#include "remote/callrecord.h"
#endif
#if defined(YZ_TEST_WORLD_SERVERS)
#include "servers/servers.h"
#endif
#if defined(YZ_TEST_WORLD_FRAMEWORK)
#include "framework/childprintform.h"
#include "framework/dmpatient.h"
#include "framework/session.h"
#endif

namespace yz::test {

// Highest layer first: windows and the session go before the servers they may still reach.
// `clock` becomes the process clock (null: the system clock).
inline void ResetWorld(Clock* clock = nullptr) {
#if defined(YZ_TEST_WORLD_UI)
  // Posted work left over runs first (a window released on close is freed by it); then the
  // box queue and records, the modal driver, the cursor and beeps start empty.
  ui::App().ProcessMessages();
  ui::App().Reset();
#endif
#if defined(YZ_TEST_WORLD_FRAMEWORK)
  Session() = SessionContext{};
  SetSessionPatientModule(nullptr);
  Report_data() = Trec_Report_data{};
  PrintRecord().clear();
  PrintIntoRecordOnly() = false;
  PrintFault().clear();
#endif
#if defined(YZ_TEST_WORLD_REMOTE)
  remote::ClearCallRecord();
  remote::SetCallRecordLimit(0);  // tests read every call
  remote::ClearFaults();
#endif
#if defined(YZ_TEST_WORLD_SERVERS)
  servers::InstallEmbeddedServers();
  servers::CloseDatabases();  // an in-memory database starts from the demo ward again
#endif
#if defined(YZ_TEST_WORLD_OS)
  os::ClearSentMessages();
  os::ClearInstalledPrinters();
#endif
  SetClock(clock);
}

// Resets the world when made and again when it goes.
class FreshWorld {
 public:
  explicit FreshWorld(Clock* clock = nullptr) { ResetWorld(clock); }
  ~FreshWorld() { ResetWorld(); }
  FreshWorld(const FreshWorld&) = delete;
  FreshWorld& operator=(const FreshWorld&) = delete;
};

}  // namespace yz::test
