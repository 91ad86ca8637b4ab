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
  remote::Connection pat(kPatientServer, "", kMemory);
  data::ClientDataSet cds("cdsDeposit");
  cds.SetRemoteServer(&pat);
  cds.SetProviderName("dspDeposit");
  cds.FetchParams();
  cds.GetParams()[0].SetAsString("000100001");
  cds.GetParams()[1].SetAsInteger(1);
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 2);

  cds.First();
  cds.Edit();
  cds.FieldByName("depo_amount").SetAsFloat(2100);
  cds.Post();
  cds.Next();
  cds.Edit();
  cds.FieldByName("depo_amount").SetAsFloat(700);
  cds.Post();
  // Meanwhile someone else changes the second deposit.
  Db().Exec("update zy_deposit set depo_amount = 555 where item_no = 2");

  std::vector<std::string> reconciled;
  cds.OnReconcileError = [&](data::DataSet&, const std::string& error, data::UpdateKind) {
    reconciled.push_back(error);
    return data::ReconcileAction::Skip;
  };
  EXPECT_EQ(cds.ApplyUpdates(0), 1);
  ASSERT_EQ(reconciled.size(), 1u);
  EXPECT_NE(reconciled[0].find("changed by another user"), std::string::npos) << reconciled[0];
  EXPECT_EQ(cds.ChangeCount(), 1);  // the rejected row stays in the log
  EXPECT_EQ(Db().Scalar("select depo_amount from zy_deposit where item_no = 1").ToString(), "2100");
  EXPECT_EQ(Db().Scalar("select depo_amount from zy_deposit where item_no = 2").ToString(), "555");
}

TEST_F(ServersTest, AnApplyLosesNothingWhicheverCallFails) {
  // The doctor's changes to the deposits (one changed, one deleted, one new) are applied
  // through the table provider, run after run with each server call failing in turn.
  std::unique_ptr<remote::Connection> pat;
  std::unique_ptr<data::ClientDataSet> cds;
  std::optional<data::DataPacket> entered;  // the rows once the doctor's changes are made
  FaultLoop loop;
  loop.prepare = [&] {
    entered.reset();
    cds.reset();
    pat.reset();
    ResetWorld(&clock);  // a fresh database with the demo ward
    pat = std::make_unique<remote::Connection>(kPatientServer, "", kMemory);
    cds = std::make_unique<data::ClientDataSet>("cdsDeposit");
    cds->SetRemoteServer(pat.get());
    cds->SetProviderName("dspDeposit");
  };
  loop.run = [&] {
    cds->FetchParams();
    cds->GetParams()[0].SetAsString("000100001");
    cds->GetParams()[1].SetAsInteger(1);
    cds->Open();
    ASSERT_TRUE(cds->Locate("item_no", Variant(1)));
    cds->Edit();
    cds->FieldByName("depo_amount").SetAsFloat(2100);
    cds->Post();
    ASSERT_TRUE(cds->Locate("item_no", Variant(2)));
    cds->Delete();
    cds->AppendRecord({Variant("000100001"), Variant(1), Variant(3), Variant(800.5), Variant()});
    entered = cds->Data();
    EXPECT_EQ(cds->ApplyUpdates(0), 0);
  };
  loop.check = [&](const FaultRun& r) {
    if (!cds->Active()) {  // the set never opened: nothing was changed
      EXPECT_EQ(Db().Scalar("select count(*) from zy_deposit where patient_id = '000100001' and depo_amount in "
                            "(2000, 500)")
                    .ToInt(),
                2);
      return;
    }
    ExpectNothingLost(*cds, StoredRows(*cds), "item_no", entered ? &*entered : nullptr);
    EXPECT_EQ(cds->ChangeCount() == 0, !r.failed);  // only a clean run leaves nothing pending
  };
  EXPECT_GE(FailEachCallInTurn(loop), 4);  // connect, parameters, rows, apply
  EXPECT_EQ(Db().Scalar("select group_concat(item_no || '=' || depo_amount, ' ') from zy_deposit where "
                        "patient_id = '000100001'")
                .ToString(),
            "1=2100 3=800.5");
}

}  // namespace
}  // namespace yz::test
