/*
 * Checks that the written map of a library's areas, its CMake files and its #include lines agree.
 * The README gives the ordered list of areas, each area's .cmake file gives its links, and the
 * source files show what is really included. Everything is plain text search rather than a CMake
 * or C++ parse, so the results depend on the layout the searches expect. The checks return
 * readable fault messages, and an empty list means that nothing was found to disagree.
 */
#include "tolvane_testing/area_map.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

namespace tolvane_testing {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so callers see no names in it rather than
// an error.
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
  // A prefix with no name character after it adds an empty string. With the prefix "lib_", the
  // text "lib_a lib_b" gives "a" and "b".
  std::vector<std::string> names;
  for (auto at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1))
    names.push_back(name_at(text, at + prefix.size()));
  return names;
}

// The regular files anywhere under the folders that exist, in the order the folders are given.
std::vector<fs::path> files_under(const std::vector<fs::path>& dirs) {
  std::vector<fs::path> files;
  for (const fs::path& dir : dirs) {
    // The recursive iterator throws on a missing folder, and a library or area may lack one of the
    // folders asked for.
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

struct DeclaredLibrary {
  std::string name;
  std::vector<std::string> src_dirs;
  std::set<std::string> links;
};

// Each tolvane_library(...) call of a CMake file, its words split on white space.
std::vector<DeclaredLibrary> declared_libraries(const std::string& cmake) {
  std::vector<DeclaredLibrary> out;
  const std::string call = "tolvane_library(";
  for (auto at = cmake.find(call); at != std::string::npos; at = cmake.find(call, at + 1)) {
    // Counts a match only at the start of the text or after a newline or space, so a longer
    // function name that ends in the same words is passed over.
    if (at > 0 && cmake[at - 1] != '\n' && cmake[at - 1] != ' ') continue;
    // Without a closing parenthesis the length passed to substr is larger than what is left, and
    // substr then takes the rest of the text.
    const auto end = cmake.find(')', at);
    std::istringstream words(cmake.substr(at + call.size(), end - at - call.size()));
    DeclaredLibrary lib;
    words >> lib.name;
    std::string section;
    for (std::string word; words >> word;) {
      // A keyword switches the section and the words after it go there; both kinds of dependency
      // end up in links. "foo SRC_DIRS a b DEPS c" gives the name foo, the folders a and b and the
      // link c. Words between the name and the first keyword are dropped.
      if (word == "SRC_DIRS" || word == "DEPS" || word == "PRIVATE_DEPS") section = word;
      else if (section == "SRC_DIRS") lib.src_dirs.push_back(word);
      else if (!section.empty()) lib.links.insert(word);
    }
    if (lib.src_dirs.empty()) lib.src_dirs.push_back("src");
    out.push_back(std::move(lib));
  }
  return out;
}

// The include folders of the tree's libraries: the folders under each library's include/.
std::set<std::string> library_include_folders(const fs::path& tree) {
  std::set<std::string> folders;
  for (const char* group : {"cores", "engines", "kits", "products"}) {
    if (!fs::is_directory(tree / group)) continue;
    for (const auto& library : fs::directory_iterator(tree / group)) {
      const fs::path include = library.path() / "include";
      if (!fs::is_directory(include)) continue;
      for (const auto& folder : fs::directory_iterator(include))
        if (folder.is_directory()) folders.insert(folder.path().filename().string());
    }
  }
  return folders;
}

// The quoted includes of a file: the path between the quotes of each #include "...".
std::vector<std::string> quoted_includes(const std::string& text) {
  std::vector<std::string> out;
  const std::string_view directive = "#include \"";
  for (auto at = text.find(directive); at != std::string::npos; at = text.find(directive, at + 1)) {
    const auto start = at + directive.size();
    const auto end = text.find('"', start);
    // An unclosed quote leaves no further path to cut out, so the scan ends and keeps what it has.
    if (end == std::string::npos) break;
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

}  // namespace

std::vector<std::string> listed_areas(const AreaMap& map) {
  std::istringstream readme(read(map.root / "areas" / "README.txt"));
  std::vector<std::string> areas;
  bool in_list = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("The areas,")) in_list = true;
    else if (in_list && line.starts_with(map.list_end)) break;
    // A list entry is indented by exactly two spaces. A deeper continuation line has a space at
    // index 2 and fails the name test.
    if (!in_list || !line.starts_with("  ") || line.size() < 3 || !is_name_char(line[2])) continue;
    const std::string name = name_at(line, 2);
    // The name must be followed by at least two spaces: "  mixer  Sets levels" lists mixer, while
    // "  mixer sets levels" is taken as prose and skipped. The order of the list is kept because
    // area_map_faults relies on it.
    if (line.compare(2 + name.size(), 2, "  ") == 0) areas.push_back(name);
  }
  return areas;
}

std::set<std::string> linked_areas(const AreaMap& map, const std::string& area) {
  const std::string text = read(map.root / "areas" / (area + ".cmake"));
  const std::string call = "tolvane_library(" + map.library_prefix + area;
  const auto start = text.find(call);
  if (start == std::string::npos) return {};
  std::string_view args = std::string_view(text).substr(start + call.size());
  args = args.substr(0, args.find(')'));
  // The spaces around the word keep PRIVATE_DEPS from matching. Private dependencies are cut off
  // below, so they don't count as links here, whereas declared_libraries counts both kinds.
  const auto deps = args.find(" DEPS ");
  if (deps == std::string_view::npos) return {};
  args = args.substr(deps);
  args = args.substr(0, args.find("PRIVATE_DEPS"));
  const std::vector<std::string> names = names_after(args, map.library_prefix);
  return {names.begin(), names.end()};
}

std::vector<std::string> area_map_faults(const AreaMap& map) {
  std::vector<std::string> faults;
  const std::vector<std::string> listed = listed_areas(map);
  const std::set<std::string> listed_set(listed.begin(), listed.end());
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(map.root / "areas"))
    if (entry.path().extension() == ".cmake") files.insert(entry.path().stem());
  for (const std::string& file : files)
    if (!listed_set.contains(file)) faults.push_back("areas/" + file + ".cmake is not listed in areas/README.txt");
  for (const std::string& area : listed_set)
    if (!files.contains(area)) faults.push_back(area + " is listed but has no areas/" + area + ".cmake");
  // Both folders must exist, since directory_iterator throws on a missing one. Each may hold only
  // folders at its top level.
  for (const fs::path& top : {map.root / "include" / map.include_folder, map.root / "src"}) {
    for (const auto& entry : fs::directory_iterator(top))
      if (!entry.is_directory()) faults.push_back(fs::relative(entry.path(), map.root).string() + " stands in no area");
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    for (const std::string& dep : linked_areas(map, listed[i])) {
      const auto at = std::find(listed.begin(), listed.end(), dep);
      // Links may only point backwards in the list, which rules out cycles. With a, b, c listed, c
      // linking a passes (0 < 2) and a linking c fails (2 >= 0). An area linking itself fails on
      // equality, and an unlisted one fails because find returns the end.
      if (at - listed.begin() >= static_cast<std::ptrdiff_t>(i))
        faults.push_back(listed[i] + " links " + dep + ", which is not listed before it");
    }
  }
  return faults;
}

