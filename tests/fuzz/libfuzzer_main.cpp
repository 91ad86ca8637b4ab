// The failure of a property under libFuzzer: print it and abort, so that the input is kept.
#include <cstdio>
#include <cstdlib>

#include "target.h"

namespace yz::fuzz {

void Fail(const char* check, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, check);
  std::abort();
}

}  // namespace yz::fuzz
