/*
 * Builds a self-contained bundle from a project document and its audio, and writes it out. Both
 * public save functions end in save_bundle, which checks the document, source and stems, encodes
 * in-memory audio to temporary files beside the target, makes the document portable, and then
 * derives the manifest from the final document bytes. That order matters, because the document
 * records the source's size and digest and the manifest records those of the document. Descriptors
 * in the write plan are borrowed from the temporary files, which save_bundle keeps until the write
 * is over.
 */
#include "tolvane_engine/project/bundle_save.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "base_core/sha256.hpp"
#include "base_core/utf8.hpp"
#include "bundle_writer.hpp"
#include "temp_sibling.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/forced_extension.hpp"
#include "tolvane_engine/wav/wav_export.hpp"

namespace tolvane_engine {
namespace {

using C = ProjectErrorCode;

base_core::unexpected<ProjectError> fail(C code, std::vector<std::string> args = {}) {
  return base_core::unexpected(project_error(code, std::move(args)));
}

// Empty text counts as blank. The range from tab to carriage return covers the codes 9 to 13, so
// line feeds are included.
bool is_blank(std::string_view s) {
  for (char c : s)
    if (!(c == ' ' || (c >= '\t' && c <= '\r'))) return false;
  return true;
}

// The target's name as messages show it: the file is written under the name the user chose,
// whatever its bytes; only the text has its stray bytes replaced.
std::optional<std::string> display_file_name(const std::filesystem::path& path) {
  const std::string_view name = path_file_name(path);
  if (name.empty()) return std::nullopt;
  return base_core::utf8_lossy(name);
}

// The temporary stem WAV files of one save, gone on every way out.
struct TemporaryStemFiles {
  // Owns the files whose bare descriptors travel through EncodedWav and StemAsset, so it has to
  // outlive the last use of those numbers.
  std::vector<bundle_io::TempSibling> files;
};

std::string now_unix_ms_text() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives 0 rather than a negative number.
  return ms < 0 ? std::string("0") : std::to_string(ms);
}

// Step 4 for a file: only a regular file within the asset limit, and only one whose identity
// is vouched for (what the user opened, what we wrote, or a full recorded match).
base_core::expected<void, ProjectError> check_source_file(const TolvaneProjectDocument& document,
                                                          const PortableSourceFile& source) {
  // The origin decides how strict the check is: a file the application wrote is compared with its
  // own record of size, time and SHA-256, a recorded path must first match a complete fingerprint,
  // and that one and the remaining case end in check_source_fingerprint.
  auto metadata = TRY(regular_source_metadata(source.path));
  if (metadata.size_bytes > kBundleAssetLimit) return fail(C::SourceTooLargeForLimit, {std::to_string(kBundleAssetLimit)});
  if (source.origin == SourceOrigin::written_by_app) {
    if (!source.written) return fail(C::SourceNotVerifiable);
    std::string differences;
    if (source.written->size_bytes != metadata.size_bytes)
      differences = "expected " + std::to_string(source.written->size_bytes) + " bytes, found " +
                    std::to_string(metadata.size_bytes);
    // Times are compared only when both sides have one; a missing time is not a difference, and
    // the digest below still decides.
    if (source.written->modified_unix_ms && metadata.modified_unix_ms &&
        *source.written->modified_unix_ms != *metadata.modified_unix_ms) {
      if (!differences.empty()) differences += "; ";
      differences += "expected mtime " + std::to_string(*source.written->modified_unix_ms) + ", found " +
                     std::to_string(*metadata.modified_unix_ms);
    }
    // Hashing reads the whole file, so it is left out when size or time already differ. A digest
    // that cannot be computed counts as a difference, and the save is refused.
    if (differences.empty()) {
      auto digest = sha256_file_hex(source.path);
      if (!digest) differences = project_error(C::DigestNotVerified, {digest.error().message()}).message();
      else if (!digests_equal(*digest, source.written->sha256)) differences = "SHA-256 content digest differs";
    }
    if (!differences.empty()) return fail(C::SourceChanged, {differences});
    return {};
  }
  if (source.origin == SourceOrigin::recorded) {
    // A path that only a document names could point anywhere: require the full recorded identity.
    const auto& fp = document.project.session.source_fingerprint;
    // A zero size or time counts as a value that was not recorded. make_document_portable writes 0
    // when it has no earlier time, so such a fingerprint cannot vouch for a path here.
    if (!fp || fp->size_bytes == 0 || fp->modified_unix_ms == 0 || !fp->sha256 || is_blank(*fp->sha256))
      return fail(C::SourceNotVerifiable);
    if (fp->size_bytes != metadata.size_bytes ||
        (metadata.modified_unix_ms && fp->modified_unix_ms != *metadata.modified_unix_ms)) {
      std::string differences;
      if (fp->size_bytes != metadata.size_bytes)
        differences = "expected " + std::to_string(fp->size_bytes) + " bytes, found " + std::to_string(metadata.size_bytes);
      if (metadata.modified_unix_ms && fp->modified_unix_ms != *metadata.modified_unix_ms) {
        if (!differences.empty()) differences += "; ";
        differences += "expected mtime " + std::to_string(fp->modified_unix_ms) + ", found " +
                       std::to_string(*metadata.modified_unix_ms);
      }
      return fail(C::SourceChanged, {differences});
    }
  }
  // Reached by recorded paths that matched above and by an origin that has no branch of its own;
  // both a differing and an unverifiable result refuse the save.
  FingerprintCheck check = check_source_fingerprint(document, source.path, metadata);
  if (check.result == FingerprintMatch::differs) return fail(C::SourceChanged, {check.differences});
  if (check.result == FingerprintMatch::unverifiable) return fail(C::SourceNotVerifiable);
  return {};
}

// Having no source is fine only if the document's input kind does not call for one. For a source
// inside another bundle only its claims are tested here, namely path shape, digest form and size;
// comparing them with the old bundle is left to the plan's recheck_source_bundle.
base_core::expected<void, ProjectError> check_source(const TolvaneProjectDocument& document, const PortableSource& source) {
  if (std::holds_alternative<std::monostate>(source)) {
    if (input_kind_has_source(document.project.session.input_kind)) return fail(C::SourceUnavailable);
    return {};
  }
  if (const auto* file = std::get_if<PortableSourceFile>(&source)) return check_source_file(document, *file);
  const auto& bundle = std::get<PortableSourceBundle>(source);
  struct stat st;
  if (::stat(bundle.bundle_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(C::BundleSourceUnavailable);
  TRY_VOID(check_bundle_entry_path(bundle.entry));
  TRY_VOID(check_sha256_digest(bundle.sha256));
  if (bundle.size_bytes > kBundleAssetLimit) return fail(C::BundledSourceTooLarge);
  return {};
}

base_core::expected<void, ProjectError> check_stems(const TolvaneProjectDocument& document,
                                                    const std::vector<StemTrack>& stems) {
  std::set<std::string> ids;
  for (const auto& track : stems) {
    if (track.id != "drums" && track.id != "other") return fail(C::UnsupportedStem, {track.id});
    if (!ids.insert(track.id).second) return fail(C::DuplicateStem, {track.id});
  }
  // The set hands its ids over sorted, so the order of the given stems does not matter: "other",
  // "drums" compares as drums, other. The list from the mixer must hold the same ids in that same
  // order.
  if (std::vector<std::string>(ids.begin(), ids.end()) != portable_mixer_stem_ids(document))
    return fail(C::StemsMismatchMixer);
  return {};
}

base_core::expected<TolvaneBundleAsset, ProjectError> add_source_asset(const PortableSource& source) {
  TolvaneBundleAsset asset;
  if (const auto* file = std::get_if<PortableSourceFile>(&source)) {
    // The metadata is read again rather than carried over from check_source_file, so the size
    // limit is applied below to what is found now.
    auto metadata = TRY(regular_source_metadata(file->path));
    // The stored name is only shown and gives the entry its extension: a name that is not UTF-8,
    // as files from elsewhere may carry, is kept with its stray bytes replaced rather than
    // leaving the project unsaved.
    std::string name = base_core::utf8_lossy(file->path.filename().native());
    if (name.empty()) return fail(C::SourceNameNotUtf8);
    TRY_VOID(check_asset_name(name));
    asset.original_name = std::move(name);
    asset.sha256 = TRY(sha256_file_hex(file->path));
    asset.size_bytes = metadata.size_bytes;
  } else {
    const auto& bundle = std::get<PortableSourceBundle>(source);
    TRY_VOID(check_asset_name(bundle.original_name));
    asset.original_name = bundle.original_name;
    asset.sha256 = bundle.sha256;
    asset.size_bytes = bundle.size_bytes;
  }
  if (asset.size_bytes > kBundleAssetLimit) return fail(C::SourceTooLarge);
  TRY_VOID(check_sha256_digest(asset.sha256));
  auto extension = source_asset_extension(asset.original_name);
  asset.entry = source_entry_name(asset.original_name);
  asset.media_type = source_media_type(extension);
  return asset;
}

// Encodes audio as a WAV into a temporary file beside the target (one with no name where the
// file system allows it, so a killed save leaves nothing) and measures what was written.
struct EncodedWav {
  // Borrowed, not owned: the TempSibling it came from sits in TemporaryStemFiles.
  int fd = -1;
  std::uint64_t size = 0;
  std::string sha256;
};
base_core::expected<EncodedWav, ProjectError> encode_beside(const std::filesystem::path& target,
                                                            const pcm_core::AudioBuffer& audio, const std::string& what,
                                                            TemporaryStemFiles& temporaries) {
  auto temp = bundle_io::TempSibling::create(bundle_io::target_folder(target));
  if (!temp) return fail(C::FolderNotWritable, {bundle_io::shown_folder(target), temp.error()});
  const int fd = temp->fd();
  // Handed to the owner that lasts for the whole save, since the descriptor is still needed after
  // this function returns.
  temporaries.files.push_back(std::move(*temp));
  auto written = export_wav_to(fd, audio);
  if (!written) {
    const codec_core::CodecError& e = written.error();
    // Only an input or output error with a system code gets the system's text added; other encoder
    // failures have just their own.
    const bool io = e.kind == codec_core::CodecErrorKind::Io && e.os_error != 0;
    return base_core::unexpected(
        project_error(C::StemEncodeFailed, {what, e.to_string()}, io ? bundle_io::errno_text(e.os_error) : ""));
  }
  struct stat st;
  // The size is asked for after encoding, and the position goes back to 0 so the digest starts at
  // the first byte wherever the encoder stopped.
  if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
    return base_core::unexpected(foreign_error(bundle_io::errno_text(errno)));
  auto digest = base_core::sha256_fd_hex(fd);
  if (!digest) return fail(C::DigestNotVerified, {digest.error()});
  return EncodedWav{fd, static_cast<std::uint64_t>(st.st_size), std::move(*digest)};
}

base_core::expected<std::map<std::string, bundle_write::StemAsset>, ProjectError> add_stem_assets(
    const std::filesystem::path& target, const std::vector<StemTrack>& stems, TemporaryStemFiles& temporaries) {
  std::map<std::string, bundle_write::StemAsset> assets;
  for (const auto& track : stems) {
    if (track.id != "drums" && track.id != "other") return fail(C::UnsupportedStem, {track.id});
    auto wav = TRY(encode_beside(target, *track.audio, track.id, temporaries));
    if (wav.size > kBundleAssetLimit) return fail(C::StemTooLarge, {track.id});
    // For the id "drums" the entry is "assets/stems/drums.wav" and the original name "drums.wav".
    TolvaneBundleAsset asset{"assets/stems/" + track.id + ".wav", track.id + ".wav", "audio/wav", wav.size, wav.sha256};
    if (!assets.emplace(track.id, bundle_write::StemAsset{asset, wav.fd}).second)
      return fail(C::DuplicateStem, {track.id});
  }
  return assets;
}

// The source of a document whose audio exists only in memory (the demo's mix), encoded as
// `name` beside the target like the stems.
base_core::expected<std::pair<TolvaneBundleAsset, int>, ProjectError> add_mix_asset(const std::filesystem::path& target,
                                                                                  const pcm_core::AudioBuffer& mix,
                                                                                  const std::string& name,
                                                                                  TemporaryStemFiles& temporaries) {
  TRY_VOID(check_asset_name(name));
  auto wav = TRY(encode_beside(target, mix, "source", temporaries));
  if (wav.size > kBundleAssetLimit) return fail(C::SourceTooLarge);
  TolvaneBundleAsset asset;
  // The bytes are WAV whatever the name says, so the caller has to give a name with a WAV
  // extension for the entry and media type to fit.
  asset.entry = source_entry_name(name);
  asset.original_name = name;
  asset.media_type = source_media_type(source_asset_extension(name));
  asset.size_bytes = wav.size;
  asset.sha256 = std::move(wav.sha256);
  return std::make_pair(std::move(asset), wav.fd);
}

// In-memory source audio to pack instead of a source file.
struct MixSource {
  // References, so both objects must live until the save is done.
  const pcm_core::AudioBuffer& mix;
  const std::string& name;
};

base_core::expected<SavedPortableProject, ProjectError> save_bundle(const std::filesystem::path& requested,
                                                                    TolvaneProjectDocument document,
                                                                    const PortableAudio& audio,
                                                                    const std::optional<MixSource>& mix);

}  // namespace

std::filesystem::path with_bundle_extension(const std::filesystem::path& path) {
  // save_bundle forces the same "tolv" on its target through forced_extension_target, so a change
  // of extension belongs in both places.
  return with_forced_extension(path, "tolv");
}

// Cuts the document's ties to a source file on this machine and describes the packed asset
// instead. An empty source means a project without source audio, and its source fingerprint is
// dropped.
void make_document_portable(TolvaneProjectDocument& document, const std::optional<TolvaneBundleAsset>& source) {
  document.schema_version = kProjectSchemaVersion;
  if (is_blank(document.app_version)) document.app_version = std::string(kAppVersion);
  const std::string now = now_unix_ms_text();
  // The creation time survives later saves; only a blank one is filled, with the same text as
  // saved_at.
  if (is_blank(document.created_at)) document.created_at = now;
  document.saved_at = now;
  TolvaneProjectSession& session = document.project.session;
  // Both paths have to go: read_checked_bundle refuses a schema 2 document that still names
  // either.
  session.source_path.reset();
  session.source_relative_path.reset();
  session.source_modified_unix_ms.reset();
  if (source) {
    SourceFingerprint fingerprint;
    fingerprint.size_bytes = source->size_bytes;
    fingerprint.sha256 = source->sha256;
    // The old time is read before the fingerprint is replaced below; with no earlier fingerprint
    // it becomes 0.
    fingerprint.modified_unix_ms = session.source_fingerprint ? session.source_fingerprint->modified_unix_ms : 0;
    session.source_fingerprint = std::move(fingerprint);
    if (session.audio_metadata) {
      session.audio_metadata->path = source->original_name;
      session.audio_metadata->file_size = source->size_bytes;
      session.audio_metadata->source_modified_unix_ms.reset();
    }
  } else {
    session.source_fingerprint.reset();
    if (session.audio_metadata) {
      session.audio_metadata->path.clear();
      session.audio_metadata->file_size = 0;
      session.audio_metadata->source_modified_unix_ms.reset();
    }
  }
}

namespace {

base_core::expected<SavedPortableProject, ProjectError> save_bundle(const std::filesystem::path& requested,
                                                                    TolvaneProjectDocument document,
                                                                    const PortableAudio& audio,
                                                                    const std::optional<MixSource>& mix) {
  // Declared first so that it outlives the other locals, among them the plan that holds its
  // descriptors.
  TemporaryStemFiles temporaries;
  TRY_VOID(check_project_product(document));
  sanitize_project_document(document);
  auto forced = forced_extension_target(requested, "tolv", "Save");
  if (!forced) return base_core::unexpected(foreign_error(forced.error()));
  const std::filesystem::path target = std::move(*forced);
  // With a mix the source in audio is left empty, which check_source would refuse for an input
  // kind that has a source.
  if (!mix) TRY_VOID(check_source(document, audio.source));
  TRY_VOID(check_stems(document, audio.stems));
  // Asked before anything is encoded, since the temporary files go into this same folder.
  struct stat st;
  if (::stat(bundle_io::target_folder(target).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(C::FolderMissing);

  std::optional<TolvaneBundleAsset> source_asset;
  int source_fd = -1;
  if (mix) {
    auto [asset, fd] = TRY(add_mix_asset(target, mix->mix, mix->name, temporaries));
    source_asset = std::move(asset);
    source_fd = fd;
  } else if (!std::holds_alternative<std::monostate>(audio.source)) {
    source_asset = TRY(add_source_asset(audio.source));
  }
  auto stems = TRY(add_stem_assets(target, audio.stems, temporaries));
  // Has to follow the assets, whose size and digest it records, and come before serializing,
  // because the manifest's digest covers the written bytes.
  make_document_portable(document, source_asset);

  std::string document_bytes;
  document_bytes.reserve(128);
  document_bytes = write_project_document(document);
  // The indentation of a large score and an hour's waveform is most of its bytes: without it a
  // score at the event limit fits the limit every reader of project.json holds to.
  if (document_bytes.size() > kBundleDocumentLimit) document_bytes = write_project_document_compact(document);
  if (document_bytes.size() > kBundleDocumentLimit) return fail(C::DocumentTooLarge);

  TolvaneBundleManifest manifest;
  manifest.project_schema_version = document.schema_version;
  manifest.project_size_bytes = document_bytes.size();
  manifest.project_sha256 = sha256_hex(document_bytes);
  manifest.source = source_asset;
  for (const auto& [id, stem] : stems) manifest.stems.emplace(id, stem.asset);
  // The same validation read_checked_bundle applies on opening, run here before anything is
  // written to the target.
  TRY_VOID(validate_bundle_manifest(manifest));
  std::string manifest_bytes = write_bundle_manifest(manifest);
  if (manifest_bytes.size() > kBundleDocumentLimit) return fail(C::ManifestTooLarge);

  auto display_name = display_file_name(target);
  if (!display_name) return fail(C::InvalidProjectPath);

  bundle_write::BundleWritePlan plan;
  plan.manifest_bytes = std::move(manifest_bytes);
  plan.document_bytes = std::move(document_bytes);
  plan.source_asset = source_asset;
  // With a mix the bytes come from source_fd, so no other source is named.
  plan.source = mix ? PortableSource{} : audio.source;
  plan.source_fd = source_fd;
  plan.stems = std::move(stems);
  if (const auto* bundle = std::get_if<PortableSourceBundle>(&audio.source)) {
    // Runs the full set of bundle checks on the old bundle again and compares entry, size and
    // digest with what the caller described. The captured pointer leads into audio, so the
    // function must not be kept beyond this call.
    plan.recheck_source_bundle = [bundle]() -> base_core::expected<void, ProjectError> {
      auto [old_document, old_manifest] = TRY(read_project_bundle(bundle->bundle_path));
      if (!old_manifest.source) return fail(C::OriginalBundleNoSource);
      const auto& old = *old_manifest.source;
      if (old.entry != bundle->entry || old.size_bytes != bundle->size_bytes || !digests_equal(old.sha256, bundle->sha256))
        return fail(C::OriginalBundleSourceChanged);
      return {};
    };
  }
  TRY_VOID(bundle_write::write_project_bundle(target, *display_name, plan));
  return SavedPortableProject{std::move(document), target, std::move(manifest)};
}

}  // namespace

base_core::expected<SavedPortableProject, ProjectError> save_portable_project(const std::filesystem::path& target,
                                                                              TolvaneProjectDocument document,
                                                                              const PortableAudio& audio) {
  return save_bundle(target, std::move(document), audio, std::nullopt);
}

base_core::expected<SavedPortableProject, ProjectError> save_portable_project_with_mix(
    const std::filesystem::path& target, TolvaneProjectDocument document, const pcm_core::AudioBuffer& mix,
    const std::string& source_name, std::vector<StemTrack> stems) {
  // The mix and the name are passed by reference and stay alive for the length of this call. The
  // empty source in PortableAudio is not checked, as save_bundle takes the mix instead.
  return save_bundle(target, std::move(document), PortableAudio{std::move(stems), {}}, MixSource{mix, source_name});
}

}  // namespace tolvane_engine
