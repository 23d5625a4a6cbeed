/*
 * Builds a fixed eight-bar drum score in 4/4 at 106 BPM. build_demo_score runs add_bar for bars 0
 * to 7, and each call pushes hits into one shared GrooveBuilder, which numbers them and turns beat
 * positions into milliseconds. Hits are added instrument by instrument, not in time order. The
 * finished list is then moved into the score, which is normalized last.
 */
#include <cstdio>
#include <string>

#include "base_core/numeric.hpp"
#include "tolvane_engine/domain/demo_project.hpp"

namespace tolvane_engine {
namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

constexpr double kTempo = 106.0;

class GrooveBuilder {
public:
  void add(double beat, DrumKitPiece piece, DrumArticulation articulation, std::uint8_t velocity,
           std::uint64_t duration_ms, float confidence) {
    char id[16];
    std::snprintf(id, sizeof id, "demo-%03u", ++count_);
    // Beats count from the start of the piece, so beat 7.5 becomes 7.5 * 60000 / 106 = 4245 ms.
    const auto at = base_core::round_saturating<std::uint64_t>(beat * 60000.0 / kTempo);
    events_.push_back(DrumScoreEvent::create(id, at, duration_ms, piece, articulation, velocity, confidence,
                                             score_core::DrumEventSource::Audio));
  }
  // Leaves the builder empty, so call it once, after the last add.
  std::vector<DrumScoreEvent> take() { return std::move(events_); }

private:
  unsigned count_ = 0;
  std::vector<DrumScoreEvent> events_;
};

void add_bar(GrooveBuilder& g, int bar) {
  using P = DrumKitPiece;
  using A = DrumArticulation;
  const double b = 4.0 * bar;
  const bool odd = bar % 2 == 1;
  const bool fill = bar == 3 || bar == 7;  // the last beat goes to the tom fill
  // Six eighths end at beat offset 2.5, leaving offsets 3.0 to 3.75 to the rimshot and toms.
  const int eighths = fill ? 6 : 8;

  if (bar == 0 || bar == 4) g.add(b, P::Crash, A::Accent, 120, 420, 0.96f);
  for (int i = 0; i < eighths; ++i) {
    const double at = b + i / 2.0;
    const bool even = i % 2 == 0;
    if (bar < 4) {
      if (bar == 1 && i == 7) {
        g.add(at, P::OpenHat, A::Normal, 96, 260, 0.93f);
      } else {
        g.add(at, P::ClosedHat, A::Normal, even ? 78 : 88, 95, 0.93f);
      }
    } else {
      g.add(at, P::Ride, (i == 0 || i == 4) ? A::Bell : A::Normal, even ? 84 : 94, 260, 0.91f);
      // Falls on the second and fourth beats; in bar 7 the shortened loop leaves out the fourth.
      if (i == 2 || i == 6) g.add(at, P::PedalHat, A::Normal, 72, 95, 0.87f);
    }
  }
  g.add(b, P::Kick, (bar == 0 || bar == 4) ? A::Accent : A::Normal, 114, 95, 0.97f);
  if (odd) g.add(b + 0.75, P::Kick, A::Normal, 92, 95, 0.88f);
  g.add(b + 2.5, P::Kick, A::Normal, 102, 95, 0.94f);
  g.add(b + 1.0, P::Snare, A::Accent, 112, 95, 0.96f);
  if (!odd) g.add(b + 1.75, P::Snare, A::Ghost, 42, 95, 0.48f);
  g.add(b + 3.0, P::Snare, A::Rimshot, 115, 95, 0.95f);
  if (bar == 1 || bar == 5) g.add(b + 2.75, P::Snare, A::Ghost, 44, 95, 0.51f);
  if (fill) {
    g.add(b + 3.25, P::HighTom, A::Normal, 102, 95, 0.86f);
    g.add(b + 3.5, P::MidTom, A::Normal, 106, 95, 0.89f);
    g.add(b + 3.75, P::LowTom, A::Accent, 114, 95, 0.92f);
  }
}

}  // namespace

score_core::DrumScore build_demo_score() {
  GrooveBuilder groove;
  for (int bar = 0; bar < 8; ++bar) add_bar(groove, bar);
  score_core::DrumScore score;
  score.title = "Pocket Study";
  score.tempo_bpm = static_cast<float>(kTempo);
  score.time_signature = {4, 4};
  // Eight bars of four beats make 32 beats, or 18113 ms.
  score.duration_ms = base_core::round_saturating<std::uint64_t>(32.0 * 60000.0 / kTempo);
  score.events = groove.take();
  score.normalize();
  return score;
}

}  // namespace tolvane_engine
