// The loading splash shown while the entry window is made.
#pragma once
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

namespace yz {

class TfrmLogo : public ui::Form {
 public:
  explicit TfrmLogo(ui::Component* owner = nullptr);
  std::string ClassName() const override { return "TfrmLogo"; }
  ui::Panel *Panel1, *Panel2;
  ui::ProgressBar* ProgressBar1;
};

}  // namespace yz
