// Hits rendered by FluidSynth from a General MIDI drum part with known times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "onset_core/drum_hits.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using score_core::DrumKitPiece;

struct Hit {
  double ms;
  int key;
  int velocity = 100;
};

// Writes the part with mido, renders it dry at 44100 Hz, normalizes to -1 dBFS and mixes to mono.
std::vector<float> render(const std::vector<Hit>& hits, double bpm, double length_ms) {
  tolvane_testing::TempDir dir;
  std::string notes;
  for (const Hit& h : hits) {
    notes += std::to_string(h.ms) + ":" + std::to_string(h.key) + ":" + std::to_string(h.velocity) + ",";
  }
  notes.pop_back();
  const auto made = tolvane_testing::run_python(R"(
import sys, mido
bpm, length, out = float(sys.argv[1]), float(sys.argv[2]), sys.argv[4]
hits = [(float(t), int(k), int(v)) for t, k, v in (p.split(':') for p in sys.argv[3].split(','))]
f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=round(60e6 / bpm)))
tick = lambda ms: round(ms * 480 * bpm / 60000)
ev = []
for ms, key, velocity in hits:
    ev.append((tick(ms), 1, mido.Message('note_on', channel=9, note=key, velocity=velocity)))
    ev.append((tick(ms) + 40, 0, mido.Message('note_off', channel=9, note=key, velocity=0)))
now = 0
for at, _, m in sorted(ev, key=lambda e: (e[0], e[1])):
    t.append(m.copy(time=at - now)); now = at
t.append(mido.MetaMessage('end_of_track', time=max(tick(length) - now, 0)))
f.save(out)
)", {std::to_string(bpm), std::to_string(length_ms), notes, (dir / "part.mid").string()});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  const std::string fmt = " -t raw -r 44100 -e signed -b 16 -c 2 ";
  const auto raw = (dir / "part.raw").string();
  const auto norm = (dir / "norm.raw").string();
  const auto rendered = tolvane_testing::run(
      "fluidsynth -ni -q -R 0 -C 0 -g 0.8 -r 44100 -O s16 -T raw -F " + tolvane_testing::shell_quote(raw) +
      " /usr/share/sounds/sf2/FluidR3_GM.sf2 " + tolvane_testing::shell_quote((dir / "part.mid").string()) +
      " && sox --norm=-1" + fmt + tolvane_testing::shell_quote(raw) + fmt + tolvane_testing::shell_quote(norm));
  EXPECT_EQ(rendered.exit_code, 0) << rendered.err;
  const std::string bytes = tolvane_testing::read_file(norm);
  std::vector<float> mono(bytes.size() / 4);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    std::int16_t l, r;
    std::memcpy(&l, bytes.data() + 4 * i, 2);
    std::memcpy(&r, bytes.data() + 4 * i + 2, 2);
    mono[i] = (static_cast<float>(l) + static_cast<float>(r)) / 65536.0f;
  }
  return mono;
}

// The pieces detected within 50 ms of a time.
std::vector<DrumKitPiece> near(const std::vector<score_core::DrumScoreEvent>& events, double ms) {
  std::vector<DrumKitPiece> pieces;
  for (const auto& e : events) {
    if (std::fabs(static_cast<double>(e.timestamp_ms) - ms) <= 50.0) pieces.push_back(e.piece);
  }
  return pieces;
}

bool any_of(const std::vector<DrumKitPiece>& got, const std::vector<DrumKitPiece>& wanted) {
  for (DrumKitPiece p : got) {
    for (DrumKitPiece w : wanted) {
      if (p == w) return true;
    }
  }
  return false;
}

