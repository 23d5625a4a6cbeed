// The audio thread from the command line.
// demo-audio: writes the demo's synthesized mix and stems.
// render-offline: renders what Play would play for a project (tracks, synthesized drums and
// click, transport) through the playback renderer, chunk by chunk, without a device.
// play: drives the audio thread as the application does and prints its status every 10 ms.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command.hpp"
#include "float_wav.hpp"
#include "json_core/write.hpp"
#include "parse_number.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"
#include "playback_core/player_track.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/separate/restore_audio.hpp"
#include "tolvane_engine/playback_control/audio_thread.hpp"
#include "tolvane_engine/playback_control/track_preparation.hpp"
#include "tolvane_engine/synthesis/demo_stems.hpp"

namespace {

using json_core::Value;
using tolvane_dev::parse_number;
using namespace tolvane_engine;

constexpr const char* kRenderUsage =
    "render-offline PROJECT.tolv|--demo [--from MS] [--speed X] [--loop A,B] [--rate R] [--seconds S] --out OUT.wav";
constexpr const char* kPlayUsage =
    "play PROJECT.tolv|--demo [--from MS] [--speed X] [--loop A,B] [--seconds S] [--seek-at MS:POS]... "
    "[--stop-after MS]";
constexpr std::uint32_t kChunkFrames = 512;

// Errors go to standard error here, which leaves standard output to the JSON reports and status
// lines.
int fail(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
}

// Splits at the first separator and needs a full number on both sides: "500:2000" gives 500 and
// 2000. When it returns false, a may already have been written, so callers must drop both values.
// The order of the two numbers is not checked.
bool parse_pair(const std::string& text, char separator, std::uint64_t& a, std::uint64_t& b) {
  const std::size_t at = text.find(separator);
  return at != std::string::npos && parse_number(text.substr(0, at), a) && parse_number(text.substr(at + 1), b);
}

// An empty optional means the option was not given, which leaves the project's own setting in
// force. That keeps "--from 0" distinct from no --from at all.
struct Options {
  std::optional<std::string> project;
  bool demo = false;
  std::optional<std::uint64_t> from_ms;
  std::optional<double> speed;
  std::optional<LoopRegion> loop;
  std::uint32_t rate = 48000;
  std::optional<double> seconds;
  std::string out;
  // play only
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seeks;  // (at ms, to ms)
  std::optional<std::uint64_t> stop_after_ms;
};

// Returns the text of the first problem, or nullopt when the options are usable. The play flag
// decides which options exist: --rate and --out belong to rendering, --seek-at and --stop-after to
// playing, and the wrong one is reported as unknown.
std::optional<std::string> parse_options(std::span<const std::string> args, bool play, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--demo") {
      o.demo = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      if (o.project) return "one project only";
      o.project = a;
      continue;
    }
    // --demo and the project path were dealt with above, so whatever reaches this point takes a
    // value, and the check makes the read of the next argument valid.
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    // The branches store the value before ok is tested. That is harmless because a false ok ends
    // parsing with an error and the commands then leave o unused.
    bool ok = true;
    if (a == "--from") {
      std::uint64_t ms = 0;
      ok = parse_number(v, ms);
      o.from_ms = ms;
    } else if (a == "--speed") {
      double s = 0.0;
      // The finite test is needed besides the sign test, since infinity is greater than zero.
      ok = parse_number(v, s) && std::isfinite(s) && s > 0.0;
      o.speed = s;
    } else if (a == "--loop") {
      LoopRegion loop;
      loop.enabled = true;
      ok = parse_pair(v, ',', loop.start_ms, loop.end_ms);
      o.loop = loop;
    } else if (a == "--seconds") {
      double s = 0.0;
      // The limit is one day. At the highest accepted rate, 384000, that is 33,177,600,000 frames,
      // which a double holds exactly and a 64-bit count holds with ease.
      ok = parse_number(v, s) && std::isfinite(s) && s > 0.0 && s <= 24 * 3600.0;
      o.seconds = s;
    } else if (a == "--rate" && !play) {
      ok = parse_number(v, o.rate) && o.rate >= 8000 && o.rate <= 384000;
    } else if (a == "--out" && !play) {
      o.out = v;
    } else if (a == "--seek-at" && play) {
      std::uint64_t at = 0, to = 0;
      ok = parse_pair(v, ':', at, to);
      o.seeks.emplace_back(at, to);
    } else if (a == "--stop-after" && play) {
      std::uint64_t ms = 0;
      ok = parse_number(v, ms);
      o.stop_after_ms = ms;
    } else {
      return "unknown option " + a;
    }
    if (!ok) return "bad value for " + a + ": " + v;
  }
  // The two sides are equal when both a project and --demo were given, or neither, so this one
  // test rejects both cases.
  if (o.demo == o.project.has_value()) return "give a project or --demo";
  if (!play && o.out.empty()) return "render-offline needs --out OUT.wav";
  // This sees only a loop from the command line. One saved in the project is known only after
  // loading, so render_offline_command tests again.
  if (!play && o.loop && !o.seconds) return "a loop never ends: give --seconds";
  return std::nullopt;
}

