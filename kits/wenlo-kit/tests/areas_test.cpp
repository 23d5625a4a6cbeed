// The kit's map as the code has it: every include of another area is of one the area links, and
// every link is to an area listed before it in areas/README.txt, so the links have no cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kKit = fs::path(TOLVANE_SOURCE_DIR) / "kits" / "wenlo-kit";

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// The name that starts at `at`: lower-case letters, digits and underscores.
std::string name_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_name_char(text[end])) ++end;
  return std::string(text.substr(at, end - at));
}

// Every name that follows `prefix` in the text.
std::vector<std::string> names_after(std::string_view text, std::string_view prefix) {
  std::vector<std::string> names;
  for (auto at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1))
    names.push_back(name_at(text, at + prefix.size()));
  return names;
}

// The README's list, in order: a line of two spaces, the area's name and its description.
std::vector<std::string> listed_areas() {
  std::istringstream readme(read(kKit / "areas" / "README.txt"));
  std::vector<std::string> areas;
  bool in_list = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("The areas,")) in_list = true;
    else if (in_list && line.starts_with("An area includes")) break;
    if (!in_list || !line.starts_with("  ") || line.size() < 3 || !is_name_char(line[2])) continue;
    const std::string name = name_at(line, 2);
    if (line.compare(2 + name.size(), 2, "  ") == 0) areas.push_back(name);
  }
  return areas;
}

// The kit areas wenlo_kit_<area> links: the DEPS of its tolvane_library.
std::set<std::string> linked_areas(const std::string& area) {
  const std::string text = read(kKit / "areas" / (area + ".cmake"));
  const std::string call = "tolvane_library(wenlo_kit_" + area;
  const auto start = text.find(call);
  if (start == std::string::npos) return {};
  std::string_view args = std::string_view(text).substr(start + call.size());
  args = args.substr(0, args.find(')'));
  const auto deps = args.find(" DEPS ");
  if (deps == std::string_view::npos) return {};
  args = args.substr(deps);
  args = args.substr(0, args.find("PRIVATE_DEPS"));
  const std::vector<std::string> names = names_after(args, "wenlo_kit_");
  return {names.begin(), names.end()};
}

TEST(KitAreas, EveryAreaFileIsListedInLinkOrder) {
  const std::vector<std::string> listed = listed_areas();
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(kKit / "areas"))
    if (entry.path().extension() == ".cmake") files.insert(entry.path().stem());
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), files);
  for (const fs::path& top : {kKit / "include" / "wenlo_kit", kKit / "src"}) {
    for (const auto& entry : fs::directory_iterator(top))
      EXPECT_TRUE(entry.is_directory()) << fs::relative(entry.path(), kKit).string() << " stands in no area";
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    for (const std::string& dep : linked_areas(listed[i])) {
      const auto at = std::find(listed.begin(), listed.end(), dep);
      EXPECT_LT(at - listed.begin(), static_cast<std::ptrdiff_t>(i)) << listed[i] << " links " << dep;
    }
  }
}

TEST(KitAreas, AnAreaIncludesOnlyTheAreasItLinks) {
  std::size_t files = 0;
  for (const std::string& area : listed_areas()) {
    const std::set<std::string> linked = linked_areas(area);
    for (const fs::path& dir : {kKit / "include" / "wenlo_kit" / area, kKit / "src" / area}) {
      if (!fs::exists(dir)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        for (const std::string& other : names_after(read(entry.path()), "#include \"wenlo_kit/")) {
          EXPECT_TRUE(other == area || linked.contains(other))
              << fs::relative(entry.path(), kKit).string() << " includes wenlo_kit/" << other << "/ but wenlo_kit_"
              << area << " does not link wenlo_kit_" << other;
        }
      }
    }
  }
  EXPECT_GT(files, 100u) << "the kit's sources were not found";
}

}  // namespace
