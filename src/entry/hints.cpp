// The drug-knowledge library in the entry window: the save button's menus (knowledge base
// topics, manual check, drug research, the automatic check after a save), the check command
// and its result pictures in the compact order list, the list commands, and the indication
// hint window. A command whose entry point the library lacks does nothing.
#include "entry/hints.h"

#include "entry/mainform.h"
#include "orders/rows.h"
#include "framework/session.h"
#include "knowledge/druglibrary.h"
#include "orders/dmyzinput.h"
#include "platform/base/text.h"
#include "platform/ui/menus.h"

#include <charconv>
#include <optional>

namespace yz {

namespace {

using knowledge::Entry;

knowledge::DrugLibrary& Lib() { return knowledge::Library(); }
bool Has(Entry e) { return Lib().Has(e); }

// The row being written in the single-order set takes the order's values of the same names.
void CopyOrderFields(data::DataSet& single, data::DataSet& order) {
  for (int i = 0; i < single.FieldCount(); ++i) {
    data::Field& to = single.FieldAt(i);
    if (!to.IsData()) continue;
    if (data::Field* from = order.FindField(to.FieldName())) to.SetAsString(from->AsString());
  }
}

// The single-order set's current row (a new one when it has none) takes the order's values.
void FillSingleOrder(data::DataSet& single, data::DataSet& order) {
  if (!single.Active()) single.CreateDataSet();
  if (single.IsEmpty()) single.Append();
  else single.Edit();
  CopyOrderFields(single, order);
  single.Post();
}

}  // namespace

// ---------------------------------------------------------------- the menus

void TfrmMainInput::BuildHintMenus() {
  struct Item {
    const char* name;
    const char* caption;
    int tag;
    int level;  // 0 first level, 1 under 知识库, 2 under 专项信息
    enum { Topic, Check, Toggle, Sub, Plain } kind;
  } items[] = {
      {"mnYpHint2", "", 0, 0, Item::Plain},
      {"mnAutoCheck", "住院医生工作站保存自动审查", 1, 0, Item::Toggle},
      {"N26", "-", 0, 0, Item::Plain},
      {"mnKnowledgeBase", "知识库", 0, 0, Item::Sub},
      {"mnYpHint1", "临床药物信息参考", 101, 1, Item::Topic},
      {"N28", "药品说明书", 102, 1, Item::Topic},
      {"N29", "病人用药教育", 103, 1, Item::Topic},
      {"N30", "中国药典", 107, 1, Item::Topic},
      {"N31", "检验值", 104, 1, Item::Topic},
      {"N39", "-", 0, 1, Item::Plain},
      {"N32", "专项信息", 30, 1, Item::Sub},
      {"N43", "药物-药物相互作用", 201, 2, Item::Topic},
      {"N44", "药物-食物相互作用", 202, 2, Item::Topic},
      {"N45", "国内注射剂体外配伍", 203, 2, Item::Topic},
      {"N46", "国外注射剂体外配伍", 204, 2, Item::Topic},
      {"N47", "禁忌症", 205, 2, Item::Topic},
      {"N48", "副作用", 206, 2, Item::Topic},
      {"N49", "老年人用药", 207, 2, Item::Topic},
      {"N50", "儿童用药", 208, 2, Item::Topic},
      {"N51", "妊娠期用药", 209, 2, Item::Topic},
      {"N52", "哺乳期用药", 210, 2, Item::Topic},
      {"N33", "药物信息中心", 106, 1, Item::Topic},
      {"N41", "-", 0, 1, Item::Plain},
      {"N34", "药品配对信息", 13, 1, Item::Topic},
      {"N35", "给药途径配对信息", 14, 1, Item::Topic},
      {"N36", "医院药品信息", 15, 1, Item::Topic},
      {"N53", "-", 0, 1, Item::Plain},
      {"N37", "系统设置", 11, 1, Item::Topic},
      {"N38", "过敏史/病生状态管理", 22, 1, Item::Topic},
      {"N40", "单药警告6", 6, 1, Item::Check},
      {"N42", "帮助", 301, 1, Item::Topic},
      {"N27", "-", 0, 0, Item::Plain},
      {"mnManuCheck", "手工审查", 3, 0, Item::Check},
      {"mnDrugResearch", "用药研究", 12, 0, Item::Check},
  };
  ui::MenuItem* parents[3] = {&ppYpHint->Items(), nullptr, nullptr};
  for (const Item& it : items) {
    auto* item = new ui::MenuItem(this);
    item->SetName(it.name);
    item->Caption = it.caption;
    item->SetTag(it.tag);
    parents[it.level]->Add(item);
    if (it.kind == Item::Sub) parents[it.level + 1] = item;
    int tag = it.tag;
    if (it.kind == Item::Topic) item->OnClick = [tag](ui::Component&) { Lib().KnowledgeBase(tag); };
    if (it.kind == Item::Check) item->OnClick = [this, tag](ui::Component&) { RunDrugCheck(tag); };
    if (it.kind == Item::Toggle) {
      item->Checked = true;
      item->OnClick = [item](ui::Component&) { item->Checked = !item->Checked(); };
    }
    if (std::string(it.name) == "N40") item->Enabled = false;
  }
  mnAutoCheck = ppYpHint->Items().Find("住院医生工作站保存自动审查");
  mnKnowledgeBase = ppYpHint->Items().Find("知识库");
  ppYpHint->OnPopup = [this](ui::Component&) { ppYpHintPopup(); };

  struct Command {
    const char* name;
    const char* caption;
    int command;
  } commands[] = {{"mniYpFx", "配伍分析", 1}, {"mniYpTs", "药品提示", 2}, {"mniQuery", "知识库", 3},
                  {"mniClearAlert", "清除警示", 4}};
  for (const Command& c : commands) {
    int command = c.command;
    auto* item = ppmywzx->Items().AddItem(c.caption, 0, [this, command](ui::Component&) { DrugListCommand(command); });
    item->SetName(c.name);
  }
  ppmywzx->OnPopup = [this](ui::Component&) {
    auto& a = *dmYzInput->cdsActOrder;
    if (a.Active() && !a.IsEmpty())
      if (ui::MenuItem* ts = ppmywzx->Items().Find("药品提示"))
        ts->Caption = "药品提示[" + text::Trim(a.FieldByName("order_name").AsString()) + "]";
  };
  grd_orderDir->OnDrawColumnCell = [this](ui::DBGrid& grid, const ui::Rect& rect, int, ui::GridColumn& column,
                                          ui::GridDrawState) {
    auto& a = *dmYzInput->cdsActOrder;
    if (column.FieldName != "ypts_check" || !a.Active() || a.IsEmpty() || !column.Visible) return;
    PaintCheckPicture(grid, rect, a.FieldByName("ypts_check").AsString(), ui::clGray);
  };
  grd_orderDir->OnCellClick = [this](ui::DBGrid&, ui::GridColumn& column) {
    auto& a = *dmYzInput->cdsActOrder;
    if (column.FieldName == "ypts_check" && a.Active() && !a.IsEmpty()) Lib().SetWarnDrug(WholeNumberText(a.FieldByName("act_order_no")));
  };
}

// A check result's picture at the cell's corner; a text that is no picture index of the list
// paints an empty square of `empty`.
void TfrmMainInput::PaintCheckPicture(ui::DBGrid& grid, const ui::Rect& rect, const std::string& value,
                                      ui::Color empty) {
  ui::Canvas& canvas = grid.GetCanvas();
  std::string text = text::Trim(value);
  int index = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size() && index >= 0 &&
      index < imgCheckResult->Count()) {
    canvas.Draw(rect.Left, rect.Top, *imgCheckResult, index);
    return;
  }
  canvas.BrushColor = empty;
  canvas.FillRect(ui::Rect{rect.Left, rect.Top, rect.Left + imgCheckResult->Width, rect.Top + imgCheckResult->Height});
}

