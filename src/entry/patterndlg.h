// "成组医嘱录入": the rows of a group template (or of a group being copied) offered with a tick
// each, the ordering doctor and the start time. The dialog writes no order; the entry window
// writes the ticked rows after OK.
#pragma once
#include <string>

#include "framework/components.h"
#include "framework/twdbeditdd.h"
#include "framework/twdbgriddd.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"

namespace yz {

class TdmYzInput;

class Tdlg_dlgyz_group_pattern : public ui::Form {
 public:
  Tdlg_dlgyz_group_pattern(ui::Component* owner, TdmYzInput& dm);
  std::string ClassName() const override { return "Tdlg_dlgyz_group_pattern"; }
  // Shows `doctorCode` as the doctor; true (it cannot fail).
  bool Prepare(const std::string& doctorCode);
  // The doctor confirmed by OK.
  const std::string& DoctorCode() const { return doctorCode_; }

  TClientDataSet *cdsDoctor, *cdsZd;
  TDataSource *dtsDoctor, *dtsZd;
  TDCOMConnection* dmcZd;
  ui::Label *lblDoctor, *lblStart;
  TtwDBEditDD* edtName;
  ui::MaskEdit* edt_StartTime;
  ui::Button *btnSelect, *btnOK, *btnCancel;
  ui::DBGrid* grd_group_pattern;

 private:
  void btnSelectClick();
  void btnOKClick();
  TdmYzInput& dm_;
  std::string doctorCode_;
};

}  // namespace yz
