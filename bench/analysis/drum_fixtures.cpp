/*
 * Builds drum grooves as lists of timed hits, writes them as MIDI and renders them to audio with
 * fluidsynth and sox. Each groove function fills a Builder bar by bar, and its done() sorts the
 * hits and hands the groove over. render_groove sends that groove through groove_midi, synthesizes
 * it once per soundfont, scales the result to the wanted peak and reads it back as mono floats.
 * The hit times are both the truth for scoring and the source of the MIDI ticks, so the two share
 * one lead-in. Files in the scratch folder carry finished work from one run to the next.
 */
#include "drum_fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "bench_common/drum_track.hpp"
#include "midi_core/smf.hpp"

namespace {

// Recordings rarely start on their first hit; the first frame has no previous one to rise from.
constexpr double kLeadInMs = 500;
constexpr double kTailMs = 1500;

// GM keys.
constexpr std::uint8_t KD = 36, SD = 38, HH = 42, PH = 44, OH = 46, CY = 49, CY2 = 57, RD = 51;
constexpr std::uint8_t T1 = 50, T2 = 48, T3 = 47, T4 = 45, T5 = 43, T6 = 41;

// Lays hits on a grid of four-beat bars. The velocity generator is seeded from the name alone, so
// a groove comes out the same on every run and whatever was built before it.
struct Builder {
  Groove g;
  int bars;
  std::uint32_t seed;
  Builder(std::string name, double bpm, int bar_count) : g{std::move(name), bpm, {}, 0}, bars(bar_count), seed(7) {
    for (char c : g.name) seed = seed * 31 + static_cast<std::uint8_t>(c);
  }
  // A hit on step `step` of a grid of `per_beat` steps per beat; velocities vary a little as played.
  void at(int bar, double step, int per_beat, std::uint8_t key, int velocity) {
    // One step of a linear congruential generator, wrapping at 32 bits. The top four bits are
    // taken because the low bits of such a generator repeat after short cycles.
    seed = seed * 1664525u + 1013904223u;
    const int jitter = static_cast<int>(seed >> 28) - 8;  // -8..7
    const double beat_ms = 60000.0 / g.bpm;
    // The halved jitter is -4..3, so a velocity of 96 lands in 92..99. The lower bound is 1
    // because a note-on with velocity 0 means note-off in MIDI.
    const int v = std::clamp(velocity + jitter / 2, 1, 127);
    // `step` is a double, so step / per_beat keeps its fraction: at 120 bpm, bar 1, step 3 of 2
    // per beat is 500 + (4 + 1.5) * 500 = 3250 ms.
    g.hits.push_back({kLeadInMs + (bar * 4 + step / per_beat) * beat_ms, key, static_cast<std::uint8_t>(v)});
  }
  // Moves the groove out, so the builder is spent afterwards. Eight bars at 120 bpm give 500 +
  // 16000 + 1500 = 18000 ms.
  Groove done() {
    g.length_ms = kLeadInMs + bars * 4 * 60000.0 / g.bpm + kTailMs;
    // The grooves add hits piece by piece within a bar, so times arrive out of order;
    // groove_midi's search for the next hit needs them ascending.
    std::stable_sort(g.hits.begin(), g.hits.end(),
                     [](const TruthHit& a, const TruthHit& b) { return a.time_ms < b.time_ms; });
    return std::move(g);
  }
};

Groove rock_eighths() {
  Builder b("rock_eighths", 120, 8);
  for (int bar = 0; bar < 8; ++bar) {
    for (int e = 0; e < 8; ++e) {
      if (e == 0 && bar % 4 == 0) b.at(bar, e, 2, CY, 110);
      else b.at(bar, e, 2, HH, e % 2 ? 68 : 96);
    }
    for (int e : {0, 4, 5}) b.at(bar, e, 2, KD, 108);
    for (int e : {2, 6}) b.at(bar, e, 2, SD, 112);
  }
  return b.done();
}

Groove funk_ghosts() {
  Builder b("funk_ghosts", 96, 6);
  for (int bar = 0; bar < 6; ++bar) {
    for (int s = 0; s < 16; ++s) {
      // The open hat on step 14 is left to ring: step 15 has no hat, only one of the quiet snares
      // added below.
      if (s == 14) b.at(bar, s, 4, OH, 88);
      else if (s != 15) b.at(bar, s, 4, HH, s % 4 == 0 ? 96 : (s % 2 ? 56 : 74));
    }
    for (int s : {0, 3, 10}) b.at(bar, s, 4, KD, 106);
    for (int s : {4, 12}) b.at(bar, s, 4, SD, 114);
    for (int s : {7, 9, 15}) b.at(bar, s, 4, SD, 38);
  }
  return b.done();
}

// On a triplet grid the hat plays the first and third step of each beat, so at 132 bpm the gaps
// alternate between about 303 and 152 ms.
Groove shuffle() {
  Builder b("shuffle", 132, 8);
  for (int bar = 0; bar < 8; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      b.at(bar, beat * 3, 3, HH, 92);
      b.at(bar, beat * 3 + 2, 3, HH, 60);
    }
    for (double s : {0.0, 6.0, 8.0}) b.at(bar, s, 3, KD, 104);
    for (double s : {3.0, 9.0}) b.at(bar, s, 3, SD, 110);
    if (bar % 4 == 3) b.at(bar, 11, 3, SD, 70);
  }
  return b.done();
}

