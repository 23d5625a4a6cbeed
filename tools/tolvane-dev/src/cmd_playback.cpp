// render-tracks: plays WAV tracks offline through the playback renderer, chunk by chunk, as the
// device callback would, and writes what it heard.
// play-tracks: plays them on an output device through start_playback until they end.
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_out_core/alsa_host.hpp"
#include "base_core/numeric.hpp"
#include "codec_core/decode.hpp"
#include "command.hpp"
#include "float_wav.hpp"
#include "json_core/write.hpp"
#include "parse_number.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"
#include "tolvane_engine/playback/start_playback.hpp"

namespace {

using json_core::Value;
using tolvane_dev::parse_number;

// Turns command-line text into a transport state and drives the same tracks down one of two paths.
// Both commands share the option parser, the loader and the transport builder. The offline path
// fixes the rate first, prepares the tracks at it and pulls blocks from the pitch-corrected
// renderer into memory before writing them out. The device path must open the stream paused, learn
// its rate, and only then hand over seek, pitch and the playing transport, after which it polls
// status. Either way the outcome is one JSON object on stdout and an exit code of 0 or 1.
constexpr const char* kUsage =
    "render-tracks TRACK.wav... [--gains G,..] [--speed X] [--loop A_MS,B_MS] [--from MS] [--rate R] "
    "[--buffer N] [--seconds S] --out OUT.wav";
constexpr const char* kPlayUsage =
    "play-tracks TRACK.wav... [--gains G,..] [--speed X] [--loop A_MS,B_MS] [--from MS] [--rate R] "
    "[--buffer N] [--seconds S] [--device NAME] [--format f32|s16|u8|...] [--no-realtime]";

// Returns the exit code 1 itself, so a caller can report and leave in a single return statement.
int fail(const std::string& text) {
  Value out = Value::object();
  out.push("error", Value::string(text));
  std::cout << json_core::write_pretty(out) << "\n";
  return 1;
}

// Appends to values without clearing it, so a repeated --gains adds further gains instead of
// replacing the earlier ones. For "1,0.5" the first pass takes "1" and moves at to 2; the second
// finds no comma, takes the rest and returns true. Every piece must parse; on a bad one the values
// before it have already been appended.
bool parse_list(const std::string& text, std::vector<double>& values) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    double v = 0.0;
    if (!parse_number(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), v)) return false;
    values.push_back(v);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

struct Options {
  std::vector<std::string> tracks;
  std::vector<double> gains;
  double speed = 1.0;
  // Kept in milliseconds because the frame rate may not be known until a device has opened;
  // transport_of converts it.
  std::optional<std::pair<double, double>> loop_ms;
  double from_ms = 0.0;
  std::optional<std::uint32_t> rate;  // render-tracks: 48000 unless given
  std::uint32_t buffer = 512;
  // Unset means run until the tracks finish. When set it alone decides the length, apart from a
  // stream error in play-tracks.
  std::optional<double> seconds;
  std::string out;
  // play-tracks only
  std::optional<std::string> device;
  std::optional<audio_out_core::SampleFormat> format;
  bool realtime = true;
};

enum class Command { Render, Play };

// Milliseconds to frames, halves away from zero, negative to 0, overflow to the largest frame.
std::uint64_t frames_of(double ms, std::uint32_t rate) {
  // For example 1500 ms at 48000 is 72000 frames, and 0.01 ms is 0.48 of a frame, which becomes 0.
  return base_core::round_saturating<std::uint64_t>(ms * static_cast<double>(rate) / 1000.0);
}

