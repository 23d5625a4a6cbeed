// render-tracks: plays WAV tracks offline through the playback renderer, chunk by chunk, as the
// device callback would, and writes what it heard.
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base_core/numeric.hpp"
#include "codec_core/decode.hpp"
#include "command.hpp"
#include "float_wav.hpp"
#include "json_core/write.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"

namespace {

using json_core::Value;

constexpr const char* kUsage =
    "render-tracks TRACK.wav... [--gains G,..] [--speed X] [--loop A_MS,B_MS] [--from MS] [--rate R] "
    "[--buffer N] [--seconds S] --out OUT.wav";

int fail(const std::string& text) {
  Value out = Value::object();
  out.push("error", Value::string(text));
  std::cout << json_core::write_pretty(out) << "\n";
  return 1;
}

template <class T>
bool parse_number(const std::string& text, T& value) {
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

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
  std::optional<std::pair<double, double>> loop_ms;
  double from_ms = 0.0;
  std::uint32_t rate = 48000;
  std::uint32_t buffer = 512;
  std::optional<double> seconds;
  std::string out;
};

// Milliseconds to frames, halves away from zero, negative to 0, overflow to the largest frame.
std::uint64_t frames_of(double ms, std::uint32_t rate) {
  return base_core::round_saturating<std::uint64_t>(ms * static_cast<double>(rate) / 1000.0);
}

std::optional<std::string> parse_options(std::span<const std::string> args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      o.tracks.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--gains") {
      ok = parse_list(v, o.gains);
    } else if (a == "--speed") {
      ok = parse_number(v, o.speed) && std::isfinite(o.speed) && o.speed > 0.0;
    } else if (a == "--loop") {
      std::vector<double> ends;
      ok = parse_list(v, ends) && ends.size() == 2;
      if (ok) o.loop_ms = std::pair{ends[0], ends[1]};
    } else if (a == "--from") {
      ok = parse_number(v, o.from_ms);
    } else if (a == "--rate") {
      ok = parse_number(v, o.rate) && o.rate >= 1;
    } else if (a == "--buffer") {
      ok = parse_number(v, o.buffer) && o.buffer >= 1 && o.buffer <= 1u << 20;
    } else if (a == "--seconds") {
      double s = 0.0;
      ok = parse_number(v, s) && std::isfinite(s) && s > 0.0 && s <= 24 * 3600.0;
      o.seconds = s;
    } else if (a == "--out") {
      o.out = v;
    } else {
      return "unknown option " + a;
    }
    if (!ok) return "bad value for " + a + ": " + v;
  }
  if (o.tracks.empty()) return "render-tracks needs at least one track";
  if (o.out.empty()) return "render-tracks needs --out OUT.wav";
  if (o.loop_ms && !o.seconds) return "a loop never ends: give --seconds";
  return std::nullopt;
}

int render_tracks_command(std::span<const std::string> args) {
  Options o;
  if (auto problem = parse_options(args, o)) return fail(*problem + "\nusage: " + kUsage);

  std::vector<playback_core::PlaybackTrackInput> inputs;
  for (const std::string& path : o.tracks) {
    auto decoded = codec_core::decode_audio_file(path);
    if (!decoded) return fail(path + ": " + decoded.error().to_string());
    inputs.push_back({path, playback_core::share_track_source(std::move(*decoded))});
  }
  playback_core::PreparedTracks prepared = playback_core::prepare_playback_tracks(inputs, o.rate);
  if (prepared.error) return fail(prepared.error->to_string());

  playback_core::TransportState transport;
  for (double g : o.gains) transport.gains.push_back(static_cast<float>(g));
  transport.speed = o.speed;
  if (o.loop_ms) {
    transport.loop_enabled = true;
    transport.loop_start_frame = frames_of(o.loop_ms->first, o.rate);
    transport.loop_end_frame = frames_of(o.loop_ms->second, o.rate);
  }
  transport.playing = true;
  playback_core::PreparedPlayer player =
      playback_core::prepare_player(o.rate, std::move(prepared.tracks), transport, frames_of(o.from_ms, o.rate));
  const std::uint64_t length = player.renderer.length();
  const std::shared_ptr<playback_core::PlaybackShared> shared = player.controls.shared;
  playback_core::PitchCorrectedRenderer renderer(static_cast<float>(o.rate), std::move(player.renderer));
  renderer.pitch()->set_for_speed(0.0f, o.speed);

  const std::uint64_t limit = o.seconds ? static_cast<std::uint64_t>(std::ceil(*o.seconds * o.rate)) : 0;
  pcm_core::AudioBuffer out{pcm_core::ChannelLayout::stereo(), {}, o.rate, false};
  std::vector<float> left(o.buffer), right(o.buffer);
  std::uint64_t frames = 0;
  bool playing = true;
  while (o.seconds ? frames < limit : playing) {
    const std::uint64_t n = o.seconds ? std::min<std::uint64_t>(o.buffer, limit - frames) : o.buffer;
    playing = renderer.render(std::span(left).first(n), std::span(right).first(n));
    for (std::uint64_t i = 0; i < n; ++i) {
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
  report.push("sampleRate", Value::u64(o.rate));
  report.push("frames", Value::u64(frames));
  report.push("tracks", Value::u64(inputs.size()));
  report.push("lengthFrames", Value::u64(length));
  report.push("positionFrame", Value::u64(shared->published_frame.load()));
  report.push("finished", Value::boolean(shared->finished.load() != 0));
  report.push("pitchShiftSemitones", Value::f64(renderer.pitch()->semitones()));
  report.push("peak", Value::f64(peak));
  std::cout << json_core::write_pretty(report) << "\n";
  return 0;
}

const tolvane_dev::Registration render_tracks_reg{"render-tracks", kUsage, &render_tracks_command};

}  // namespace
