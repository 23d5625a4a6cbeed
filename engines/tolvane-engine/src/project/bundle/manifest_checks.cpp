/*
 * Decides whether a parsed manifest is acceptable, first on its own and then against the project
 * document it came with. The manifest pass checks version, product, sizes, digests and entry
 * names, applying one shared asset check to the source and to each stem. The document pass
 * compares the manifest's audio with what the session and mixer need. Each check stops at the
 * first failure, so the order decides which error is reported.
 */
#include <algorithm>
#include <cctype>
#include <set>

#include "tolvane_engine/project/bundle_open.hpp"

namespace tolvane_engine {
namespace {

using C = ProjectErrorCode;

base_core::unexpected<ProjectError> fail(C code, std::vector<std::string> args = {}) {
  return base_core::unexpected(project_error(code, std::move(args)));
}

// Trims Unicode white space of the ASCII range and the common wide forms (NBSP, U+2000..U+200A,
// U+2028/9, U+202F, U+205F, U+3000, U+0085, U+1680).
bool only_white_space(std::string_view s) {
  // An empty string never enters the loop and counts as white space, which is how an empty media
  // type gets refused.
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) { ++i; continue; }
    // Reads 0 past the end, so a multi-byte sequence cut short matches none of the forms and the
    // text counts as non-blank.
    auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (c == 0xc2 && (at(1) == 0x85 || at(1) == 0xa0)) { i += 2; continue; }
    if (c == 0xe1 && at(1) == 0x9a && at(2) == 0x80) { i += 3; continue; }
    if (c == 0xe2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8a) || at(2) == 0xa8 || at(2) == 0xa9 || at(2) == 0xaf)) { i += 3; continue; }
    if (c == 0xe2 && at(1) == 0x81 && at(2) == 0x9f) { i += 3; continue; }
    if (c == 0xe3 && at(1) == 0x80 && at(2) == 0x80) { i += 3; continue; }
    return false;
  }
  return true;
}

}  // namespace

bool input_kind_has_source(InputKind kind) { return kind == InputKind::AudioMix || kind == InputKind::DrumStem; }

// The set removes repeats and sorts, so mixer stems "other", "drums", "drums" give "drums",
// "other". The comparison with the manifest's keys relies on that order.
std::vector<std::string> portable_mixer_stem_ids(const TolvaneProjectDocument& document) {
  std::set<std::string> ids;
  for (const auto& stem : document.project.session.mixer.stems)
    if (stem.id == "drums" || stem.id == "other") ids.insert(stem.id);
  return {ids.begin(), ids.end()};
}

base_core::expected<void, ProjectError> check_bundle_asset_record(const TolvaneBundleAsset& asset) {
  TRY_VOID(check_bundle_entry_path(asset.entry));
  TRY_VOID(check_asset_name(asset.original_name));
  TRY_VOID(check_sha256_digest(asset.sha256));
  if (only_white_space(asset.media_type)) return fail(C::AssetNoMediaType, {asset.entry});
  // A size equal to the limit is still accepted.
  if (asset.size_bytes > kBundleAssetLimit) return fail(C::AssetOverLimit, {asset.entry});
  return {};
}

base_core::expected<void, ProjectError> validate_bundle_manifest(const TolvaneBundleManifest& m) {
  // The version is tested first, since the meaning of the other fields depends on it.
  if (m.bundle_version != 1) return fail(C::BundleVersion, {std::to_string(m.bundle_version), "1"});
  if (m.product != "tolvane") return fail(C::BundleForeignProduct, {m.product});
  if (m.project_entry != kProjectEntry) return fail(C::UnsupportedProjectEntry);
  if (m.project_schema_version < 1 || m.project_schema_version > kProjectSchemaVersion)
    return fail(C::ManifestSchema, {std::to_string(m.project_schema_version), std::to_string(kProjectSchemaVersion)});
  if (m.project_size_bytes > kBundleDocumentLimit) return fail(C::EmbeddedDocumentTooLarge);
  TRY_VOID(check_sha256_digest(m.project_sha256));
  // Bounds the number of stems before the loop below does work for each one.
  if (m.stems.size() > kBundleStemCountLimit) return fail(C::TooManyStems);
  if (m.source) {
    TRY_VOID(check_bundle_asset_record(*m.source));
    if (!is_source_entry_name(m.source->entry)) return fail(C::UnsupportedSourceEntry);
  }
  for (const auto& [key, asset] : m.stems) {
    if (key != "drums" && key != "other") return fail(C::UnsupportedStemKey, {key});
    TRY_VOID(check_bundle_asset_record(asset));
    // The entry path is fixed by the key: "drums" must be stored at "assets/stems/drums.wav", so a
    // stem cannot point at another stem's audio.
    if (asset.entry != "assets/stems/" + key + ".wav" || asset.media_type != "audio/wav")
      return fail(C::BadStemEntry, {key});
  }
  return {};
}

// Needs both sides already parsed. A source is demanded only for the input kinds that have one,
// while the stems must match the mixer exactly, with none missing and none extra.
base_core::expected<void, ProjectError> check_bundle_stems_against_mixer(const TolvaneBundleManifest& manifest,
                                                                         const TolvaneProjectDocument& document) {
  if (input_kind_has_source(document.project.session.input_kind) && !manifest.source)
    return fail(C::PortableSourceMissing);
  std::vector<std::string> keys;
  // Map keys come out sorted and unique, the same form portable_mixer_stem_ids returns, so plain
  // vector equality compares the two sets.
  for (const auto& [key, asset] : manifest.stems) keys.push_back(key);
  if (portable_mixer_stem_ids(document) != keys) return fail(C::EmbeddedStemsMismatch);
  return {};
}

}  // namespace tolvane_engine
