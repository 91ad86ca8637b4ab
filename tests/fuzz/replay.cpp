// The fuzz targets in the normal test build: every target runs over its seed corpus
// (tests/fuzz/corpus/NAME/: inputs from the tests and every input that once found a fault),
// then over a fixed set of mutations of each seed. A failed property, an exception other than
// yz::Error, or a sanitizer report fails the case. The long coverage-guided runs are
// scripts/fuzz.sh (docs/fuzzing.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "target.h"

namespace fs = std::filesystem;

namespace yz::fuzz {

namespace {
std::map<std::string, Entry>& Targets() {
  static std::map<std::string, Entry> targets;
  return targets;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A few of libFuzzer's mutations, driven by a fixed seed so that every run tries the same inputs.
std::string Mutate(std::string s, const std::vector<std::string>& corpus, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); };
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 6) {
      case 0:  // flip a bit
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // put a byte in
        s.insert(s.begin() + static_cast<long>(pick(s.size() + 1)), static_cast<char>(rng() % 256));
        break;
      case 2: {  // take a run out
        size_t at = pick(s.size()), n = 1 + pick(8);
        s.erase(at, n);
        break;
      }
      case 3: {  // repeat a run
        if (s.empty()) break;
        size_t at = pick(s.size()), n = 1 + pick(std::min<size_t>(16, s.size() - at));
        std::string run = s.substr(at, n);
        for (int k = static_cast<int>(rng() % 20); k > 0; --k) s.insert(at, run);
        break;
      }
      case 4: {  // a piece of another seed
        const std::string& o = corpus[pick(corpus.size())];
        if (o.empty()) break;
        size_t at = pick(o.size()), n = 1 + pick(std::min<size_t>(64, o.size() - at));
        s.insert(pick(s.size() + 1), o.substr(at, n));
        break;
      }
      default: {  // an interesting character
        static const char kChars[] = "()'\"[]=\n\r;:$@#-0x9e\\{}*,.%_";
        s.insert(s.begin() + static_cast<long>(pick(s.size() + 1)), kChars[pick(sizeof kChars - 1)]);
        break;
      }
    }
  }
  return s;
}

// Runs one input; answers the failure, or "" when the target took it.
std::string RunOne(Entry entry, const std::string& input) {
  try {
    entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    return {};
  } catch (const PropertyFailed& f) {
    return f.what;
  } catch (const std::exception& e) {
    return std::string("an exception escaped: ") + e.what();
  } catch (...) {
    return "an unknown exception escaped";
  }
}

constexpr int kMutationsPerSeed = 200;
constexpr size_t kMutateUpTo = 4096;  // longer seeds (depth regressions) run as they are

}  // namespace

void Fail(const char* check, const char* file, int line) {
  throw PropertyFailed{std::string(file) + ":" + std::to_string(line) + ": property failed: " + check};
}

Registration::Registration(const char* name, Entry entry) { Targets()[name] = entry; }

TEST(FuzzReplay, EveryTargetHasACorpus) {
  std::vector<std::string> dirs;
  for (auto& d : fs::directory_iterator(YZ_FUZZ_CORPUS)) dirs.push_back(d.path().filename().string());
  std::sort(dirs.begin(), dirs.end());
  std::vector<std::string> names;
  for (auto& [name, entry] : Targets()) names.push_back(name);
  EXPECT_EQ(dirs, names);
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, SeedsAndTheirMutations) {
  Entry entry = Targets().at(GetParam());
  fs::path dir = fs::path(YZ_FUZZ_CORPUS) / GetParam();
  std::vector<fs::path> files;
  for (auto& f : fs::directory_iterator(dir)) files.push_back(f.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << dir;
  std::vector<std::string> corpus;
  for (auto& f : files) corpus.push_back(ReadFile(f));
  for (size_t i = 0; i < files.size(); ++i) {
    std::string failure = RunOne(entry, corpus[i]);
    EXPECT_EQ(failure, "") << "seed " << files[i];
  }
  std::mt19937 rng(20240506);
  for (size_t i = 0; i < files.size(); ++i) {
    if (corpus[i].size() > kMutateUpTo) continue;
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      std::string input = Mutate(corpus[i], corpus, rng);
      std::string failure = RunOne(entry, input);
      if (!failure.empty()) {
        ADD_FAILURE() << failure << "\nmutation " << m << " of seed " << files[i] << ":\n" << input;
        return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn([] {
                           std::vector<std::string> names;
                           for (auto& [name, entry] : Targets()) names.push_back(name);
                           return names;
                         }()),
                         [](const auto& info) { return info.param; });

}  // namespace yz::fuzz
