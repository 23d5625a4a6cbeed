/*
 * Finds the fallback font by trying places in a fixed order and stopping at the first file that
 * loads as font data. The file named by the environment comes first, then the font folders near
 * the running program and its parents, the assets folder and last the system file. Each hit passes
 * through found(), which also picks the face. cjk_font() runs this once and keeps the outcome,
 * even an empty one, for the life of the process.
 */
#include "font_core/cjk_font.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <system_error>

#include "base_core/utf8.hpp"
#include "font_core/font_faces.hpp"
#include "font_core/font_file.hpp"
#include "trusted_folder.hpp"

namespace font_core {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 4> kSubFolders{"share/ostrel-software/fonts", "Resources/fonts",
                                                 "resources/fonts", "fonts"};
// In each folder the compressed file is tried before the plain one; load_font_file tells them
// apart by the .br ending.
constexpr std::array<const char*, 2> kFileNames{"NotoSansCJKsc-Regular.otf.br", "NotoSansCJKsc-Regular.otf"};

std::optional<fs::path> proc_exe_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute() || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

CjkFont found(std::vector<std::uint8_t> bytes, fs::path source) {
  CjkFont font;
  // The face must be looked up before the bytes are moved away in the next line. A font without
  // the wanted family name falls back to face 0.
  font.face_index = face_index_by_family(bytes, kCjkFaceFamily).value_or(0);
  font.bytes = std::move(bytes);
  font.source = std::move(source);
  return font;
}

std::optional<CjkFont> try_trusted(const fs::path& base, const fs::path& relative) {
  if (!is_trusted_below(base, relative)) return std::nullopt;
  auto bytes = load_font_file(base / relative);
  if (!bytes) return std::nullopt;
  return found(std::move(*bytes), base / relative);
}

}  // namespace

std::optional<fs::path> executable_dir() {
  Dl_info info{};
  // The function's own address is looked up, so code in a shared library gets that library's
  // folder and not the program's.
  if (::dladdr(reinterpret_cast<void*>(&executable_dir), &info) != 0 && info.dli_fname != nullptr) {
    // For the main program dladdr reports argv[0], which may be relative or a bare name.
    const fs::path module(info.dli_fname);
    std::error_code ec;
    if (module.is_absolute() && fs::is_regular_file(module, ec) && module.has_parent_path()) {
      return module.parent_path();
    }
  }
  return proc_exe_dir();
}

CjkSearch default_cjk_search() {
  CjkSearch search;
  if (const char* value = std::getenv("OSTREL_CJK_FONT_PATH")) search.env_value = value;
  if (auto dir = executable_dir()) search.roots.push_back(*dir);
  // The program's folder is added as a second root when it differs from the first, which avoids
  // walking the same parents twice.
  if (auto dir = proc_exe_dir(); dir && (search.roots.empty() || search.roots.front() != *dir)) {
    search.roots.push_back(*dir);
  }
  search.assets_dir = FONT_CORE_ASSETS_DIR;
  search.system_file = FONT_CORE_SYSTEM_CJK_FONT;
  return search;
}

CjkFont find_cjk_font(const CjkSearch& search) {
  // The person running us named this file; it is read (safely) without the folder checks.
  if (search.env_value && !search.env_value->empty() && base_core::is_valid_utf8(*search.env_value)) {
    if (auto bytes = load_font_file(*search.env_value)) return found(std::move(*bytes), *search.env_value);
  }
  for (const auto& root : search.roots) {
    fs::path dir = root;
    // The root itself is level 0, so at most five parents are visited, and a font nearer to the
    // root wins over one further up.
    for (int level = 0; level < kCjkSearchLevels; ++level) {
      for (const char* sub : kSubFolders) {
        for (const char* name : kFileNames) {
          if (auto font = try_trusted(dir, fs::path(sub) / name)) return std::move(*font);
        }
      }
      // The parent of "/" is "/" again, so the comparison ends the climb there; a bare relative
      // name has no parent at all.
      if (!dir.has_parent_path() || dir.parent_path() == dir) break;
      dir = dir.parent_path();
    }
  }
  if (!search.assets_dir.empty() && search.assets_dir.has_parent_path()) {
    // The base is the parent, so the assets folder's own name becomes part of the relative path
    // given to the folder check.
    const fs::path base = search.assets_dir.parent_path();
    for (const char* name : kFileNames) {
      if (auto font = try_trusted(base, search.assets_dir.filename() / name)) return std::move(*font);
    }
  }
  if (!search.system_file.empty()) {
    if (auto bytes = load_font_file(search.system_file)) return found(std::move(*bytes), search.system_file);
  }
  return CjkFont{};
}

const CjkFont& cjk_font() {
  // A function-local static: the first caller searches, concurrent callers wait for it.
  static const CjkFont font = [] {
    CjkFont f = find_cjk_font(default_cjk_search());
    // The bytes stay in memory until the process ends, so spare capacity left from loading is
    // given back.
    f.bytes.shrink_to_fit();
    return f;
  }();
  return font;
}

}  // namespace font_core
