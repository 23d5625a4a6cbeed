// Prints what one frame of a fader drag costs the GUI thread on a score of 60,000 hits (the
// most a score holds) over an hour of song with its waveform overview: the frame logic, the
// SetStemVolume dispatch (the mixer change and its hand-over to the audio thread) and the meter
// read, as the window runs them once per 60 Hz frame. Printed: median, p95 and worst time per frame,
// bytes the GUI thread allocates per frame, and copies of the score per frame on any thread (an
// allocation of exactly the score's event list is a copy of it). Budget: 2 ms a frame.
// Playback is stopped and no drums are synthesized: what the GUI thread does for a fader frame
// depends on neither, and an hour of synthesis would load the machine while it is measured.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "audio_out_core/fake_host.hpp"
#include "audio_out_core/output_layer.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/ports/audio_thread_port.hpp"
#include "tolvane_engine/audio/waveform.hpp"

namespace {

thread_local std::uint64_t t_bytes = 0;
std::atomic<std::size_t> g_score_bytes{0};
std::atomic<std::uint64_t> g_score_copies{0};

void note_allocation(std::size_t size) {
  t_bytes += size;
  const std::size_t score_bytes = g_score_bytes.load(std::memory_order_relaxed);
  if (score_bytes != 0 && size == score_bytes) g_score_copies.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
  note_allocation(size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  note_allocation(size);
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace tolvane_app_core;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kHits = 60000;
constexpr std::uint64_t kSongMs = 3600 * 1000;
constexpr int kFrames = 600;

score_core::DrumScore long_score() {
  score_core::DrumScore s;
  s.title = "Long Set";
  s.events.clear();
  s.events.reserve(kHits);
  for (std::size_t i = 0; i < kHits; ++i) {
    score_core::DrumScoreEvent e;
    e.id = "hit-" + std::to_string(i + 1);
    e.timestamp_ms = i * (kSongMs / kHits);
    e.piece = static_cast<score_core::DrumKitPiece>(i % 4);
    e.velocity = static_cast<std::uint8_t>(64 + i % 60);
    s.events.push_back(e);
  }
  s.duration_ms = kSongMs;
  s.normalize();
  return s;
}

// The decoded song's facts and overview, as a decode of an hour of audio leaves them.
void add_song(ProjectState& p) {
  p.audio_metadata = tolvane_engine::AudioMetadata{};
  p.audio_metadata->duration_ms = kSongMs;
  p.audio_metadata->sample_rate = 44100;
  p.audio_metadata->channels = 2;
  std::vector<tolvane_engine::WaveformPoint> points(24576);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = {i * kSongMs / points.size(), -0.5f, 0.5f, 0.25f};
  }
  p.waveform_levels = tolvane_engine::build_waveform_levels(points);
  p.waveform = std::move(points);
  p.mixer.master_volume = 1.0f;
  p.mixer.stems = {{"drums", "drums", "Drums", 1.0f, true, false, kSongMs, std::nullopt},
                   {"other", "other", "Other", 1.0f, false, false, kSongMs, std::nullopt}};
}

struct Figures {
  double median_ms = 0, p95_ms = 0, worst_ms = 0;
  double bytes_per_frame = 0, copies_per_frame = 0;
};

Figures drag_fader() {
  audio_out_core::set_default_output_host(
      std::make_shared<audio_out_core::FakeHost>(std::vector<audio_out_core::FakeDeviceSpec>{audio_out_core::FakeDeviceSpec{}}));
  AppPorts ports;
  ports.audio = std::make_shared<AudioThreadPort>();
  auto app = App::build(std::move(ports), AppSettings{}, SettingsStore(std::nullopt), false);
  app->audio().start([] {});
  ProjectState& p = app->document().project();
  add_song(p);
  p.score = long_score();
  g_score_bytes.store(p.score->events.size() * sizeof(score_core::DrumScoreEvent));

  std::vector<double> ms;
  std::uint64_t bytes = 0;
  const std::uint64_t copies_before = g_score_copies.load();
  app->logic();
  auto frame = Clock::now() + std::chrono::microseconds(16667);
  std::this_thread::sleep_until(frame);
  for (int i = 0; i < kFrames; ++i) {
    // Up and down the fader's travel, a new value every frame.
    const float volume = 0.2f + 1.6f * static_cast<float>(i % 120 < 60 ? i % 60 : 60 - i % 60) / 60.0f;
    const std::uint64_t bytes_before = t_bytes;
    const auto t0 = Clock::now();
    app->logic();
    ActionList list;
    list.push_back(ui_action::SetStemVolume{volume, "other"});
    app->dispatch_ui_actions(std::move(list));
    const auto levels = app->audio().stem_levels(app->document().project());
    const auto t1 = Clock::now();
    bytes += t_bytes - bytes_before;
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    (void)levels;
    frame += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(frame);
  }
  Figures f;
  f.copies_per_frame = static_cast<double>(g_score_copies.load() - copies_before) / kFrames;
  f.bytes_per_frame = static_cast<double>(bytes) / kFrames;
  std::sort(ms.begin(), ms.end());
  f.median_ms = ms[ms.size() / 2];
  f.p95_ms = ms[ms.size() * 95 / 100];
  f.worst_ms = ms.back();
  g_score_bytes.store(0);
  app.reset();
  audio_out_core::set_default_output_host(nullptr);
  return f;
}

}  // namespace

int main() {
  const Figures f = drag_fader();
  std::printf("fader drag, %zu hits over %llu min of song, %d frames at 60 Hz (budget 2 ms a frame)\n", kHits,
              static_cast<unsigned long long>(kSongMs / 60000), kFrames);
  std::printf("  GUI thread per frame: median %.3f ms, p95 %.3f ms, worst %.3f ms\n", f.median_ms, f.p95_ms, f.worst_ms);
  std::printf("  GUI thread allocates per frame: %.0f bytes\n", f.bytes_per_frame);
  std::printf("  copies of the score per frame: %.2f\n", f.copies_per_frame);
  return 0;
}
