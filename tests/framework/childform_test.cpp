/*
 * Tests the child window base through a small test window built on the module fixture. Creating
 * the window reads a stored control arrangement from the server, applies it and maximises the
 * window. Closing it either releases its datasets or asks before saving, and Enter moves focus
 * between tab-stop controls depending on tags. The file also checks the input-method popup menu on
 * an edit, ShowBox's captions and buttons, how LookupValue quotes its key, and which rows the
 * patient data module puts in the ward list. Each test gets a fresh world, so rows stored with
 * StoreLayout exist only for windows made later in the same test.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "framework/childform.h"
#include "framework/dmpatient.h"
#include "framework/showbox.h"
#include "framework/twenter.h"
#include "framework/twpopupmenudd.h"
#include "platform/ui/controls.h"

namespace yz::test {
namespace {

// A small window on the child window base.
class TfrmTest : public TfrmChildForm {
 public:
  // Controls are placed top to bottom at 10, 40, 70 and 100, so the assertions know their design
  // positions. chkB gets tag 2 so that Enter stays on it. edtLast gets its own key handler so the
  // tests can see whether the base window replaced it.
  explicit TfrmTest(int tag = 0) : TfrmChildForm(nullptr, "frmTest") {
    SetTag(tag);
    edtName = Add<ui::Edit>("edtName", 10);
    chkA = Add<ui::CheckBox>("chkA", 40);
    chkB = Add<ui::CheckBox>("chkB", 70);
    chkB->SetTag(2);
    edtLast = Add<ui::Edit>("edtLast", 100);
    edtLast->OnKeyPress = [this](ui::Component&, char32_t&) { ++designHandlerRuns; };
    // A dataset owned by the window with one string field of size 10. The close test gives it tag
    // 1 so that pending changes raise the save question.
    cdsOrders = new TClientDataSet(this, "cdsOrders");
    data::FieldDef f;
    f.name = "code";
    f.size = 10;
    cdsOrders->AddField(f);
  }
  template <class T>
  T* Add(const char* name, int top) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(stgChildStage);
    c->SetBounds(10, top, 100, 20);
    c->SetTabStop(true);
    return c;
  }
  // Counts SaveChanges calls, which the close test expects only when the save question is answered
  // Yes.
  int saves = 0;
  // Incremented only by edtLast's own key handler. If it is still 0 after Enter, the base window's
  // handling replaced that handler.
  int designHandlerRuns = 0;
  void SaveChanges() override { ++saves; }
  ui::Edit *edtName, *edtLast;
  ui::CheckBox *chkA, *chkB;
  TClientDataSet* cdsOrders;
};

class ChildFormTest : public ModuleTest {
 protected:
  // The tag is set in the constructor before Show, so creation-time work and focus run under it as
  // in the application.
  ui::Owned<TfrmTest> Make(int tag = 0) {
    ui::Owned<TfrmTest> f(ui::Create<TfrmTest>(tag));
    f->Show();
    return f;
  }
  // Adds one arrangement row for the form under the session's current subsystem; the text is lines
  // of Control.Property=Value. Calling this twice for one form leaves two rows, and the window
  // then applies neither.
  void StoreLayout(const std::string& form, const std::string& text) {
    Db().Exec("insert into yz_user_form (form_name, subsys_id, form_com) values (?1, ?2, ?3)",
              {Variant(form), Variant(Session().settings.subsys_id), Variant(text)});
  }
};

TEST_F(ChildFormTest, CreationRetargetsLoadsNoLayoutAndMaximises) {
  auto f = Make();
  EXPECT_EQ(f->GetWindowState(), ui::WindowState::Maximized);
  EXPECT_EQ(f->dmcUserInterFace->ComputerName(), Session().settings.appserver);  // the session's servers
  EXPECT_FALSE(f->dmcUserInterFace->Connected());  // disconnected after reading the layout
  EXPECT_EQ(f->edtName->Left(), 10);
  // The last dspUserForm call must carry the form name, showing that the layout query is keyed on
  // frmTest.
  auto opens = remote::CallsNamed("dspUserForm");
  ASSERT_FALSE(opens.empty());
  EXPECT_NE(opens.back().params.find("frmTest"), std::string::npos);
}

TEST_F(ChildFormTest, StoredArrangementMovesAndHidesControls) {
  // The subsystem is set before storing, so the stored row matches the one the window reads with.
  Session().settings.subsys_id = "yz";
  // Valid lines are mixed with a comment line, an unknown control, an unknown property and a
  // non-numeric value. Only the first three settings take effect, and the rest are skipped without
  // error.
  StoreLayout("frmTest", "edtName.Left=200\nedtName.Width=150\n# a comment\nchkA.Visible=False\nnoSuch.Left=1\n"
                         "edtLast.NoSuchProperty=3\nedtLast.Top=abc\n");
  auto f = Make();
  EXPECT_EQ(f->edtName->Left(), 200);
  EXPECT_EQ(f->edtName->Width(), 150);
  EXPECT_FALSE(f->chkA->Visible());
  EXPECT_EQ(f->edtLast->Top(), 100);  // a value the control does not take leaves it as designed
}

TEST_F(ChildFormTest, TwoArrangementsForTheSameWindowApplyNone) {
  StoreLayout("frmTest", "edtName.Left=200");
  StoreLayout("frmTest", "edtName.Left=300");
  auto f = Make();
  // Left keeps its design value 10 because neither of the two rows is applied.
  EXPECT_EQ(f->edtName->Left(), 10);
}

TEST_F(ChildFormTest, CloseReleasesDataUnlessATagOneSetHasChanges) {
  {
    auto f = Make();
    f->cdsOrders->CreateDataSet();
    f->cdsOrders->AppendRecord({Variant("A")});
    f->Close();
    EXPECT_FALSE(f->cdsOrders->Active());  // tag 0: released without a question
  }
  // With either answer the data stays open, and only Yes calls SaveChanges. The answer is queued
  // against the question's text.
  for (int answer : {ui::mrYes, ui::mrNo}) {
    auto f = Make();
    f->cdsOrders->SetTag(1);
    f->cdsOrders->CreateDataSet();
    f->cdsOrders->AppendRecord({Variant("A")});
    ui::App().QueueAnswer(answer, "是否需要保存!");
    f->Close();
    EXPECT_TRUE(f->cdsOrders->Active()) << answer;
    EXPECT_EQ(f->saves, answer == ui::mrYes ? 1 : 0);
    EXPECT_EQ(ui::App().Boxes().back().caption, "提示");
  }
}

TEST_F(ChildFormTest, EnterMovesFocusByTagAndReplacesDesignHandlers) {
  auto f = Make();
  // Focus starts on chkA (top 40); Enter moves it to the next tab-stop control, chkB.
  ASSERT_TRUE(ui::user::Focus(*f->chkA));
  ui::user::Press(ui::VK_RETURN);
  EXPECT_EQ(f->ActiveControl(), f->chkB);
  ui::user::Press(ui::VK_RETURN);  // tag 2: Enter stays
  EXPECT_EQ(f->ActiveControl(), f->chkB);
  // edtLast had a design-time key handler. Enter there must not run that handler and must move
  // focus elsewhere.
  ui::user::Focus(*f->edtLast);
  ui::user::Press(ui::VK_RETURN);
  EXPECT_EQ(f->designHandlerRuns, 0);
  EXPECT_NE(f->ActiveControl(), f->edtLast);
}

TEST_F(ChildFormTest, WindowWithTagOneHasNoEnterNavigation) {
  // With window tag 1, Enter is left to the control, so focus stays on chkA.
  auto f = Make(1);
  ui::user::Focus(*f->chkA);
  ui::user::Press(ui::VK_RETURN);
  EXPECT_EQ(f->ActiveControl(), f->chkA);
}

// An edit that owns an input-method menu and records what the menu asks of it.
class MenuHostEdit : public ui::Edit, public InputMethodHost {
 public:
  using ui::Edit::Edit;
  // Returned to the menu through FetchesListOnce; while it is true, choosing a row limit changes
  // nothing.
  bool once = false;
  // Each row limit the menu reports through RowLimitChanged, in order.
  std::vector<int> limits;
  bool FetchesListOnce() const override { return once; }
  void RowLimitChanged(int limit) override { limits.push_back(limit); }
};

TEST(InputMethodMenu, MethodsColourHintAndRowLimits) {
  ui::Owned<ui::Form> form(ui::Create<ui::Form>());
  auto* edit = new MenuHostEdit(form.get());
  edit->SetColor(ui::clWindow);
  auto* menu = new TtwPopupMenuDD(edit);
  // Attaching the menu sets the edit's hint to the default method before any popup, and the row
  // limit starts at 20.
  EXPECT_EQ(edit->Hint(), "输入法=拼音");
  EXPECT_EQ(menu->RowLimit(), 20);
  menu->Popup(0, 0);
  ASSERT_EQ(menu->Items().Count(), 9);
  menu->ChooseItem(menu->Items().Items(3));  // 名称
  EXPECT_EQ(menu->InputMethod(), 3);
  EXPECT_EQ(edit->GetColor(), ui::clYellow);
  EXPECT_EQ(edit->Hint(), "输入法=名称");
  EXPECT_TRUE(edit->ShowHint());
  menu->NextMethod();  // End from name goes back to pinyin
  EXPECT_EQ(menu->InputMethod(), 0);
  EXPECT_EQ(edit->GetColor(), ui::clWindow);
  // Prior from method 0 wraps round to method 3.
  menu->PriorMethod();
  EXPECT_EQ(menu->InputMethod(), 3);
  // A second popup marks the current method's item as checked and clears the others.
  menu->Popup(0, 0);
  EXPECT_TRUE(menu->Items().Items(3)->Checked);
  EXPECT_FALSE(menu->Items().Items(0)->Checked);
  menu->ChooseItem(menu->Items().Items(8));  // 所有纪录
  // Choosing it reports limit 0 once to the edit and sets the menu's own limit to 0.
  EXPECT_EQ(edit->limits, std::vector<int>{0});
  EXPECT_EQ(menu->RowLimit(), 0);
  edit->once = true;  // an edit that fetches once ignores limit changes
  menu->ChooseItem(menu->Items().Items(5));
  EXPECT_EQ(menu->RowLimit(), 0);
  EXPECT_EQ(edit->limits.size(), 1u);
}

// type picks the caption and kind picks the buttons, kinds 1 to 4 giving OK, OK/Cancel, Yes/No and
// Yes/No/Cancel; ShowBox returns the queued answer.
TEST(ShowBoxTest, TypesKindsAndAnswers) {
  FreshWorld world;
  struct Case {
    int type, kind, answer;
    const char* caption;
    unsigned buttons;
  } cases[] = {{1, 1, ui::mrOk, "提示", ui::mbOK},
               {2, 2, ui::mrCancel, "错误", ui::mbOKCancel},
               {1, 3, ui::mrNo, "提示", ui::mbYesNo},
               {1, 4, ui::mrYes, "提示", ui::mbYesNoCancel}};
  for (auto& c : cases) {
    ui::App().QueueAnswer(c.answer);
    EXPECT_EQ(ShowBox("x", c.type, c.kind), c.answer);
    EXPECT_EQ(ui::App().Boxes().back().caption, c.caption);
    EXPECT_EQ(ui::App().Boxes().back().buttons, c.buttons);
  }
  size_t shown = ui::App().Boxes().size();
  // A type or kind outside those shown produces no box and returns 0.
  EXPECT_EQ(ShowBox("x", 3, 1), 0);
  EXPECT_EQ(ShowBox("x", 1, 5), 0);
  EXPECT_EQ(ui::App().Boxes().size(), shown);
  // RightText counts characters, not bytes: the last three of five characters give 医嘱单.
  EXPECT_EQ(RightText("长期医嘱单", 3), "医嘱单");
}

// The key is trimmed before the lookup, so " 00001 " finds its row. A key containing quotes finds
// nothing, because each quote is doubled and the whole key stays one literal, as the last recorded
// statement shows.
TEST_F(ChildFormTest, LookupValueCannotBeChangedByAQuote) {
  TdmPatient dm(nullptr);
  EXPECT_EQ(dm.LookupValue("a_employee_mi", "emp_sn", "name", " 00001 "), "张主任");
  remote::ClearCallRecord();
  EXPECT_EQ(dm.LookupValue("a_employee_mi", "emp_sn", "name", "x' or '1'='1"), "");
  EXPECT_EQ(Statements().back(), "select name from a_employee_mi where emp_sn = 'x'' or ''1''=''1'");
}

}  // namespace
}  // namespace yz::test

namespace yz::test {
namespace {

TEST_F(ChildFormTest, WardListLeavesOutBedsInTransferAndSendsNothing) {
  // The session's department and ward choose which ward the data module lists.
  Session().admiss_dept = "0101";
  Session().admiss_ward = "0111";
  TdmPatient dm(nullptr);
  EXPECT_TRUE(dm.dmc_sql->Connected());  // the SQL-tag server connects at once
  EXPECT_FALSE(dm.Dmc_User_Manage->Connected());
  auto& ward = *dm.cdsActPatient;
  // 000100300 lies in a bed in transfer (status 5), 000100500 in one in admission (6).
  std::vector<std::string> ids;
  // Walks every row in dataset order and collects the patient ids.
  for (ward.First(); !ward.Eof(); ward.Next()) ids.push_back(ward.FieldByName("patient_id").AsString());
  EXPECT_EQ(ids, (std::vector<std::string>{"000100100", "000100200", "000100400", "000100401"}));
  EXPECT_EQ(ward.ChangeCount(), 0);  // the rows left out can never reach the server
  // With no changes, ApplyUpdates returns 0 and no update call is sent to dspActPatient.
  EXPECT_EQ(ward.ApplyUpdates(0), 0);
  EXPECT_TRUE(remote::CallsNamed("dspActPatient").back().kind != "ApplyUpdates");
}

}  // namespace
}  // namespace yz::test
