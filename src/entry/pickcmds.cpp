// The entry window's small pickers: the doctor's instruction from the dictionary, the text of
// an operation order, and the checks that follow a route taken from the route list.
#include "entry/mainform.h"
#include "entry/pickers.h"
#include "orders/dmyzinput.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace yz {

void TfrmMainInput::WirePickers() {
  btn_instruction->OnClick = [this](ui::Component&) { btn_instructionClick(); };
  // The route list's code and name columns (tag 128: code, name, pinyin, custom code, class).
  edt_supply->LookUpKeyField = "给药方式码";
  edt_supply->LookUpResultField = "给药方式名称";
  edt_supply->OnDBEditEnter = [this](ui::Component&) { Edt_supplyDBEditEnter(); };
}

void TfrmMainInput::btn_instructionClick() {
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || a.IsEmpty()) return;
  auto& dict = *dmYzInput->cds_yz_comment;
  // The dictionary is open only while the picker runs.
  struct CloseDictionary {
    data::DataSet& dict;
    ~CloseDictionary() { dict.Close(); }
  } closeDictionary{dict};
  dict.Close();
  dict.SetFiltered(false);
  dict.Open();
  ui::Owned<Tfrm_yz_instruction> picker(ui::Create<Tfrm_yz_instruction>(this, *dmYzInput));
  if (picker->ShowModal() != ui::mrOk || dict.IsEmpty()) return;
  std::string chosen = text::Trim(dict.FieldByName("name").AsString());
  if (a.State() == data::DataSetState::Browse) a.Edit();
  data::Field& instruction = a.FieldByName("instruction");
  std::string former = instruction.AsString();
  instruction.SetAsString(former.empty() ? chosen : former + "，" + chosen);
  a.Post();
}

std::string TfrmMainInput::ComposeOperationText(const std::string& itemName) {
  ui::Owned<Tqz_frmoperate> dialog(ui::Create<Tqz_frmoperate>(this, *dmYzInput, itemName));
  if (dialog->ShowModal() != ui::mrOk) return {};
  return dialog->ComposedText();
}

void TfrmMainInput::ShowBigPackageInfo(const std::string& orderCode) {
  stext_info->SetCaption("");
  auto& a = *dmYzInput->cdsActOrder;
  if (!a.Active() || text::Trim(orderCode).empty() || text::Trim(a.FieldByName("Serial").AsString()) == "**")
    return;
  auto& found = dmYzInput->Query(
      "select drug_spec from yp_dict where deleted_flag <> '1' and serial <> '00' and charge_code = '" +
      text::QuoteSql(text::Trim(orderCode)) + "'");
  if (found.IsEmpty())
    stext_info->SetCaption(a.FieldByName("order_name").AsString() + " 无大包装");
  else
    stext_info->SetCaption("大包装:" + found.FieldByName("drug_spec").AsString());
}

void TfrmMainInput::Edt_supplyDBEditEnter() {
  auto& a = *dmYzInput->cdsActOrder;
  data::DataSet* routes = edt_supply->ListSource() ? edt_supply->ListSource()->GetDataSet() : nullptr;
  if (!routes || !routes->Active() || routes->IsEmpty() || !a.Active()) return;
  data::Field* classField = routes->FindField("分类码");
  const std::string routeClass = classField ? text::Trim(classField->AsString()) : std::string();
  if (routeClass == "4") {
    ShowBigPackageInfo(a.FieldByName("order_code").AsString());
    if (a.State() == data::DataSetState::Browse) a.Edit();
    a.FieldByName("frequ_code").SetAsString("ONCE");
  }
  if (a.FieldByName("order_type").AsString() != "c" && routeClass == "1" &&
      ui::App().MessageBox("给药方式是否为口服", "提示", ui::MsgIcon::None, ui::mbYesNo) == ui::mrNo)
    SilentAbort();  // the route stays; the focus stays in the route edit and the list stays open
}

}  // namespace yz
