// The order sets' display fields, copying an act order into the browse copy, the template
// rows' selection mark, and the operation dialog composing its text from the data module's
// sets.
#include <gtest/gtest.h>

#include "entry/pickers.h"
#include "fixture.h"

namespace yz::test {
namespace {

using data::DataSet;

class DisplayTest : public OrdersTest {
 protected:
  // Both order sets of 赵丽 (bed 04), as the entry window opens them.
  void OpenBoth() {
    dm->cdsypunit->Open();
    // Frequency names as the frequency edit's store would answer them.
    auto* freqs = new TClientDataSet(window.get(), "freqs");
    freqs->FieldDefs() = {Text("code"), Text("name")};
    freqs->CreateDataSet();
    for (auto [code, name] : {std::pair{"BID", "每日两次"}, {"ONCE", "一次"}, {"TID", "每日三次"}})
      freqs->AppendRecord({Variant(code), Variant(name)});
    dm->cdsActOrder->FieldByName("lookup_frequency").SetLookup("frequ_code", freqs, "code", "name");
    Orders("000100400");
    auto& b = *dm->cdsBrowserOrder;
    b.GetParams().ParamByName("ppid").SetAsString("000100400");
    b.GetParams().ParamByName("ptimes").SetAsInteger(1);
    b.Open();
  }
};

TEST_F(DisplayTest, BrowseNamesOfFeeClassAndStateAndTheDoseText) {
  OpenBoth();
  auto& b = *dm->cdsBrowserOrder;
  ASSERT_TRUE(b.Locate("act_order_no", Variant(943)));
  struct Case {
    const char *selfBuy, *status, *selfBuyName, *statusName;
  } cases[] = {{"0", "1", "", "新嘱"},     {"1", "2", "自备", "确认"}, {"2", "3", "嘱托", "执行"},
               {"3", "4", "基数药", "执行"}, {"4", "5", "分药", "已停"}, {"5", "9", "计费", ""}};
  for (const auto& c : cases) {
    b.Edit();
    b["self_buy"].SetAsString(c.selfBuy);
    b["status_flag"].SetAsString(c.status);
    b.Post();
    EXPECT_EQ(b["self_buy_name"].AsString(), c.selfBuyName) << c.selfBuy;
    EXPECT_EQ(b["status_name"].AsString(), c.statusName) << c.status;
  }
  // The selection mark is set once, from the state the row first had; later states keep it.
  EXPECT_EQ(b["check"].AsString(), "1");
  // A drug with an instruction: no blank before the frequency.
  b.Edit();
  b["instruction"].SetAsString(" 慢滴 ");
  b.Post();
  EXPECT_EQ(b["display_order_name"].AsString(), "头孢曲松钠注射液 1克静脉滴注慢滴每日两次");

  // The act order's dose text: the dose and its unit name, or the unit name alone.
  auto& units = *dm->cdsdoseage_unit;
  units.AppendRecord({Variant("g"), Variant("克"), Variant(1)});
  auto& a = *dm->cdsActOrder;
  ASSERT_TRUE(a.Locate("act_order_no", Variant(943)));
  EXPECT_EQ(a["dosa_display"].AsString(), "1克");
  a.Edit();
  a["doseage"].SetAsFloat(0.5);
  EXPECT_EQ(a["dosa_display"].AsString(), "0.5克");
  a["doseage"].Clear();
  EXPECT_EQ(a["dosa_display"].AsString(), "克");
  a.Cancel();
}

TEST_F(DisplayTest, CopyToBrowseListUpdatesTheSameOrderOrAppendsAndSwitchesTheFilterOn) {
  OpenBoth();
  auto& a = *dm->cdsActOrder;
  auto& b = *dm->cdsBrowserOrder;
  // 946 is stopped: the filter text hides it once it is switched on again.
  b.SetFilter("status_flag < '5'");
  b.SetFiltered(false);
  const int rows = b.RecordCount() - 1;

  // An order the browse copy has: its row takes the act order's values.
  ASSERT_TRUE(a.Locate("act_order_no", Variant(943)));
  a.Edit();
  a["instruction"].SetAsString("皮试后");
  a["charge_amount"].SetAsFloat(3);
  dm->CopyToBrowseList();
  a.Cancel();
  EXPECT_EQ(b.RecordCount(), rows);
  EXPECT_TRUE(b.Filtered());
  EXPECT_EQ(b.Filter(), "status_flag < '5'");
  EXPECT_EQ(b["act_order_no"].AsInteger(), 943);
  EXPECT_EQ(b["instruction"].AsString(), "皮试后");
  EXPECT_EQ(b["charge_amount"].AsFloat(), 3);
  EXPECT_EQ(b["display_order_name"].AsString(), "头孢曲松钠注射液 1克静脉滴注皮试后每日两次");

  // A new order: a new last row of the browse copy, named as the browse list names it.
  a.Append();
  a["act_order_no"].SetAsInteger(5001);
  a["order_name"].SetAsString("血常规");
  a["order_type"].SetAsString("3");
  a["status_flag"].SetAsString("1");
  a["long_once_flag"].SetAsString("0");
  a["charge_amount"].SetAsFloat(1);
  dm->CopyToBrowseList();
  a.Cancel();
  EXPECT_EQ(b.RecordCount(), rows + 1);
  EXPECT_EQ(b["act_order_no"].AsInteger(), 5001);
  EXPECT_EQ(b["status_name"].AsString(), "新嘱");
  EXPECT_EQ(b["long_once_flag_name"].AsString(), "临时");
  EXPECT_EQ(b["display_order_name"].AsString(), "血常规 ");

  // Without a browse copy there is nothing to copy into.
  b.Close();
  EXPECT_NO_THROW(dm->CopyToBrowseList());
  EXPECT_FALSE(b.Active());
}

TEST_F(DisplayTest, TheBrowseCopyMovesTheActOrdersAndFillsTheParentList) {
  OpenBoth();
  auto& a = *dm->cdsActOrder;
  auto& b = *dm->cdsBrowserOrder;
  EXPECT_EQ(dm->cds_actorder_parent->RecordCount(), b.RecordCount());
  ASSERT_TRUE(b.Locate("act_order_no", Variant(945)));
  EXPECT_EQ(dm->browseOrderNo, 945);
  EXPECT_EQ(a["act_order_no"].AsInteger(), 945);
  EXPECT_EQ(dm->actOrderNo, 945);
}

TEST_F(DisplayTest, TemplateRowsStartSelectedAndKeepALaterChoice) {
  auto& p = *dm->cds_pattern;
  auto open = [&] {
    p.Close();
    p.GetParams().ParamByName("spatter_code").SetAsString("P001");
    p.Open();
  };
  open();
  ASSERT_EQ(p.RecordCount(), 2);
  for (p.First(); !p.Eof(); p.Next()) EXPECT_EQ(p["select_flag"].AsString(), "1");
  p.First();
  p.Edit();
  p["select_flag"].SetAsString("0");
  p.Post();
  p.Last();
  p.First();
  EXPECT_EQ(p["select_flag"].AsString(), "0");
  // Opened again, every row is selected again.
  open();
  EXPECT_EQ(p["select_flag"].AsString(), "1");
}

// ---- the operation dialog ---------------------------------------------------------------

TEST_F(DisplayTest, OperationDialogComposesTimeMethodAndItemOrNothing) {
  struct Case {
    const char* what;
    std::function<void(Tqz_frmoperate&)> work;
    const char* composed;
  } cases[] = {
      {"the blank method chosen at opening", [](Tqz_frmoperate& d) { d.btn_ok->Click(); }, "(08:00) , 阑尾切除术"},
      {"a time and a method",
       [this](Tqz_frmoperate& d) {
         d.cbx_optime->SetItemIndex(1);
         ASSERT_TRUE(dm->cds_mzfs->Locate("name", Variant("局部麻醉")));
         d.btn_ok->Click();
       },
       "(10:00)局部麻醉, 阑尾切除术"},
      {"left with 放弃&E", [](Tqz_frmoperate& d) { d.btn_cancel->Click(); }, ""},
      {"no time: warned, then left",
       [](Tqz_frmoperate& d) {
         d.cbx_optime->SetItemIndex(-1);
         ui::App().QueueAnswer(ui::mrOk);
         d.btn_ok->Click();
         EXPECT_EQ(d.GetModalResult(), ui::mrNone);
         ASSERT_FALSE(ui::App().Boxes().empty());
         EXPECT_EQ(ui::App().Boxes().back().text, "请选取手术时间");
         d.btn_cancel->Click();
       },
       ""},
  };
  for (const auto& c : cases) {
    ui::App().ModalDriver = [&](ui::Form& f) {
      auto& d = dynamic_cast<Tqz_frmoperate&>(f);
      EXPECT_EQ(d.cbx_optime->Items.Count(), 3);
      EXPECT_EQ(d.cbx_optime->Text(), "08:00");
      // The methods and one blank row, chosen (it sorts first).
      EXPECT_EQ(dm->cds_mzfs->RecordCount(), 4) << c.what;
      EXPECT_EQ(dm->cds_mzfs->FieldByName("name").AsString(), " ");
      c.work(d);
    };
    ui::Owned<Tqz_frmoperate> dialog(ui::Create<Tqz_frmoperate>(window.get(), *dm, "阑尾切除术"));
    dialog->ShowModal();
    EXPECT_EQ(dialog->ComposedText(), c.composed) << c.what;
  }
}

}  // namespace
}  // namespace yz::test