IncludeFaults area_include_faults(const AreaMap& map) {
  IncludeFaults out;
  const std::string include_prefix = "#include \"" + map.include_folder + "/";
  for (const std::string& area : listed_areas(map)) {
    const std::set<std::string> linked = linked_areas(map, area);
    for (const fs::path& file : files_under({map.root / "include" / map.include_folder / area, map.root / "src" / area})) {
      // Counted whether or not the file has faults, so a caller can tell a scan that found no
      // files from one that found no faults.
      ++out.files;
      for (const std::string& other : names_after(read(file), include_prefix)) {
        if (other == area || linked.contains(other)) continue;
        out.faults.push_back(fs::relative(file, map.root).string() + " includes " + map.include_folder + "/" + other +
                             "/ but " + map.library_prefix + area + " does not link " + map.library_prefix + other);
      }
    }
  }
  return out;
}

IncludeFaults library_include_faults(const fs::path& folder, const fs::path& tree) {
  IncludeFaults out;
  // Only folders of the tree's own libraries are checked; quoted includes from elsewhere are
  // ignored.
  const std::set<std::string> known = library_include_folders(tree);
  for (const DeclaredLibrary& lib : declared_libraries(read(folder / "CMakeLists.txt"))) {
    std::vector<fs::path> dirs{folder / "include" / lib.name};
    for (const std::string& dir : lib.src_dirs) dirs.push_back(folder / dir);
    for (const fs::path& file : files_under(dirs)) {
      ++out.files;
      for (const std::string& include : quoted_includes(read(file))) {
        const auto slash = include.find('/');
        if (slash == std::string::npos) continue;
        const std::string library = include.substr(0, slash);
        if (!known.contains(library) || library == lib.name || lib.links.contains(library)) continue;
        const auto next = include.find('/', slash + 1);
        // A library split into areas may be linked whole or by area. "app/mixer/fader.hpp" is
        // accepted when either app or app_mixer is linked; "app/fader.hpp" has no second folder,
        // so only app will do.
        const std::string area =
            next == std::string::npos ? std::string() : library + "_" + include.substr(slash + 1, next - slash - 1);
        if (!area.empty() && lib.links.contains(area)) continue;
        out.faults.push_back(fs::relative(file, folder).string() + " includes " + library + "/ but " + lib.name +
                             " does not link " + library + (area.empty() ? "" : " or " + area));
      }
    }
  }
  return out;
}

}  // namespace tolvane_testing