TEST(RenderedDrums, SingleHitsAreFoundInTimeAndInTheirFamily) {
  // One hit every 600 ms after a lead-in, each piece of the kit.
  struct Expect {
    int key;
    std::vector<DrumKitPiece> accepted;
  };
  const std::vector<Expect> expects = {
      {36, {DrumKitPiece::Kick}},
      {42, {DrumKitPiece::ClosedHat, DrumKitPiece::OpenHat, DrumKitPiece::PedalHat}},
      {46, {DrumKitPiece::OpenHat, DrumKitPiece::Ride, DrumKitPiece::Crash}},
      {51, {DrumKitPiece::Ride, DrumKitPiece::OpenHat}},
      {49, {DrumKitPiece::Crash, DrumKitPiece::Ride}},
      {45, {DrumKitPiece::LowTom, DrumKitPiece::MidTom}},
      {47, {DrumKitPiece::LowTom, DrumKitPiece::MidTom, DrumKitPiece::HighTom}},
      {50, {DrumKitPiece::MidTom, DrumKitPiece::HighTom}},
      {38, {DrumKitPiece::Snare}},  // its body rings at about 210 Hz, as pitched as a tom's
  };
  std::vector<Hit> hits;
  for (std::size_t i = 0; i < expects.size(); ++i) hits.push_back({500.0 + 600.0 * static_cast<double>(i), expects[i].key});
  const auto mono = render(hits, 100, 500 + 600.0 * static_cast<double>(expects.size()) + 600);
  const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {34, 0.62f, true});
  ASSERT_TRUE(analysis);
  for (std::size_t i = 0; i < expects.size(); ++i) {
    const auto pieces = near(analysis->events, hits[i].ms);
    EXPECT_FALSE(pieces.empty()) << "key " << expects[i].key << " at " << hits[i].ms;
    std::string named;
    for (DrumKitPiece p : pieces) named += " " + std::string(score_core::to_string(p));
    EXPECT_TRUE(any_of(pieces, expects[i].accepted)) << "key " << expects[i].key << " named" << named;
  }
  // No hit far from a true one: the swell of a kick's or low tom's body 60-130 ms on is no new hit.
  int strays = 0;
  for (const auto& e : analysis->events) {
    bool close = false;
    for (const Hit& h : hits) close = close || std::fabs(static_cast<double>(e.timestamp_ms) - h.ms) <= 50.0;
    strays += !close;
    EXPECT_EQ(e.source, score_core::DrumEventSource::DrumStem);
  }
  EXPECT_EQ(strays, 0);
}

TEST(RenderedDrums, GrooveOnsetsAndTempo) {
  // Two bars at 100 BPM: ride quarters, kick on 1 and 3, snare on 2 and 4, open hat on the last eighth.
  std::vector<Hit> hits;
  const double beat = 600;
  for (int bar = 0; bar < 3; ++bar) {
    for (int q = 0; q < 4; ++q) hits.push_back({500 + (bar * 4 + q) * beat, 51});
    hits.push_back({500 + (bar * 4 + 0) * beat, 36});
    hits.push_back({500 + (bar * 4 + 2) * beat, 36});
    hits.push_back({500 + (bar * 4 + 1) * beat, 38});
    hits.push_back({500 + (bar * 4 + 3) * beat, 38});
    hits.push_back({500 + (bar * 4 + 3.5) * beat, 46});
  }
  const auto mono = render(hits, 100, 500 + 12 * beat + 800);
  const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {34, 0.62f, true});
  ASSERT_TRUE(analysis);
  std::map<long, bool> onsets;  // true onset times, found or not
  for (const Hit& h : hits) onsets[std::lround(h.ms)] = false;
  int kicks_found = 0;
  for (const auto& e : analysis->events) {
    for (auto& [t, found] : onsets) found = found || std::fabs(static_cast<double>(e.timestamp_ms) - t) <= 50;
  }
  int found = 0;
  for (const auto& [t, f] : onsets) found += f;
  EXPECT_GE(found, static_cast<int>(onsets.size()) - 1) << "of " << onsets.size();
  for (const Hit& h : hits) {
    if (h.key == 36) kicks_found += any_of(near(analysis->events, h.ms), {DrumKitPiece::Kick});
  }
  EXPECT_GE(kicks_found, 5);
  ASSERT_TRUE(analysis->tempo_detected);
  EXPECT_NEAR(analysis->tempo_bpm, 100.0f, 4.0f);
  EXPECT_EQ(analysis->duration_ms, mono.size() * 1000 / 44100);
}