// What a play request carries: the snapshot, the stems and the decoded source.
struct LoadedProject {
  ProjectState project;
  std::vector<StemTrack> stems;
  // Stays null, with stems empty, when the project brings no audio. The tracks must then come from
  // the score.
  std::shared_ptr<const pcm_core::AudioBuffer> source;
};

// The playback half of what the application keeps of an opened document.
ProjectState project_state_of(const TolvaneProjectDocument& document) {
  ProjectState s = default_project_state();
  // Assigns only the ProjectContent base of the state. Fields that ProjectState adds keep their
  // defaults unless they are set below.
  static_cast<ProjectContent&>(s) = document.project.session;
  s.playback_position_ms = document.project.workspace.playback_position_ms;
  if (const auto& practice = document.project.workspace.practice) s.practice = *practice;
  return s;
}

// Builds the same LoadedProject from the synthesized demo or from a file, then lays the
// command-line settings over it. Both render-offline and play start from this result.
base_core::expected<LoadedProject, std::string> load(const Options& o) {
  LoadedProject loaded;
  if (o.demo) {
    loaded.project = build_demo_project();
    auto demo = build_demo_stems(*loaded.project.score);
    if (!demo) return base_core::unexpected(std::string("the demo's audio could not be allocated"));
    // Duration and rate are copied from the synthesized audio so that the metadata agrees with it.
    // They must be read before the stems and the mix are moved out below.
    loaded.project.audio_metadata->duration_ms = demo->stems[0].duration_ms;
    loaded.project.audio_metadata->sample_rate = demo->mix.sample_rate;
    loaded.stems = std::move(demo->stems);
    loaded.source = std::make_shared<const pcm_core::AudioBuffer>(std::move(demo->mix));
  } else {
    auto opened = open_project_file(*o.project);
    if (!opened) return base_core::unexpected(opened.error().message());
    loaded.project = project_state_of(opened->document);
    // A project without a manifest is still loaded, only without audio.
    if (opened->manifest) {
      auto restored = restore_bundle_audio(opened->document, *o.project, *opened->manifest);
      if (!restored) return base_core::unexpected(restored.error());
      // Restoring can succeed and still yield nothing. That is not an error: stems and source
      // simply stay empty.
      if (*restored) {
        loaded.stems = std::move((*restored)->stems);
        loaded.source = std::move((*restored)->decoded.audio);
      }
    }
  }
  ProjectState& s = loaded.project;
  // Applied after loading, so the command line wins over what the project saved.
  if (o.from_ms) s.playback_position_ms = *o.from_ms;
  if (o.speed) s.practice.speed = *o.speed;
  if (o.loop) s.practice.loop_region = o.loop;
  // play_command sends this number along with the score and again inside the snapshot, so the two
  // agree on which score is meant.
  s.score_revision = 1;
  return loaded;
}

int demo_audio_command(std::span<const std::string> args) {
  if (args.size() != 1) return fail("usage: tolvane-dev demo-audio DIR");
  const std::filesystem::path dir = args[0];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  auto demo = build_demo_stems(build_demo_score());
  if (!demo) return fail("the demo's audio could not be allocated");
  Value files = Value::array();
  // Returns an empty string on success and the error text otherwise. An entry is added to the
  // report only once its file has been written.
  const auto write = [&](const std::string& name, const pcm_core::AudioBuffer& audio) {
    std::string error;
    const std::string path = (dir / (name + ".wav")).string();
    if (!tolvane_dev::write_float_wav(path, audio, error)) return error;
    // The largest absolute sample over all channels: samples of -0.8 and 0.5 give 0.8.
    float peak = 0.0f;
    for (float v : audio.samples) peak = std::max(peak, std::fabs(v));
    Value f = Value::object();
    f.push("path", Value::string(path));
    f.push("frames", Value::u64(audio.frame_count()));
    f.push("sampleRate", Value::u64(audio.sample_rate));
    f.push("peak", Value::f64(peak));
    files.push(std::move(f));
    return std::string();
  };
  // The names are paired with the stems by index, so this relies on build_demo_stems putting drums
  // first and the rest second. The list holds bare pointers into demo, which outlives the loop.
  // The first failed write ends the command before a report is printed.
  for (const auto& [name, audio] : {std::pair<std::string, const pcm_core::AudioBuffer*>{"mix", &demo->mix},
                                    {"drums", demo->stems[0].audio.get()},
                                    {"other", demo->stems[1].audio.get()}}) {
    if (auto error = write(name, *audio); !error.empty()) return fail(error);
  }
  Value report = Value::object();
  report.push("files", std::move(files));
  std::cout << json_core::write_pretty(report) << "\n";
  return 0;
}

