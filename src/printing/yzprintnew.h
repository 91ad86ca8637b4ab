// "新医嘱打印": previews and prints the patient's newly written orders through the new-order
// report. Before printing, the adjust panel filters the rows, marks the ones to keep and moves
// rows up or down; the kept rows, in that order, become the report's rows.
#pragma once
#include <string>

#include "framework/childprintform.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"

namespace yz {

class TfrmYzPrintNew : public TfrmChildprintForm {
 public:
  explicit TfrmYzPrintNew(ui::Component* owner);
  std::string ClassName() const override { return "TfrmYzPrintNew"; }

  // Set by the caller before showing.
  std::string PatientId;
  int AdmissTimes = 0;

  TClientDataSet *cdsPatientOrder, *cdsChangenew, *cdsChangeold;
  TDataSource* dtsChangenew;
  ui::Label *lblTitle, *lblNote;
  ui::ToolBar* tbrPrintNew;
  ui::ToolButton *tbnFind, *tbnPrint, *tbbPrintSet, *tbnFirst, *tbnUp, *tbnNext, *tbnEnd, *tbnFilter, *tbnClear,
      *tbnExit;
  ui::Panel* PnChange;
  ui::Label* lblFilter;
  ui::RadioGroup *rgLongOnce, *rgOrderType;
  ui::DBGrid* dbgChangeOrder;
  ui::Button *btnChangeUp, *btnChangeDown, *btnOk, *btnCancel, *btnSelect;

  void Find();   // tbnFind
  void Print();  // tbnPrint
  void OpenAdjust();
  void ApplyFilter();
  void ToggleMark();
  void SelectAll();
  void MoveUp();
  void MoveDown();
  void KeepMarked();  // btnOk
  void CancelAdjust();

 private:
  void SetHeading();
  void ShowRows();
  void Reinsert(const Variant& orderNo, const Variant& mark, bool append);
};

}  // namespace yz
