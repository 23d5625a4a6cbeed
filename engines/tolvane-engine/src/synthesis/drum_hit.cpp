// One hit of the drum synthesizer: length, seeded noise, the piece's recipe, pan and end fade.
#include <algorithm>
#include <array>
#include <cmath>

#include "synth_math.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine {

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using synthesis::phase_step;

// The shortest length a hit is given before any choke or cap, and its stereo place, from -1 at the
// left to 1 at the right.
struct PieceTraits {
  std::uint64_t minimum_ms;
  float pan;
};

// Indexed by the numeric value of DrumKitPiece, so the rows must keep the order of that enum.
constexpr std::array<PieceTraits, 10> kPieces = {{
    {480, 0.0f},     // kick
    {340, 0.0f},     // snare
    {145, -0.32f},   // closed hat
    {880, -0.32f},   // open hat
    {90, 0.0f},      // pedal hat
    {1450, 0.34f},   // ride
    {1900, -0.2f},   // crash
    {620, 0.28f},    // low tom
    {620, 0.0f},     // mid tom
    {620, -0.22f},   // high tom
}};

// Indexed by the numeric value of DrumArticulation; a reordered enum would silently change the
// loudness of hits.
constexpr std::array<float, 7> kArticulationGain = {1.0f, 0.44f, 1.16f, 1.1f, 1.0f, 1.04f, 1.0f};

// Two tone frequencies in Hz, the level of the noise part, and the decay rate per second, where a
// larger value dies away sooner.
struct Cymbal {
  float f1, f2, hiss, decay;
};

Cymbal cymbal_of(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::ClosedHat: return {5350.0f, 8100.0f, 0.82f, 34.0f};
    case DrumKitPiece::OpenHat: return {4800.0f, 7200.0f, 0.84f, 5.2f};
    case DrumKitPiece::PedalHat: return {4900.0f, 7300.0f, 0.78f, 48.0f};
    case DrumKitPiece::Ride: return {3680.0f, 6140.0f, 0.6f, 3.0f};
    default: return {3180.0f, 5740.0f, 0.78f, 2.1f};  // crash
  }
}

const PieceTraits& traits_of(DrumKitPiece piece) {
  // A piece value beyond the table uses the last row instead of reading out of bounds.
  return kPieces[std::min<std::size_t>(static_cast<std::size_t>(piece), kPieces.size() - 1)];
}

float articulation_gain(DrumArticulation articulation) {
  return kArticulationGain[std::min<std::size_t>(static_cast<std::size_t>(articulation), kArticulationGain.size() - 1)];
}

// FNV-1a over the id and the little-endian time, then the hit's General MIDI note.
std::uint32_t noise_seed(const score_core::DrumScoreEvent& event) {
  std::uint32_t h = 2166136261u;
  const auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 16777619u;
  };
  for (char c : event.id) mix(static_cast<std::uint8_t>(c));
  for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(event.timestamp_ms >> (8 * i)));
  h ^= score_core::general_midi_note(event.piece, event.articulation);
  // Zero must not reach Noise: shifts and XORs of zero stay zero, and the noise would be a
  // constant -1.
  return h == 0 ? 2654435769u : h;
}

// A 32-bit xorshift generator scaled to the range -1 to 1; a state of 0x80000000 gives 0. The seed
// must not be zero.
class Noise {
public:
  explicit Noise(std::uint32_t seed) : x_(seed) {}
  float next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return static_cast<float>(x_) * 0x1p-32f * 2.0f - 1.0f;
  }

private:
  std::uint32_t x_;
};

// The recipe of one piece, sample by sample; keeps its phases between calls.
class Voice {
public:
  // Keeps a reference to the event, which must outlive the voice.
  Voice(const score_core::DrumScoreEvent& event, float rate) : event_(event), rate_(rate) {}

  // `t` is the time into the hit in seconds, `n` the current draw, `prev` the previous one.
  float next(float t, float n, float prev) {
    const DrumArticulation art = event_.articulation;
    switch (event_.piece) {
      case DrumKitPiece::Kick: {
        // The pitch falls from 156 Hz at the start towards 46 Hz. Adding steps to a running phase
        // keeps the wave continuous while the frequency changes.
        phase1_ += phase_step(110.0f * std::exp(-32.0f * t) + 46.0f, rate_);
        const float body = std::tanh(1.15f * std::sin(phase1_)) * std::exp(-8.8f * t);
        const float click = std::exp(-95.0f * t) * n * (art == DrumArticulation::Accent ? 0.28f : 0.19f);
        return 0.92f * body + click;
      }
      case DrumKitPiece::Snare: {
        if (art == DrumArticulation::SideStick) {
          phase1_ += phase_step(1850.0f, rate_);
          // Half the phase gives a tone one octave lower. This needs the phase to run on
          // unwrapped, since a wrap at a full turn would flip the sign of the half-rate sine.
          const float tone = (0.78f * std::sin(phase1_) + 0.22f * std::sin(phase1_ / 2.0f)) * std::exp(-72.0f * t);
          return tone + 0.09f * std::exp(-240.0f * t) * n;
        }
        const bool rimshot = art == DrumArticulation::Rimshot;
        phase1_ += phase_step((1.0f + 0.16f * std::exp(-42.0f * t)) * (rimshot ? 255.0f : 188.0f), rate_);
        const float tone = std::sin(phase1_) * std::exp(-21.0f * t);
        // Subtracting part of the previous draw weakens the low frequencies and leaves a brighter
        // noise.
        const float noise = std::exp(-(rimshot ? 19.0f : 13.5f) * t) * (n - 0.74f * prev);
        const float rim = rimshot ? 0.24f * std::sin(2.4f * phase1_) * std::exp(-34.0f * t) : 0.0f;
        return 0.38f * tone + 0.7f * noise + rim;
      }
      case DrumKitPiece::LowTom:
      case DrumKitPiece::MidTom:
      case DrumKitPiece::HighTom: {
        const float f0 = event_.piece == DrumKitPiece::LowTom ? 88.0f : event_.piece == DrumKitPiece::MidTom ? 126.0f : 174.0f;
        // The pitch starts 36 percent high and settles, so the low tom glides from about 120 Hz to
        // 88 Hz.
        phase1_ += phase_step((1.0f + 0.36f * std::exp(-20.0f * t)) * f0, rate_);
        return 0.9f * std::sin(phase1_) * std::exp(-7.2f * t) + 0.14f * std::exp(-72.0f * t) * n;
      }
      // Hats, ride and crash share this recipe and differ only in their cymbal_of values.
      default: {
        const Cymbal c = cymbal_of(event_.piece);
        phase1_ += phase_step(c.f1, rate_);
        phase2_ += phase_step(c.f2, rate_);
        const float tone =
            (0.55f * std::sin(phase1_) + 0.45f * std::sin(phase2_)) * (art == DrumArticulation::Bell ? 0.75f : 0.2f);
        const float hiss = (n - 0.92f * prev) * c.hiss;
        // The level ramps up over about 2 ms, so the hit does not start with a jump.
        return std::exp(-c.decay * t) * std::min(520.0f * t, 1.0f) * (hiss + tone);
      }
    }
  }

private:
  const score_core::DrumScoreEvent& event_;
  float rate_;
  float phase1_ = 0.0f;
  float phase2_ = 0.0f;
};

}  // namespace

