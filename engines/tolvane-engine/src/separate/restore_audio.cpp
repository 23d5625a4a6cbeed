/*
 * Brings back the audio of a saved project, either from assets embedded in a bundle or from a
 * source file named by the document. Both paths decode the source, measure it for metadata and
 * waveform, and then build the stem tracks with their saved volume, mute and solo. The bundle path
 * treats missing or damaged assets as errors. The file path instead returns no audio plus a
 * notice, so the score can still be opened, and it may run separation again because its stems are
 * not stored.
 */
#include "tolvane_engine/separate/restore_audio.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base_core/application_limits.hpp"
#include "base_core/numeric.hpp"
#include "base_core/regular_file.hpp"
#include "base_core/sha256.hpp"
#include "codec_core/decode.hpp"
#include "tolvane_engine/audio/waveform.hpp"
#include "tolvane_engine/project/bundle_asset_reader.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/separate/separation_driver.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;

// Shown when no candidate path is an existing regular file; kChanged is for candidates that exist
// but were all rejected.
constexpr const char* kNotFound = "The source audio could not be found. The drum score is still editable.";
constexpr const char* kChanged =
    "The source audio no longer matches the saved fingerprint. The saved drum score was opened without attaching "
    "changed audio.";

// The division is done in double, so part seconds survive: 66150 frames at 44100 Hz give 1500 ms.
// A zero sample rate gives 0 rather than a division by zero.
std::uint64_t duration_ms_of(const pcm_core::AudioBuffer& audio) {
  if (audio.sample_rate == 0) return 0;
  return base_core::saturating_cast<std::uint64_t>(static_cast<double>(audio.frame_count()) /
                                                   static_cast<double>(audio.sample_rate) * 1000.0);
}

// Needs out.audio to be set already. The duration must be stored before the waveform is computed,
// because the number of points is chosen from it, and the levels are then built from those points.
void measure(DecodedAudio& out) {
  const pcm_core::AudioBuffer& audio = *out.audio;
  out.metadata.duration_ms = duration_ms_of(audio);
  out.metadata.sample_rate = audio.sample_rate;
  out.metadata.channels = audio.channel_count();
  out.waveform = compute_waveform_points(audio, waveform_point_target(out.metadata.duration_ms));
  out.waveform_levels = build_waveform_levels(out.waveform);
}

// The decoder reads a stored asset where it lies in the bundle.
class AssetReader final : public codec_core::AudioReader {
 public:
  // Only a reference is kept, so the bundle reader must outlive this adapter; decode_asset keeps
  // both on its stack and still needs the reader afterwards for verify.
  explicit AssetReader(BundleAssetReader& reader) : reader_(reader) {}
  std::uint64_t length() const override { return reader_.length(); }
  base_core::expected<std::size_t, std::string> read_at(std::uint64_t offset, std::uint8_t* out,
                                                        std::size_t len) override {
    return reader_.read_at(offset, out, len);
  }

 private:
  BundleAssetReader& reader_;
};

// One embedded asset decoded straight from the bundle; its bytes are checked against the record
// once the decoder has read them. The outer error is the bundle's, the inner one the decoder's.
base_core::expected<codec_core::DecodeResult, std::string> decode_asset(const fs::path& bundle,
                                                                       const TolvaneBundleAsset& asset,
                                                                       const codec_core::DecodeLimits& limits) {
  auto reader = BundleAssetReader::open(bundle, asset);
  if (!reader) return base_core::unexpected(reader.error().message());
  AssetReader source(*reader);
  auto decoded = codec_core::decode_audio_reader_with_limits(source, limits);
  // Verification comes before the decode result is looked at, so bytes that differ from the record
  // are reported as a bundle error even when the decoder also failed on them.
  if (auto checked = reader->verify(); !checked) return base_core::unexpected(checked.error().message());
  return decoded;
}

// Input kinds outside these two have no audio to restore, and both restore functions return an
// empty result for them instead of an error.
bool has_source(InputKind kind) { return kind == InputKind::AudioMix || kind == InputKind::DrumStem; }

StemTrack source_track(const DecodedAudio& decoded, InputKind kind) {
  if (kind == InputKind::DrumStem) return StemTrack::create("drums", "drums", "Drums", decoded.audio, std::nullopt);
  return StemTrack::create("full_mix", "full_mix", "Full mix", decoded.audio, std::nullopt);
}

