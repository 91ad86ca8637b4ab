/*
 * Maps the module's box types and button kinds onto the platform message box and returns the
 * platform's answer. It also offers a plain message and a cut of a text's right end.
 */
#include "framework/showbox.h"

#include "platform/base/text.h"
#include "platform/ui/forms.h"

namespace yz {

int ShowBox(const std::string& text, int type, int kind) {
  const char* caption;
  ui::MsgIcon icon;
  switch (type) {
    case box::kHint: caption = "提示"; icon = ui::MsgIcon::Warning; break;
    case box::kError: caption = "错误"; icon = ui::MsgIcon::Error; break;
    // An unknown type returns 0 before any box is built or shown.
    default: return 0;
  }
  unsigned buttons;
  switch (kind) {
    case box::kOk: buttons = ui::mbOK; break;
    case box::kOkCancel: buttons = ui::mbOKCancel; break;
    case box::kYesNo: buttons = ui::mbYesNo; break;
    case box::kYesNoCancel: buttons = ui::mbYesNoCancel; break;
    // An unknown button kind also returns 0 without showing anything.
    default: return 0;
  }
  return ui::App().MessageBox(text, caption, icon, buttons);
}

void ShowPlain(const std::string& text) { ui::App().ShowMessage(text); }

std::string RightText(const std::string& text, int n) {
  // A zero or negative count gives an empty text and is never cast to a huge size_t.
  if (n <= 0) return "";
  return text::Right(text, static_cast<size_t>(n));
}

}  // namespace yz
