// The entry window driven from the keyboard: the window sees each key before the focused
// control. Function keys are taken first (a key used there goes no further), then the Alt
// commands and the keys left over; each calls what its button calls, under the button's
// conditions.
#include "entry/mainform.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"

namespace yz {

namespace {

bool Usable(ui::Control* c) { return c->Enabled(); }

}  // namespace

void TfrmMainInput::WireKeys() {
  KeyPreview = true;
  OnShortCut = [this](ui::Form&, ui::Word& key, ui::ShiftState, bool& handled) { handled = FormShortCut(key); };
  OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState shift) { FormKeyDown(key, shift); };
  WirePrintCommands();
}

// The current edit row is still only entered (its state sorts before "2").
bool TfrmMainInput::CurrentRowEntered() const {
  auto& a = *dmYzInput->cdsActOrder;
  return a.Active() && !a.IsEmpty() && a.FieldByName("status_flag").AsString() < "2";
}

// The next store of the order name's list; the typed name is looked up again in it.
void TfrmMainInput::NextStoreChoice() {
  rgp_group_no->SetItemIndex((rgp_group_no->ItemIndex() + 1) % 3);
  if (rgp_group_no->OnClick) rgp_group_no->OnClick(*rgp_group_no);
  std::string typed = edtyzname->Text();
  edtyzname->ShowText("");
  edtyzname->ShowText(typed);
}

bool TfrmMainInput::FormShortCut(ui::Word key) {
  auto& a = *dmYzInput->cdsActOrder;
  const bool editPage = EditPageShowing();
  switch (key) {
    case ui::VK_F1:
      if (!editPage) return false;
      if (btnToBrowse->Enabled() && a.Active() && !a.IsEmpty() && !a.FieldByName("act_order_no").IsNull())
        btnToBrowseClick();
      return true;
    case ui::VK_F2:
      if (!Usable(btn_AddChildOrder)) return false;
      btn_AddChildOrderClick();
      return true;
    case ui::VK_F3:
      if (Session().settings.yz_frequence != "0") return false;
      if (CurrentRowEntered()) grp_long_once->SetItemIndex(grp_long_once->ItemIndex() == 1 ? 0 : 1);
      return true;
    case ui::VK_F4:
      if (!DBEdit14->ReadOnly()) btn_instructionClick();
      return true;
    case ui::VK_F5:
      if (!editPage) return false;
      BitBtn4Click();
      return true;
    case ui::VK_F6:
      if (!CurrentRowEntered()) return false;
      NextStoreChoice();
      return true;
    case ui::VK_F8:
      if (!Usable(btndelete)) return false;
      btndeleteClick();
      return true;
    case ui::VK_F9:
      if (!Usable(btnnew)) return false;
      btnnewClick();
      return true;
    case ui::VK_F10:
      if (!Usable(btnsave)) return false;
      btnsaveClick();
      return true;
    case ui::VK_F11:
      if (!Usable(btn_affirm)) return false;
      btn_affirmClick();
      return true;
    default:
      return false;
  }
}

void TfrmMainInput::FormKeyDown(ui::Word key, ui::ShiftState shift) {
  const bool alt = shift & ui::ssAlt;
  const bool editPage = EditPageShowing();
  if (alt && key == 'A' && Usable(btnnew)) btnnewClick();
  if (alt && key == 'S' && Usable(btnsave)) btnsaveClick();
  if (alt && key == 'C' && Usable(btn_affirm)) btn_affirmClick();
  if (alt && key == 'P' && Usable(btnprint)) btnprint->Click();
  if (alt && key == 'D' && Usable(btndelete)) btndeleteClick();
  if (alt && key == 'X' && Usable(btnquit)) {
    btnquitClick();
    return;  // the window may be gone
  }
  if (key == ui::VK_F1) btnToBrowseClick();
  if ((key == ui::VK_F2 || (alt && key == 'Q')) && editPage) btn_AddChildOrderClick();
  if (key == ui::VK_F9 && editPage) btnnewClick();
  if (key == ui::VK_F3) ShowIndicationHint();
  if (key == ui::VK_F5 || (alt && key == 'W')) BitBtn4Click();
  if (key == ui::VK_F6) NextStoreChoice();
  if (alt && key == 'L' && CurrentRowEntered()) NextStoreChoice();
}

}  // namespace yz
