// The desktop around the module: web addresses opened with the desktop's default handler.
#pragma once
#include <string>

namespace yz {

// Opens `url` with the desktop's default handler (xdg-open), when there is a desktop to show
// it on and launching is on. Every address is put into the call record (server "desktop", kind
// Url, the address as its parameters), also when nothing is launched.
void OpenUrl(const std::string& url);
// Scripts and checks switch launching off (they read the record instead).
void SetUrlLaunching(bool on);

}  // namespace yz