// The file is read once, under the application's cap: the bytes that pass the fingerprint are
// the bytes decoded. The path comes from the document, so it may name anything.
std::optional<std::vector<std::uint8_t>> matching_source_bytes(const TolvaneProjectDocument& document,
                                                               const fs::path& path) {
  auto metadata = regular_source_metadata(path);
  if (!metadata) return std::nullopt;
  auto bytes = base_core::read_regular_file(path, base_core::kApplicationLimits.max_encoded_audio_bytes);
  if (!bytes) return std::nullopt;
  const auto& fingerprint = document.project.session.source_fingerprint;
  // A stored digest settles the match alone. Without one, or with an empty one, the weaker check
  // below compares the file's metadata with the document.
  if (fingerprint && fingerprint->sha256 && !fingerprint->sha256->empty()) {
    if (!digests_equal(base_core::sha256_hex(std::span<const std::uint8_t>(*bytes)), *fingerprint->sha256)) {
      return std::nullopt;
    }
    return std::move(*bytes);
  }
  if (check_source_fingerprint(document, path, *metadata).result != FingerprintMatch::matches) return std::nullopt;
  // The metadata and the bytes come from separate looks at the file. A different size means it
  // changed in between, so the metadata that matched does not describe these bytes.
  if (bytes->size() != metadata->size_bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

// Matches by id and takes the first saved entry; a track with no entry keeps its present settings.
void apply_saved_mixer_to_tracks(std::vector<StemTrack>& tracks, const std::vector<MixerStemState>& mixer_stems) {
  for (auto& track : tracks) {
    for (const auto& stem : mixer_stems) {
      if (stem.id != track.id) continue;
      // Volume is held to 0 to 2, so 3.5 becomes 2. A non-finite value becomes 1 first, since fmax
      // would turn NaN into 0 and silence the track.
      track.volume = std::isfinite(stem.volume) ? std::fmin(std::fmax(stem.volume, 0.0f), 2.0f) : 1.0f;
      track.muted = stem.muted;
      track.solo = stem.solo;
      break;
    }
  }
}

// Lists existing files in order of preference. The path relative to the project comes first, so a
// project folder moved together with its audio finds its own copy before the old absolute path.
// The error_code overloads make an unreadable path count as absent instead of throwing.
std::vector<fs::path> source_audio_candidates(const TolvaneProjectDocument& document, const fs::path& project_path) {
  const auto& session = document.project.session;
  std::vector<fs::path> out;
  std::error_code ec;
  if (project_path.has_parent_path() && session.source_relative_path) {
    const fs::path joined = project_path.parent_path() / *session.source_relative_path;
    if (fs::is_regular_file(joined, ec)) out.push_back(joined);
  }
  if (session.source_path) {
    const fs::path saved(*session.source_path);
    // Skips the saved path when it is the same path as the relative candidate, so one file is not
    // read and hashed twice.
    if (fs::is_regular_file(saved, ec) && (out.empty() || out.front() != saved)) out.push_back(saved);
  }
  return out;
}

// An empty optional means the project has no audio by nature, while an error means the bundle
// should have supplied audio and could not. One bad stem fails the whole restore.
base_core::expected<std::optional<RestoredProjectAudio>, std::string> restore_bundle_audio(
    const TolvaneProjectDocument& document, const fs::path& bundle, const TolvaneBundleManifest& manifest) {
  const auto& session = document.project.session;
  if (!has_source(session.input_kind)) return std::optional<RestoredProjectAudio>{};
  if (!manifest.source) return base_core::unexpected(std::string("The portable project is missing its original source audio."));
  const auto limits = codec_core::DecodeLimits::application();
  // TRY passes on bundle errors only; the decoder's own error stays inside the value and is worded
  // below.
  auto decoded = TRY(decode_asset(bundle, *manifest.source, limits));
  if (!decoded) {
    if (decoded.error().kind == codec_core::CodecErrorKind::SongTooLong) return base_core::unexpected(decoded.error().to_string());
    return base_core::unexpected("Embedded source audio decode failed: " + decoded.error().to_string());
  }
  RestoredProjectAudio out;
  out.decoded.audio = share_audio(std::move(*decoded));
  // No file on disk stands behind an embedded source, so the recorded original name serves as the
  // path and source_path is not assigned.
  out.decoded.metadata.path = manifest.source->original_name;
  out.decoded.metadata.format = source_asset_extension(manifest.source->original_name).value_or("audio");
  out.decoded.metadata.file_size = manifest.source->size_bytes;
  measure(out.decoded);

  // A stem is as long as the song it was separated from (a second more for the resampler's
  // rounding): one that claims more is refused on its header, before its samples cost memory.
  auto stem_limits = limits;
  stem_limits.song_length_text = false;
  // The whole-second division drops up to 999 ms, so adding 2 leaves between one and two seconds
  // of slack: a 180500 ms source allows stems of 182 s. This relies on measure having run on the
  // source.
  stem_limits.max_duration_seconds = std::min(limits.max_duration_seconds, out.decoded.metadata.duration_ms / 1000 + 2);
  for (const auto& [key, asset] : manifest.stems) {
    auto stem_audio = TRY(decode_asset(bundle, asset, stem_limits));
    if (!stem_audio) {
      const auto& e = stem_audio.error();
      if (e.fault == codec_core::CodecFault::LongerThanLimit)
        return base_core::unexpected("The project bundle is damaged: its " + key + " stem is longer than its source.");
      return base_core::unexpected("Embedded " + key + " stem decode failed: " + e.to_string());
    }
    const MixerStemState* saved = nullptr;
    for (const auto& s : session.mixer.stems) {
      if (s.id == key) {
        saved = &s;
        break;
      }
    }
    // Id, kind, label and confidence of the track come from the saved mixer, so a stem without an
    // entry cannot be rebuilt.
    if (saved == nullptr) return base_core::unexpected("The embedded " + key + " stem has no saved mixer state.");
    StemTrack track = StemTrack::create(saved->id, saved->kind, saved->label, std::move(*stem_audio), saved->confidence);
    track.volume = saved->volume;
    track.muted = saved->muted;
    track.solo = saved->solo;
    out.stems.push_back(std::move(track));
  }
  // A bundle without stems plays its source as the single track.
  if (out.stems.empty()) {
    out.stems.push_back(source_track(out.decoded, session.input_kind));
    apply_saved_mixer_to_tracks(out.stems, session.mixer.stems);
  }
  return std::optional<RestoredProjectAudio>(std::move(out));
}

// Failures are returned as notices, not errors. The caller gets no audio when the source is
// missing, changed or undecodable, and gets audio with a notice when only the separation could not
// be repeated.
std::pair<std::optional<RestoredProjectAudio>, std::vector<std::string>> restore_saved_audio(
    const TolvaneProjectDocument& document, const fs::path& project_path, const std::optional<fs::path>& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, pcm_core::ResampleFunction resample) {
  const auto& session = document.project.session;
  if (!has_source(session.input_kind)) return {std::nullopt, {}};
  const auto candidates = source_audio_candidates(document, project_path);
  std::optional<fs::path> found;
  std::vector<std::uint8_t> bytes;
  // The first candidate that passes wins, so a changed file beside the project does not hide a
  // matching one at the saved path.
  for (const auto& candidate : candidates) {
    if (auto matched = matching_source_bytes(document, candidate)) {
      found = candidate;
      bytes = std::move(*matched);
      break;
    }
  }
  if (!found) return {std::nullopt, {candidates.empty() ? kNotFound : kChanged}};

  // Decodes the bytes already checked; opening the path again could read different content.
  auto decoded = codec_core::decode_audio_bytes(bytes);
  if (!decoded) {
    return {std::nullopt,
            {"The source audio could not be decoded (Audio decode failed: " + decoded.error().to_string() +
             "). The drum score is still editable."}};
  }
  RestoredProjectAudio out;
  out.decoded.audio = share_audio(std::move(*decoded));
  out.decoded.metadata.path = found->string();
  out.decoded.metadata.file_size = bytes.size();
  if (auto metadata = regular_source_metadata(*found)) out.decoded.metadata.source_modified_unix_ms = metadata->modified_unix_ms;
  out.decoded.metadata.format = audio_format_name(*found);
  measure(out.decoded);
  out.source_path = found->string();

  std::vector<std::string> notices;
  bool has_drums = false, has_other = false;
  for (const auto& s : session.mixer.stems) {
    if (s.kind == "drums") has_drums = true;
    if (s.kind != "drums" && s.kind != "full_mix") has_other = true;
  }
  // A drum stem, or a mixer without both drums and some separated part, needs only the source
  // track. Saved kinds "drums" and "other" call for separation, while "drums" and "full_mix" do
  // not.
  if (session.input_kind == InputKind::DrumStem || !(has_drums && has_other)) {
    out.stems.push_back(source_track(out.decoded, session.input_kind));
  } else if (model_path) {
    // A token of its own that nobody holds: this run is never cancelled.
    auto stems = run_separation_for_restore(*out.decoded.audio, *model_path, runtime, base_core::CancelToken(), resample);
    if (stems) {
      out.stems = separated_stem_tracks(std::move(*stems));
    } else {
      // No tracks are made here, so the saved mixer is handed back whole to keep its settings from
      // being lost; the decoded source is still returned.
      out.saved_mixer = session.mixer;
      notices.push_back("The saved separated mix could not be rebuilt (" + stems.error() +
                        "). Controls were preserved and the full mix remains available.");
    }
  } else {
    out.saved_mixer = session.mixer;
    notices.push_back(
        "The saved separated mix needs the local HTDemucs model. Controls were preserved and the full mix remains "
        "available.");
  }
  // Ids must agree with those given by source_track or separated_stem_tracks. With no tracks this
  // does nothing.
  apply_saved_mixer_to_tracks(out.stems, session.mixer.stems);
  return {std::move(out), std::move(notices)};
}

}  // namespace tolvane_engine
