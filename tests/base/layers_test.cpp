// The layers: every include of src/, servers/, tools/ and include/ is read, and an include of
// a layer that is not below the including file's layer fails the test, naming the file, the
// line and what that layer may include. The table is the one of docs/architecture.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  const char* folder;  // relative to the source tree
  const char* name;
  std::vector<const char*> mayInclude;  // names of the layers below it that it may include
};

// Lowest first. A folder may include its own headers and those of the layers it lists.
const std::vector<Layer>& Layers() {
  static const std::vector<Layer> layers = {
      {"include", "include", {}},  // the module's public C headers
      {"src/platform/base", "base", {}},
      {"src/platform/os", "os", {"base"}},
      {"src/platform/data", "data", {"base"}},
      {"src/platform/ui", "ui", {"base", "os", "data"}},
      {"src/platform/report", "report", {"base", "os", "data", "ui"}},
      {"src/remote", "remote", {"base", "data"}},
      // The reference servers sit beside remote/: the module reaches them only through it.
      {"servers", "servers", {"base", "data", "remote"}},
      {"src/framework", "framework", {"base", "os", "data", "ui", "report", "remote"}},
      {"src/orders", "orders", {"base", "os", "data", "ui", "report", "remote", "framework"}},
      {"src/knowledge", "knowledge", {"include", "base", "os", "data", "ui", "report", "remote", "framework", "orders"}},
      {"src/printing", "printing", {"base", "os", "data", "ui", "report", "remote", "framework", "orders"}},
      {"src/templates", "templates", {"base", "os", "data", "ui", "report", "remote", "framework", "orders"}},
      {"src/authorize", "authorize", {"base", "os", "data", "ui", "report", "remote", "framework", "orders"}},
      {"src/entry",
       "entry",
       {"base", "os", "data", "ui", "report", "remote", "framework", "orders", "knowledge", "printing", "templates",
        "authorize"}},
      // The exports install the embedded servers and hand out every window.
      {"src/boundary",
       "boundary",
       {"include", "base", "os", "data", "ui", "report", "remote", "servers", "framework", "orders", "knowledge",
        "printing", "templates", "authorize", "entry"}},
      {"stubs", "stubs", {"include", "base"}},
      // The host sees the module through its public headers only (and the text helpers of base).
      {"tools/yzhost", "yzhost", {"include", "base"}},
      // The on-screen front end sees the module through the public headers only.
      {"tools/yzgui", "yzgui", {"include"}},
      // The network service hosts the reference servers behind the remote layer's protocol.
      {"tools/yzserver", "yzserver", {"base", "data", "remote", "servers"}},
  };
  return layers;
}

const fs::path kRoot = YZ_SOURCE_DIR;

// The layer a file of the tree belongs to (the longest folder that holds it), or null.
const Layer* LayerOf(const fs::path& file) {
  std::string rel = file.lexically_relative(kRoot).generic_string();
  const Layer* best = nullptr;
  for (const Layer& l : Layers()) {
    std::string f = std::string(l.folder) + "/";
    if (rel.rfind(f, 0) == 0 && (!best || f.size() > std::string(best->folder).size() + 1)) best = &l;
  }
  return best;
}

// Where an include names a file of the tree: beside the including file (quoted form only),
// then on the include paths the targets use. Empty for system and third-party headers.
fs::path Resolve(const fs::path& from, const std::string& name, bool quoted) {
  std::vector<fs::path> bases;
  if (quoted) bases.push_back(from.parent_path());
  for (const char* dir : {"src", "", "include"}) bases.push_back(kRoot / dir);
  for (const auto& b : bases) {
    fs::path p = (b / name).lexically_normal();
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

bool IsSource(const fs::path& p) {
  static const char* const exts[] = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"};
  return std::any_of(std::begin(exts), std::end(exts), [&](const char* e) { return p.extension() == e; });
}

struct Violation {
  std::string where;    // file:line
  std::string message;
};

std::vector<Violation> CheckTree(int* filesRead) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> out;
  *filesRead = 0;
  for (const char* top : {"src", "servers", "tools", "include", "stubs"}) {
    if (!fs::exists(kRoot / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const fs::path& file = entry.path();
      std::string rel = file.lexically_relative(kRoot).generic_string();
      const Layer* layer = LayerOf(file);
      if (!layer) {
        out.push_back({rel, "the folder has no layer: add it to the table of tests/base/layers_test.cpp and "
                            "docs/architecture.md"});
        continue;
      }
      ++*filesRead;
      std::ifstream in(file);
      std::string line;
      for (int no = 1; std::getline(in, line); ++no) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '#') continue;
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        fs::path target = Resolve(file, m[2].str(), m[1].str() == "\"");
        if (target.empty()) continue;
        const Layer* to = LayerOf(target);
        if (!to || to == layer) continue;
        bool allowed = std::any_of(layer->mayInclude.begin(), layer->mayInclude.end(),
                                   [&](const char* n) { return std::string(n) == to->name; });
        if (allowed) continue;
        std::string may;
        for (const char* n : layer->mayInclude) may += (may.empty() ? "" : " ") + std::string(n);
        out.push_back({rel + ":" + std::to_string(no),
                       std::string(layer->name) + " includes \"" + m[2].str() + "\" of " + to->name +
                           ", which is not below it (" + layer->name + " may include: " +
                           (may.empty() ? "nothing of the tree" : may) + ")"});
      }
    }
  }
  return out;
}

TEST(Layers, NoLayerIncludesAHigherOne) {
  int files = 0;
  auto violations = CheckTree(&files);
  for (const auto& v : violations) ADD_FAILURE() << v.where << ": " << v.message;
  EXPECT_GT(files, 100) << "the source tree was not found at " << kRoot;
}

TEST(Layers, TheTableNamesOnlyLowerLayers) {
  // A layer may list only layers that come before it, so the order has no cycle.
  const auto& layers = Layers();
  for (size_t i = 0; i < layers.size(); ++i) {
    for (const char* n : layers[i].mayInclude) {
      auto below = std::find_if(layers.begin(), layers.begin() + static_cast<long>(i),
                                [&](const Layer& l) { return std::string(l.name) == n; });
      EXPECT_NE(below, layers.begin() + static_cast<long>(i)) << layers[i].name << " lists " << n;
    }
  }
}

}  // namespace
