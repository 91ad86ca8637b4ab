// The front end's self-check (yzhost --gui --gui-check DIR): works the entry window through
// the Qt widgets as a person does and checks that the widgets mirror the module.
#pragma once
#include <string>
#include <vector>

namespace yzgui {

class Front;

// Answers 0 when every check held, else 1; prints each failed check and the closing count.
int RunCheck(Front& front, const std::string& dir, const char* patient, const char* admission, const char* user);

// The controls of a window whose Qt widget shows something else than the module holds now
// (text, enabled, visible, bounds, grid cells), one line each; empty when all agree.
std::vector<std::string> MirrorDifferences(Front& front, const std::string& window);

}  // namespace yzgui
