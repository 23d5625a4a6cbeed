#pragma once
// A library split into areas as the engine and the UI kit are: areas/README.txt lists the areas
// in link order, areas/<area>.cmake declares each one's library <prefix><area>, and an area's
// headers stand in include/<include folder>/<area>/ and its sources in src/<area>/.
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tolvane_testing {

struct AreaMap {
  std::filesystem::path root;  // the library's folder, e.g. kits/wenlo-kit
  std::string include_folder;  // wenlo_kit: headers are included as "wenlo_kit/<area>/..."
  std::string library_prefix;  // wenlo_kit_: an area's library is wenlo_kit_<area>
  std::string list_end;        // how the README's first line after the list of areas begins
};

// The README's list, in order: lines of two spaces, the area's name, two spaces and its text.
std::vector<std::string> listed_areas(const AreaMap& map);
// The areas the area's library links: the <prefix> names in the DEPS of its tolvane_library.
std::set<std::string> linked_areas(const AreaMap& map, const std::string& area);

// What breaks the map, one line each: an areas/*.cmake the README does not list or a listed area
// without one, a file at the top of include/<include folder>/ or src/ in no area, a link to an
// area not listed before the one that links it.
std::vector<std::string> area_map_faults(const AreaMap& map);

struct IncludeFaults {
  std::size_t files = 0;            // the headers and sources read
  std::vector<std::string> faults;  // each include of an area the including area does not link
};
IncludeFaults area_include_faults(const AreaMap& map);

// The libraries one CMakeLists.txt declares with tolvane_library, as the product's are: each
// include of a library of the tree (a folder under include/ of cores, engines, kits or products)
// from a library's sources or its include/<name>/ is of one it links, DEPS or PRIVATE_DEPS.
// "x/y/..." is met by linking x or x_y (an area, or its whole library), "x/..." by x.
IncludeFaults library_include_faults(const std::filesystem::path& folder, const std::filesystem::path& tree);

}  // namespace tolvane_testing