void TfrmMainInput::ppYpHintPopup() {
  if (!Has(Entry::YPZySetQueryDrug)) return;
  auto& a = *dmYzInput->cdsActOrder;
  const bool editing = EditPageShowing();
  for (const char* name : {"知识库", "手工审查", "用药研究"})
    if (ui::MenuItem* item = ppYpHint->Items().Find(name)) item->Enabled = editing;
  if (!a.Active() || a.IsEmpty() || text::Trim(a.FieldByName("Serial").AsString()) == "**") {
    mnKnowledgeBase->Enabled = false;
    return;
  }
  mnKnowledgeBase->Enabled = true;
  mnKnowledgeBase->Caption = "知识库[" + text::Trim(a.FieldByName("order_name").AsString()) + "]";
  auto& single = *dmYzInput->cdsSingleOrder;
  FillSingleOrder(single, a);
  Lib().YPZySetQueryDrug(single.Data());
  // Each command the library offers for this drug is enabled, the others not.
  auto offer = [](ui::MenuItem* item) {
    if (item->Tag() != 0 && !item->IsSeparator()) item->Enabled = Lib().GetCheckEnable(item->Tag()).value_or(false);
  };
  ui::MenuItem& root = ppYpHint->Items();
  for (int i = 0; i < root.Count(); ++i) {
    ui::MenuItem* item = root.Items(i);
    if (item->Count() == 0) {
      offer(item);
    } else {
      for (int j = 0; j < item->Count(); ++j) offer(item->Items(j));
    }
  }
}