// Returns the problem as text, or nothing when the options are usable. Options are written into o
// as they are read, so after a problem o is half filled and must not be used.
std::optional<std::string> parse_options(std::span<const std::string> args, Command command, Options& o) {
  const bool play = command == Command::Play;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // rfind with position 0 matches only at the start, making this a prefix test. Anything else is
    // a track, so tracks and options may be mixed in any order.
    if (a.rfind("--", 0) != 0) {
      o.tracks.push_back(a);
      continue;
    }
    // The one option without a value has to be handled before the next argument is consumed below,
    // or it would swallow a track name.
    if (play && a == "--no-realtime") {
      o.realtime = false;
      continue;
    }
    // This runs before the name is looked up, so an unknown option in last place is reported as
    // needing a value.
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--gains") {
      ok = parse_list(v, o.gains);
    } else if (a == "--speed") {
      // The value becomes the playback speed, so zero, negative, infinite and NaN are all refused
      // here.
      ok = parse_number(v, o.speed) && std::isfinite(o.speed) && o.speed > 0.0;
    } else if (a == "--loop") {
      std::vector<double> ends;
      ok = parse_list(v, ends) && ends.size() == 2;
      if (ok) o.loop_ms = std::pair{ends[0], ends[1]};
    } else if (a == "--from") {
      ok = parse_number(v, o.from_ms);
    } else if (a == "--rate") {
      std::uint32_t rate = 0;
      ok = parse_number(v, rate) && rate >= 1;
      // Stored even when the check failed; that does no harm because the shared test after the
      // chain then returns an error.
      o.rate = rate;
    } else if (a == "--buffer") {
      // The upper bound is 1048576 frames. Zero has to be refused because the render loop would
      // never advance with empty blocks.
      ok = parse_number(v, o.buffer) && o.buffer >= 1 && o.buffer <= 1u << 20;
    } else if (a == "--seconds") {
      double s = 0.0;
      // The limit is one day, 86400 seconds, which also keeps the later conversion to a frame
      // count well within 64 bits.
      ok = parse_number(v, s) && std::isfinite(s) && s > 0.0 && s <= 24 * 3600.0;
      o.seconds = s;
    } else if (a == "--out" && !play) {
      // The play test in these conditions makes an option of the other command fall through to the
      // unknown-option answer.
      o.out = v;
    } else if (a == "--device" && play) {
      o.device = v;
    } else if (a == "--format" && play) {
      o.format = audio_out_core::parse_sample_format(v);
      ok = o.format.has_value();
    } else {
      return "unknown option " + a;
    }
    if (!ok) return "bad value for " + a + ": " + v;
  }
  const std::string name = play ? "play-tracks" : "render-tracks";
  if (o.tracks.empty()) return name + " needs at least one track";
  if (!play && o.out.empty()) return "render-tracks needs --out OUT.wav";
  // Without a time limit both commands wait for playback to finish, which a loop would prevent.
  if (o.loop_ms && !o.seconds) return "a loop never ends: give --seconds";
  return std::nullopt;
}

// Stops at the first file that fails to decode and puts its path before the message. The inputs
// keep command-line order, the same order in which the gains are listed.
base_core::expected<std::vector<playback_core::PlaybackTrackInput>, std::string> load_tracks(const Options& o) {
  std::vector<playback_core::PlaybackTrackInput> inputs;
  for (const std::string& path : o.tracks) {
    auto decoded = codec_core::decode_audio_file(path);
    if (!decoded) return base_core::unexpected(path + ": " + decoded.error().to_string());
    inputs.push_back({path, playback_core::share_track_source(std::move(*decoded))});
  }
  return inputs;
}

// The rate must be the one the tracks will really play at, since the loop ends become frame
// numbers: a loop of 1000,2000 gives 44100 to 88200 at 44100, but 48000 to 96000 at 48000.
playback_core::TransportState transport_of(const Options& o, std::uint32_t rate) {
  playback_core::TransportState transport;
  for (double g : o.gains) transport.gains.push_back(static_cast<float>(g));
  transport.speed = o.speed;
  if (o.loop_ms) {
    transport.loop_enabled = true;
    transport.loop_start_frame = frames_of(o.loop_ms->first, rate);
    transport.loop_end_frame = frames_of(o.loop_ms->second, rate);
  }
  transport.playing = true;
  return transport;
}

int render_tracks_command(std::span<const std::string> args) {
  Options o;
  if (auto problem = parse_options(args, Command::Render, o)) return fail(*problem + "\nusage: " + kUsage);
  const std::uint32_t rate = o.rate.value_or(48000);

  auto inputs = load_tracks(o);
  if (!inputs) return fail(inputs.error());
  playback_core::PreparedTracks prepared = playback_core::prepare_playback_tracks(*inputs, rate);
  if (prepared.error) return fail(prepared.error->to_string());

  playback_core::PreparedPlayer player =
      playback_core::prepare_player(rate, std::move(prepared.tracks), transport_of(o, rate), frames_of(o.from_ms, rate));
  // The length and the shared state are taken now because player.renderer is moved away two lines
  // below. The shared pointer is how the final position and finished flag are read after
  // rendering.
  const std::uint64_t length = player.renderer.length();
  const std::shared_ptr<playback_core::PlaybackShared> shared = player.controls.shared;
  playback_core::PitchCorrectedRenderer renderer(static_cast<float>(rate), std::move(player.renderer));
  renderer.pitch()->set_for_speed(0.0f, o.speed);

  // Rounding up gives any positive duration at least one frame: 0.00001 s at 48000 is 0.48, which
  // becomes 1.
  const std::uint64_t limit = o.seconds ? static_cast<std::uint64_t>(std::ceil(*o.seconds * rate)) : 0;
  pcm_core::AudioBuffer out{pcm_core::ChannelLayout::stereo(), {}, rate, false};
  std::vector<float> left(o.buffer), right(o.buffer);
  std::uint64_t frames = 0;
  bool playing = true;
  // With --seconds the count is exact and the end of the tracks does not stop it. Without it, the
  // block in which playback ends is kept whole, so the total is a multiple of the buffer size.
  while (o.seconds ? frames < limit : playing) {
    // One second at 48000 with a 512 buffer is 93 full blocks, 47616 frames, then a last one of
    // 384.
    const std::uint64_t n = o.seconds ? std::min<std::uint64_t>(o.buffer, limit - frames) : o.buffer;
    playing = renderer.render(std::span(left).first(n), std::span(right).first(n));
    for (std::uint64_t i = 0; i < n; ++i) {
      // The renderer fills separate channels, while the output buffer is interleaved left then
      // right.
      out.samples.push_back(left[i]);
      out.samples.push_back(right[i]);
    }
    frames += n;
  }
  float peak = 0.0f;
  for (float v : out.samples) peak = std::max(peak, std::fabs(v));
  std::string error;
  if (!tolvane_dev::write_float_wav(o.out, out, error)) return fail(error);

  Value report = Value::object();
  report.push("out", Value::string(o.out));
  report.push("sampleRate", Value::u64(rate));
  report.push("frames", Value::u64(frames));
  report.push("tracks", Value::u64(inputs->size()));
  report.push("lengthFrames", Value::u64(length));
  report.push("positionFrame", Value::u64(shared->published_frame.load()));
  report.push("finished", Value::boolean(shared->finished.load() != 0));
  report.push("pitchShiftSemitones", Value::f64(renderer.pitch()->semitones()));
  report.push("peak", Value::f64(peak));
  std::cout << json_core::write_pretty(report) << "\n";
  return 0;
}

