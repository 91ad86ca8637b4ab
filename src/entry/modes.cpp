// The two pages of the entry window, the enabling that follows them, refresh and close.
#include "entry/library.h"
#include "entry/mainform.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"

namespace yz {

namespace {
// Switches the entry window between its edit and browse pages, keeps the two order lists on the
// same order number, and turns on the toolbar buttons that suit each page; it also handles
// refresh, quit and close. Going to the browse page and refreshing both post the edit list's
// pending row and save through SaveOrders before moving on. Close asks the user when
// HasUnsavedWork reports work, and records the outcome in the module state's windowClosed flag.
// Small helpers answer the OrderEntryHost queries from the current patient set and the page
// control.
void Enable(std::initializer_list<ui::Control*> controls, bool on) {
  for (ui::Control* c : controls) c->SetEnabled(on);
}
}  // namespace

// Anything but "out" counts as in the ward, so an empty in_out value also allows editing.
bool TfrmMainInput::PatientIn() const { return Session().in_out != "out"; }

bool TfrmMainInput::EditPageShowing() const { return pgeYzMain->ActivePage() == tabYzEdit; }

// Gives an empty string when no patient set is open, when it has no rows, and when it has no
// responce_type field.
std::string TfrmMainInput::ResponceType() const {
  if (!cdsCurrentPatient->Active() || cdsCurrentPatient->IsEmpty()) return {};
  data::Field* f = cdsCurrentPatient->FindField("responce_type");
  return f ? f->AsString() : std::string();
}

// A name that is not a windowed control, or a control that cannot take focus, is ignored rather
// than raising an error.
void TfrmMainInput::FocusControl(const std::string& name) {
  auto* c = dynamic_cast<ui::WinControl*>(FindComponent(name));
  if (c && c->CanFocus()) c->SetFocus();
}

void TfrmMainInput::btnToEditClick() {
  // A patient who has left may only be browsed. An open patient set is checked second, so the
  // first refusal wins when both apply.
  if (!PatientIn()) {
    ShowBox("选择的病人不是在院病人，只能浏览现有的医嘱，不允许编辑！", box::kHint, box::kOk);
    return;
  }
  if (!cdsCurrentPatient->Active()) {
    ShowBox("请先选择病人", box::kHint, box::kOk);
    return;
  }
  auto& act = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  // The edit list goes to the order current in the browse list. Two rows with the same item
  // code are not the same order: the numbers decide.
  if (browse.Active() && !browse.IsEmpty() && act.Active() &&
      act.FieldByName("act_order_no").AsString() != browse.FieldByName("act_order_no").AsString()) {
    data::CursorGuard hold(act);
    act.Locate("act_order_no", browse.FieldByName("act_order_no").Value(), data::loCaseInsensitive);
    // Keep the row found: the guard only releases the controls when the locate moved.
    hold.KeepPosition();
  }
  pgeYzMain->SetActivePage(tabYzEdit);
  // The edit page gets new, delete, save and the way back to browse; confirm and cancel belong to
  // the browse page only.
  Enable({btnnew, btndelete, btnsave, btnToBrowse}, true);
  Enable({btn_affirm, btncancel}, false);
  edtyzname->RefreshDisplay();
  twEdtActPatient->RefreshDisplay();
}

void TfrmMainInput::btnToBrowseClick() {
  auto& act = *dmYzInput->cdsActOrder;
  auto& browse = *dmYzInput->cdsBrowserOrder;
  // Holds the act set's scroll reaction back for the whole switch, so the save and the locate
  // below do not fire it row by row. The guard runs it once for the final row when the method
  // returns, also after an error.
  HeldOrderScroll heldScroll(*this);
  pgeYzMain->SetActivePage(tabBrowserOrder);
  // Posting first makes a row still being typed count in ChangeCount, so it is saved too.
  if (act.Active() && act.State() != data::DataSetState::Browse) act.Post();
  if (act.Active() && act.ChangeCount() > 0) {
    // A save that fails keeps what was written: the window stays unsaved and asks on close.
    if (SaveOrders()) dataSaved = true;
  }
  if (browse.Active() && act.Active() && !act.IsEmpty() &&
      browse.FieldByName("act_order_no").AsString() != act.FieldByName("act_order_no").AsString()) {
    // Scroll follow stays off while the browse list moves to the edit list's order. Restore puts
    // back the earlier value when the block ends, also when the locate throws.
    auto& state = EntryState();
    bool follow = state.scrollFollow;
    state.scrollFollow = false;
    struct Restore {
      bool& flag;
      bool old;
      ~Restore() { flag = old; }
    } restore{state.scrollFollow, follow};
    data::CursorGuard hold(browse);
    browse.Locate("act_order_no", act.FieldByName("act_order_no").Value(), data::loCaseInsensitive);
    hold.KeepPosition();
  }
  if (grd_BorwserOrder->CanFocus()) grd_BorwserOrder->SetFocus();
  // The browse page swaps the set: new, delete and the browse button go off, and confirm, cancel
  // and save come on.
  Enable({btnnew, btndelete, btnToBrowse}, false);
  Enable({btn_affirm, btncancel, btnsave}, true);
  twEdtActPatient->RefreshDisplay();
}

// The dose and route controls follow flag, and turning them off also clears the three dose text
// boxes. The quantity edit is only ever switched on here, the yl edit is always off and the fee
// class always on, whatever flag is.
void TfrmMainInput::SetEnable(bool flag) {
  Enable({edtgg, edtjl, edtdoseage_unit, edt1, edt2, edt_supply, cbxdoseage, DblCbxParent}, flag);
  if (flag) {
    edtll->SetEnabled(true);
  } else {
    edtdoseage_unit->SetText("");
    edt1->SetText("");
    edt2->SetText("");
  }
  edtyl->SetEnabled(false);
  cbxfee->SetEnabled(true);
}

// Writes the long/once radio choice into the current order. Item 0 sets flag "0" and item 1 sets
// flag "1". A top-level row also gets frequency ONCE or ALWAYS, while a child row (parent_no set)
// keeps its frequency. Any other index, such as -1, changes nothing but still leaves the row in
// edit state.
void TfrmMainInput::ApplyLongOnceChoice() {
  if (!grp_long_once->Enabled()) return;
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  if (a.State() == data::DataSetState::Browse) a.Edit();
  bool child = !a.FieldByName("parent_no").IsNull();
  if (grp_long_once->ItemIndex() == 0) {
    a.FieldByName("long_once_flag").SetAsString("0");
    if (!child) a.FieldByName("frequ_code").SetAsString("ONCE");
  } else if (grp_long_once->ItemIndex() == 1) {
    a.FieldByName("long_once_flag").SetAsString("1");
    if (!child) a.FieldByName("frequ_code").SetAsString("ALWAYS");
  }
}

void TfrmMainInput::ShowInputMethod() {
  static const char* const kCaptions[] = {"名称输入法: 拼音码", "名称输入法: 自定义码", "名称输入法: 代码",
                                          "名称输入法: 名称"};
  int method = edtyzname->InputMethod();
  // A method outside 0..3 falls back to 0, the first caption. The index is also kept in the
  // label's tag, and every unfocused TtwDBEditDD on the window gets the caption as its hint.
  if (method < 0 || method > 3) method = 0;
  lblHint->SetTag(method);
  lblHint->SetCaption(kCaptions[method]);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* e = dynamic_cast<TtwDBEditDD*>(Components(i));
    if (e && !e->Focused()) e->SetHint(kCaptions[method]);
  }
}

