#pragma once
// The CJK fallback font of the UI, found once per process.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace font_core {

struct CjkFont {
  std::vector<std::uint8_t> bytes;  // empty when nothing was found
  std::uint32_t face_index = 0;     // the Simplified Chinese face of a collection
  std::filesystem::path source;     // where the bytes came from (diagnostics only)
};

// Where the search looks, in order. The process defaults come from default_cjk_search().
struct CjkSearch {
  std::optional<std::string> env_value;       // OSTREL_CJK_FONT_PATH as given
  std::vector<std::filesystem::path> roots;   // executable folders, walked upward
  std::filesystem::path assets_dir;           // the checkout's assets folder (may be empty)
  std::filesystem::path system_file;          // the system collection (may be empty)
};

inline constexpr int kCjkSearchLevels = 6;
inline constexpr const char* kCjkFaceFamily = "Noto Sans CJK SC";

// Folder of the module that holds this code (dladdr), else of /proc/self/exe.
std::optional<std::filesystem::path> executable_dir();

CjkSearch default_cjk_search();

// Runs the search; font folders writable by other users, or owned by one, are skipped.
CjkFont find_cjk_font(const CjkSearch& search);

// The process's CJK font: the first call searches with default_cjk_search(); every later call,
// from any thread, returns the same value.
const CjkFont& cjk_font();

}  // namespace font_core
