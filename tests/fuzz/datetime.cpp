// Date-time texts and numbers: a parsed text prints and parses back to itself; any number (as a
// date-time) formats with any pattern without overflow, and converts only when it is a date.
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/variant.h"
#include "target.h"

YZ_FUZZ_TARGET(datetime) {
  std::string_view in = yz::fuzz::Text(data, size);
  if (auto d = yz::DateTime::Parse(in)) {
    YZ_FUZZ_CHECK(yz::DateTime::InRange(d->Days()));
    std::string s = d->ToString();
    auto again = yz::DateTime::Parse(s);
    YZ_FUZZ_CHECK(again && again->ToString() == s);
  }
  if (size >= sizeof(double)) {
    double days;
    std::memcpy(&days, data, sizeof days);
    std::string_view pattern = in.substr(sizeof days, 64);
    yz::DateTime(days).Format(pattern);
    try {
      yz::DateTime t = yz::Variant(days).ToDateTime();
      YZ_FUZZ_CHECK(yz::DateTime::InRange(t.Days()));
      t.ToString();
    } catch (const yz::Error&) {
      YZ_FUZZ_CHECK(!yz::DateTime::InRange(days));
    }
  }
  return 0;
}