void TfrmMainInput::ToolButton1Click() {
  // Pending work is saved first: a refresh must not drop what the doctor wrote.
  auto& act = *dmYzInput->cdsActOrder;
  if (act.Active() && act.State() != data::DataSetState::Browse) act.Post();
  // A save that fails or is declined returns here, leaving both lists unreloaded with their
  // changes still pending.
  if (act.Active() && act.ChangeCount() > 0 && !SaveOrders()) return;
  for (data::ClientDataSet* set : {static_cast<data::ClientDataSet*>(dmYzInput->cdsActOrder),
                                   static_cast<data::ClientDataSet*>(dmYzInput->cdsBrowserOrder)}) {
    // Closing and reopening reads each open set again from the server with its current parameters.
    // A set that was closed stays closed.
    if (!set->Active()) continue;
    set->Close();
    set->Open();
  }
}

void TfrmMainInput::btnquitClick() { Close(); }

bool TfrmMainInput::HasUnsavedWork() const {
  auto& act = *dmYzInput->cdsActOrder;
  // A row merely put into edit state (a lookup edit entered) holds nothing to save.
  return !dataSaved || (act.Active() && ((act.State() != data::DataSetState::Browse && act.Modified()) ||
                                         act.ChangeCount() > 0));
}

void TfrmMainInput::FormClose(ui::CloseAction& action) {
  auto& state = EntryState();
  // Any answer but Yes keeps the window open (CloseAction None) and clears windowClosed.
  if (HasUnsavedWork() && ShowBox("数据没有保存，是否退出?", box::kHint, box::kYesNo) != box::kAnswerYes) {
    state.windowClosed = false;
    action = ui::CloseAction::None;
    return;
  }
  // On a confirmed close the base class's close runs first. The window is then always freed, the
  // browse set closed and the drug library released.
  TfrmChildprintForm::FormClose(action);
  action = ui::CloseAction::Free;
  if (dmYzInput->cdsBrowserOrder->Active()) dmYzInput->cdsBrowserOrder->Close();
  state.windowClosed = true;
  DrugLibraryRelease();
}

void TfrmMainInput::edt_doctorExit() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  // Only an order in status "1" must name its doctor. If it is left empty, a box is shown and the
  // focus goes back to the doctor edit; other states pass without a check.
  if (text::Trim(a.FieldByName("status_flag").AsString()) != "1") return;
  if (!text::Trim(a.FieldByName("order_doctor").AsString()).empty()) return;
  ShowBox("医生不能为空，请输入！", box::kHint, box::kOk);
  if (edt_doctor->CanFocus()) edt_doctor->SetFocus();
}

// Leaving the parent combo clears whatever filter the parent-order list had, so the full list is
// back for the next use.
void TfrmMainInput::DblCbxParentExit() { dmYzInput->cds_actorder_parent->SetFiltered(false); }

}  // namespace yz
