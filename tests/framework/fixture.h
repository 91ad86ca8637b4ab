// A module test: a fresh test world (support/world.h: embedded servers on a fresh in-memory
// database with the demo ward, a clean application, call record and session) on a manual
// clock. The session's appserver points the connections at the in-memory database (or at a
// yzserver on PostgreSQL, support/served_ward.h).
#pragma once
#include <gtest/gtest.h>

#include "framework/session.h"
#include "platform/base/clock.h"
#include "platform/ui/forms.h"
#include "remote/callrecord.h"
#include "servers/database.h"
#include "servers/servers.h"
#include "support/served_ward.h"
#include "support/world.h"

namespace yz::test {

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorld(&clock);
    Session().settings.appserver = ServedWard::Appserver();
  }
  void TearDown() override { ResetWorld(); }
  servers::Database& Db() { return *servers::DatabaseAt(ServedWard::DatabaseLocation()); }
  // Statements sent as command text or SQL-tag text, in order.
  static std::vector<std::string> Statements() {
    std::vector<std::string> out;
    for (auto& c : remote::CallRecord())
      if (!c.commandText.empty()) out.push_back(c.commandText);
    return out;
  }

  ManualClock clock{DateTime::FromParts(2024, 5, 6, 9, 30, 15)};
};

}  // namespace yz::test
