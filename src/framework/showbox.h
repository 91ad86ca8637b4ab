// The module's message box and a small text helper used everywhere.
#pragma once
#include <string>

namespace yz {

// Box types and button kinds of ShowBox, and its answers.
namespace box {
constexpr int kHint = 1;   // caption "提示", warning icon
constexpr int kError = 2;  // caption "错误", error icon
constexpr int kOk = 1, kOkCancel = 2, kYesNo = 3, kYesNoCancel = 4;
constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7;
}  // namespace box

// A box of type box::kHint or box::kError with the buttons of kind box::kOk ... kYesNoCancel;
// answers box::kAnswerOk, kAnswerCancel, kAnswerYes or kAnswerNo. Any other type or kind shows
// nothing and answers 0 (the values are the classic ones, so a stored number still works).
int ShowBox(const std::string& text, int type, int kind);
// A plain information box (the platform's ShowMessage).
void ShowPlain(const std::string& text);
// The last n characters of a text.
std::string RightText(const std::string& text, int n);

}  // namespace yz