Groove jazz_ride() {
  Builder b("jazz_ride", 150, 8);
  for (int bar = 0; bar < 8; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      b.at(bar, beat * 3, 3, RD, beat % 2 ? 96 : 84);
      if (beat % 2) b.at(bar, beat * 3 + 2, 3, RD, 64);
    }
    for (int beat : {1, 3}) b.at(bar, beat * 3, 3, PH, 84);
    for (int beat : {0, 2}) b.at(bar, beat * 3, 3, KD, 62);
    // The light snare moves between bars: step 5 ends beat two in odd bars, step 11 ends beat four
    // in even ones.
    if (bar % 2) b.at(bar, 5, 3, SD, 72);
    else b.at(bar, 11, 3, SD, 60);
  }
  return b.done();
}

Groove half_time() {
  Builder b("half_time", 76, 6);
  for (int bar = 0; bar < 6; ++bar) {
    for (int s = 0; s < 16; ++s) {
      if (s == 0 && bar % 3 == 0) b.at(bar, s, 4, CY2, 112);
      else b.at(bar, s, 4, HH, s % 2 ? 58 : 84);
    }
    for (int s : {0, 6, 11}) b.at(bar, s, 4, KD, 108);
    b.at(bar, 8, 4, SD, 116);
  }
  return b.done();
}

Groove double_kick() {
  Builder b("double_kick", 140, 6);
  for (int bar = 0; bar < 6; ++bar) {
    // Sixteenths at 140 bpm are about 107 ms apart, so the ±50 ms windows of neighbouring kicks do
    // not overlap.
    for (int s = 0; s < 16; ++s) b.at(bar, s, 4, KD, 100);
    for (int e = 0; e < 8; ++e) {
      if (e == 0 && bar % 2 == 0) b.at(bar, e, 2, CY, 112);
      else b.at(bar, e, 2, RD, 90);
    }
    for (int s : {4, 12}) b.at(bar, s, 4, SD, 116);
  }
  return b.done();
}

Groove tom_fills() {
  Builder b("tom_fills", 110, 8);
  // Three strokes on each of the first four toms and two on each of the last two fill the 16
  // steps. The accents fall on every fourth step, so they drift against the groups of three.
  const std::uint8_t fill[16] = {T1, T1, T1, T2, T2, T2, T3, T3, T3, T4, T4, T4, T5, T5, T6, T6};
  for (int bar = 0; bar < 8; ++bar) {
    if (bar % 4 == 3) {
      for (int s = 0; s < 16; ++s) b.at(bar, s, 4, fill[s], s % 4 == 0 ? 112 : 96);
      continue;
    }
    for (int e = 0; e < 8; ++e) {
      if (e == 0 && bar % 4 == 0) b.at(bar, e, 2, CY, 114);
      else b.at(bar, e, 2, HH, e % 2 ? 64 : 90);
    }
    for (int e : {0, 3, 4}) b.at(bar, e, 2, KD, 106);
    for (int e : {2, 6}) b.at(bar, e, 2, SD, 110);
  }
  return b.done();
}

