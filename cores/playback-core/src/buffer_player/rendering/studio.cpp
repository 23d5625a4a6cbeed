// Everything here runs on the device callback thread: no allocation, free, lock or wait.
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "playback_core/denormal_guard.hpp"
#include "playback_core/studio_renderer.hpp"

namespace playback_core {
namespace {

// Maps 0..1 onto 0..1 with zero slope at both ends, so a fade starts and stops without a corner;
// 0.25 gives 0.15625.
double smoothstep(double x) { return x * x * (3.0 - 2.0 * x); }
using base_core::finite_or_zero;

}  // namespace

void apply_transport_state(StudioRenderer& renderer, const TransportState& transport) noexcept {
  apply_transport_state(renderer.transport_, transport);
}

// A loop that passes this test holds at least one frame, since its start lies below both its own
// end and the length. That keeps the span in wrap_loop above zero and makes loop_end_effective() -
// 1 a valid frame.
bool StudioRenderer::loop_valid() const noexcept {
  return transport_.loop_enabled && transport_.loop_start < transport_.loop_end && transport_.loop_start < length_;
}

std::uint64_t StudioRenderer::loop_end_effective() const noexcept { return std::min(length_, transport_.loop_end); }

void StudioRenderer::wrap_loop() noexcept {
  if (!loop_valid()) return;
  const auto end = static_cast<double>(loop_end_effective());
  if (position_ < end) return;
  const double span = end - static_cast<double>(transport_.loop_start);
  // The overshoot is kept so that the loop stays in time at fractional speeds. For a loop of
  // 100..200, position 350 is 150 past the end, the remainder is 50, and the playhead lands on
  // 150.
  double r = std::fmod(position_ - end, span);
  if (r < 0.0) r += span;
  position_ = static_cast<double>(transport_.loop_start) + r;
}

float StudioRenderer::loop_fade() const noexcept {
  if (!loop_valid() || !(transport_.ramp_frames > 0.0)) return 1.0f;
  const auto start = static_cast<double>(transport_.loop_start);
  const auto end = static_cast<double>(loop_end_effective());
  if (position_ < start || position_ >= end) return 1.0f;
  const double speed = transport_.speed;
  // Both fades are measured in output frames, hence the division by speed. A ramp is held to half
  // the loop's playing time so the two can't overlap: 100 track frames at speed 2 last 50 output
  // frames, so a ramp is at most 25.
  const double r = std::fmin(transport_.ramp_frames, (end - start) / speed * 0.5);
  if (!(r > 0.0)) return 1.0f;
  const double a = smoothstep(std::clamp((position_ - start) / speed / r, 0.0, 1.0));
  // Subtracting 1 brings the fade to zero on the last output frame before the wrap. At speed 1
  // with the end at 200, position 199 gives 0.
  const double b = smoothstep(std::clamp(std::max((end - position_) / speed - 1.0, 0.0) / r, 0.0, 1.0));
  return static_cast<float>(std::isnan(a) ? b : std::min(a, b));
}

void StudioRenderer::take_control_records() noexcept {
  transport_box_.take_latest([this](const TransportState& s) { apply_transport_state(transport_, s); });
  // Bus records are taken even without a stage, so their boxes go back.
  bus_box_.take_latest([this](const fx_core::BusDynamicsSettings& s) {
    if (bus_) bus_->update(s);
  });
  for (EffectSlot& slot : effects_) {
    // A refused record leaves the processor as it was.
    slot.settings.take_latest([&slot](const fx_core::TrackEffects& s) { (void)slot.processor.update(s); });
  }
  if (studio_) {
    StudioSection& st = *studio_;
    st.master_settings.take_latest([&st](const fx_core::MasterEffects& m) { fx_core::apply_master_effects(st.master, m); });
    for (std::size_t j = 0; j < st.strip_settings.size() && j < st.strips.size(); ++j) {
      st.strip_settings[j].take_latest(
          [&st, j](const fx_core::TrackStripSettings& s) { fx_core::apply_track_strip(st.strips[j], s); });
    }
  }
}

void StudioRenderer::take_seek_request() noexcept {
  // Exchanging takes and clears the request in one step, so a seek is acted on once and one stored
  // just afterwards waits for the next chunk.
  const std::uint64_t request = shared_->seek_request.exchange(kNoSeekRequest, std::memory_order_relaxed);
  if (request == kNoSeekRequest) return;
  const std::uint64_t last = length_ == 0 ? 0 : length_ - 1;
  position_ = static_cast<double>(std::min(request, last));
  // Clearing this before render tests for a restart keeps the sought position from being replaced
  // by 0.
  finished_ = false;
  // Filters and tails still hold audio from the old position, which would otherwise sound at the
  // new one.
  for (EffectSlot& slot : effects_) slot.processor.reset();
  if (studio_) {
    fx_core::reset_master_chain(studio_->master);
    for (fx_core::TrackStrip& strip : studio_->strips) fx_core::reset_track_strip(strip);
  }
}

// Advances the crossfade as a side effect, so it must run once per output frame for each track.
StereoFrame StudioRenderer::fetch(std::uint64_t j, double at) noexcept {
  StereoFrame s = sample_at(tracks_[j], at);
  if (live_ && j == live_->index && live_->held) {
    LiveTrack& live = *live_;
    const StereoFrame old = sample_at(*live.held, at);
    // Counting before weighing makes the last step reach full weight: over 4 frames the new state
    // gets 0.25, 0.5, 0.75 and 1, and the old one is released on the fourth.
    ++live.crossfade_position;
    const float w = live.crossfade_frames == 0
                        ? 1.0f
                        : std::min(1.0f, static_cast<float>(live.crossfade_position) / static_cast<float>(live.crossfade_frames));
    s = {s.first * w + old.first * (1.0f - w), s.second * w + old.second * (1.0f - w)};
    // The old state travels back in its box; the producer frees it.
    if (live.crossfade_position >= live.crossfade_frames) live.held.release();
  }
  return s;
}

void StudioRenderer::mix_frame(double at, StereoFrame& main, StereoFrame& send) noexcept {
  const std::uint64_t count = std::min<std::uint64_t>(tracks_.size(), transport_.track_gains.size());
  const auto frame = static_cast<std::uint64_t>(at);
  const bool gated = !gates_.empty();
  for (std::uint64_t j = 0; j < count; ++j) {
    // The gain steps even while the track is gated, so a glide goes on through a silent region.
    const float g = transport_.track_gains[j].step();
    StereoFrame s = fetch(j, at);
    // The gate mutes what enters the effects, not what leaves them, so the processor keeps running
    // through the region.
    if (gated && gates_[j].silent_at(frame)) s = {0.0f, 0.0f};
    if (j < effects_.size()) s = effects_[j].processor.process(s.first, s.second);
    if (studio_ && j < studio_->strips.size()) {
      fx_core::TrackStrip& strip = studio_->strips[j];
      const auto [l, r] = strip.process(s.first, s.second);
      main.first += g * l;
      main.second += g * r;
      // The send is taken after the strip and the track gain, so it follows both. Tracks without a
      // strip feed only the main mix.
      send.first += g * strip.settings.send * l;
      send.second += g * strip.settings.send * r;
    } else {
      main.first += g * s.first;
      main.second += g * s.second;
    }
  }
}

StereoFrame StudioRenderer::finish_frame(StereoFrame main, StereoFrame send, float master) noexcept {
  // The master gain comes before the master chain and the bus stage, so their input level moves
  // with it.
  StereoFrame v{main.first * master, main.second * master};
  if (studio_) {
    v = studio_->master.process(finite_or_zero(v.first), finite_or_zero(v.second), finite_or_zero(send.first * master),
                                finite_or_zero(send.second * master));
  }
  if (bus_) v = bus_->process(v.first, v.second);
  // Non-finite values are replaced first because std::clamp would let a NaN through to the device.
  return {std::clamp(finite_or_zero(v.first), -1.0f, 1.0f), std::clamp(finite_or_zero(v.second), -1.0f, 1.0f)};
}

void StudioRenderer::publish() noexcept {
  const std::uint64_t frame = base_core::saturating_cast<std::uint64_t>(std::floor(position_));
  shared_->published_frame.store(std::min(length_, frame), std::memory_order_relaxed);
  shared_->playing.store(transport_.playing && !finished_ ? 1 : 0, std::memory_order_relaxed);
  shared_->finished.store(finished_ ? 1 : 0, std::memory_order_relaxed);
}

bool StudioRenderer::render(std::span<float> left, std::span<float> right) noexcept {
  ScopedDenormalsOff denormals;
  has_rendered_ = true;
  const std::size_t n = std::min(left.size(), right.size());
  take_control_records();
  // Polled after the control records, so a play or stop in this chunk decides whether the swap
  // crossfades, and before the refresh below, so a newly installed paged track is refreshed in the
  // same chunk.
  if (live_) live_->poll(transport_.playing && !finished_, tracks_);
  for (PlayerTrack& t : tracks_) {
    if (auto* paged = std::get_if<PagedTrack>(&t)) paged->refresh(position_);
  }
  take_seek_request();
  // Reaching the end switched playing off, so this holds only once a new transport record asks for
  // play; playback then starts again from the top.
  if (finished_ && transport_.playing) {
    position_ = 0.0;
    finished_ = false;
  }
  if (transport_.playing && !finished_) wrap_loop();

  const auto length = static_cast<double>(length_);
  const double last = length_ == 0 ? 0.0 : static_cast<double>(length_ - 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (finished_ || !transport_.playing) {
      left[i] = right[i] = 0.0f;
      continue;
    }
    // Wrapping comes before the end test, so a loop that reaches the end of the longest track goes
    // round instead of finishing.
    wrap_loop();
    if (position_ >= length) {
      position_ = std::min(position_, length);
      finished_ = true;
      transport_.playing = false;
      left[i] = right[i] = 0.0f;
      continue;
    }
    // The last fraction of a frame has no successor to interpolate with, so the read is held: in a
    // 1000-frame track position 999.5 reads frame 999. The next line does the same at the loop
    // end, which keeps the frame after the loop out of the blend.
    double at = std::min(position_, last);
    if (loop_valid()) at = std::min(at, static_cast<double>(loop_end_effective() - 1));
    StereoFrame main{0.0f, 0.0f};
    StereoFrame send{0.0f, 0.0f};
    mix_frame(at, main, send);
    const float master = transport_.master.step();
    const float fade = loop_fade();
    const StereoFrame v = finish_frame(main, send, master);
    // The loop fade is applied after the effects and the clamp, so it shapes the final output
    // without changing what the dynamics stages hear.
    left[i] = fade * v.first;
    right[i] = fade * v.second;
    position_ += transport_.speed;
  }
  publish();
  return transport_.playing && !finished_;
}

}  // namespace playback_core
