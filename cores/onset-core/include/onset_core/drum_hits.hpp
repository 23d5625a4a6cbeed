#pragma once
// Drum hits of one recording: onsets in three bands, classified into kit pieces, with a tempo.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "onset_core/beat_decoder.hpp"
#include "onset_core/frame_features.hpp"
#include "onset_core/hit_model.hpp"
#include "score_core/drum_score.hpp"

namespace pcm_core {
struct AudioBuffer;
}

namespace onset_core {

class FrameNet;
class HitNet;
struct NetBands;

// What the net decides. WithTrees, the default: the net and the trees name the pieces together,
// from the net's more permissive pickers, and the net tells which hat (closed, pedal, open) and
// which tom. On kits neither had heard, that beat the trees alone on every piece, and the net
// alone on most (bench-hit-net-folds). With Pieces the net names every piece alone; with Kinds the
// trees name the pieces from their own pickers' candidates and the net tells only the kinds.
enum class NetRole : std::uint8_t { WithTrees, Pieces, Kinds };

struct DrumHitOptions {
  std::uint64_t min_gap_ms = 34;
  float sensitivity = 0.62f;
  bool isolated_stem = false;
  // Polled between blocks of analysis frames; a cancelled token ends detection early.
  const base_core::CancelToken* cancel = nullptr;
  // The trees that name the hits; null for the fitted ones built in (another fit is for benchmarks).
  const HitModel* hit_model = nullptr;
  // The net; null for the one built in. With neither, or with use_trees, the trees decide alone
  // (benchmarks compare).
  const HitNet* hit_net = nullptr;
  bool use_trees = false;
  NetRole net_role = NetRole::WithTrees;
  // With a frame net, it alone names the hits and gives the beats; the options above go unread.
  const FrameNet* frame_net = nullptr;
};

// How the beat divides: into halves and quarters, or into thirds (shuffles, jazz ride, 12/8
// feels), or into sixths where the thirds divide again.
enum class BeatFeel : std::uint8_t { Straight, Triplet, SixteenthTriplet };

struct DrumHitAnalysis {
  std::vector<score_core::DrumScoreEvent> events;  // by (timestamp, piece)
  bool tempo_detected = false;
  float tempo_bpm = 120.0f;  // quarter notes a minute; meaningful only when detected
  std::uint64_t duration_ms = 0;
  // The meter the kick and snare pattern shows, with the tempo detected; 4/4 when unclear.
  score_core::TimeSignature time_signature{4, 4};
  // Where the first full bar starts (hits before it are a pickup), with the tempo detected; 0
  // without.
  std::uint64_t bar_one_ms = 0;
  BeatFeel feel = BeatFeel::Straight;
};

struct OnsetError {
  std::string message;
};
inline constexpr const char* kOnsetCancelledText = "operation cancelled";
inline const std::string& to_string(const OnsetError& error) { return error.message; }

// Hits, tempo and length of a decoded buffer of any layout.
base_core::expected<DrumHitAnalysis, OnsetError> detect_drum_hits(const pcm_core::AudioBuffer& audio,
                                                                  const DrumHitOptions& options);
// Tempo, meter, bar 1 and feel of the hits in `analysis`: the one decision of every analysis,
// whoever asks for it (the tools, the worker, the window). `mono` is the detection signal past its
// lead. With the net's beat and downbeat activations of the same audio the beat decoder decides;
// without, the hits and the level envelope of `mono` do. A cancelled token ends it early with an
// unfinished decision, which the caller drops.
void decide_timing(std::span<const float> mono, std::uint32_t rate, const BeatActivations* beats,
                   DrumHitAnalysis& analysis, const base_core::CancelToken* cancel = nullptr);
// The same for samples already mixed to mono.
base_core::expected<DrumHitAnalysis, OnsetError> detect_drum_hits_mono(std::span<const float> mono,
                                                                       std::uint32_t sample_rate,
                                                                       const DrumHitOptions& options);
// Events from precomputed frame records; sensitivity already clamped to 0..1. Times count from
// sample `origin` of mono (the silence put ahead of the audio); earlier onsets read 0. When a net
// names the hits it reads `bands` of the same frames, computed here when null.
std::vector<score_core::DrumScoreEvent> detect_percussion_events(std::span<const float> mono,
                                                                 std::span<const FrameFeatures> records,
                                                                 std::uint32_t sample_rate,
                                                                 const DrumHitOptions& options, float sensitivity,
                                                                 std::uint64_t origin = 0,
                                                                 const NetBands* bands = nullptr);

// What detection reads: the input brought to a -1 dBFS peak (at most +40 dB) behind
// kDetectionLead samples of lead, so its frames and records are detection's own and their times
// count from sample kDetectionLead. Empty once cancelled.
inline constexpr std::size_t kDetectionLead = kFrameSize;
std::vector<float> detection_signal(std::span<const float> mono, const base_core::CancelToken* cancel = nullptr);

// The band pickers' thresholds: the trees' own, or lower ones for the hit net, which turns down
// what is no hit and so may be offered more.
enum class CandidatePicker : std::uint8_t { ForTrees, ForNet };
// The merged onset frames of the three band pickers with their evidence and features.
std::vector<OnsetCandidate> find_onset_candidates(std::span<const FrameFeatures> records, std::uint32_t sample_rate,
                                                  const DrumHitOptions& options, float sensitivity,
                                                  CandidatePicker picker = CandidatePicker::ForTrees);

// Tempo of the kick and snare inter-onset intervals, weighted toward a beat that puts the accented
// snares two (or four) beats apart.
struct IntervalTempo {
  float bpm = 120.0f;
  bool confident = false;       // the intervals fit the beat well enough to trust
  bool snare_backbeat = false;  // accented snares fall two or four of its beats apart
};
// A cancelled token ends the search early with what it has.
IntervalTempo score_hit_intervals(std::span<const score_core::DrumScoreEvent> events,
                                  const base_core::CancelToken* cancel = nullptr);
// The tempo the hits keep, fitted near `bpm` (within 3 %) by least squares of their times on the
// beat's sixteenths and triplets; `bpm` itself when too few hits fit.
float refine_tempo(std::span<const score_core::DrumScoreEvent> events, float bpm);
// The metrical level a drummer counts among `bpm` and its relatives by a factor of 2/3, 3/4, 4/3
// and 3/2 (a triplet feel and straight sixteenths or eighths share their onsets): the one whose
// beats nearly all hold a stroke, with the kick, the backbeat and the pedal hat on beats and the
// rest on halves, quarters or thirds of them; twice `bpm` where its onsets fall on sixths of the
// beat as a habit; `bpm` unless another fits clearly better.
float choose_beat_level(std::span<const score_core::DrumScoreEvent> events, float bpm);
// A meter read from how the kick and snare pattern repeats: 3/4 when it comes round every three
// beats; 6/8 when it repeats every two beats of three eighths each (the tempo then counts quarters:
// 1.5 x bpm); every six beats, counted in eighths, 3/4 or 6/8 by where its hits fall, at half the
// tempo; else 4/4 at `bpm`. Hits that step in two thirds of a beat are first heard a level faster.
struct InferredMeter {
  std::uint8_t numerator = 4;
  std::uint8_t denominator = 4;
  float bpm = 120.0f;
};
InferredMeter infer_meter(std::span<const score_core::DrumScoreEvent> events, float bpm);
// The beat's exact length and where bar 1 begins, for hits at about `bpm` in `meter`: the bars'
// phase is where the kick and snare pattern, the crashes and the strong beats put the downbeat,
// and bar 1 the first downbeat at or after the first hit (earlier hits are a pickup).
struct BarGrid {
  double beat_ms = 500.0;  // one quarter note
  double bar_one_ms = 0.0;
};
BarGrid find_bar_grid(std::span<const score_core::DrumScoreEvent> events, float bpm, score_core::TimeSignature meter);
// How the hits divide the beats counted from `bar_one_ms`.
BeatFeel read_beat_feel(std::span<const score_core::DrumScoreEvent> events, double beat_ms, double bar_one_ms);
// Best BPM of the kick and snare inter-onset intervals and whether it is trustworthy.
std::pair<float, bool> score_onset_intervals(std::span<const score_core::DrumScoreEvent> events);

}  // namespace onset_core