Groove crash_ones() {
  Builder b("crash_ones", 100, 8);
  for (int bar = 0; bar < 8; ++bar) {
    b.at(bar, 0, 2, bar % 2 ? CY2 : CY, 112);
    for (int e = 1; e < 8; ++e) b.at(bar, e, 2, RD, e % 2 ? 70 : 92);
    for (int e : {0, 4}) b.at(bar, e, 2, KD, 110);
    for (int e : {2, 6}) b.at(bar, e, 2, SD, 110);
  }
  return b.done();
}

Groove hat_figures() {
  Builder b("hat_figures", 90, 8);
  const std::uint8_t figure_a[8] = {HH, HH, HH, OH, PH, HH, HH, OH};
  const std::uint8_t figure_b[8] = {OH, PH, OH, PH, HH, HH, OH, PH};
  for (int bar = 0; bar < 8; ++bar) {
    // Each eighth holds exactly one hat key, and the two figures alternate by bar to mix closed,
    // pedal and open strokes in different orders.
    const std::uint8_t* figure = bar % 2 ? figure_b : figure_a;
    for (int e = 0; e < 8; ++e) b.at(bar, e, 2, figure[e], figure[e] == PH ? 80 : 90);
    for (int e : {0, 5}) b.at(bar, e, 2, KD, 106);
    for (int e : {2, 6}) b.at(bar, e, 2, SD, 108);
  }
  return b.done();
}

Groove punk_fast() {
  Builder b("punk_fast", 180, 10);
  for (int bar = 0; bar < 10; ++bar) {
    for (int e = 0; e < 8; ++e) {
      if (e == 0 && bar % 4 == 0) b.at(bar, e, 2, CY, 116);
      else b.at(bar, e, 2, HH, 92);
    }
    for (int e : {0, 3, 4}) b.at(bar, e, 2, KD, 110);
    for (int e : {2, 6}) b.at(bar, e, 2, SD, 116);
  }
  return b.done();
}

Groove ballad_slow() {
  Builder b("ballad_slow", 70, 5);
  for (int bar = 0; bar < 5; ++bar) {
    for (int e = 0; e < 8; ++e) {
      if (e == 0 && bar == 0) b.at(bar, e, 2, CY2, 100);
      else b.at(bar, e, 2, HH, e % 2 ? 52 : 70);
    }
    for (int e : {0, 3, 5}) b.at(bar, e, 2, KD, 96);
    for (int e : {2, 6}) b.at(bar, e, 2, SD, 100);
  }
  return b.done();
}

}  // namespace

std::vector<std::uint8_t> groove_midi(const Groove& g) {
  using namespace midi_core;
  using Timed = TimedDrumEvent;
  const double ticks_per_ms = 480.0 * g.bpm / 60000.0;
  // Rounding to the nearest tick keeps a time that floating point left just under a tick from
  // slipping to the one before. At 120 bpm a millisecond is 0.96 ticks, so the 500 ms lead-in
  // becomes 480.
  const auto tick_of = [&](double ms) { return static_cast<std::uint32_t>(std::lround(ms * ticks_per_ms)); };
  // A drummer lets a piece ring: each note is held a beat (cymbals two), or until the same key plays again.
  std::map<std::uint8_t, std::vector<std::uint32_t>> by_key;
  for (const auto& h : g.hits) by_key[h.key].push_back(tick_of(h.time_ms));
  std::vector<Timed> timed;
  for (const auto& h : g.hits) {
    const std::uint32_t tick = tick_of(h.time_ms);
    const auto& ticks = by_key[h.key];
    // Finds the first strictly later hit of the same key, so a duplicate on the same tick does not
    // count as the next one.
    const auto next = std::upper_bound(ticks.begin(), ticks.end(), tick);
    const bool cymbal = h.key == CY || h.key == CY2 || h.key == RD;
    std::uint32_t off = tick + (cymbal ? 960 : 480);
    // Ends the note one tick before its key plays again: closed hats 240 ticks apart, the first at
    // 480, give a release at 719 instead of 960.
    if (next != ticks.end()) off = std::min(off, *next - 1);
    SmfEvent on;
    on.kind = SmfEventKind::NoteOn;
    // Channels count from zero here, so 9 is MIDI channel 10, the General MIDI percussion channel.
    on.channel = 9;
    on.key = h.key;
    on.velocity = h.velocity;
    SmfEvent release = on;
    release.kind = SmfEventKind::NoteOff;
    release.velocity = 0;
    timed.push_back({tick, on});
    // Keeps each note at least one tick long, even when the same key returns on the very next
    // tick.
    timed.push_back({std::max(off, tick + 1), release});
  }
  // On a shared tick releases go first; otherwise the release of an earlier note could cut off a
  // new one of the same key.
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return a.e.kind == SmfEventKind::NoteOff && b.e.kind != SmfEventKind::NoteOff;
  });
  return drum_track_smf(timed, g.bpm, tick_of(g.length_ms));
}

