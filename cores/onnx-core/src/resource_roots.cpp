/*
 * Finds the model file and the ONNX Runtime library on disk. Both lookups draw on one ordered list
 * from resolve_resource_roots, where earlier entries win: the environment override, folders around
 * the executable, system and user folders, then the checkout. resolve_htdemucs_model tries three
 * layouts under each root, while resolve_onnxruntime puts folders near the model ahead of the
 * roots and then has the chosen file checked. The list is rebuilt on each call, so a changed
 * environment variable takes effect at the next lookup.
 */
#include "onnx_core/resource_roots.hpp"

#include <unistd.h>

#include <cstdlib>
#include <span>
#include <sstream>

#include "base_core/user_folders.hpp"

namespace onnx_core {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModelId = "htdemucs-ft-drums";
constexpr const char* kModelFile = "htdemucs_ft_drums.onnx";
// Model folder, its parent and grandparent: enough for R/models/htdemucs-ft-drums/x.onnx to
// reach R, and never the file-system root.
constexpr int kModelAncestorLevels = 3;

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<fs::path> executable_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::vector<fs::path> xdg_data_dirs() {
  std::vector<fs::path> dirs;
  const char* raw = std::getenv("XDG_DATA_DIRS");
  std::string value = (raw != nullptr && *raw != '\0') ? raw : "/usr/local/share:/usr/share";
  std::stringstream in(value);
  std::string item;
  while (std::getline(in, item, ':')) {
    fs::path dir(item);
    // Relative entries are dropped, and with them the empty ones that "a::b" or a leading colon
    // produce.
    if (dir.is_absolute()) dirs.push_back(dir);
  }
  return dirs;
}

// "a, b, c, " for the folders, cut short past a few hundred bytes.
std::string searched_text(std::span<const fs::path> folders) {
  constexpr std::size_t kMaxListed = 600;
  std::string text;
  for (const auto& folder : folders) {
    // Stops before the folder that would pass the limit: with 580 characters gathered, one of 30
    // is left out and the list ends in an ellipsis.
    if (text.size() + folder.native().size() > kMaxListed) return text + "..., ";
    text += folder.string() + ", ";
  }
  return text;
}

}  // namespace

std::optional<fs::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, which keeps an empty path from becoming a root.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::vector<fs::path> resolve_resource_roots() {
  std::vector<fs::path> roots;
  if (auto r = env_path("TOLVANE_RESOURCES")) roots.push_back(*r);
  if (auto e = executable_folder()) {
    roots.push_back(*e / "resources");
    roots.push_back(*e / "resources/models");
    roots.push_back(*e);
    // The parent of "/" is "/" itself, so a program lying there adds no second set.
    if (e->has_parent_path() && e->parent_path() != *e) {
      const fs::path p = e->parent_path();
      roots.push_back(p / "Resources" / "resources");
      roots.push_back(p / "Resources" / "resources/models");
      roots.push_back(p / "Resources");
    }
  }
  if (auto v = env_path("LOCALAPPDATA")) roots.push_back(*v / "Programs" / "Tolvane" / "resources");
  if (auto v = env_path("ProgramFiles")) roots.push_back(*v / "Tolvane" / "resources");
  for (const auto& dir : xdg_data_dirs()) roots.push_back(dir / "tolvane" / "resources");
  if (auto l = base_core::user_data_folder()) {
    roots.push_back(*l / "sunder-core" / "models");
    roots.push_back(*l / "tolvane" / "models");
  }
  if (auto r = base_core::user_config_folder()) {
    roots.push_back(*r / "tolvane");
    roots.push_back(*r / "tolvane" / "resources");
  }
  // The development checkout this program was built from; only the checkout root itself is
  // looked at, no walk up its ancestors.
  const fs::path checkout(TOLVANE_SOURCE_ROOT);
  const fs::path engine = checkout / "engines" / "tolvane-engine";
  roots.push_back(engine / "models");
  roots.push_back(engine);
  if (is_dir(checkout / "products/tolvane/models")) roots.push_back(checkout / "products/tolvane/models");
  if (is_dir(checkout / "cores/demix-core/models")) roots.push_back(checkout / "cores/demix-core/models");
  // The checkout itself is listed, not the tested folder, because resolve_onnxruntime appends
  // third-party/onnxruntime to each root.
  if (is_dir(checkout / "third-party/onnxruntime")) roots.push_back(checkout);

  std::vector<fs::path> unique;
  for (auto& root : roots) {
    // Only neighbours are compared, so equal roots further apart both stay in the list.
    if (unique.empty() || unique.back() != root) unique.push_back(std::move(root));
  }
  return unique;
}

