// One fuzz target per text the module reads from outside. A target file defines its entry with
// YZ_FUZZ_TARGET(name) { ... } and checks its properties with YZ_FUZZ_CHECK.
//
// Built two ways from the same file:
//  - with YZ_FUZZ_LIBFUZZER (clang, scripts/fuzz.sh): the entry is libFuzzer's
//    LLVMFuzzerTestOneInput, one executable per target; a failed check aborts (a crash to keep);
//  - otherwise (the normal test build): the entry registers itself with the replay test, which
//    runs every target over its seed corpus (tests/fuzz/corpus/NAME/) and over a few mutations
//    of each seed; a failed check fails the test naming the seed.
// A refusal with yz::Error is an expected answer to bad input and is caught by the target;
// any other exception leaving a target is a fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yz::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

// A failed property, thrown to the replay test (never caught by a target: not a std::exception).
struct PropertyFailed {
  std::string what;
};
[[noreturn]] void Fail(const char* check, const char* file, int line);

#ifndef YZ_FUZZ_LIBFUZZER
struct Registration {
  Registration(const char* name, Entry entry);
};
#endif

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace yz::fuzz

#define YZ_FUZZ_CHECK(cond) \
  do {                      \
    if (!(cond)) ::yz::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)

#ifdef YZ_FUZZ_LIBFUZZER
#define YZ_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define YZ_FUZZ_TARGET(name)                                                          \
  static int FuzzEntry_##name(const uint8_t* data, size_t size);                      \
  static const ::yz::fuzz::Registration kFuzzRegistration_##name(#name, FuzzEntry_##name); \
  static int FuzzEntry_##name(const uint8_t* data, size_t size)
#endif
