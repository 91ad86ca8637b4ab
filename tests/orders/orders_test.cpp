/*
 * Tests TdmYzInput on the demo ward through the OrdersTest fixture: what creation fetches and
 * fills, field masks, the reference providers, the save rules R1 to R10 with their messages and
 * focus moves, the completions a post makes, the limit query text, deletion, child propagation,
 * rows another user changed, and saving while server calls fail. Each test reads the act orders
 * through Orders(), builds or edits a row and posts it through PostGuarded, so that a refusal
 * shows up as a false answer and a message box recorded by ui::App() rather than as an exception.
 * An answer for a box must be queued with QueueAnswer before the post or ApplyUpdates that raises
 * it. Server calls are read back with remote::CallsNamed and made to fail with remote::SetFault.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "fixture.h"
#include "framework/session.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "remote/callrecord.h"
#include "support/faults.h"

namespace yz::test {
namespace {

using data::DataSet;

// ---- creation -----------------------------------------------------------------------

TEST_F(OrdersTest, CreationFillsTheCodeListsAndLocalSetsAndFetchesFeeItemsOnce) {
  // SetUp has already built the module, so these checks read what the constructor left behind: the
  // module is the current one, the fee items came from exactly one GetOrderCharge call, and the
  // fee connection is closed afterwards while the SQL connection stays open.
  EXPECT_EQ(CurrentOrderModule(), dm);
  EXPECT_EQ(remote::CallsNamed("GetOrderCharge").size(), 1u);
  EXPECT_FALSE(dm->dmcOrderCharge->Connected());
  EXPECT_TRUE(dm->dmc_sql->Connected());
  EXPECT_EQ(dm->dmcWsOrder->ComputerName(), Session().settings.appserver);  // the session's servers
  EXPECT_EQ(dm->adoOrderCharge->RecordCount(), 7);

  // rows lists a code set as real_data=display_data from First to Eof, so each expected vector
  // also fixes the order of the rows.
  auto rows = [](DataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds["real_data"].AsString() + "=" + ds["display_data"].AsString());
    return out;
  };
  // The fee class list and the self-buy dictionary hold the same four pairs, with code 0 last and
  // shown as a single blank.
  std::vector<std::string> fees = {"1=自备", "2=嘱托", "3=基数药", "0= "};
  EXPECT_EQ(rows(*dm->cdsfee), fees);
  EXPECT_EQ(rows(*dm->cdsSelfBuyDict), fees);
  EXPECT_EQ(rows(*dm->cds_status), (std::vector<std::string>{"1=录入", "2=确认", "3=执行", "4=执行", "5=停止"}));

  // The pattern-number and dose-unit sets are open but empty after creation, while the
  // single-order and fit-flag sets hold one and two rows.
  EXPECT_TRUE(dm->cdsPatternNo->Active());
  EXPECT_TRUE(dm->cdsPatternNo->IsEmpty());
  EXPECT_TRUE(dm->cdsdoseage_unit->Active());
  EXPECT_TRUE(dm->cdsdoseage_unit->IsEmpty());
  EXPECT_EQ(dm->cdsSingleOrder->RecordCount(), 1);
  EXPECT_EQ(dm->cdsFitFlag->RecordCount(), 2);
  // The ward drug list is asked for once, and the admitting department 0101 appears among the
  // parameters of that call.
  auto wards = remote::CallsNamed("dsp_yp_ward_dtug");
  ASSERT_EQ(wards.size(), 1u);
  EXPECT_NE(wards[0].params.find("0101"), std::string::npos);
  EXPECT_EQ(dm->cds_yp_ward_dtug->RecordCount(), 2);

  // Exclusion definitions show only item 02579 until the filter changes.
  auto& ex = *dm->cds_exclusive_code;
  // The filter text is compared exactly as written, spaces included.
  EXPECT_EQ(ex.Filter(), "trim(order_code )  like '02579'");
  ex.Open();
  EXPECT_EQ(ex.RecordCount(), 1);
  EXPECT_EQ(ex["order_code"].AsString(), "02579");
  // With the filter off all eight definitions show, so it is the filter, not the query, that
  // narrowed the set to one row.
  ex.SetFiltered(false);
  EXPECT_EQ(ex.RecordCount(), 8);

  // The state list names both "3" and "4" "执行"; fee class "0" is a single blank.
  auto& a = Orders();
  ASSERT_TRUE(a.Locate("act_order_no", Variant(905)));
  EXPECT_EQ(a["lookup_status"].AsString(), "执行");
  EXPECT_EQ(a["lookup_fee"].AsString(), " ");
}

TEST_F(OrdersTest, TheActOrderFieldsCarryTheirEditMasksAndTheFrequencyMessage) {
  auto& a = Orders();
  struct Case {
    const char* field;
    const char* mask;
  } cases[] = {
      {"order_time", "9999-99-99 99:99;1;_"},
      {"start_time", "9999-99-99 99:99:99;1;_"},
      {"END_TIME_2", "9999-99-99 99:99;1;_"},
      {"end_time", ""},
      {"order_name", ""},
  };
  // An empty mask means the field has none. FieldByName finds END_TIME_2 by its upper-case
  // spelling, and it shares order_time's mask to the minute, while start_time's mask runs to the
  // second.
  for (const auto& c : cases) EXPECT_EQ(a.FieldByName(c.field).EditMask(), c.mask) << c.field;
  EXPECT_EQ(a["order_time"].DisplayWidth(), 12);
  // The message for a missing frequency sits on frequ_code as its constraint message; supply_code
  // has none.
  EXPECT_EQ(a["frequ_code"].ConstraintErrorMessage(), "医嘱必须有频率");
  EXPECT_EQ(a["frequ_code"].DisplayWidth(), 30);
  EXPECT_EQ(a["supply_code"].ConstraintErrorMessage(), "");
}

TEST_F(OrdersTest, CreationFailsLoudlyWhenTheFeeItemsCannotBeFetched) {
  // The fixture's module goes with its window, and it must be gone before the failing creation so
  // that the final check can find no current module.
  window.reset();
  remote::SetFault("GetOrderCharge", "server down");
  window.reset(ui::Create<StandInEntryWindow>());
  try {
    // The constructor asks for the fee items, meets the injected fault and must throw; the
    // server's text travels inside the yz::Error message.
    TdmYzInput second(window.get(), window.get());
    FAIL() << "creation should fail";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("server down"), std::string::npos);
  }
  // A failed creation leaves no current module behind.
  EXPECT_EQ(CurrentOrderModule(), nullptr);
}

TEST_F(OrdersTest, ReferenceProvidersServeTheOrderSetsAndDictionaries) {
  auto& b = *dm->cdsBrowserOrder;
  b.GetParams().ParamByName("ppid").SetAsString("000100100");
  b.GetParams().ParamByName("ptimes").SetAsInteger(1);
  b.Open();
  // The expected count leaves out stored rows whose deleted_flag is set to anything but '0'; a
  // null flag counts as not deleted.
  EXPECT_EQ(b.RecordCount(), Db().Scalar("select count(*) from yz_act_order where patient_id = '000100100' and "
                                         "admiss_times = 1 and ifnull(deleted_flag, '0') = '0'")
                                 .ToInt());
  // The provider joins the names for order 904: frequency, route, signer, confirming nurse, parent
  // number and ward, and it splits start_time into a month-day text and a time text.
  ASSERT_TRUE(b.Locate("act_order_no", Variant(904)));
  EXPECT_EQ(b["lookup_frequency"].AsString(), "每日两次");
  EXPECT_EQ(b["lookup_supply"].AsString(), "静脉滴注");
  EXPECT_EQ(b["d_signer1"].AsString(), "李医生");
  EXPECT_EQ(b["confirm_opera"].AsString(), "陈护士");
  EXPECT_EQ(b["parentno"].AsInteger(), 903);
  EXPECT_EQ(b["start_time_mm_dd"].AsString(), "05-02");
  EXPECT_EQ(b["start_time_tt"].AsString(), "08:00");
  EXPECT_EQ(b["exec_unit_name"].AsString(), "内科一病区");
  // The dose unit name can only be looked up once cdsypunit is open.
  dm->cdsypunit->Open();
  EXPECT_EQ(b["lookup_doseage_unit"].AsString(), "毫升");

  // open closes the set, sets each named parameter and reopens it, answering the row count; with
  // an empty list the set reopens with the parameters it already had.
  auto open = [](TClientDataSet& ds, std::vector<std::pair<const char*, Variant>> params) {
    ds.Close();
    for (auto& [name, value] : params) ds.GetParams().ParamByName(name).SetValue(value);
    ds.Open();
    return ds.RecordCount();
  };
  EXPECT_EQ(open(*dm->cdsypdict, {{"sCode", Variant("Y0008")}, {"sSerial", Variant("02")}}), 1);
  EXPECT_EQ(open(*dm->cdsSupplyInfo, {{"p_code", Variant("091")}}), 1);
  EXPECT_EQ((*dm->cdsSupplyInfo)["class_code"].AsString(), "4");
  EXPECT_EQ(open(*dm->cdsSingleOrderCharge, {{"p_order_code", Variant("Z0005")}}), 2);
  EXPECT_EQ((*dm->cdsSingleOrderCharge)["COLUMN1"].AsString(), "0");
  EXPECT_EQ(open(*dm->cdsFiticd, {{"code", Variant("Y0002")}}), 2);
  EXPECT_EQ(open(*dm->cdsChargeCheck, {{"pid", Variant("000100100")}, {"times", Variant(1)},
                                       {"charge_code", Variant("120100001")}, {"serial", Variant("01")}}),
            1);
  EXPECT_EQ((*dm->cdsChargeCheck)["amount"].AsFloat(), 1);
  EXPECT_EQ(open(*dm->cds_pattern, {{"spatter_code", Variant("P001")}}), 2);
  EXPECT_EQ((*dm->cds_pattern)["frequency"].AsString(), "每日两次");
  EXPECT_EQ(open(*dm->cdsOweLimit, {{"p_dept_sn", Variant("0101")}, {"p_ward_sn", Variant("0111")}}), 6);
  EXPECT_EQ(open(*dm->cds_yz_comment, {}), 6);
  EXPECT_EQ(open(*dm->cds_operatetime, {}), 3);
  EXPECT_EQ((*dm->cds_operatetime)["手术时间"].AsString(), "08:00");
  EXPECT_EQ(open(*dm->cds_mzfs, {}), 3);
  EXPECT_EQ(open(*dm->cdsypunit, {}), 9);
  EXPECT_EQ(open(*dm->cds_yz_configure, {}), 1);

  // The limit function answers a listed item's text and nothing for the others.
  auto limit = [&](const char* code) {
    // The function is called here with only the item and one more argument, unlike the longer call
    // made by the save rule tested below.
    auto& q = dm->Query(std::string("select dbo.Get_yz_limit('") + code + "','01') as limit_info from a_hospital ");
    return q["limit_info"].AsString();
  };
  EXPECT_EQ(limit("Y0003"), "美罗培南注射液为特殊使用级抗菌药物，须经会诊后使用");
  EXPECT_EQ(limit("Y0008"), "");
}

// ---- save rules ---------------------------------------------------------------------

struct RuleCase {
  const char* name;
  std::function<void(Settings&, StandInEntryWindow&)> context;
  // The changes applied to the passing drug order from NewDrug so that the row breaks the rule
  // under test.
  std::function<void(DataSet&)> row;  // changes to a passing new drug order
  std::string message;
  // plain: the box has no icon; otherwise it is a warning captioned 提示.
  bool plain;
  // The controls that focus was moved to, in order; empty when the rule moves none.
  std::vector<std::string> focus;
};

TEST_F(OrdersTest, EachRuleRefusesWithItsMessageAndFocusAndTheFirstMatchWins) {
  auto none = [](Settings&, StandInEntryWindow&) {};
  // set gives a row change that writes one field; both chains two changes, x before y, so a later
  // change overwrites an earlier one on the same field.
  auto set = [](const char* f, Variant v) { return [f, v](DataSet& a) { a.FieldByName(f).SetValue(v); }; };
  auto both = [](std::function<void(DataSet&)> x, std::function<void(DataSet&)> y) {
    return [x, y](DataSet& a) { x(a); y(a); };
  };
  // treatment turns the drug into the treatment item Z0004 with serial ** and type 3, and removes
  // its route; R7 does not refuse it for the missing route, as the R8 case shows.
  auto treatment = [](DataSet& a) {
    a["Serial"].SetAsString("**");
    a["order_code"].SetAsString("Z0004");
    a["order_type"].SetAsString("3");
    a["supply_code"].Clear();
  };
  const std::vector<RuleCase> cases = {
      {"R1 negative treatment item", [](Settings& s, StandInEntryWindow&) { s.OrderInputN = "1"; },
       both(treatment, set("charge_amount", Variant(-1))), "诊疗类医嘱不能录入负数，请在冲帐窗口中处理！", false, {}},
      // R2 comes before R8, which the QD frequency would also break.
      {"R2 negative admixture order", none, both(set("group_no", Variant("1017")), set("charge_amount", Variant(-1))),
       "配置药房的医嘱不能手工录入负数！", false, {}},
      {"R3 child from another pharmacy", [](Settings&, StandInEntryWindow& w) { w.parentGroup = "1017"; },
       set("parent_no", Variant(906)), "配给中心的父子药品的库房号必须一致！请删除后重新录入", true, {}},
      // R4 comes before R7, which the missing route would also break.
      {"R4 no item", none, both(set("order_code", Variant("")), set("supply_code", Variant(""))),
       "医嘱名称不能为空，请重新输入", false, {"edtyzname"}},
      {"R4 on the browse page", [](Settings&, StandInEntryWindow& w) { w.editPage = false; },
       set("order_code", Variant("")), "医嘱名称不能为空，请重新输入", false, {}},
      {"R5 limited item",
       [](Settings& s, StandInEntryWindow& w) {
         // R5 needs both the limit setting and the window's entry check. The negative quantity
         // with frequency QD would also break R8, so the expected text shows that R5 is checked
         // first.
         s.yz_limit = "1";
         w.entryCheck = true;
       },
       both(set("order_code", Variant("Y0003")), set("charge_amount", Variant(-1))),
       "美罗培南注射液为特殊使用级抗菌药物，须经会诊后使用", false, {"edtyzname"}},
      {"R6 return route with a positive quantity", none,
       both(treatment, both(set("supply_code", Variant("090")), set("charge_amount", Variant(2)))),
       "退药医嘱数量不能大于零！", false, {"edtll"}},
      {"R7 drug without route", none, set("supply_code", Variant("")), "药品医嘱必须录入给药方式！", false,
       {"edt_supply"}},
      {"R8 negative order not ONCE", none, both(treatment, set("charge_amount", Variant(-1))),
       "负医嘱频率必须是ONCE！", false, {"edt_frequency"}},
      {"R9 discharge route not ONCE", none, set("supply_code", Variant("091")), "出院带药医嘱频率必须是ONCE！", false,
       {"edt_frequency"}},
      {"R10 TPN without a bottle", none,
       both(set("supply_code", Variant("087")), both(set("order_type", Variant("d")), set("mini_unit", Variant("瓶")))),
       "TPN只能录入玻璃瓶包装的大输液！请修改医嘱：硝苯地平缓释片", false, {"edt_supply"}},
  };
  auto& a = Orders();
  // Every case cancels its new row, so the count read here must hold after each case.
  const int before = a.RecordCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from default settings plus the in-memory server and admixture pharmacy
    // 1017, so the context of one case does not carry into the next.
    Session().settings = Settings{};
    Session().settings.appserver = "sqlite::memory:";
    Session().settings.yp_pjzx = "1017";
    window->ResetState();
    c.context(Session().settings, *window);
    // NewDrug leaves the row in insert state, and the row changes of the case are applied on top
    // of it.
    NewDrug(a);
    c.row(a);
    ui::App().ClearBoxes();
    // The answer is queued before the post because the rule's box is raised during the post.
    ui::App().QueueAnswer(ui::mrOk, c.message);
    EXPECT_FALSE(PostGuarded(a));
    // Exactly one box: the first rule that matches speaks, and no later rule adds a box of its
    // own.
    ASSERT_EQ(ui::App().Boxes().size(), 1u);
    const auto& box = ui::App().Boxes()[0];
    EXPECT_EQ(box.text, c.message);
    // A rule's box is never the error display that a failing server call uses; the limit fault
    // test below shows the other kind.
    EXPECT_FALSE(box.errorDisplay);
    if (c.plain) {
      EXPECT_EQ(box.icon, ui::MsgIcon::None);
    } else {
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.icon, ui::MsgIcon::Warning);
    }
    EXPECT_EQ(window->focusMoves, c.focus);
    EXPECT_EQ(a.State(), data::DataSetState::Insert);  // the row stays for correction
    // Cancel drops the new row, so the list is back to its starting count for the next case.
    a.Cancel();
    EXPECT_EQ(a.RecordCount(), before);
  }
}

TEST_F(OrdersTest, RowsThatKeepTheRulesPass) {
  const std::vector<std::pair<const char*, std::function<void(DataSet&)>>> cases = {
      {"TPN in a bottle", [](DataSet& a) {
         a["supply_code"].SetAsString("087");
         a["order_type"].SetAsString("d");
         // The bottle unit BO, written with a trailing blank, passes R10, whereas 瓶 was refused in
         // the rule cases.
         a["mini_unit"].SetAsString("BO ");
       }},
      {"discharge route once", [](DataSet& a) {
         a["supply_code"].SetAsString("091");
         a["frequ_code"].SetAsString("ONCE");
       }},
      {"negative once", [](DataSet& a) {
         a["frequ_code"].SetAsString("ONCE");
         a["charge_amount"].SetAsFloat(-2);
       }},
      {"limited item without the entry check", [](DataSet& a) { a["order_code"].SetAsString("Y0003"); }},
      // No admixture pharmacy configured: a negative order without a pharmacy is not one of its.
      {"negative order, no admixture pharmacy", [](DataSet& a) {
         // With no admixture pharmacy set and group_no cleared, R2 has no pharmacy to compare, and
         // ONCE keeps R8 quiet.
         Session().settings.yp_pjzx.clear();
         a["group_no"].Clear();
         a["frequ_code"].SetAsString("ONCE");
         a["charge_amount"].SetAsFloat(-1);
       }},
      // Nor is a child order from another pharmacy refused when no admixture pharmacy is
      // configured and no parent pharmacy is given.
      {"child order, no admixture pharmacy", [](DataSet& a) {
         Session().settings.yp_pjzx.clear();
         a["parent_no"].SetAsFloat(906);
       }},
  };
  // The limit setting is on for every case, so only the entry check keeps R5 from refusing a row.
  Session().settings.yz_limit = "1";
  auto& a = Orders();
  // Each row takes the next number so that the posted rows don't collide.
  int no = 2001;
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    NewDrug(a, no++);
    change(a);
    EXPECT_TRUE(PostGuarded(a));
  }
  // No case raised a box.
  EXPECT_TRUE(ui::App().Boxes().empty());
  // Outside New and Save the limit query is not asked.
  for (const auto& call : remote::CallRecord()) EXPECT_EQ(call.commandText.find("Get_yz_limit"), std::string::npos);
}

TEST_F(OrdersTest, TheFirstRowOfAnEmptyListSkipsTheRulesThatCompareWithOthers) {
  const std::vector<std::pair<const char*, std::function<void(DataSet&)>>> cases = {
      {"R4", [](DataSet& a) { a["order_code"].Clear(); }},
      {"R7", [](DataSet& a) { a["supply_code"].Clear(); }},
      {"R8", [](DataSet& a) { a["charge_amount"].SetAsFloat(-1); }},
      {"R9", [](DataSet& a) { a["supply_code"].SetAsString("091"); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // The set is reopened for each case, so each first row again meets an empty list and the
    // posted rows of earlier cases are gone.
    auto& a = Orders("000100300", 2);  // a patient without orders
    ASSERT_TRUE(a.IsEmpty());
    NewDrug(a);
    change(a);
    // As the only row of the list, the same change passes.
    EXPECT_TRUE(PostGuarded(a));
    // The same row as the second of the list is refused.
    NewDrug(a, 2002);
    change(a);
    // The queued answer closes the refusal box raised for the second row.
    ui::App().QueueAnswer(ui::mrOk);
    EXPECT_FALSE(PostGuarded(a));
    a.Cancel();
    // Cancel drops the refused row and CancelUpdates discards the posted first one, so nothing is
    // pending when the next case reopens the set.
    a.CancelUpdates();
  }
}

TEST_F(OrdersTest, AConfirmedRowPassesUntouched) {
  auto& a = Orders();
  ASSERT_TRUE(a.Locate("act_order_no", Variant(901)));
  // Order 901 is already confirmed, so the rules and completions leave it alone: quantity 0 and
  // parent 0 stay as written, the empty item code is not refused, and a stop time fills neither
  // end_time nor the stop doctor.
  a.Edit();
  a["charge_amount"].SetAsFloat(0);
  a["frequ_code"].SetAsString("QD");
  a["parent_no"].SetAsFloat(0);
  a["order_code"].Clear();
  a["end_time_2"].SetAsString("2024-05-08 08:00");
  EXPECT_TRUE(PostGuarded(a));
  EXPECT_EQ(a["charge_amount"].AsFloat(), 0);
  EXPECT_EQ(a["parent_no"].AsFloat(), 0);
  EXPECT_FALSE(a["parent_no"].IsNull());
  EXPECT_TRUE(a["end_time"].IsNull());
  EXPECT_TRUE(a["stop_doctor"].IsNull());
  EXPECT_TRUE(ui::App().Boxes().empty());
}

TEST_F(OrdersTest, CompletionsOfAPostedRow) {
  auto& a = Orders();
  // Quantity 0 becomes 1, parent 0 becomes none, an empty state becomes "1".
  NewDrug(a);
  a["charge_amount"].SetAsFloat(0);
  a["parent_no"].SetAsFloat(0);
  a["status_flag"].Clear();
  // The completions happen on the post: quantity 0 becomes 1, parent 0 becomes null, and an empty
  // state becomes "1".
  ASSERT_TRUE(PostGuarded(a));
  EXPECT_EQ(a["charge_amount"].AsFloat(), 1);
  EXPECT_TRUE(a["parent_no"].IsNull());
  EXPECT_EQ(a["status_flag"].AsString(), "1");

  // A temporary order takes its stop fields from its doctor and entering operator.
  NewDrug(a, 2002);
  // With ONCE the posted row comes out temporary, flag 0, even though 1 was set by hand.
  a["frequ_code"].SetAsString("ONCE");
  a["long_once_flag"].SetAsString("1");
  ASSERT_TRUE(PostGuarded(a));
  EXPECT_EQ(a["long_once_flag"].AsString(), "0");
  EXPECT_EQ(a["stop_doctor"].AsString(), "00002");
  EXPECT_EQ(a["stop_opera"].AsString(), "00004");
  EXPECT_EQ(a["stop_confirm_opera"].AsString(), "00004");
  a.Edit();  // on every post
  a["enter_oper"].SetAsString("00001");
  ASSERT_TRUE(PostGuarded(a));
  // stop_opera follows the new entering operator 00001, while stop_doctor stays with the order's
  // doctor 00002.
  EXPECT_EQ(a["stop_opera"].AsString(), "00001");
  EXPECT_EQ(a["stop_doctor"].AsString(), "00002");

  // A long-term order with a stop time: the user stops it; the nurse's confirmation is
  // filled only when stops need no confirmation.
  const DateTime stop = DateTime::FromParts(2024, 5, 8, 8, 0, 0);
  // With stopConfirm "1" the nurse's confirmation stays empty; with "0" it is filled with the
  // operator. The two rows take different numbers, 2003 and 2004.
  for (const char* stopConfirm : {"1", "0"}) {
    SCOPED_TRACE(stopConfirm);
    window->stopConfirm = stopConfirm;
    NewDrug(a, stopConfirm[0] == '1' ? 2003 : 2004);
    a["end_time_2"].SetAsDateTime(stop);
    ASSERT_TRUE(PostGuarded(a));
    EXPECT_EQ(a["end_time"].AsDateTime(), stop);
    // Here the stop doctor is the session user 00004, not the order's doctor 00002 as for a
    // temporary order.
    EXPECT_EQ(a["stop_doctor"].AsString(), "00004");
    EXPECT_EQ(a["stop_opera"].AsString(), "00004");
    EXPECT_EQ(a["stop_confirm_opera"].AsString(), std::string(stopConfirm) == "0" ? "00004" : "");
  }
  // Its stop time removed, it loses the stop doctor, operators and end time.
  a.Edit();
  a["end_time_2"].Clear();
  ASSERT_TRUE(PostGuarded(a));
  EXPECT_TRUE(a["end_time"].IsNull());
  EXPECT_TRUE(a["stop_doctor"].IsNull());
  EXPECT_TRUE(a["stop_opera"].IsNull());
  EXPECT_TRUE(a["stop_confirm_opera"].IsNull());
}

TEST_F(OrdersTest, LongOrTemporaryFollowsTheFrequencySetting) {
  auto& a = Orders();
  NewDrug(a);
  a["long_once_flag"].SetAsString("0");
  Session().settings.yz_frequence = "0";
  // With setting "0" the flag chosen by hand stands, even for QD.
  ASSERT_TRUE(PostGuarded(a));  // QD chosen by hand as temporary: the choice stays
  EXPECT_EQ(a["long_once_flag"].AsString(), "0");
  // A ward without the setting gets the flag from the frequency, never an order without one.
  Session().settings.yz_frequence = "";
  a.Edit();
  a["long_once_flag"].Clear();
  ASSERT_TRUE(PostGuarded(a));
  EXPECT_EQ(a["long_once_flag"].AsString(), "1");
  // With "1" the flag follows the frequency: QD gives 1 here, and ST below gives 0.
  Session().settings.yz_frequence = "1";
  a.Edit();
  ASSERT_TRUE(PostGuarded(a));
  EXPECT_EQ(a["long_once_flag"].AsString(), "1");
  a.Edit();
  a["frequ_code"].SetAsString("ST");
  ASSERT_TRUE(PostGuarded(a));
  EXPECT_EQ(a["long_once_flag"].AsString(), "0");
}

TEST_F(OrdersTest, LimitQueryStatementEscapesQuotesAndSendsNullForAnEmptyNumber) {
  Session().settings.yz_limit = "1";
  window->entryCheck = true;
  // The quotes in the response type and in the frequency check that every ' is doubled in the
  // statement.
  window->responceType = "0'1";
  auto& a = Orders();
  NewDrug(a);
  // The quantity is cleared, so the statement sends null for it, and after the post the row holds
  // 1.
  a["charge_amount"].Clear();
  a["frequ_code"].SetAsString("Q'D");
  ASSERT_TRUE(PostGuarded(a));
  auto calls = remote::CallsNamed("DSP_dict");
  ASSERT_FALSE(calls.empty());
  // Traced from the row: text arguments are quoted with their quotes doubled ('Q''D', '0''1'), the
  // empty quantity goes as null, and the admission count 1 and the order number 2001 go unquoted.
  EXPECT_EQ(calls.back().commandText,
            "select dbo.Get_yz_limit('Y0008','01','000100100',1,'0101','0111',2001,'Q''D','001','0',null,'0''1',"
            "'1011') as limit_info from a_hospital ");
  EXPECT_EQ(calls.back().answer, "1 rows");
  // The entry check is cleared once the limit query has been asked during the post.
  EXPECT_FALSE(window->entryCheck);  // cleared after the post
  EXPECT_EQ(a["charge_amount"].AsFloat(), 1);

  // A failing limit query ends the post with its error; the row stays in edit state.
  window->entryCheck = true;
  // The fault hits the DSP_dict call that carries the limit query.
  remote::SetFault("DSP_dict", "limit server down");
  a.Edit();
  EXPECT_FALSE(PostGuarded(a));
  ASSERT_EQ(ui::App().Boxes().size(), 1u);
  // A failing call shows in the error display, unlike a rule's warning, and its text carries the
  // server's message.
  EXPECT_TRUE(ui::App().Boxes()[0].errorDisplay);
  EXPECT_NE(ui::App().Boxes()[0].text.find("limit server down"), std::string::npos);
  // The row keeps its edit state so that it can be posted again.
  EXPECT_EQ(a.State(), data::DataSetState::Edit);
}

// ---- delete rule and child propagation --------------------------------------------

TEST_F(OrdersTest, ConfirmedOrdersCannotBeDeleted) {
  auto& a = Orders();
  const int before = a.RecordCount();
  ASSERT_TRUE(a.Locate("act_order_no", Variant(903)));
  // The refusal box for 903 is answered in advance; the guard reports the Delete as failed and the
  // row stays.
  ui::App().QueueAnswer(ui::mrOk, "此医嘱不能删除");
  EXPECT_FALSE(ui::App().Guard([&] { a.Delete(); }));
  EXPECT_EQ(a.RecordCount(), before);
  EXPECT_EQ(ui::App().Boxes().back().caption, "提示");
  ASSERT_TRUE(a.Locate("act_order_no", Variant(907)));
  // Order 907 has not been confirmed and is deleted.
  EXPECT_TRUE(ui::App().Guard([&] { a.Delete(); }));
  EXPECT_EQ(a.RecordCount(), before - 1);
}

TEST_F(OrdersTest, ChildPropagationCopiesAValueToTheChildrenAndRestoresTheList) {
  auto& a = Orders();
  a.SetFilter("status_flag <> '5'");
  a.SetFiltered(true);
  ASSERT_TRUE(a.Locate("act_order_no", Variant(903)));
  // The third argument is the parent's order number as text. The list's filter and its current row
  // are put back after the children are changed.
  dm->PropagateToChildren("frequ_code", Variant("TID"), "903");
  EXPECT_EQ(a["act_order_no"].AsInteger(), 903);
  EXPECT_EQ(a.Filter(), "status_flag <> '5'");
  EXPECT_TRUE(a.Filtered());
  EXPECT_EQ(a["frequ_code"].AsString(), "BID");  // the parent itself is the caller's
  ASSERT_TRUE(a.Locate("act_order_no", Variant(904)));
  EXPECT_EQ(a["frequ_code"].AsString(), "TID");
  // A child order passes nothing on.
  dm->PropagateToChildren("frequ_code", Variant("QID"), "904");
  EXPECT_EQ(a["frequ_code"].AsString(), "TID");
}

// The list's own filter joins the children's condition as a whole: under a filter with an
// "or" no order outside the group takes the value.
TEST_F(OrdersTest, ChildPropagationUnderAFilterWithAnOrReachesOnlyTheChildren) {
  auto& a = Orders();
  a.SetFilter("status_flag = '1' or status_flag > '1'");
  a.SetFiltered(true);
  ASSERT_TRUE(a.Locate("act_order_no", Variant(906)));
  const std::string other = a["frequ_code"].AsString();
  ASSERT_NE(other, "TID");
  ASSERT_TRUE(a.Locate("act_order_no", Variant(903)));
  // 906 matches the list's filter but is not in 903's group, so its frequency must stay as it was
  // read.
  dm->PropagateToChildren("frequ_code", Variant("TID"), "903");
  EXPECT_EQ(a.Filter(), "status_flag = '1' or status_flag > '1'");
  ASSERT_TRUE(a.Locate("act_order_no", Variant(904)));
  EXPECT_EQ(a["frequ_code"].AsString(), "TID");
  ASSERT_TRUE(a.Locate("act_order_no", Variant(906)));
  EXPECT_EQ(a["frequ_code"].AsString(), other);
}

// ---- the reject answer --------------------------------------------------------------

TEST_F(OrdersTest, SaveAgainstAnOrderAnotherUserChangedKeepsEverythingElse) {
  auto& a = Orders();
  ASSERT_TRUE(a.Locate("act_order_no", Variant(906)));
  a.Edit();
  a["instruction"].SetAsString("饭前服");
  ASSERT_TRUE(PostGuarded(a));
  ASSERT_TRUE(a.Locate("act_order_no", Variant(907)));
  a.Edit();
  a["instruction"].SetAsString("加急");
  ASSERT_TRUE(PostGuarded(a));
  NewDrug(a, 2001);
  a["instruction"].SetAsString("新开");
  ASSERT_TRUE(PostGuarded(a));
  NewDrug(a, 2002);
  a["order_name"].SetAsString("硝苯地平缓释片(医生新录)");
  ASSERT_TRUE(PostGuarded(a));

  // Meanwhile another workstation changes order 906 and takes number 2002.
  Db().Exec("update yz_act_order set charge_amount = 3, modifier = '00001' where act_order_no = 906");
  Db().Exec("insert into yz_act_order (act_order_no, patient_id, admiss_times, order_name) values "
            "(2002, '000100100', 1, '他人医嘱')");

  const std::string reject = "医嘱号：906 医嘱名称：硝苯地平缓释片可能已经被其他用户修改，系统将自动取消您对该条医嘱的修改，请重新保存";
  // Two answers for the two boxes, one about 906 and one about 2002; the order in which they are
  // raised is not checked.
  ui::App().QueueAnswer(ui::mrOk);
  ui::App().QueueAnswer(ui::mrOk);
  // The count returned is 2, one for each rejected row: 906, whose stored row changed, and 2002,
  // whose number is taken.
  EXPECT_EQ(a.ApplyUpdates(-1), 2);
  std::vector<std::string> texts;
  for (const auto& b : ui::App().Boxes()) texts.push_back(b.text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(std::find(texts.begin(), texts.end(), reject), texts.end());
  // The box about 2002 starts with the doctor's own order name and says the row is kept (仍保留).
  const bool toldAboutNew = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return text::StartsWith(t, "医嘱号：2002 医嘱名称：硝苯地平缓释片(医生新录)") && text::Contains(t, "仍保留");
  });
  EXPECT_TRUE(toldAboutNew);

  // 906: the doctor's change is dropped and the row shows what is stored now.
  ASSERT_TRUE(a.Locate("act_order_no", Variant(906)));
  // The doctor's 饭前服 is gone: the row shows the stored instruction and the other user's quantity
  // 3, and it no longer counts as modified.
  EXPECT_EQ(a["instruction"].AsString(), "饭后服");
  EXPECT_EQ(a["charge_amount"].AsFloat(), 3);
  EXPECT_EQ(a.UpdateStatus(), data::RowStatus::Unmodified);
  // The other rows went in.
  EXPECT_EQ(Db().Scalar("select instruction from yz_act_order where act_order_no = 907").ToString(), "加急");
  EXPECT_EQ(Db().Scalar("select instruction from yz_act_order where act_order_no = 2001").ToString(), "新开");
  // The rejected new order is still there, pending, with what the doctor wrote.
  ASSERT_TRUE(a.Locate("act_order_no", Variant(2002)));
  EXPECT_EQ(a["order_name"].AsString(), "硝苯地平缓释片(医生新录)");
  // 2002 stays as an insert waiting in the change log, and it is the only change left.
  EXPECT_EQ(a.UpdateStatus(), data::RowStatus::Inserted);
  EXPECT_EQ(a.ChangeCount(), 1);

  // Once the number is free the next save sends it, and 906 can be changed again.
  Db().Exec("delete from yz_act_order where act_order_no = 2002");
  ASSERT_TRUE(a.Locate("act_order_no", Variant(906)));
  a.Edit();
  a["instruction"].SetAsString("饭前服");
  ASSERT_TRUE(PostGuarded(a));
  // No row fails this time: 2002 and the new instruction for 906 both reach the store.
  EXPECT_EQ(a.ApplyUpdates(-1), 0);
  EXPECT_EQ(a.ChangeCount(), 0);
  EXPECT_EQ(Db().Scalar("select order_name from yz_act_order where act_order_no = 2002").ToString(),
            "硝苯地平缓释片(医生新录)");
  EXPECT_EQ(Db().Scalar("select instruction from yz_act_order where act_order_no = 906").ToString(), "饭前服");
}

TEST_F(OrdersTest, ARejectedDeletionBringsTheRowBack) {
  auto& a = Orders();
  ASSERT_TRUE(a.Locate("act_order_no", Variant(907)));
  ASSERT_TRUE(ui::App().Guard([&] { a.Delete(); }));
  // Another user changes 907 after the local delete, so the delete is refused against the changed
  // row.
  Db().Exec("update yz_act_order set instruction = '他人修改' where act_order_no = 907");
  ui::App().QueueAnswer(ui::mrOk);
  // One row is rejected, and its box names 907 with its stored name.
  EXPECT_EQ(a.ApplyUpdates(-1), 1);
  EXPECT_TRUE(text::StartsWith(ui::App().Boxes().back().text, "医嘱号：907 医嘱名称：心电图可能已经被其他用户修改"));
  ASSERT_TRUE(a.Locate("act_order_no", Variant(907)));
  // The row is back with the other user's text and no pending change, and the store still holds
  // it.
  EXPECT_EQ(a["instruction"].AsString(), "他人修改");
  EXPECT_EQ(a.ChangeCount(), 0);
  EXPECT_EQ(Db().Scalar("select count(*) from yz_act_order where act_order_no = 907").ToInt(), 1);
}

// ---- faults on the way to the server ---------------------------------------------------

TEST_F(OrdersTest, TheSaveLosesNothingWhicheverCallFails) {
  // The doctor opens the list, changes an order, deletes one, enters two new ones and saves;
  // meanwhile another workstation took the number of the second, so the doctor saves again
  // once it is free. Run after run, each server call on the way fails in turn.
  std::optional<data::DataPacket> entered;  // the rows once every change is posted
  FaultLoop loop;
  // Before every run, prepare forgets the remembered rows and rebuilds the module and window on a
  // fresh world.
  loop.prepare = [&] {
    entered.reset();
    Restart();
  };
  // run is the doctor's whole session; a run whose call fails can stop wherever that call is made.
  loop.run = [&] {
    auto& a = Orders();
    ASSERT_TRUE(a.Locate("act_order_no", Variant(907)));
    a.Edit();
    a["instruction"].SetAsString("加急");
    ASSERT_TRUE(PostGuarded(a));
    ASSERT_TRUE(a.Locate("act_order_no", Variant(906)));
    ASSERT_TRUE(ui::App().Guard([&] { a.Delete(); }));
    NewDrug(a, 2001);
    ASSERT_TRUE(PostGuarded(a));
    NewDrug(a, 2002);
    a["order_name"].SetAsString("硝苯地平缓释片(医生新录)");
    ASSERT_TRUE(PostGuarded(a));
    // entered keeps the rows once every change is posted and before any save, so that check can
    // compare against them.
    entered = a.Data();
    Db().Exec("insert into yz_act_order (act_order_no, patient_id, admiss_times, order_name) values "
              "(2002, '000100100', 1, '他人医嘱')");
    ui::App().QueueAnswer(ui::mrOk);  // the box about 2002, which stays pending
    // One row fails, 2002 with its taken number; 907, 906 and 2001 are saved.
    EXPECT_EQ(a.ApplyUpdates(-1), 1);
    // The other workstation gives the number back; the doctor saves again.
    Db().Exec("delete from yz_act_order where act_order_no = 2002");
    EXPECT_EQ(a.ApplyUpdates(-1), 0);
  };
  // check looks at the module left by the run, whether a call failed or not.
  loop.check = [&](const FaultRun&) {
    auto& a = *dm->cdsActOrder;
    if (!a.Active()) {  // the list never opened: nothing was changed
      EXPECT_EQ(Db().Scalar("select count(*) from yz_act_order where act_order_no in (2001, 2002)").ToInt(), 0);
      return;
    }
    // ExpectNothingLost compares the set with its stored rows by act_order_no, and with the posted
    // rows when the run got far enough to record them.
    ExpectNothingLost(a, StoredRows(a), "act_order_no", entered ? &*entered : nullptr);
  };
  EXPECT_EQ(FailEachCallInTurn(loop), 3);  // the list, the first save, the second save
  // The last, faultless run saved everything.
  EXPECT_EQ(Db().Scalar("select instruction from yz_act_order where act_order_no = 907").ToString(), "加急");
  EXPECT_EQ(Db().Scalar("select count(*) from yz_act_order where act_order_no = 906").ToInt(), 0);
  EXPECT_EQ(Db().Scalar("select order_name from yz_act_order where act_order_no = 2001").ToString(), "硝苯地平缓释片");
  EXPECT_EQ(Db().Scalar("select order_name from yz_act_order where act_order_no = 2002").ToString(),
            "硝苯地平缓释片(医生新录)");
  // After the faultless run nothing is left pending.
  EXPECT_EQ(dm->cdsActOrder->ChangeCount(), 0);
}

}  // namespace
}  // namespace yz::test
