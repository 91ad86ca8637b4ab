// The preview control: pages, navigation, zoom reset, reflection; the printer set-up dialog.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/base/error.h"
#include "platform/report/preview.h"
#include "platform/ui/controls.h"
#include "support/world.h"

namespace yz::report {
namespace {

// Builds a document from the order-sheet fixture. At 20 rows per page, 45 rows give 3 pages.
Document Pages(int rows) {
  Layout l = testing::OrderSheet();
  l.BindRows(testing::OrderRows(rows));
  return BandedEngine(l).Run();
}

struct PreviewTest : ::testing::Test {
  // The world is reset both before and after each test, so state such as the App's ModalDriver
  // does not reach other tests.
  void SetUp() override { test::ResetWorld(); }
  void TearDown() override { test::ResetWorld(); }
};

TEST_F(PreviewTest, NavigatesPagesAndShowsThemThroughReflection) {
  ui::Owned<ui::Form> form(ui::Create<ui::Form>());
  auto* view = new ReportPreview(form.get());
  view->SetName("qrpView");
  view->SetParent(form.get());
  int changes = 0;
  view->OnPageChanged = [&](ui::Component&) { ++changes; };

  // Nothing shown: navigation does nothing, reflection answers empty values.
  view->Next();
  view->Last();
  EXPECT_EQ(view->GetProperty("PageCount"), "0");
  EXPECT_EQ(view->GetProperty("PageIndex"), "-1");
  EXPECT_EQ(view->GetProperty("HasDocument"), "False");
  EXPECT_THROW(view->CurrentPage(), Error);
  EXPECT_EQ(changes, 0);

  view->SetZoom(150);
  view->SetDocument(Pages(45));  // 20 + 20 + 5 rows
  // SetDocument resets the zoom, so the 150 set before it is dropped.
  EXPECT_EQ(view->Zoom(), 100) << "a new document is shown at zoom 100";
  EXPECT_EQ(view->GetProperty("PageCount"), "3");
  EXPECT_EQ(view->PageIndex(), 0);

  // Each step applies one move and names the page index expected after it. Prior on the first page
  // and Next on the last leave the index unchanged.
  struct Step {
    void (ReportPreview::*move)();
    int expected;
  } steps[] = {{&ReportPreview::Prior, 0}, {&ReportPreview::Next, 1}, {&ReportPreview::Next, 2},
               {&ReportPreview::Next, 2},  {&ReportPreview::First, 0}, {&ReportPreview::Last, 2},
               {&ReportPreview::Prior, 1}};
  for (const Step& s : steps) {
    (view->*s.move)();
    EXPECT_EQ(view->PageIndex(), s.expected);
  }
  EXPECT_EQ(view->CurrentPage().RowCount(), 20);
  EXPECT_EQ(view->GetProperty("PageNumber"), "2");

  // PageNumber counts from 1 and PageIndex from 0: number 3 is index 2, the page holding the last
  // 5 rows. Index 3 lies past the end and throws.
  view->SetProperty("PageNumber", "3");
  EXPECT_EQ(view->CurrentPage().RowCount(), 5);
  view->SetProperty("Zoom", "50");
  EXPECT_THROW(view->SetProperty("PageIndex", "3"), Error);
  EXPECT_THROW(view->SetZoom(5), Error);

  // Pixels follow the zoom: an A4 page at 96 dpi, halved.
  PageImage img = view->RenderPage();
  // Zoom 50 of 96 dpi is 48 dpi, so 210 mm gives 396.9 pixels and 297 mm gives 561.3.
  EXPECT_NEAR(img.width, 210 / 25.4 * 48, 2);
  EXPECT_NEAR(img.height, 297 / 25.4 * 48, 2);

  int before = changes;
  view->Clear();
  EXPECT_FALSE(view->HasDocument());
  EXPECT_EQ(view->PageCount(), 0);
  // Clear fires OnPageChanged exactly once.
  EXPECT_EQ(changes, before + 1);
}

TEST_F(PreviewTest, PrinterSetupDialogWritesBackOnlyOnOk) {
  PrintSettings settings{"ward-printer", 1};
  // The destination the service does not list stays chosen; copies are taken when valid.
  ui::App().ModalDriver = [](ui::Form& f) {
    auto& dlg = dynamic_cast<PrinterSetupDialog&>(f);
    EXPECT_EQ(dlg.cbxPrinter->Text(), "ward-printer");
    EXPECT_EQ(dlg.cbxPrinter->Items.front(), "(默认打印机)");
    dlg.edtCopies->SetText("3");
    dlg.btnOK->Click();
  };
  EXPECT_TRUE(PrinterSetupDialog::Execute(settings));
  EXPECT_EQ(settings.destination, "ward-printer");
  EXPECT_EQ(settings.copies, 3);

  ui::App().ModalDriver = [](ui::Form& f) {
    auto& dlg = dynamic_cast<PrinterSetupDialog&>(f);
    // Item 0 is "(默认打印机)", which writes back an empty destination.
    dlg.cbxPrinter->SetItemIndex(0);
    dlg.edtCopies->SetText("zwei");  // not a number: the old value stays
    dlg.btnOK->Click();
  };
  EXPECT_TRUE(PrinterSetupDialog::Execute(settings));
  EXPECT_EQ(settings.destination, "");
  EXPECT_EQ(settings.copies, 3);

  ui::App().ModalDriver = [](ui::Form& f) {
    auto& dlg = dynamic_cast<PrinterSetupDialog&>(f);
    dlg.edtCopies->SetText("7");
    dlg.btnCancel->Click();
  };
  // Cancel makes Execute answer false and leaves settings as they were, so copies stay 3 rather
  // than 7.
  EXPECT_FALSE(PrinterSetupDialog::Execute(settings));
  EXPECT_EQ(settings.copies, 3);
}

}  // namespace
}  // namespace yz::report
