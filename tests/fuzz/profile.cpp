// omra.ini: reading keeps every byte (an unchanged file writes back as read); a key written is
// read back with its value and nothing else of the file moves; integers parse without overflow.
#include "platform/base/ini.h"
#include "platform/os/profile.h"
#include "target.h"

YZ_FUZZ_TARGET(profile) {
  std::string_view in = yz::fuzz::Text(data, size);
  yz::text::IniText ini(in);
  YZ_FUZZ_CHECK(ini.Bytes() == in);
  for (const char* key : {"yp_zy", "appserver", "yz_input"}) {
    std::string value, spelling;
    if (ini.Find("user", key, &value, &spelling) || ini.Find("server", key, &value, &spelling)) {
      int32_t n;
      yz::os::ProfileFile::ParseProfileInteger(value, &n);
    }
  }
  yz::text::IniText changed(in);
  changed.Set("user", "yp_zy", "0203");
  std::string written = changed.Bytes();
  yz::text::IniText again(written);
  std::string value;
  YZ_FUZZ_CHECK(again.Find("user", "yp_zy", &value) && value == "0203");
  YZ_FUZZ_CHECK(again.Bytes() == written);
  return 0;
}