// ---------------------------------------------------------------- checks

void TfrmMainInput::RunDrugCheck(int code) {
  if (!Has(Entry::YpZySave)) return;
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  if (!a.Active()) return;
  if (a.State() != data::DataSetState::Browse) a.Post();
  QuietWalk quiet(*this);
  // The orders sent: every row with a name, the row the walk ends on named as the current one.
  auto& single = *dm.cdsSingleOrder;
  if (single.Active()) single.Close();
  single.CreateDataSet();
  std::string current;
  {
    data::CursorGuard hold(a);
    for (a.First(); !a.Eof(); a.Next()) {
      if (text::Trim(a.FieldByName("order_name").AsString()).empty()) continue;
      single.Append();
      CopyOrderFields(single, a);
      single.Post();
      current = WholeNumberText(a.FieldByName("act_order_no"));
    }
  }
  Lib().YpZySave(cdsCurrentPatient->Data(), single.Data(), current);
  Lib().PassDoCommand(code);
  if (code == 1 || code == 2 || code == 3 || code == 33 || code == 34) {
    data::DataSet& list = EditPageShowing() ? static_cast<data::DataSet&>(a) : *dm.cdsBrowserOrder;
    if (list.Active()) {
      // Only the internal result is written: the save rules stay out of it, so a check never
      // leaves a change to save.
      data::HeldEvent scroll(list.AfterScroll), rules(list.BeforePost), posted(list.AfterPost);
      data::CursorGuard hold(list);
      for (list.First(); !list.Eof(); list.Next()) {
        if (text::Trim(list.FieldByName("Serial").AsString()) == "**") continue;
        std::optional<int> result = Lib().GetCheckResult(WholeNumberText(list.FieldByName("act_order_no")));
        if (!result) break;
        list.Edit();
        list.FieldByName("ypts_check").SetAsInteger(*result);
        list.Post();
      }
    }
  }
}

// The check a save runs when the automatic check is on.
void TfrmMainInput::AutoCheckAfterSave() {
  if (!mnAutoCheck || !mnAutoCheck->Checked()) return;
  if (Has(Entry::KnowledgeBase)) RunDrugCheck(mnAutoCheck->Tag());
  else if (Has(Entry::YpZyClearAlert)) DrugListCommand(0);
}

void TfrmMainInput::DrugListCommand(int command) {
  auto& dm = *dmYzInput;
  auto& a = *dm.cdsActOrder;
  if (!a.Active() || a.IsEmpty() || !cdsCurrentPatient->Active()) return;
  const std::string no = WholeNumberText(a.FieldByName("act_order_no"));
  switch (command) {
    case 0:
      Lib().YpZySave(cdsCurrentPatient->Data(), a.Data(), no);
      break;
    case 1:
      Lib().YpZyFx(cdsCurrentPatient->Data(), a.Data(), no);
      break;
    case 2:
      ShowDrugHint(a, *grd_orderDir);
      break;
    case 3:
      Lib().YpZyForm(cdsCurrentPatient->Data(), a.Data(), no);
      break;
    case 4:
      Lib().YpZyClearAlert();
      break;
    default:
      break;
  }
}