// Failures go to stderr as their text alone, and to stdout as JSON.
int fail_playing(const std::string& text) {
  std::cerr << text << "\n";
  return fail(text);
}

// Describes the stream as it was opened, which may differ from the rate and buffer size requested.
Value stream_json(const audio_out_core::StreamReady& ready) {
  Value v = Value::object();
  v.push("device", Value::string(ready.device_name));
  v.push("sampleRate", Value::u64(ready.sample_rate));
  v.push("bufferFrames", Value::u64(ready.buffer_frames));
  v.push("channels", Value::u64(ready.channels));
  return v;
}

Value status_json(const tolvane_engine::PlaybackOutputStatus& status) {
  Value v = Value::object();
  v.push("positionFrame", Value::u64(status.position));
  v.push("sampleRate", Value::u64(status.sample_rate));
  v.push("playing", Value::boolean(status.playing));
  v.push("finished", Value::boolean(status.finished));
  if (status.error) v.push("error", Value::string(*status.error));
  return v;
}

int play_tracks_command(std::span<const std::string> args) {
  Options o;
  if (auto problem = parse_options(args, Command::Play, o)) return fail_playing(*problem + "\nusage: " + kPlayUsage);
  auto inputs = load_tracks(o);
  if (!inputs) return fail_playing(inputs.error());
  // The host has to be replaced before start_playback, which opens the output. Without --format
  // the default host stays as it is.
  if (o.format) audio_out_core::set_default_output_host(audio_out_core::make_alsa_host({{*o.format}}));

  audio_out_core::OutputRequest request;
  request.device_name = o.device;
  request.sample_rate = o.rate;
  request.buffer_frames = o.buffer;
  request.realtime_priority = o.realtime;
  // Opened paused: seek and loop are in frames of the rate the device settles on.
  playback_core::TransportState paused = transport_of(o, 48000);
  // transport_of always sets playing, so it is cleared here; the 48000 passed above is only a
  // placeholder for loop frames that are published again below.
  paused.playing = false;
  auto handle = tolvane_engine::start_playback(request, std::move(*inputs), paused, 0);
  if (!handle) return fail_playing(handle.error().to_string());
  const std::uint32_t rate = handle->stream().sample_rate;
  handle->set_position(frames_of(o.from_ms, rate));
  handle->pitch()->set_for_speed(0.0f, o.speed);
  // Published last because it carries playing = true: the seek and the pitch setting have been
  // handed over by then, and the loop ends now use the device's rate.
  handle->publish_transport(transport_of(o, rate));

  const auto started = std::chrono::steady_clock::now();
  tolvane_engine::PlaybackOutputStatus status = handle->status();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = handle->status();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // An error ends the wait in either mode. With --seconds, tracks that finish early do not, so
    // the stream stays open for the full time.
    if (status.error || (o.seconds ? elapsed.count() >= *o.seconds : status.finished)) break;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  Value report = Value::object();
  report.push("stream", stream_json(handle->stream()));
  report.push("status", status_json(status));
  // Counted from the options because the loaded inputs were moved into start_playback.
  report.push("tracks", Value::u64(o.tracks.size()));
  report.push("elapsedSeconds", Value::f64(elapsed.count()));
  // The report reads the stream from the handle, so stopping comes after it is built.
  handle->stop();
  std::cout << json_core::write_pretty(report) << "\n";
  // A stream error still prints the full report; only the exit code and the extra stderr line
  // differ.
  if (status.error) {
    std::cerr << *status.error << "\n";
    return 1;
  }
  return 0;
}

const tolvane_dev::Registration render_tracks_reg{"render-tracks", kUsage, &render_tracks_command};
const tolvane_dev::Registration play_tracks_reg{"play-tracks", kPlayUsage, &play_tracks_command};

}  // namespace
