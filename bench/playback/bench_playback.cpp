// Time per 512-frame device chunk at 48 kHz through the playback render steps (pitch stages
// included), as a share of the 10.67 ms the chunk lasts: mean, 99th percentile and worst of the
// wall time, and the same of the thread's CPU time, which leaves out the time a busy machine
// spends running others. The last row is the whole device fill: render, channel mapping and
// conversion into a 16-bit six-channel buffer.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio_out_core/buffer_fill.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"
#include "playback_core/studio_options.hpp"
#include "tolvane_engine/playback/playback_output.hpp"

namespace {

using namespace playback_core;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kChunk = 512;
constexpr int kWarmup = 200;
constexpr int kChunks = 5000;
constexpr double kChunkUs = 1e6 * kChunk / kRate;

// Ten seconds of a tone over noise, stereo, at the given rate.
std::shared_ptr<const TrackSource> source(std::uint32_t rate, float hz, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  const std::size_t frames = 10 * rate;
  pcm_core::AudioBuffer b{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * frames), rate, false};
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = 0.3f * std::sin(6.2831853f * hz * static_cast<float>(i) / static_cast<float>(rate));
    b.samples[2 * i] = t + noise(rng);
    b.samples[2 * i + 1] = t + noise(rng);
  }
  return share_track_source(std::move(b));
}

struct Scenario {
  const char* name;
  std::size_t tracks;
  double speed;
  bool track_effects;
  bool master_chain;
  double target_share;  // of the chunk's duration, at the 99th percentile; 0 = none
  bool device_fill = false;  // time fill_device_buffer into i16 x 6 channels instead of the render
};

struct Figures {
  double mean_us;
  double p99_us;
  double max_us;
};

Figures figures_of(std::vector<double> took) {
  Figures f{0.0, 0.0, 0.0};
  for (double us : took) f.mean_us += us / static_cast<double>(took.size());
  std::sort(took.begin(), took.end());
  f.p99_us = took[took.size() * 99 / 100];
  f.max_us = took.back();
  return f;
}

double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Timings {
  Figures wall;
  Figures cpu;
};

Timings run(const Scenario& s, const std::vector<std::shared_ptr<const TrackSource>>& sources) {
  std::vector<PlaybackTrackInput> inputs;
  for (std::size_t i = 0; i < s.tracks; ++i) inputs.push_back({std::nullopt, sources[i % sources.size()]});
  PreparedTracks prepared = prepare_playback_tracks(inputs, kRate);
  TransportState t;
  t.gains.assign(s.tracks, 1.0f / static_cast<float>(s.tracks));
  t.speed = s.speed;
  t.loop_enabled = true;  // never run out
  t.loop_start_frame = 0;
  t.loop_end_frame = 9 * kRate;
  t.playing = true;
  PreparedPlayer player = prepare_player(kRate, std::move(prepared.tracks), t, 0);
  if (s.track_effects) {
    fx_core::TrackEffects fx;
    fx.bypassed = false;
    fx.compressor_enabled = true;
    fx.low_shelf_gain_db = 3.0f;
    fx.middle_gain_db = -2.0f;
    fx.high_shelf_gain_db = 4.0f;
    fx.compressor.threshold_db = -30.0f;
    for (auto& slot : player.controls.track_effects) slot.publish(fx);
  }
  std::optional<StudioSectionControls> studio;
  if (s.master_chain) {
    fx_core::MasterEffects m;
    m.effects_enabled = true;
    m.compressor_enabled = true;
    m.reverb_mix = 0.3f;
    m.low_gain_db = 2.0f;
    m.mid_gain_db = -1.0f;
    m.high_gain_db = 1.5f;
    m.width = 1.2f;
    m.drive = 0.2f;
    m.highpass_hz = 90.0f;
    studio = install_studio_section(player.renderer, m);
    for (auto& strip : studio->strips) strip.publish({0.3f, 40.0f, 0.4f});
  }
  auto output = std::make_unique<tolvane_engine::PlaybackOutputRenderer>(kRate, std::move(player.renderer));
  output->pitch()->set_for_speed(0.0f, s.speed);
  tolvane_engine::PlaybackOutputRenderer* renderer = output.get();
  audio_out_core::CallbackState fill = audio_out_core::make_callback_state(std::move(output), kChunk, 6, std::nullopt);
  std::vector<std::int16_t> device(6 * kChunk);
  const auto heard = std::chrono::steady_clock::now();

  std::vector<float> left(kChunk), right(kChunk);
  std::vector<double> wall, cpu;
  wall.reserve(kChunks);
  cpu.reserve(kChunks);
  for (int i = 0; i < kWarmup + kChunks; ++i) {
    const double cpu_start = thread_cpu_us();
    const auto start = std::chrono::steady_clock::now();
    if (s.device_fill) {
      audio_out_core::fill_device_buffer(std::span(device), fill, heard, kRate);
    } else {
      renderer->render(left, right, std::nullopt);
    }
    const std::chrono::duration<double, std::micro> us = std::chrono::steady_clock::now() - start;
    const double cpu_us = thread_cpu_us() - cpu_start;
    if (i >= kWarmup) {
      wall.push_back(us.count());
      cpu.push_back(cpu_us);
    }
  }
  return {figures_of(std::move(wall)), figures_of(std::move(cpu))};
}

}  // namespace

int main() {
  // Half the sources at the output rate (read in place), half at 44.1 kHz (converted once).
  std::vector<std::shared_ptr<const TrackSource>> sources;
  for (unsigned i = 0; i < 8; ++i) sources.push_back(source(i % 2 ? 44100 : kRate, 110.0f * (i + 1), i));

  const Scenario scenarios[] = {
      {"4 tracks, speed 1", 4, 1.0, false, false, 0.02},
      {"4 tracks, speed 0.75", 4, 0.75, false, false, 0.02},
      {"64 tracks, EQ + compressor", 64, 1.0, true, false, 0.50},
      {"4 tracks, master chain + reverb", 4, 1.0, false, true, 0.0},
      {"4 tracks, device fill i16 x 6", 4, 1.0, false, false, 0.0, true},
  };
  std::printf("512-frame chunks at 48 kHz (%.2f ms each), %d chunks per row; shares of the chunk\n", kChunkUs / 1000.0,
              kChunks);
  std::printf("%-34s %8s %8s %8s %8s | %8s %8s %8s | %7s\n", "scenario", "mean us", "p99 us", "max us", "p99 %",
              "cpu mean", "cpu p99", "cpu p99%", "target");
  for (const Scenario& s : scenarios) {
    const Timings t = run(s, sources);
    const std::string target = s.target_share > 0 ? "<= " + std::to_string(static_cast<int>(s.target_share * 100)) + "%" : "-";
    std::printf("%-34s %8.1f %8.1f %8.1f %7.2f%% | %8.1f %8.1f %7.2f%% | %7s\n", s.name, t.wall.mean_us, t.wall.p99_us,
                t.wall.max_us, 100.0 * t.wall.p99_us / kChunkUs, t.cpu.mean_us, t.cpu.p99_us,
                100.0 * t.cpu.p99_us / kChunkUs, target.c_str());
  }
  return 0;
}
