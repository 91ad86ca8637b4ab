// Provider record sets of the data layer on a connection to the embedded servers.
#include "fixture.h"

#include <memory>
#include <optional>

#include "platform/data/clientdataset.h"
#include "platform/data/field.h"
#include "support/faults.h"

namespace yz::test {
namespace {

// The act orders of a patient's first stay through the order provider.
void OpenOrdersOf(data::ClientDataSet& cds, remote::Connection& orders, const char* patient) {
  cds.SetRemoteServer(&orders);
  cds.SetProviderName("dspInputOrder");
  cds.FetchParams();
  cds.GetParams()[0].SetAsString(patient);
  cds.GetParams()[1].SetAsInteger(1);
  cds.Open();
}

TEST_F(ServersTest, ProviderSetAppliesItsChangesAndReconcilesAConcurrentChange) {
  remote::Connection orders(kOrderServer, "", kMemory);
  data::ClientDataSet cds("cdsActOrder");
  OpenOrdersOf(cds, orders, "000100200");
  ASSERT_EQ(cds.RecordCount(), 3);

  cds.First();
  cds.Edit();
  cds.FieldByName("charge_amount").SetAsFloat(2100);
  cds.Post();
  cds.Next();
  cds.Edit();
  cds.FieldByName("charge_amount").SetAsFloat(700);
  cds.Post();
  // Meanwhile someone else changes the second order.
  Db().Exec("update yz_act_order set charge_amount = 555 where act_order_no = 922");

  std::vector<std::string> reconciled;
  cds.OnReconcileError = [&](data::DataSet&, const std::string& error, data::UpdateKind) {
    reconciled.push_back(error);
    return data::ReconcileAction::Skip;
  };
  EXPECT_EQ(cds.ApplyUpdates(0), 1);
  ASSERT_EQ(reconciled.size(), 1u);
  EXPECT_NE(reconciled[0].find("changed by another user"), std::string::npos) << reconciled[0];
  EXPECT_EQ(cds.ChangeCount(), 1);  // the rejected row stays in the log
  EXPECT_EQ(Db().Scalar("select charge_amount from yz_act_order where act_order_no = 921").ToString(), "2100");
  EXPECT_EQ(Db().Scalar("select charge_amount from yz_act_order where act_order_no = 922").ToString(), "555");
}

TEST_F(ServersTest, AnApplyLosesNothingWhicheverCallFails) {
  // The doctor's changes to the orders (one changed, one deleted, one new) are applied
  // through the table provider, run after run with each server call failing in turn.
  std::unique_ptr<remote::Connection> orders;
  std::unique_ptr<data::ClientDataSet> cds;
  std::optional<data::DataPacket> entered;  // the rows once the doctor's changes are made
  FaultLoop loop;
  loop.prepare = [&] {
    entered.reset();
    cds.reset();
    orders.reset();
    ResetWorld(&clock);  // a fresh database with the demo ward
    orders = std::make_unique<remote::Connection>(kOrderServer, "", kMemory);
    cds = std::make_unique<data::ClientDataSet>("cdsActOrder");
    cds->SetRemoteServer(orders.get());
    cds->SetProviderName("dspInputOrder");
  };
  loop.run = [&] {
    cds->FetchParams();
    cds->GetParams()[0].SetAsString("000100200");
    cds->GetParams()[1].SetAsInteger(1);
    cds->Open();
    ASSERT_TRUE(cds->Locate("act_order_no", Variant(921)));
    cds->Edit();
    cds->FieldByName("charge_amount").SetAsFloat(2100);
    cds->Post();
    ASSERT_TRUE(cds->Locate("act_order_no", Variant(922)));
    cds->Delete();
    cds->Append();
    cds->FieldByName("act_order_no").SetAsInteger(930);
    cds->FieldByName("patient_id").SetAsString("000100200");
    cds->FieldByName("admiss_times").SetAsInteger(1);
    cds->FieldByName("charge_amount").SetAsFloat(800.5);
    cds->Post();
    entered = cds->Data();
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
  };
  loop.check = [&](const FaultRun& r) {
    if (!cds->Active()) {  // the set never opened: nothing was changed
      EXPECT_EQ(Db().Scalar("select group_concat(act_order_no || '=' || charge_amount, ' ') from yz_act_order "
                            "where patient_id = '000100200'")
                    .ToString(),
                "921=1 922=2 923=1");
      return;
    }
    ExpectNothingLost(*cds, StoredRows(*cds), "act_order_no", entered ? &*entered : nullptr);
    EXPECT_EQ(cds->ChangeCount() == 0, !r.failed);  // only a clean run leaves nothing pending
  };
  EXPECT_GE(FailEachCallInTurn(loop), 4);  // connect, parameters, rows, apply
  EXPECT_EQ(Db().Scalar("select group_concat(act_order_no || '=' || charge_amount, ' ') from yz_act_order where "
                        "patient_id = '000100200'")
                .ToString(),
            "921=2100 923=1 930=800.5");
}

// A ward's save of 5,000 new orders with a change and a delete among them, where the table
// refuses every thousandth order (its number taken by the order before it): the others are
// applied and merged, the refused ones stay pending with their values, and nothing else is
// lost; cancelling them leaves the set as the server has it.
TEST_F(ServersTest, ALargeSaveMergesTheAppliedRowsAndKeepsTheRefusedOnes) {
  remote::Connection orders(kOrderServer, "", kMemory);
  data::ClientDataSet cds("cdsActOrder");
  OpenOrdersOf(cds, orders, "000100200");
  ASSERT_TRUE(cds.Locate("act_order_no", Variant(921)));
  cds.Edit();
  cds.FieldByName("charge_amount").SetAsFloat(2100);
  cds.Post();
  ASSERT_TRUE(cds.Locate("act_order_no", Variant(922)));
  cds.Delete();
  auto stored = [&] { return Db().Scalar("select count(*) from yz_act_order").ToInt(); };
  const int before = stored();
  constexpr int kNew = 5000;
  for (int i = 0; i < kNew; ++i) {
    cds.Append();
    cds.FieldByName("act_order_no").SetAsInteger(100000 + i - (i % 1000 == 999 ? 1 : 0));
    cds.FieldByName("patient_id").SetAsString("000100200");
    cds.FieldByName("admiss_times").SetAsInteger(1);
    cds.FieldByName("charge_amount").SetAsFloat(i);
    if (i + 1 < kNew) cds.Post();  // the last one is still being edited: the save posts it
  }
  std::vector<double> refused;
  cds.OnReconcileError = [&](data::DataSet& row, const std::string&, data::UpdateKind kind) {
    EXPECT_EQ(kind, data::UpdateKind::Insert);
    refused.push_back(row.FieldByName("charge_amount").AsFloat());
    return data::ReconcileAction::Skip;
  };
  EXPECT_EQ(cds.ApplyUpdates(-1), 5);
  EXPECT_EQ(refused, (std::vector<double>{999, 1999, 2999, 3999, 4999}));
  EXPECT_EQ(cds.ChangeCount(), 5);
  EXPECT_EQ(cds.RecordCount(), 2 + kNew);
  EXPECT_EQ(stored(), before - 1 + kNew - 5);
  EXPECT_EQ(Db().Scalar("select group_concat(act_order_no || '=' || charge_amount, ' ') from yz_act_order "
                        "where patient_id = '000100200' and act_order_no < 100000")
                .ToString(),
            "921=2100 923=1");
  // Each refused row is still the doctor's, pending; each applied one is a plain fetched row.
  int pending = 0;
  for (cds.First(); !cds.Eof(); cds.Next())
    if (cds.UpdateStatus() != data::RowStatus::Unmodified) {
      ++pending;
      EXPECT_EQ(cds.UpdateStatus(), data::RowStatus::Inserted);
      EXPECT_EQ(static_cast<int>(cds.FieldByName("charge_amount").AsFloat()) % 1000, 999);
    }
  EXPECT_EQ(pending, 5);
  // A second save sends only the refused rows; cancelling them matches the server.
  refused.clear();
  cds.OnReconcileError = [&](data::DataSet&, const std::string&, data::UpdateKind) {
    return data::ReconcileAction::Cancel;
  };
  remote::ClearCallRecord();
  EXPECT_EQ(cds.ApplyUpdates(-1), 5);
  EXPECT_EQ(remote::CallsNamed("dspInputOrder").at(0).params, "5 delta rows, maxErrors=-1");
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.RecordCount(), 2 + kNew - 5);
}

}  // namespace
}  // namespace yz::test