// Loads the project, builds its tracks and a player, then pulls frames from the renderer in a loop
// and collects them in memory. The WAV is written once the loop has ended, and the report follows
// only if that worked.
int render_offline_command(std::span<const std::string> args) {
  Options o;
  if (auto problem = parse_options(args, false, o)) return fail(*problem + "\nusage: tolvane-dev " + kRenderUsage);
  auto loaded = load(o);
  if (!loaded) return fail(loaded.error());
  // A reference into loaded. The moves below take only the stems and the source, so the project
  // stays usable to the end.
  const ProjectState& project = loaded->project;
  // The project may carry a loop of its own, saved with it.
  if (project.practice.loop_region && project.practice.loop_region->enabled && !o.seconds) return fail("a loop never ends: give --seconds");

  // The tracks and transport a Play builds, rendered at the output rate.
  std::vector<playback_core::PlaybackTrackInput> tracks = audio_play_tracks(std::move(loaded->stems), std::move(loaded->source));
  SynthTrackCache cache;
  const std::uint64_t length_ms = playback_length_ms(project);
  // The synthesized tracks join the audio tracks in the same list, made at the output rate. A
  // project with a score but no audio can therefore still be rendered.
  if (auto error = append_synth_tracks(tracks, cache, o.rate, 1, project, length_ms, default_synth_memory_budget())) {
    return fail(error->to_string());
  }
  if (tracks.empty()) return fail("No playable audio or drum score is loaded.");
  // A track may outlast the project's own length, so the start position is clamped to the longer
  // of the two. A --from beyond the end then starts at the end.
  const std::uint64_t full_length_ms = max_track_duration_ms(tracks, length_ms);
  const std::uint64_t start_frame =
      ms_to_frames(std::min(resolve_start_position(project, length_ms), full_length_ms), o.rate);
  // Taken in track order and given to both transport states, the paused one and the playing one,
  // so that they describe the same tracks.
  std::vector<std::string> ids;
  for (const auto& t : tracks) ids.push_back(*t.label);

  playback_core::PreparedTracks prepared = playback_core::prepare_playback_tracks(tracks, o.rate);
  if (prepared.error) return fail(prepared.error->to_string());
  // As on a device: opened paused at frame 0, then seeked and started.
  playback_core::PreparedPlayer player = playback_core::prepare_player(
      o.rate, std::move(prepared.tracks), build_transport_state(project, ids, o.rate, false), 0);
  // Length and shared state are fetched now because player.renderer is moved into the
  // pitch-correcting renderer below. The shared pointer is how the loop later learns the position
  // and the end.
  const std::uint64_t length = player.renderer.length();
  const std::shared_ptr<playback_core::PlaybackShared> shared = player.controls.shared;
  // The seek is requested before the playing transport is published, and both come before the
  // first render call, so that output begins at start_frame and not at frame 0.
  shared->request_seek(start_frame);
  player.controls.transport.publish(build_transport_state(project, ids, o.rate, true));
  playback_core::PitchCorrectedRenderer renderer(static_cast<float>(o.rate), std::move(player.renderer));
  renderer.pitch()->set_for_speed(0.0f, playback_speed(project));

  // A part of a frame counts as a whole one: 0.00001 s at 48000 Hz is 0.48 frames and gives 1.
  // Without --seconds there is no limit, and the end of playback stops the loop.
  const std::uint64_t limit = o.seconds ? static_cast<std::uint64_t>(std::ceil(*o.seconds * o.rate)) : UINT64_MAX;
  pcm_core::AudioBuffer out{pcm_core::ChannelLayout::stereo(), {}, o.rate, false};
  // Sized for the largest chunk and reused; each pass touches only the first n entries.
  std::vector<float> left(kChunkFrames), right(kChunkFrames);
  std::uint64_t frames = 0;
  bool playing = true;
  // With --seconds the file gets exactly limit frames, even if playback ends earlier. Without it
  // the loop runs while the renderer reports that it is playing.
  while (frames < limit && (o.seconds || playing)) {
    // Near the end one frame at a time, so the file stops at the frame the playback ends on.
    const bool near_end = !o.seconds && length - std::min(length, shared->published_frame.load()) <= 2 * kChunkFrames + 2;
    // Single frames begin when 1026 or fewer remain: with a length of 10000, from published frame
    // 8974 on. The inner min keeps the unsigned subtraction from wrapping if the published frame
    // passes the length. The outer one cuts the last chunk so that limit is not exceeded.
    const std::uint64_t n = std::min<std::uint64_t>(near_end ? 1 : kChunkFrames, limit - frames);
    playing = renderer.render(std::span(left).first(n), std::span(right).first(n));
    if (!o.seconds && !playing && n == 1) break;  // the frame that found the end is not played
    for (std::uint64_t i = 0; i < n; ++i) {
      out.samples.push_back(left[i]);
      out.samples.push_back(right[i]);
    }
    frames += n;
  }
  std::string error;
  if (!tolvane_dev::write_float_wav(o.out, out, error)) return fail(error);

  Value report = Value::object();
  report.push("out", Value::string(o.out));
  report.push("sampleRate", Value::u64(o.rate));
  report.push("frames", Value::u64(frames));
  Value names = Value::array();
  for (const auto& id : ids) names.push(Value::string(id));
  report.push("tracks", std::move(names));
  report.push("startFrame", Value::u64(start_frame));
  report.push("lengthFrames", Value::u64(length));
  // Read from the renderer's shared state, not from the loop, since --seconds can stop the
  // rendering before playback has finished.
  report.push("finished", Value::boolean(shared->finished.load() != 0));
  std::cout << json_core::write_pretty(report) << "\n";
  return 0;
}

