/*
 * Holds two modal pickers that work on datasets owned by TdmYzInput. The instruction picker shows
 * cds_yz_comment and filters it while the user types, matching the start of either the pinyin code
 * or the custom code. Enter or OK closes it with mrOk and leaves the chosen row current for the
 * caller to read. The operation dialog fills a combo with the time slots, lists the anaesthesia
 * methods with one blank row added, and on Confirm composes the order text from the time, the
 * method and the item name. Neither picker writes an order.
 */
#include "entry/pickers.h"

#include "orders/dmyzinput.h"
#include "platform/base/text.h"

namespace yz {

namespace {
// The filter edit keeps Up and Down for walking the list (not for moving the focus).
class FilterEdit : public ui::Edit {
 public:
  using ui::Edit::Edit;
  // Answering true for Up and Down keeps the form from using those keys to move the focus, so the
  // edit's OnKeyDown gets them and moves the dictionary cursor.
  bool WantsKey(ui::Word key) const override {
    return key == ui::VK_UP || key == ui::VK_DOWN || ui::Edit::WantsKey(key);
  }
};
}  // namespace

// ---------------------------------------------------------------- instruction picker

Tfrm_yz_instruction::Tfrm_yz_instruction(ui::Component* owner, TdmYzInput& dm) : ui::Form(owner), dm_(dm) {
  SetName("frm_yz_instruction");
  SetCaption("医生嘱托录入窗口");
  SetBorderStyle(ui::BorderStyle::Dialog);
  SetBounds(0, 0, 420, 320);
  SetPosition(ui::Position::MainFormCenter);
  lbl_condition = ui::Add<ui::Label>(this, this, "lbl_condition", {8, 12, 70, 14}, "检索条件：  ");
  edt_comment_filter = ui::Add<FilterEdit>(this, this, "edt_comment_filter", {80, 8, 120, 21});
  rgp_condition = ui::Add<ui::RadioGroup>(this, this, "rgp_condition", {208, 0, 200, 36});
  rgp_condition->Items = {"拼音码", "自定义码"};
  rgp_condition->Columns = 2;
  // Pinyin code is the column searched until the user picks the other item.
  rgp_condition->SetItemIndex(0);
  btn_ok = ui::Add<ui::Button>(this, this, "btn_ok", {240, 284, 80, 26}, "确认(&P)");
  btn_ok->ModalResult = ui::mrOk;
  btn_cancel = ui::Add<ui::Button>(this, this, "btn_cancel", {328, 284, 80, 26}, "取消(&C)");
  btn_cancel->ModalResult = ui::mrCancel;
  grd_yz_commnet = ui::Add<ui::DBGrid>(this, this, "grd_yz_commnet", {8, 40, 400, 236});
  grd_yz_commnet->SetDataSource(dm.dts_yz_comment);
  grd_yz_commnet->ReadOnly = true;
  grd_yz_commnet->AddColumn("name", "嘱托内容", 200);
  grd_yz_commnet->AddColumn("py_code", "拼音码", 80);
  grd_yz_commnet->AddColumn("d_code", "自定义码", 80);

  edt_comment_filter->OnChange = [this](ui::Component&) { FilterChanged(); };
  rgp_condition->OnClick = [this](ui::Component&) {
    // Switching the column clears the text; its OnChange then removes the filter, so the list
    // restarts unfiltered under the new column.
    edt_comment_filter->SetText("");
    if (edt_comment_filter->CanFocus()) edt_comment_filter->SetFocus();
  };
  // Up and Down walk the list from the filter edit; Enter there or in the list confirms.
  edt_comment_filter->OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    auto& dict = *dm_.cds_yz_comment;
    if (key == ui::VK_UP || key == ui::VK_DOWN) {
      // Moving the dataset moves the grid's highlight too. The key is zeroed so the edit's caret
      // does not move as well.
      if (dict.Active()) key == ui::VK_UP ? dict.Prior() : dict.Next();
      key = 0;
    } else if (key == ui::VK_RETURN) {
      key = 0;
      SetModalResult(ui::mrOk);
    }
  };
  grd_yz_commnet->OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    if (key != ui::VK_RETURN) return;
    key = 0;
    SetModalResult(ui::mrOk);
  };
}

