// The indication hint: the diseases a drug is indicated for, shown beside the entry window
// without blocking it; a click, a double click or F3 closes it.
#pragma once
#include <string>

#include "framework/components.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

namespace yz {

class Tfrm_dlgFitIcdHint : public ui::Form {
 public:
  Tfrm_dlgFitIcdHint(ui::Component* owner, const std::string& name, const std::string& code);
  std::string ClassName() const override { return "Tfrm_dlgFitIcdHint"; }
  // The drug has indications (otherwise the window is not to be shown).
  bool Found() const { return found_; }

  TDCOMConnection* dmcFit;
  TClientDataSet* cdsFit;
  ui::Label* Label1;
  ui::ListBox* hint_icdname;

 private:
  bool found_ = false;
};

}  // namespace yz
