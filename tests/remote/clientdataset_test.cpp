// Provider record sets of the data layer on a connection to the embedded servers.
#include "fixture.h"

#include <memory>
#include <optional>

#include "platform/data/clientdataset.h"
#include "platform/data/field.h"
#include "support/faults.h"

namespace yz::test {
namespace {

TEST_F(ServersTest, ProviderSetAppliesItsChangesAndReconcilesAConcurrentChange) {
  remote::Connection orders(kOrderServer, "", kMemory);
  data::ClientDataSet cds("cdsActOrder");
  cds.SetRemoteServer(&orders);
  cds.SetProviderName("dspInputOrder");
  cds.FetchParams();
  cds.GetParams()[0].SetAsString("000100200");
  cds.GetParams()[1].SetAsInteger(1);
  cds.Open();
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

}  // namespace
}  // namespace yz::test