// The typed text, in upper case, is the beginning of the chosen code; no text shows all.
void Tfrm_yz_instruction::FilterChanged() {
  // Typing "ab" first rewrites the text to "AB"; that SetText fires OnChange again, and this
  // second run filters with py_code like 'AB%'.
  std::string typed = text::Upper(edt_comment_filter->Text());
  if (typed != edt_comment_filter->Text()) {
    edt_comment_filter->SetText(typed);  // the change that follows filters
    return;
  }
  auto& dict = *dm_.cds_yz_comment;
  if (!dict.Active()) return;
  if (typed.empty()) {
    dict.SetFiltered(false);
    return;
  }
  // Item 1 searches the custom code; any other index, including 0, searches the pinyin code.
  const char* column = rgp_condition->ItemIndex() == 1 ? "d_code" : "py_code";
  dict.SetFilter(std::string(column) + " like '" + text::QuoteSql(typed) + "%'");
  dict.SetFiltered(true);
}

// ---------------------------------------------------------------- operation dialog

Tqz_frmoperate::Tqz_frmoperate(ui::Component* owner, TdmYzInput& dm, std::string itemName)
    : ui::Form(owner), dm_(dm), itemName_(std::move(itemName)) {
  SetName("qz_frmoperate");
  SetCaption("手术医嘱录入");
  SetBorderStyle(ui::BorderStyle::Dialog);
  SetBounds(0, 0, 440, 300);
  SetPosition(ui::Position::MainFormCenter);
  lbl_optime = ui::Add<ui::Label>(this, this, "lbl_optime", {8, 12, 60, 14}, "手术时间");
  cbx_optime = ui::Add<ui::ComboBox>(this, this, "cbx_optime", {72, 8, 120, 21});
  cbx_optime->Style = ui::ComboStyle::DropDownList;
  lbl_hint = ui::Add<ui::Label>(this, this, "lbl_hint", {8, 40, 240, 14}, "提示:单击鼠标选择麻醉方式");
  DBGrid1 = ui::Add<ui::DBGrid>(this, this, "DBGrid1", {8, 58, 420, 190});
  DBGrid1->SetDataSource(dm.dts_mzfs);
  DBGrid1->ReadOnly = true;
  DBGrid1->AddColumn("code", "麻醉方式代码", 90);
  DBGrid1->AddColumn("name", "麻醉方式名称", 140);
  DBGrid1->AddColumn("d_code", "自定义码", 80);
  DBGrid1->AddColumn("py_code", "拼音码", 80);
  btn_ok = ui::Add<ui::Button>(this, this, "btn_ok", {260, 258, 80, 26}, "确认&Y");
  btn_ok->OnClick = [this](ui::Component&) { Confirm(); };
  btn_cancel = ui::Add<ui::Button>(this, this, "btn_cancel", {348, 258, 80, 26}, "放弃&E");
  btn_cancel->ModalResult = ui::mrCancel;

  // The time slots, the first chosen.
  auto& times = *dm.cds_operatetime;
  times.Close();
  times.Open();
  std::vector<std::string> slots;
  // Each slot row gives one combo item, in the dataset's order.
  for (times.First(); !times.Eof(); times.Next()) slots.push_back(times.FieldByName("手术时间").AsString());
  cbx_optime->Items = std::move(slots);
  if (!cbx_optime->Items.empty()) cbx_optime->SetItemIndex(0);
  // The methods and a blank one for none (kept in this copy only).
  auto& methods = *dm.cds_mzfs;
  methods.Close();
  methods.Open();
  methods.Append();
  // A name of one space gives a row the user can click for no method; Confirm then composes "(T) ,
  // I" for time T and item I.
  methods.FieldByName("name").SetAsString(" ");
  methods.Post();
}

void Tqz_frmoperate::Confirm() {
  // With a drop-down-list combo, the text is empty only when no slot was loaded or none is
  // selected.
  std::string time = text::Trim(cbx_optime->Text());
  if (time.empty()) {
    ui::App().MessageBox("请选取手术时间", "警告", ui::MsgIcon::Warning, ui::mbOK);
    return;
  }
  auto& methods = *dm_.cds_mzfs;
  std::string method = methods.Active() && !methods.IsEmpty() ? methods.FieldByName("name").AsString() : "";
  composed_ = "(" + time + ")" + method + ", " + itemName_;
  SetModalResult(ui::mrOk);
}

}  // namespace yz