TEST(RenderedDrums, HatFiguresKeepTheTempoTheirSnaresMark) {
  // Closed, open and pedal hat eighths at 90 BPM, kick on 1 and the and of 3, snare on 2 and 4. The
  // envelope alone hears 60 here, fully confident; the backbeat of the snares outweighs it.
  const int figure[2][8] = {{42, 42, 42, 46, 44, 42, 42, 46}, {46, 44, 46, 44, 42, 42, 46, 44}};
  const double beat = 60000.0 / 90;
  std::vector<Hit> hits;
  for (int bar = 0; bar < 6; ++bar) {
    for (int e = 0; e < 8; ++e) hits.push_back({500 + (bar * 4 + e / 2.0) * beat, figure[bar % 2][e]});
    for (int e : {0, 5}) hits.push_back({500 + (bar * 4 + e / 2.0) * beat, 36});
    for (int e : {2, 6}) hits.push_back({500 + (bar * 4 + e / 2.0) * beat, 38});
  }
  const auto mono = render(hits, 90, 500 + 24 * beat + 1500);
  const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {34, 0.62f, true});
  ASSERT_TRUE(analysis);
  ASSERT_TRUE(analysis->tempo_detected);
  EXPECT_NEAR(analysis->tempo_bpm, 90.0f, 3.6f);
}

TEST(RenderedDrums, ASteadyGrooveGivesItsTempoItsFirstHitAndTheVelocitiesPlayed) {
  // Hats on every eighth from the very first sample, one velocity a piece (kick 110, snare 105,
  // hat 80): in 4/4 kick on 1 and 3 and snare on 2 and 4, in 3/4 kick on 1 and snare on 2 and 3,
  // in 6/8 kick on 1 and snare on 4.
  struct Case {
    int numerator;
    int denominator;
    double bpm;
  };
  const Case cases[] = {{4, 4, 100}, {3, 4, 60}, {6, 8, 200}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " at " +
                             std::to_string(static_cast<int>(c.bpm));
    const double eighth = 30000.0 / c.bpm;
    const int eighths = c.numerator * 8 / c.denominator;
    std::vector<Hit> hits;
    for (int bar = 0; bar < 6; ++bar) {
      const double start = bar * eighths * eighth;
      for (int e = 0; e < eighths; ++e) hits.push_back({start + e * eighth, 42, 80});
      std::vector<int> kicks{0}, snares{3};
      if (c.numerator == 4) kicks = {0, 4}, snares = {2, 6};
      else if (c.denominator == 4) snares = {2, 4};
      for (int e : kicks) hits.push_back({start + e * eighth, 36, 110});
      for (int e : snares) hits.push_back({start + e * eighth, 38, 105});
    }
    const auto mono = render(hits, c.bpm, 6 * eighths * eighth + 1000);
    const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {});
    ASSERT_TRUE(analysis) << name;
    ASSERT_TRUE(analysis->tempo_detected) << name;
    EXPECT_NEAR(analysis->tempo_bpm, c.bpm, 0.05) << name;

    std::vector<DrumKitPiece> first;
    std::map<DrumKitPiece, std::pair<int, int>> range;  // lowest and highest velocity a piece
    for (const auto& e : analysis->events) {
      if (e.timestamp_ms <= 30) first.push_back(e.piece);
      auto [it, fresh] = range.try_emplace(e.piece, e.velocity, e.velocity);
      it->second = {std::min<int>(it->second.first, e.velocity), std::max<int>(it->second.second, e.velocity)};
      EXPECT_NE(e.articulation, score_core::DrumArticulation::Accent) << name << " at " << e.timestamp_ms;
    }
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<DrumKitPiece>{DrumKitPiece::Kick, DrumKitPiece::ClosedHat})) << name;
    for (const auto& [piece, r] : range) {
      EXPECT_LE(r.second - r.first, 16) << name << ": " << score_core::to_string(piece);
    }
  }
}

