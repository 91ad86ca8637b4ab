// The order sheet window's print offsets: they move the sheet on the paper once, also when the
// preview is made again after the row order was changed.
#include <gtest/gtest.h>

#include "../framework/fixture.h"
#include "platform/data/dataset.h"
#include "printing/alterorder.h"
#include "printing/yzprintset.h"

namespace yz::test {
namespace {

// Each test starts with the session on one patient's first stay and a one-row patient data set,
// which the tests pass to the window as its patient source.
class SheetsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SessionContext& s = Session();
    s.patient_id = "000100100";
    s.admiss_times = "1";
    s.admiss_dept = "0101";
    s.admiss_ward = "0111";
    data::AddFields(patient, {{"patient_id", data::FieldType::String, 12},
                              {"admiss_times", data::FieldType::Integer},
                              {"name", data::FieldType::String, 20}});
    // The fields are added first because the set is created from them; the record can only be
    // appended once the set exists.
    patient.CreateDataSet();
    patient.AppendRecord({Variant("000100100"), Variant(1), Variant("刘德明")});
  }
  // Where the first order's name is drawn on the shown preview's first page.
  static double FirstOrderTop(const Tfrm_yzprintset& w) {
    // Only page 0's draw operations are scanned; if the order's name is never found, the test
    // fails but goes on with 0.
    for (const auto& op : w.qrpView->GetDocument().GetPage(0).ops)
      if (op.element == "txt_ordername" && op.text == "一级护理") return op.y;
    ADD_FAILURE() << "no order drawn";
    return 0;
  }
  data::DataSet patient{"cdsCurrentPatient"};
};

TEST_F(SheetsTest, OffsetsMoveTheSheetOnceAlsoAfterTheRowOrderChange) {
  ui::Owned<Tfrm_yzprintset> w(ui::Create<Tfrm_yzprintset>(nullptr, &patient));
  w->Preview();
  const double plain = FirstOrderTop(*w);
  // The offset is set only after the plain preview, so the next preview must move the name by
  // exactly 7.5, not by 15.
  Session().settings.LONG_TOP = 7.5;
  w->Preview();
  EXPECT_DOUBLE_EQ(FirstOrderTop(*w), plain + 7.5);
  // Each row-order dialog is answered by clicking OK, so ChangeRowOrder runs without a user and
  // rebuilds the preview.
  ui::App().ModalDriver = [](ui::Form& f) {
    auto& dialog = dynamic_cast<Tfrmalterorder&>(f);
    dialog.btnOk->Click();
  };
  // Two passes, so an offset added once per rebuild would show up as plain + 15 or more.
  for (int again = 0; again < 2; ++again) {
    w->ChangeRowOrder();
    ASSERT_TRUE(w->PreviewShown());
    EXPECT_DOUBLE_EQ(FirstOrderTop(*w), plain + 7.5);
  }
}

TEST_F(SheetsTest, PageArithmetic) {
  struct Case {
    int used, rows, start;
  } starts[] = {{0, 20, 1}, {19, 20, 1}, {20, 20, 2}, {25, 20, 2}, {40, 20, 3}, {28, 25, 2}};
  for (const Case& c : starts)
    EXPECT_EQ(Tfrm_yzprintset::StartPageFor(c.used, c.rows), c.start) << c.used << " of " << c.rows;
  struct Pages {
    int count, rows, pages;
  } pages[] = {{41, 20, 3}, {40, 20, 2}, {1, 20, 1}, {0, 20, 0}, {7, 25, 1}};
  for (const Pages& p : pages)
    EXPECT_EQ(Tfrm_yzprintset::PagesFor(p.count, p.rows), p.pages) << p.count << " rows of " << p.rows;
}

}  // namespace
}  // namespace yz::test
