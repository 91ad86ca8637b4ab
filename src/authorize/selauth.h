// "授权处理": a junior doctor asks a senior doctor for drug rights for a limited time (the senior
// doctor types his or her password on the junior's workstation), or the senior doctor revokes
// rights he or she granted.
#pragma once
#include <string>

#include "framework/components.h"
#include "framework/twdbeditdd.h"
#include "framework/twdbgriddd.h"
#include "platform/base/datetime.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/forms.h"

namespace yz {

class TfrmSelAuthDoctor : public ui::Form {
 public:
  // `revoke` opens on the revoke page, filled with the user's running grants.
  TfrmSelAuthDoctor(ui::Component* owner, bool revoke);
  std::string ClassName() const override { return "TfrmSelAuthDoctor"; }

  // The request's results after OK.
  const std::string& DoctorCode() const { return doctorCode_; }
  DateTime BeginResult() const { return beginResult_; }
  DateTime EndResult() const { return endResult_; }
  const std::string& GrantedClass() const { return grantedClass_; }
  const std::string& GrantedLevel() const { return grantedLevel_; }

  TDCOMConnection *dmcDict, *dcmLogin;
  TClientDataSet *cdsDoctor, *cdsDict, *cdsSql, *cdsAuthoriz;
  TDataSource *dtsDoctor, *dtsDict, *dtsAuthoriz;
  ui::PageControl* pgcAuth;
  ui::TabSheet *tb1, *tb2;
  TtwDBEditDD* edtDoctor;
  ui::Edit* edtPWD;
  ui::DateTimePicker *dtpBegin, *dtpEnd;
  ui::Button *btnOK, *btnCancel, *btnRevoke, *btnExit;
  ui::DBGrid* dbgCancle;

  void LoadGrantedAuthorizations();

 private:
  void SetDefaultTimes();
  void DoctorChosen();
  bool CheckDuration();
  bool CheckPassword();
  void btnOKClick();
  void btnRevokeClick();
  bool chosen_ = false;
  std::string login_, doctorCode_, grantedClass_, grantedLevel_;
  DateTime beginResult_, endResult_;
};

}  // namespace yz
