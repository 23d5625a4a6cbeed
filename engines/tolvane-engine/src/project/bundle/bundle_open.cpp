/*
 * Opens a project from disk, telling a bundle from a standalone document by its first bytes, and
 * hands it back only once its checks have passed. For a bundle the order runs from cheap to
 * costly: entry table, manifest, the match between the two, the project document against the
 * manifest, and last the audio, streamed in full. A standalone document is parsed from bounded
 * bytes and comes back without a manifest. The saving code uses read_project_bundle, which skips
 * the test of first bytes, to check a source bundle again.
 */
#include "tolvane_engine/project/bundle_open.hpp"

#include <set>

#include "base_core/application_limits.hpp"
#include "bundle_archive.hpp"
#include "regular_file.hpp"

namespace tolvane_engine {
namespace {

using C = ProjectErrorCode;

base_core::unexpected<ProjectError> fail(C code, std::vector<std::string> args = {}) {
  return base_core::unexpected(project_error(code, std::move(args)));
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Source first, then the stems in the manifest's order. The pointers lead into the manifest, so it
// must neither move nor change while they are in use.
std::vector<const TolvaneBundleAsset*> assets_in_order(const TolvaneBundleManifest& manifest) {
  std::vector<const TolvaneBundleAsset*> assets;
  if (manifest.source) assets.push_back(&*manifest.source);
  for (const auto& [key, asset] : manifest.stems) assets.push_back(&asset);
  return assets;
}

// A score holds what the application holds wherever a score comes from: a document past it
// would cost the view and the exports what no song does.
base_core::expected<void, ProjectError> check_score_limits(const TolvaneProjectDocument& document) {
  const auto& score = document.project.session.score;
  if (!score) return {};
  const auto& limits = base_core::kApplicationLimits;
  // The count is checked before the copy below, so an overlong score is not copied and normalized
  // first.
  if (score->events.size() > limits.max_score_events)
    return fail(C::ScoreTooManyHits, {std::to_string(score->events.size()), std::to_string(limits.max_score_events)});
  // Measured on a normalized copy, since normalize works in place and the caller's document must
  // stay as it was parsed.
  score_core::DrumScore normalized = *score;
  normalized.normalize();
  if (normalized.duration_ms > limits.max_score_ms)
    return fail(C::ScoreTooLong, {std::to_string(limits.max_duration_seconds / 60)});
  return {};
}

// A legacy standalone project: at most the document limit, read with a bound of limit + 1 so a
// file that grows while it is read cannot make us read without end.
base_core::expected<OpenedProjectFile, ProjectError> open_standalone(const bundle_io::ReadFile& file,
                                                                     std::string head) {
  auto size = TRY(file.size());
  if (size > kBundleDocumentLimit) return fail(C::LegacyTooLarge);
  // The first bytes were already taken from the file to tell its kind, so they go in front of what
  // is read from here on.
  std::string bytes = std::move(head);
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  // Ends at the end of the file or as soon as the limit is passed, so at most one chunk is held
  // beyond it; the check after the loop then refuses the file.
  while (bytes.size() <= kBundleDocumentLimit) {
    std::size_t n = TRY(file.read(chunk, sizeof chunk));
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  if (bytes.size() > kBundleDocumentLimit) return fail(C::LegacyTooLarge);
  auto document = TRY(parse_project_document(bytes));
  if (document.schema_version != 1)
    return fail(C::StandaloneSchema, {"1", std::to_string(document.schema_version)});
  TRY_VOID(check_score_limits(document));
  return OpenedProjectFile{std::move(document), std::nullopt};
}

// Every check of a bundle; its assets are streamed through their digests, never held.
base_core::expected<std::pair<TolvaneProjectDocument, TolvaneBundleManifest>, ProjectError> read_checked_bundle(
    const std::filesystem::path& path) {
  auto zip = TRY(bundle_read::open_bundle_archive(path));
  auto table = TRY(bundle_read::read_entry_table(zip));

  auto manifest_bytes = TRY(bundle_read::read_bundle_entry(zip, std::string(kManifestEntry), kBundleDocumentLimit));
  auto parsed = parse_bundle_manifest(as_text(manifest_bytes));
  if (!parsed) return fail(C::InvalidManifest, {parsed.error()});
  TolvaneBundleManifest manifest = std::move(parsed).value();
  TRY_VOID(validate_bundle_manifest(manifest));

  // Starting with the two fixed names means an asset that claims the manifest or project.json as
  // its entry is refused as a second reference.
  std::set<std::string> referenced{std::string(kManifestEntry), std::string(kProjectEntry)};
  for (const TolvaneBundleAsset* asset : assets_in_order(manifest)) {
    if (!referenced.insert(asset->entry).second) return fail(C::EntryReferencedTwice, {asset->entry});
    auto found = table.find(asset->entry);
    if (found == table.end()) return fail(C::AssetMissing, {asset->entry});
    if (found->second != asset->size_bytes)
      return fail(C::AssetDeclaredSize,
                  {asset->entry, std::to_string(asset->size_bytes), std::to_string(found->second)});
  }
  std::string unreferenced;
  // Equal counts alone prove nothing: an archive without project.json but with one stray entry has
  // the right count, and the loop below finds the stray.
  bool sets_differ = table.size() != referenced.size();
  for (const auto& [name, size] : table) {
    if (referenced.count(name)) continue;
    sets_differ = true;
    if (!unreferenced.empty()) unreferenced += ", ";
    unreferenced += name;
  }
  if (sets_differ) {
    // Only project.json can be referenced yet absent here: name it rather than list nothing.
    if (unreferenced.empty()) return fail(C::EntryMissing, {std::string(kProjectEntry), "No such file"});
    return fail(C::UnreferencedEntries, {unreferenced});
  }

  // The sets match by now, so at finds project.json and cannot throw.
  if (table.at(std::string(kProjectEntry)) != manifest.project_size_bytes) return fail(C::DocumentSizeMismatch);
  auto document_bytes = TRY(bundle_read::read_bundle_entry(zip, std::string(kProjectEntry), kBundleDocumentLimit));
  if (!digests_equal(sha256_hex(as_text(document_bytes)), manifest.project_sha256)) return fail(C::DocumentDigestFailed);
  auto document = TRY(parse_project_document(as_text(document_bytes)));
  if (document.schema_version != manifest.project_schema_version) return fail(C::DocumentSchemaMismatch);
  const auto& session = document.project.session;
  if (document.schema_version == 2 && (session.source_path || session.source_relative_path))
    return fail(C::ExternalSourcePaths);
  TRY_VOID(check_bundle_stems_against_mixer(manifest, document));
  TRY_VOID(check_score_limits(document));
  for (const TolvaneBundleAsset* asset : assets_in_order(manifest)) {
    // A compressed entry, or one claiming more bytes than the archive holds, is refused here
    // before the digest pass reads it.
    TRY_VOID(bundle_read::check_audio_asset_stored(zip, *asset));
    TRY_VOID(bundle_read::verify_bundle_asset(zip, *asset));
  }
  return std::make_pair(std::move(document), std::move(manifest));
}

}  // namespace

base_core::expected<OpenedProjectFile, ProjectError> open_project_file(const std::filesystem::path& path) {
  auto file = TRY(bundle_io::open_regular_file(path));
  char head[4] = {0, 0, 0, 0};
  std::size_t n = TRY(file.read(head, sizeof head));
  // A zip archive starts with PK; a file too short to hold both letters goes the standalone way.
  if (n >= 2 && head[0] == 'P' && head[1] == 'K') {
    auto [document, manifest] = TRY(read_checked_bundle(path));
    return OpenedProjectFile{std::move(document), std::move(manifest)};
  }
  return open_standalone(file, std::string(head, n));
}

base_core::expected<std::pair<TolvaneProjectDocument, TolvaneBundleManifest>, ProjectError> read_project_bundle(
    const std::filesystem::path& path) {
  return read_checked_bundle(path);
}

}  // namespace tolvane_engine