std::optional<fs::path> user_model_path() {
  const auto data = base_core::user_data_folder();
  if (!data) return std::nullopt;
  return *data / "tolvane" / "models" / kModelId / kModelFile;
}

base_core::expected<fs::path, std::string> resolve_htdemucs_model() {
  // A set variable is final: if it names no file, the call fails instead of quietly using another
  // model.
  if (auto path = env_path("TOLVANE_HTDEMUCS_ORT_MODEL_PATH")) {
    if (is_file(*path)) return *path;
    return base_core::unexpected("TOLVANE_HTDEMUCS_ORT_MODEL_PATH does not point to a model file: " + path->string());
  }
  for (const auto& root : resolve_resource_roots()) {
    for (const fs::path& candidate : {root / kModelId / kModelFile, root / "models" / kModelId / kModelFile,
                                      root / kModelFile}) {
      if (is_file(candidate)) return candidate;
    }
  }
  return base_core::unexpected(std::string("Could not find bundled HTDemucs FT Drums model (") + kModelId + "/" +
                               kModelFile + ").");
}

base_core::expected<OnnxRuntimeLocation, std::string> resolve_onnxruntime(const fs::path& model_path) {
  RuntimeSearch search;
  if (auto explicit_path = env_path("ORT_DYLIB_PATH")) search.set_explicit(*explicit_path);
  std::error_code ec;
  // Making the path absolute gives a bare name like x.onnx parent folders to climb; an empty path
  // or an error skips the loop.
  fs::path folder = model_path.empty() ? fs::path() : fs::absolute(model_path, ec).parent_path();
  // A model in /opt stops after one level, as the next folder is "/", which has no relative part.
  for (int level = 0; !ec && level < kModelAncestorLevels && folder.has_relative_path(); ++level) {
    search.add_folder(folder / "models/onnxruntime");
    search.add_folder(folder / "onnxruntime");
    search.add_folder(folder / "third-party/onnxruntime");
    folder = folder.parent_path();
  }
  // Taken before the roots go in, so the error text can list just these folders. Duplicates are
  // already gone: for R/models/m/x.onnx three levels offer nine folders, but R/models/onnxruntime
  // comes up at two of them, leaving eight.
  const std::size_t near_model = search.folders.size();
  for (const auto& root : resolve_resource_roots()) {
    search.add_folder(root / "models/onnxruntime");
    search.add_folder(root / "onnxruntime");
    search.add_folder(root / "third-party/onnxruntime");
    search.add_folder(root);
  }
  auto selected = select_onnxruntime_library(search);
  // With an explicit path no folder was searched, so the selection's own message is passed on
  // below instead.
  if (!selected && !search.explicit_path) {
    // The folders near the model tell the user where to put the library; the full list of
    // roots (with this build's own folders) would bury that in kilobytes.
    return base_core::unexpected(ModelRuntimeError::unavailable("ONNX Runtime binary was not found. Searched: " +
                                                                searched_text(std::span(search.folders).first(near_model)) +
                                                                "the resource folders")
                                     .to_string());
  }
  if (!selected) return base_core::unexpected(selected.error().to_string());
  // Being found is not enough: this refuses a file whose size or digest differs from the pinned
  // ones. Nothing is loaded yet.
  auto location = identify_onnx_runtime(*selected);
  if (!location) return base_core::unexpected(location.error().to_string());
  return *location;
}

}  // namespace onnx_core
