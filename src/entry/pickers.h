// The entry window's small pickers: the doctor's instruction chosen from the instruction
// dictionary, and the text of an operation order composed from a time slot and an
// anaesthesia method. Each is made for one use and freed when it closes.
#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"

namespace yz {

class TdmYzInput;

// "医生嘱托录入窗口": the instruction dictionary (open while the picker runs), filtered by the
// typed beginning of its pinyin or custom code. OK leaves the chosen row current.
class Tfrm_yz_instruction : public ui::Form {
 public:
  Tfrm_yz_instruction(ui::Component* owner, TdmYzInput& dm);
  std::string ClassName() const override { return "Tfrm_yz_instruction"; }

  ui::Label* lbl_condition;
  ui::Edit* edt_comment_filter;
  ui::RadioGroup* rgp_condition;
  ui::Button *btn_ok, *btn_cancel;
  ui::DBGrid* grd_yz_commnet;

 private:
  void FilterChanged();
  TdmYzInput& dm_;
};

// "手术医嘱录入": an operation time and an anaesthesia method (or none, the blank row) for the
// operation item. OK composes "(time)method, item"; leaving with "放弃&E" composes nothing.
class Tqz_frmoperate : public ui::Form {
 public:
  Tqz_frmoperate(ui::Component* owner, TdmYzInput& dm, std::string itemName);
  std::string ClassName() const override { return "Tqz_frmoperate"; }
  // The composed text; empty unless the dialog was confirmed.
  const std::string& ComposedText() const { return composed_; }

  ui::Label *lbl_optime, *lbl_hint;
  ui::ComboBox* cbx_optime;
  ui::DBGrid* DBGrid1;
  ui::Button *btn_ok, *btn_cancel;

 private:
  void Confirm();
  TdmYzInput& dm_;
  std::string itemName_, composed_;
};

}  // namespace yz
