// The order lists' commands: the list menu (drug hint, poison sheet, drug case search on the
// web), the diagnosis search from the banner, the instruction saved into the instruction
// dictionary, and the colours of the order name's item list.
#include "authorize/authorize.h"
#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/desktop.h"
#include "framework/session.h"
#include "framework/showbox.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/menus.h"

namespace yz {

namespace {

// A drug's name for a web search: cut before its first bracket (full width, then plain).
std::string SearchName(std::string name) {
  for (const char* bracket : {"（", "("}) {
    size_t at = name.find(bracket);
    if (at != std::string::npos) name = name.substr(0, at);
  }
  return text::UrlEncode(text::Trim(name));
}

}  // namespace

void TfrmMainInput::BuildListCommands() {
  auto add = [this](ui::PopupMenu* menu, const char* name, const char* caption, std::function<void()> run) {
    auto* item = menu->Items().AddItem(caption, 0, [run](ui::Component&) { run(); });
    item->SetName(name);
  };
  add(Pmypts, "PmN1", "用药提示", [this] { PmN1Click(); });
  add(Pmypts, "PmN2", "打印毒麻药单", [this] { PrintPoisonSheet(); });
  add(Pmypts, "PmN3", "用药病例查询", [this] { PmN3Click(); });
  grd_BorwserOrder->SetPopupMenu(Pmypts);
  add(PMInstructionDict, "PmIdN1", "保存到字典", [this] { PmIdN1Click(); });
  btn_instruction->SetPopupMenu(PMInstructionDict);
  add(PmdiagSearch, "PmdiagSearchIe", "查询诊断", [this] { PmdiagSearchIeClick(); });
  // The new-order button's drop-down: prescribing rights asked for and revoked.
  add(PMAuthorize, "miAuthorize", "申请处方授权", [this] {
    if (!authorize->RequestAuthorization()) stext_info->SetCaption("授权被取消");
  });
  add(PMAuthorize, "CancleAuthorize", "撤销处方授权", [this] { authorize->RevokeGrantedAuthorizations(); });
  // The item list: a drug out of stock in red.
  grd_order->OnGetCellParams = [this](ui::DBGrid&, data::Field*, ui::Font& font, ui::Color&, ui::GridDrawState state) {
    auto& item = *dmYzInput->cds_order_zd;
    if (!item.Active() || item.IsEmpty()) return;
    data::Field* stock = item.FindField("库存");
    data::Field* own = item.FindField("自费");
    if (stock && !stock->IsNull() && stock->AsFloat() <= 0) font.Color = ui::clRed;
    else if (own && text::Trim(own->AsString()) == "0") font.Color = state & ui::gdSelected ? ui::clWhite : ui::clTeal;
  };
}

// The list the command works on: the browse list on the browse page, the edit list otherwise.
data::DataSet& TfrmMainInput::CommandList() {
  return EditPageShowing() ? static_cast<data::DataSet&>(*dmYzInput->cdsActOrder) : *dmYzInput->cdsBrowserOrder;
}

// "用药提示": the library's hint for the drug, beside the list's cell.
void TfrmMainInput::PmN1Click() {
  if (EditPageShowing()) ShowDrugHint(*dmYzInput->cdsActOrder, *grd_orderDir);
  else ShowDrugHint(*dmYzInput->cdsBrowserOrder, *grd_BorwserOrder);
}

// "用药病例查询": the drug's names searched on the web.
void TfrmMainInput::PmN3Click() {
  auto& dm = *dmYzInput;
  data::DataSet& list = CommandList();
  if (!list.Active() || list.IsEmpty() || text::Trim(list.FieldByName("Serial").AsString()) == "**") return;
  auto& drug = *dm.cdsypdict;
  drug.Close();
  drug.GetParams().ParamByName("sCode").SetAsString(text::Trim(list.FieldByName("order_code").AsString()));
  drug.GetParams().ParamByName("sSerial").SetAsString(text::Trim(list.FieldByName("Serial").AsString()));
  drug.Open();
  if (drug.IsEmpty()) return;
  std::string name1 = text::Trim(drug.FieldByName("drugname").AsString());
  std::string name2 = text::Trim(drug.FieldByName("print_name").AsString());
  if (name2.empty()) name2 = name1;
  OpenUrl(Session().settings.ill_net_search2 + SearchName(name1) + ";" + SearchName(name2));
}

// "查询诊断": the admission diagnosis searched on the web.
void TfrmMainInput::PmdiagSearchIeClick() {
  if (!cdsCurrentPatient->Active() || cdsCurrentPatient->IsEmpty()) return;
  data::Field* diag = cdsCurrentPatient->FindField("admiss_diag_name");
  std::string text = diag ? text::Trim(diag->AsString()) : std::string();
  if (text.empty()) return;
  OpenUrl(Session().settings.ill_net_search1 + text::UrlEncode(text));
}

// "保存到字典": the current order's instruction becomes an entry of the instruction dictionary
// with its search codes.
void TfrmMainInput::PmIdN1Click() {
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  if (!a.Active()) return;
  DetachOrderScroll();
  // The handler comes back whatever happens (also when there is no instruction to save).
  struct Reattach {
    TfrmMainInput* w;
    ~Reattach() { w->ReattachOrderScroll(); }
  } reattach{this};
  if (a.IsEmpty()) return;
  if (a.State() == data::DataSetState::Browse) a.Edit();
  a.Post();
  const std::string name = text::Trim(a.FieldByName("instruction").AsString());
  if (name.empty()) return;
  auto& found = dm.Query("select * from yz_comment_dict where name='" + text::QuoteSql(name) + "'");
  if (!found.IsEmpty()) {
    ShowBox("该嘱托名称已经存在,不能再保存", box::kHint, box::kOk);
    return;
  }
  auto& codes = *dm.dmcGetPy;
  codes.Disconnect();
  codes.Connect();
  VariantArray args{Variant(name), Variant(""), Variant(""), Variant(""), Variant("")};
  codes.Call("sGet_Code", args);
  codes.Disconnect();
  const std::string py = text::Upper(args.size() > 1 ? args[1].ToString() : "");
  const std::string d = text::Upper(args.size() > 2 ? args[2].ToString() : "");
  try {
    auto& sql = *dm.cdsSQL;
    sql.Close();
    sql.SetCommandText("insert into yz_comment_dict(name,py_code,d_code) values('" + text::QuoteSql(name) + "','" +
                       text::QuoteSql(py) + "','" + text::QuoteSql(d) + "')");
    sql.Execute();
  } catch (const std::exception&) {
    ShowBox("保存嘱托字典失败", box::kHint, box::kOk);
  }
}

}  // namespace yz
