// The entry window's small dialogs: the unconfirmed-items prompt shown when a patient is
// opened, and the newborn picker of a bed shared by a mother and her newborns.
#pragma once
#include <string>

#include "framework/components.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"

namespace yz {

// "未确认项目提示窗口": the stay's entered, unconfirmed orders.
class TdlgCheck : public ui::Form {
 public:
  explicit TdlgCheck(ui::Component* owner);
  ~TdlgCheck() override;
  std::string ClassName() const override { return "TdlgCheck"; }
  // Opens the unconfirmed items of the stay; true when there are some (then show it).
  bool LoadUnconfirmed(const std::string& patientId, int admissTimes);

  TDCOMConnection* dmcCheck;
  TClientDataSet* cdsCheck;
  TDataSource* dtsCheck;
  ui::DBGrid* grdCheck;
  ui::Button* btnExit;
};

// The newborn picker: the rows of a shared bed; the row current at closing is the patient.
class TfrmChooseBabyNew : public ui::Form {
 public:
  TfrmChooseBabyNew(ui::Component* owner, data::DataSource* patients);
  std::string ClassName() const override { return "TfrmChooseBabyNew"; }

  ui::DBGrid* grd1;
  ui::Button* btnOk;
};

}  // namespace yz