// Starts the audio thread, gives it the score and the project, then polls it. Each pass sends due
// seeks, sends a stop if it is time, and prints one status line. The loop ends on a stop, on an
// error that halted playback, or when playback is over.
int play_command(std::span<const std::string> args) {
  Options o;
  if (auto problem = parse_options(args, true, o)) return fail(*problem + "\nusage: tolvane-dev " + kPlayUsage);
  auto loaded = load(o);
  if (!loaded) return fail(loaded.error());
  const ProjectState& project = loaded->project;
  const std::uint64_t length_ms = playback_length_ms(project);

  AudioThread audio;
  AudioThreadOptions options;
  options.audition_device = "null";  // a file PCM as the default device records the playback alone
  audio.spawn({}, options);
  // Sent ahead of play, with the same leading 1 and the same score revision that the snapshot
  // carries. A project without a score skips it.
  if (project.score) audio.update_synth_score(1, project.score_revision, *project.score, project_duration_ms(project));
  audio.play(project, std::move(loaded->source), std::move(loaded->stems), 1);

  // A steady clock keeps the schedule right even if the system time is changed during playback.
  const auto started = std::chrono::steady_clock::now();
  std::size_t next_seek = 0;
  std::optional<std::string> error;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Time is measured and not counted in passes, because a sleep may last longer than asked and
    // the error would add up.
    const auto elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    // A loop and not a single test, so that several seeks falling due within one pass are all
    // sent. They are taken in command-line order: "--seek-at 900:0 --seek-at 500:0" holds the
    // second back until 900 ms.
    while (next_seek < o.seeks.size() && elapsed_ms >= o.seeks[next_seek].first) {
      audio.seek(o.seeks[next_seek++].second, length_ms);
    }
    const bool stopping = (o.stop_after_ms && elapsed_ms >= *o.stop_after_ms) ||
                          (o.seconds && static_cast<double>(elapsed_ms) >= *o.seconds * 1000.0);
    // The stop goes out before the status is taken, and the loop is left only after printing, so
    // the last line is from after the request.
    if (stopping) audio.stop();
    const TakenStatus status = audio.take_status();
    Value line = Value::object();
    line.push("elapsedMs", Value::u64(elapsed_ms));
    line.push("positionMs", Value::u64(status.position_ms));
    line.push("playing", Value::boolean(status.playing));
    if (status.error) line.push("error", Value::string(*status.error));
    std::cout << json_core::write_compact(line) << "\n";
    // An error that leaves playback running is printed in its line but does not end the command.
    // Only one that comes with playing false becomes the result.
    if (status.error && !status.playing) error = status.error;
    if (error || stopping || !status.playing) break;
  }
  if (error) return fail(*error);
  return 0;
}

const tolvane_dev::Registration demo_audio_reg{"demo-audio", "demo-audio DIR", &demo_audio_command};
const tolvane_dev::Registration render_offline_reg{"render-offline", kRenderUsage, &render_offline_command};
const tolvane_dev::Registration play_reg{"play", kPlayUsage, &play_command};

}  // namespace
