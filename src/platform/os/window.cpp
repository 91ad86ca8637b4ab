/*
 * Keeps a table of window handles for the whole process, each mapping to an owner object pointer,
 * a class name and a parent handle. Handles are numbered upward from 0x100 and are not handed out
 * again, because next only grows. ReleaseHandle removes an entry and detaches its children.
 * SendMessage delivers nothing: it records each call in a list that SentMessages reads back and
 * ClearSentMessages empties.
 */
#include "platform/os/window.h"

#include <map>

#include "platform/base/error.h"

namespace yz::os {
namespace {

struct Window {
  void* object = nullptr;
  std::string className;
  HWND parent = 0;
};

struct Registry {
  std::map<HWND, Window> windows;
  // Numbering starts above zero, so 0 stays free to mean "no window" or "no parent".
  HWND next = 0x100;
  std::vector<SentMessage> sent;
};

// Never destroyed: windows still open at process exit are freed by exit handlers that may run
// after this file's statics would have gone.
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

Window& Find(HWND h) {
  auto it = Reg().windows.find(h);
  // Unknown handles throw here, which is how SetParent checks both of its arguments.
  if (it == Reg().windows.end()) throw Error("Invalid window handle " + std::to_string(h));
  return it->second;
}

}  // namespace

HWND AllocateHandle(void* object, std::string className) {
  HWND h = Reg().next++;
  // A host window from CreateHostWindow has a null object, so HandleObject returns null for it as
  // well as for an unknown handle.
  Reg().windows[h] = Window{object, std::move(className), 0};
  return h;
}

void ReleaseHandle(HWND h) {
  auto& w = Reg().windows;
  w.erase(h);
  // Children of the released window are not removed; they only lose their parent.
  for (auto& [k, v] : w)
    if (v.parent == h) v.parent = 0;
}

HWND CreateHostWindow(std::string className) { return AllocateHandle(nullptr, std::move(className)); }

bool IsWindow(HWND h) { return Reg().windows.count(h) != 0; }

void* HandleObject(HWND h) {
  auto it = Reg().windows.find(h);
  return it == Reg().windows.end() ? nullptr : it->second.object;
}

std::string WindowClassName(HWND h) {
  auto it = Reg().windows.find(h);
  return it == Reg().windows.end() ? std::string() : it->second.className;
}

HWND SetParent(HWND child, HWND parent) {
  Window& w = Find(child);
  // Parent 0 detaches the child. A nonzero parent must exist, otherwise this throws before
  // anything changes.
  if (parent != 0) Find(parent);
  HWND old = w.parent;
  w.parent = parent;
  return old;
}

HWND GetParent(HWND h) {
  auto it = Reg().windows.find(h);
  return it == Reg().windows.end() ? 0 : it->second.parent;
}

std::intptr_t SendMessage(HWND target, unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  Reg().sent.push_back(SentMessage{target, message, wParam, lParam});
  // Every call returns 0, whatever the message.
  return 0;
}

const std::vector<SentMessage>& SentMessages() { return Reg().sent; }
void ClearSentMessages() { Reg().sent.clear(); }

}  // namespace yz::os
