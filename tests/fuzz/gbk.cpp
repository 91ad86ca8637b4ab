// GBK <-> UTF-8: any bytes decode to valid UTF-8, and what is written out comes back as it was.
#include "platform/base/text.h"
#include "target.h"

YZ_FUZZ_TARGET(gbk) {
  std::string_view in = yz::fuzz::Text(data, size);
  std::string utf8 = yz::text::FromGbk(in);
  YZ_FUZZ_CHECK(yz::text::IsValidUtf8(utf8));
  YZ_FUZZ_CHECK(yz::text::FromGbk(yz::text::ToGbk(utf8)) == utf8);
  if (yz::text::IsValidUtf8(in)) YZ_FUZZ_CHECK(yz::text::FromGbk(yz::text::ToGbk(in)) == in);
  return 0;
}
