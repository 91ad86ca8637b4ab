// yzhost scenario scripts: any text parses or is refused with an error naming the line.
#include "script.h"
#include "target.h"

YZ_FUZZ_TARGET(script) {
  yzhost::Script s;
  std::string error;
  if (!yzhost::ParseScript(std::string(yz::fuzz::Text(data, size)), "f.yzs", s, error))
    YZ_FUZZ_CHECK(error.rfind("f.yzs", 0) == 0);
  return 0;
}
