/*
 * Turns a model name or manifest address into a verified file in the cache. prepare_model resolves
 * the address, fetches and parses the manifest, picks one artifact and derives its cache name,
 * then returns a cached file whose digest matches or downloads, checks and renames a new one. The
 * digest decides what is accepted; a size that differs afterwards only prints a warning.
 */
#include "sunder_core/model_manager.hpp"

#include <cstdio>
#include <system_error>

namespace sunder_core {
namespace {

using base_core::unexpected;

// Refuses separators, colons and NUL, because parts of the name come from the downloaded manifest
// and are joined to the cache folder.
bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace

base_core::expected<std::string, SunderError> cache_file_name(const ModelManifest& manifest,
                                                             const Artifact& artifact) {
  if (artifact.sha256.size() < 8)
    return unexpected(SunderError::manifest("artifact sha256 '" + artifact.sha256 + "' is too short to name a cache file"));
  // Without a dot the whole file name serves as extension: file "model" with a digest starting
  // "fedcba98" in manifest "M" gives "M-fedcba98.model". The digest prefix gives changed content a
  // new name.
  const auto dot = artifact.file.rfind('.');
  const std::string extension = dot == std::string::npos ? artifact.file : artifact.file.substr(dot + 1);
  std::string name = manifest.name + "-" + artifact.sha256.substr(0, 8) + "." + extension;
  if (!is_plain_file_name(name))
    return unexpected(SunderError::manifest("cache file name '" + name + "' is not a plain file name"));
  return name;
}

base_core::expected<PreparedModel, SunderError> prepare_model(const std::string& name,
                                                              const std::optional<std::string>& manifest_url) {
  return prepare_model(name, manifest_url, ModelNetSeam{});
}

base_core::expected<PreparedModel, SunderError> prepare_model(const std::string& name,
                                                              const std::optional<std::string>& manifest_url,
                                                              const ModelNetSeam& seam) {
  const std::string url = manifest_url ? *manifest_url : TRY(resolve_manifest_url(name));
  const HttpClient client = TRY(build_http_client(seam));
  const std::string body = TRY(fetch_text(client, url));
  auto parsed = parse_model_manifest(body);
  if (!parsed) return unexpected(SunderError::other(parsed.error()));
  ModelManifest manifest = std::move(parsed).value();

  auto artifact = manifest.resolve_artifact();
  if (!artifact) return unexpected(SunderError::manifest(artifact.error()));
  const std::string file_name = TRY(cache_file_name(manifest, *artifact));

  const std::filesystem::path dir = TRY(model_cache_dir());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return unexpected(SunderError::other(ec.message()));
  const std::filesystem::path path = dir / file_name;

  // A file that is missing or unreadable makes the check an error, which counts as not cached and
  // leads to a download, just as a wrong digest does.
  if (auto cached = sha256_file_matches(path, artifact->sha256); cached && *cached)
    return PreparedModel{std::move(manifest), path};

  // The body lands in the ".part" sibling and is checked there, so the final name only ever
  // holds a complete file with the right digest.
  std::filesystem::path part = path;
  part.replace_extension("part");
  // A size_bytes of 0 means that no size was declared, so the general limit applies instead.
  TRY_VOID(download_to_path(client, artifact->url, part,
                            artifact->size_bytes != 0 ? artifact->size_bytes : kMaxModelFileBytes));
  const bool matches = TRY(sha256_file_matches(part, artifact->sha256));
  if (!matches) {
    std::filesystem::remove(part, ec);
    return unexpected(SunderError::checksum(path.string()));
  }
  // Both names share one folder, so this is a plain rename, and it replaces an old file whose
  // digest did not match.
  std::filesystem::rename(part, path, ec);
  if (ec) return unexpected(SunderError::other(ec.message()));

  if (artifact->size_bytes != 0) {
    // A body longer than size_bytes was already refused by the download, so a difference here
    // means a shorter one, or a size that could not be read and is shown as 0.
    const auto size = std::filesystem::file_size(path, ec);
    const std::uint64_t actual = ec ? 0 : size;
    if (actual != artifact->size_bytes)
      std::fprintf(stderr, "⚠️  Warning: size mismatch for %s, expected %llu bytes, got %llu bytes\n",
                   path.string().c_str(), static_cast<unsigned long long>(artifact->size_bytes),
                   static_cast<unsigned long long>(actual));
  }
  return PreparedModel{std::move(manifest), path};
}

}  // namespace sunder_core
