#pragma once
// Saving the open project as a portable ".tolv" bundle: checks that nothing is lost or
// mislabelled, a copy of the document without this machine's paths, and one atomic publish.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/bundle_format.hpp"
#include "tolvane_engine/project/portable_source.hpp"
#include "tolvane_engine/project/project_document.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_engine {

struct PortableAudio {
  std::vector<StemTrack> stems;
  PortableSource source;
};

struct SavedPortableProject {
  TolvaneProjectDocument document;  // as written
  std::filesystem::path path;       // with the bundle extension
  TolvaneBundleManifest manifest;
};

base_core::expected<SavedPortableProject, ProjectError> save_portable_project(const std::filesystem::path& target,
                                                                              TolvaneProjectDocument document,
                                                                              const PortableAudio& audio);

// Saves a project whose source audio exists only in memory (the demo): the mix is packed as
// `source_name`, encoded into a temporary file beside the target as the stems are (one without
// a name where the file system allows it), so a save that dies leaves no copy of it anywhere.
base_core::expected<SavedPortableProject, ProjectError> save_portable_project_with_mix(
    const std::filesystem::path& target, TolvaneProjectDocument document, const pcm_core::AudioBuffer& mix,
    const std::string& source_name, std::vector<StemTrack> stems);

// The size and modification time of a file as the checks compare them.
struct SourceFileMetadata {
  std::uint64_t size_bytes = 0;
  std::optional<std::uint64_t> modified_unix_ms;  // none before 1970
};

enum class FingerprintMatch { matches, differs, unverifiable };
struct FingerprintCheck {
  FingerprintMatch result = FingerprintMatch::unverifiable;
  std::string differences;  // "; "-joined, for differs
};

// Compares a file with the identity the session recorded. A record with nothing to compare
// (no digest, no size, no time) matches no file.
FingerprintCheck check_source_fingerprint(const TolvaneProjectDocument& document, const std::filesystem::path& path,
                                          const SourceFileMetadata& metadata);
// Metadata of a regular file (links not followed); NotRegular for anything else.
base_core::expected<SourceFileMetadata, ProjectError> regular_source_metadata(const std::filesystem::path& path);

// Clears paths, records the stored source's identity, fills appVersion, createdAt, savedAt.
void make_document_portable(TolvaneProjectDocument& document, const std::optional<TolvaneBundleAsset>& source);
// "song" and "song.mp3" become "song.tolv"; "Song.TOLV" stays.
std::filesystem::path with_bundle_extension(const std::filesystem::path& path);

}  // namespace tolvane_engine