// The written duration is capped at 2800 ms and then raised to the piece's minimum, so a 100 ms
// kick lasts 480 ms. Choke is applied last and may go below the minimum: a crash is cut to 130 ms,
// while a pedal hat may stay at 90 ms.
std::uint64_t hit_length_ms(const score_core::DrumScoreEvent& event) {
  std::uint64_t length = std::max<std::uint64_t>(std::min<std::uint64_t>(event.duration_ms, 2800),
                                                 traits_of(event.piece).minimum_ms);
  if (event.articulation == DrumArticulation::Choke) length = std::min<std::uint64_t>(length, 130);
  return length;
}

std::uint64_t last_hit_end_ms(std::span<const score_core::DrumScoreEvent> events, std::uint64_t initial) {
  std::uint64_t end = initial;
  for (const auto& e : events) {
    std::uint64_t hit_end = 0;
    // An end time past 64 bits saturates; wrapped round, it would look like an early end and be
    // lost in the maximum.
    if (__builtin_add_overflow(e.timestamp_ms, hit_length_ms(e), &hit_end)) hit_end = UINT64_MAX;
    end = std::max(end, hit_end);
  }
  return end;
}

// Adds one hit to an interleaved stereo buffer without clearing it, so overlapping hits mix.
// Frames outside the buffer are not written, and a hit starting past the end does nothing.
void render_drum_hit(const score_core::DrumScoreEvent& event, std::optional<std::uint64_t> cap_ms,
                     std::uint32_t sample_rate, std::uint64_t total_frames, std::span<float> interleaved) {
  const std::uint32_t rate = synthesis::effective_rate(sample_rate);
  total_frames = std::min<std::uint64_t>(total_frames, interleaved.size() / 2);
  const std::uint64_t start = synthesis::ceil_frames(event.timestamp_ms, rate);
  if (start >= total_frames) return;
  std::uint64_t length = hit_length_ms(event);
  // The cap comes after the length rules, so it can shorten a hit below its piece's minimum.
  if (cap_ms) length = std::min(length, *cap_ms);
  const std::uint64_t frames =
      std::min(total_frames - start, std::max<std::uint64_t>(1, synthesis::ceil_frames(length, rate)));

  const float v = static_cast<float>(std::clamp<int>(event.velocity, 1, 127));
  // The power below 1 lifts soft hits: velocity 64 gives about 0.6 rather than 0.5 before the
  // other gains.
  const float amplitude = std::pow(v / 127.0f, 0.75f) * articulation_gain(event.articulation) * 0.74f;
  const float pan = traits_of(event.piece).pan;
  // The squares of both gains add up to 1, which keeps the power steady across positions. The low
  // tom's 0.28 gives 0.6 left and 0.8 right.
  const float left_gain = std::sqrt((1.0f - pan) / 2.0f);
  const float right_gain = std::sqrt((1.0f + pan) / 2.0f);
  // At most a third of the hit fades, so a short one keeps its attack. The minimum of 1 avoids a
  // division by zero, and the fade never exceeds the frame count.
  const std::uint64_t fade =
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(frames / 3, synthesis::ceil_frames(18, rate)));

  Noise noise(noise_seed(event));
  Voice voice(event, static_cast<float>(rate));
  float prev = 0.0f;
  float* out = interleaved.data() + 2 * start;
  for (std::uint64_t k = 0; k < frames; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(rate);
    const float n = noise.next();
    const float u = voice.next(t, n, prev);
    prev = n;
    // The fade runs from 1 down to one step above zero: with four fade frames the gains are 1,
    // 0.75, 0.5 and 0.25.
    const float gain = k < frames - fade ? 1.0f : static_cast<float>(frames - k) / static_cast<float>(fade);
    const float y = u * amplitude * gain;
    out[2 * k] += y * left_gain;
    out[2 * k + 1] += y * right_gain;
  }
}

}  // namespace tolvane_engine