TEST(RenderedDrums, AHatPlayedJustAfterTheSnareReadsItsOwnVelocity) {
  // Hats on every eighth at 100 BPM, all at 80; on 2 and 4 the hat comes 12 or 20 ms after the
  // snare and is heard as one onset with it. Its level is read at its own attack, not the snare's.
  const double eighth = 300.0;
  std::vector<Hit> hits;
  for (int bar = 0; bar < 4; ++bar) {
    const double start = 500 + bar * 8 * eighth;
    for (int e = 0; e < 8; ++e) {
      const bool backbeat = e == 2 || e == 6;
      hits.push_back({start + e * eighth + (backbeat ? (bar % 2 ? 12.0 : 20.0) : 0.0), 42, 80});
    }
    for (int e : {0, 4}) hits.push_back({start + e * eighth, 36, 110});
    for (int e : {2, 6}) hits.push_back({start + e * eighth, 38, 105});
  }
  const auto mono = render(hits, 100, 500 + 32 * eighth + 1000);
  const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {});
  ASSERT_TRUE(analysis);
  int lo = 127, hi = 0, hats = 0;
  std::string velocities;
  for (const auto& e : analysis->events) {
    if (e.piece != DrumKitPiece::ClosedHat) continue;
    ++hats;
    lo = std::min<int>(lo, e.velocity);
    hi = std::max<int>(hi, e.velocity);
    velocities += " " + std::to_string(e.velocity) + "@" + std::to_string(e.timestamp_ms);
  }
  EXPECT_EQ(hats, 32) << velocities;
  EXPECT_LE(hi - lo, 16) << velocities;
}

TEST(RenderedDrums, APedalHatsChickIsNoSnareButASnareStruckWithItIs) {
  // A jazz ride groove: a crash with the kick on 1 of the first bar, the ride's triplet pattern
  // (on 2 and 4 3 ms behind the hat's foot), a comping snare on the last third of 3 every other
  // bar, and in the last bar a snare struck with the foot on 4. The foot's chick after the crash
  // was named a snare at 132 and 190 BPM.
  for (const double bpm : {132.0, 190.0}) {
    const double third = 20000.0 / bpm;
    std::vector<Hit> hits;
    std::vector<double> chicks, snares;
    for (int bar = 0; bar < 6; ++bar) {
      const double start = 500 + bar * 12 * third;
      hits.push_back({start, bar == 0 ? 49 : 51, bar == 0 ? 110 : 84});
      for (const auto& [slot, velocity] : {std::pair{3, 96}, {5, 70}, {6, 84}, {9, 96}, {11, 70}}) {
        hits.push_back({start + slot * third + (slot % 6 == 3 ? 3.0 : 0.0), 51, velocity});
      }
      for (const int slot : {3, 9}) {
        hits.push_back({start + slot * third, 44, 72});
        (bar == 5 && slot == 9 ? snares : chicks).push_back(start + slot * third);
      }
      hits.push_back({start, 36, 86});
      if (bar % 2) {
        hits.push_back({start + 8 * third, 38, 62});
        snares.push_back(start + 8 * third);
      }
    }
    hits.push_back({500 + 69 * third, 38, 62});
    const auto mono = render(hits, bpm, 500 + 72 * third + 1500);
    const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {});
    ASSERT_TRUE(analysis);
    for (const double ms : chicks) {
      EXPECT_FALSE(any_of(near(analysis->events, ms), {DrumKitPiece::Snare})) << bpm << " BPM at " << ms;
    }
    for (const double ms : snares) {
      EXPECT_TRUE(any_of(near(analysis->events, ms), {DrumKitPiece::Snare})) << bpm << " BPM at " << ms;
    }
  }
}

}  // namespace