namespace {

// The line goes through the shell, which the callers rely on for quoting, redirection and `&&`.
bool run(const std::string& line) { return std::system(line.c_str()) == 0; }

}  // namespace

std::vector<Groove> bench_grooves() {
  return {rock_eighths(), funk_ghosts(), shuffle(),   jazz_ride(),  half_time(),  double_kick(),
          tom_fills(),    crash_ones(),  hat_figures(), punk_fast(), ballad_slow()};
}

// Tuning: FluidR3 and TimGM6mb. Held out: MuseScore General Lite and the Csound GM bank.
std::vector<Soundfont> bench_soundfonts() {
  return {
      {"FluidR3_GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2", false},
      {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2", false},
      {"MuseScore_Lite", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3", true},
      {"Csound_GMbank", "/usr/share/sounds/sf2/sf_GMbank.sf2", true},
  };
}

Rendering render_groove(const Groove& g, const Soundfont& font, int peak_dbfs, const std::filesystem::path& dir) {
  const std::string stem = g.name + "." + font.name;
  const auto mid = dir / (g.name + ".mid");
  const auto dry = dir / (stem + ".dry.raw");
  const std::string level = stem + "." + std::to_string(-peak_dbfs) + "dB";
  const auto raw = dir / (level + ".raw");
  const auto wav = dir / (level + ".wav");
  const std::string fmt = " -t raw -r 44100 -e signed -b 16 -c 2 ";
  // Existence alone decides reuse, so after changing a groove's pattern under the same name, start
  // from an empty folder to hear the change.
  if (!std::filesystem::exists(raw) || !std::filesystem::exists(wav)) {
    const auto bytes = groove_midi(g);
    // The stream is a temporary, closed at the end of this statement, so the MIDI file is complete
    // before fluidsynth opens it.
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The dry file is shared by all levels of a groove and soundfont, so a second level only needs
    // sox. `-R 0 -C 0` turns reverb and chorus off.
    if (!std::filesystem::exists(dry) &&
        !run("fluidsynth -ni -q -R 0 -C 0 -g 0.8 -r 44100 -O s16 -T raw -F '" + dry.string() + "' '" +
             font.path.string() + "' '" + mid.string() + "' >/dev/null 2>&1")) {
      throw std::runtime_error("fluidsynth failed for " + stem);
    }
    const auto part = dir / (level + ".part.raw");
    if (!run("sox --norm=" + std::to_string(peak_dbfs) + fmt + "'" + dry.string() + "'" + fmt + "'" + part.string() +
             "' && sox" + fmt + "'" + part.string() + "' '" + wav.string() + "'")) {
      throw std::runtime_error("sox failed for " + level);
    }
    // Renamed last, after the WAV was made from the same samples: a run stopped earlier leaves no
    // raw file, and the next one renders this level again.
    std::filesystem::rename(part, raw);
  }
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A frame is two 16-bit samples, 4 bytes; an incomplete frame at the end is dropped.
  Rendering out{wav, std::vector<float>(data.size() / 4)};
  for (std::size_t i = 0; i < out.mono.size(); ++i) {
    std::int16_t l, r;
    std::memcpy(&l, &data[4 * i], 2);
    std::memcpy(&r, &data[4 * i + 2], 2);
    // Averages the channels and scales to -1..1: 16384 and 0 give 0.25. Where the channels differ,
    // the mono peak can therefore lie below `peak_dbfs`.
    out.mono[i] = (static_cast<float>(l) + static_cast<float>(r)) / 2.0f / 32768.0f;
  }
  return out;
}