// The library's hint for the drug on the list's current row, beside the grid's current cell
// (nothing for a treatment item).
void TfrmMainInput::ShowDrugHint(data::DataSet& list, ui::DBGrid& grid) {
  if (!Has(Entry::YpZyTs) || !list.Active() || list.IsEmpty() || Trimmed(list, "Serial") == "**") return;
  auto& single = *dmYzInput->cdsSingleOrder;
  FillSingleOrder(single, list);
  ui::Rect r = grid.ScreenCellRect(grid.SelectedIndex(), grid.Row());
  Lib().YpZyTs(cdsCurrentPatient->Data(), single.Data(), WholeNumberText(list.FieldByName("act_order_no")), r.Left,
               r.Top, r.Right, r.Bottom);
}

// ---------------------------------------------------------------- indication hint

// The indication hint for the item chosen in the list (while it is dropped down and the name
// field has the focus) or else for the current order, when it is a drug.
void TfrmMainInput::ShowIndicationHint() {
  auto& dm = *dmYzInput;
  std::string name, code;
  auto& item = *dm.cds_order_zd;
  if (grd_order->Visible() && edtyzname->Focused() && item.Active() && !item.IsEmpty()) {
    if (text::Trim(item.FieldByName("药品序列号").AsString()) == "**") return;
    name = item.FieldByName("医嘱名").AsString();
    code = item.FieldByName("医嘱码").AsString();
  } else {
    auto& a = *dm.cdsActOrder;
    if (!a.Active() || a.IsEmpty() || text::Trim(a.FieldByName("Serial").AsString()) == "**") return;
    name = a.FieldByName("order_name").AsString();
    code = a.FieldByName("order_code").AsString();
  }
  auto* hint = ui::Create<Tfrm_dlgFitIcdHint>(this, text::Trim(name), text::Trim(code));
  if (!hint->Found()) {
    hint->Free();
    return;
  }
  hint->Show();
}

Tfrm_dlgFitIcdHint::Tfrm_dlgFitIcdHint(ui::Component* owner, const std::string& name, const std::string& code)
    : ui::Form(owner) {
  SetName("frm_dlgFitIcdHint");
  SetCaption("提示");
  SetBorderStyle(ui::BorderStyle::ToolWindow);
  SetBounds(0, 0, 300, 200);
  dmcFit = new TDCOMConnection(this, "dmcFit", "qz_DataCom.qz_YzData");
  cdsFit = new TClientDataSet(this, "cdsFit");
  cdsFit->Bind(dmcFit, "dspFitIcd");
  cdsFit->GetParams().Add(data::Param("code", data::FieldType::String, Variant(code)));
  Label1 = ui::Add<ui::Label>(this, this, "Label1", {8, 8, 280, 14});
  hint_icdname = ui::Add<ui::ListBox>(this, this, "hint_icdname", {8, 28, 280, 160});
  cdsFit->Open();
  found_ = !cdsFit->IsEmpty();
  if (found_) {
    Label1->SetCaption(name + " 适应以下疾病：");
    std::vector<std::string> lines;
    for (cdsFit->First(); !cdsFit->Eof(); cdsFit->Next())
      lines.push_back(" " + text::Trim(cdsFit->FieldByName("icd_name").AsString()));
    hint_icdname->Items = std::move(lines);
    hint_icdname->SetItemIndex(0);
  }
  auto close = [this](ui::Component&) { Close(); };
  OnClick = close;
  OnDblClick = close;
  Label1->OnClick = close;
  Label1->OnDblClick = close;
  hint_icdname->OnKeyDown = [this](ui::Component&, ui::Word& key, ui::ShiftState) {
    if (key == ui::VK_F3) Close();
  };
  OnClose = [this](ui::Form&, ui::CloseAction& action) {
    dmcFit->Disconnect();
    action = ui::CloseAction::Free;
  };
}

}  // namespace yz
