// Report layouts: any text reads or is refused with the layout's error (no library exception
// escapes); a layout read writes out a text that reads back to the same layout.
#include "platform/base/error.h"
#include "platform/report/layout.h"
#include "target.h"

YZ_FUZZ_TARGET(layout) {
  yz::report::Layout layout;
  try {
    layout = yz::report::Layout::FromJson(yz::fuzz::Text(data, size));
  } catch (const yz::Error&) {
    return 0;
  }
  std::string once = layout.ToJson();
  YZ_FUZZ_CHECK(yz::report::Layout::FromJson(once).ToJson() == once);
  return 0;
}
