/*
 * Runs the analysis pipeline with stubbed separation and detection, so no model or real audio is
 * needed, and checks the outcome, the reported stages and the resulting score. A Recorder collects
 * what the stubs and the progress callback see, which shows which steps ran and with what options.
 * The later tests call the grid functions directly: labels become subdivisions, detected hits are
 * snapped to a grid laid from bar 1, and each beat may take straight or triplet spacing. Their
 * times are worked out by hand from the tempo.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tolvane_engine/domain/measure_rhythm.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

using demix_core::StemKind;
using score_core::DrumKitPiece;
using worker_test::four_kicks;
using worker_test::hit;

constexpr const char* kDirect = "Analyzed supplied drum stem directly.";
constexpr const char* kSeparated = "HTDemucs drum stem separation followed by multiband onset classification.";

// Shared by the stub services and the progress callback, which hold it by reference, so it must
// outlive both. An empty detected_with means detection was never reached.
struct Recorder {
  int separations = 0;
  std::optional<onset_core::DrumHitOptions> detected_with;
  std::vector<std::pair<float, std::string>> stages;
  std::vector<JobStage> steps;
};

// Both results are copied into the stubs, so each call returns the same prepared value whatever
// audio it is given.
AnalysisServices recording_services(Recorder& recorder,
                                    base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> separation,
                                    base_core::expected<onset_core::DrumHitAnalysis, std::string> detection) {
  AnalysisServices services;
  services.separate = [&recorder, separation](const pcm_core::AudioBuffer&, const std::filesystem::path&,
                                              const std::optional<onnx_core::OnnxRuntimeLocation>&,
                                              const base_core::CancelToken&, SeparationProgressCallback progress) {
    ++recorder.separations;
    // Reports one stage of its own, so tests can see that the pipeline hands its progress callback
    // on to separation. The callback is optional and must be checked before use.
    if (progress) (*progress)(JobProgress{"Loading HTDemucs drum model", 0.3f, JobStage::LoadingModel});
    return separation;
  };
  services.detect = [&recorder, detection](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions& options, const base_core::CancelToken&) {
    recorder.detected_with = options;
    return detection;
  };
  return services;
}

// A found model fills in the model path and runtime; otherwise only the lookup failure text is
// set, which the pipeline quotes in its status. The stub services ignore the paths.
AnalysisInput input_of(InputKind kind, bool auto_separate, bool model_found, Recorder& recorder) {
  AnalysisInput input;
  input.audio = tolvane_engine::share_audio(worker_test::silence());
  input.input_kind = kind;
  input.title = "Take";
  input.options.auto_separate = auto_separate;
  if (model_found) {
    input.model_path = "/models/htdemucs_ft_drums.onnx";
    input.runtime = onnx_core::OnnxRuntimeLocation{"/models/libonnxruntime.so", std::string(64, 'a'), 1};
  } else {
    input.lookup_failure = "Could not find bundled HTDemucs FT Drums model (x).";
  }
  // Each report adds one entry to both lists, so stages and steps stay aligned.
  input.progress = [&recorder](const JobProgress& step) {
    recorder.stages.emplace_back(step.fraction, step.text);
    recorder.steps.push_back(step.stage);
  };
  return input;
}

std::vector<demix_core::SeparatedStem> drums_and_other() {
  return {worker_test::stem(StemKind::Kind::Drums), worker_test::stem(StemKind::Kind::Other)};
}

TEST(RunAnalysis, ModelStatusTellsWhatHappened) {
  struct Case {
    const char* name;
    InputKind kind;
    bool auto_separate;
    bool model_found;
    bool separation_succeeds;
    int separations;
    bool isolated;
    std::string detail;
    bool available;
    bool stems;
  };
  const std::string missing = "Could not find bundled HTDemucs FT Drums model (x).";
  // A supplied stem is never separated, even with auto_separate on, and counts as isolated. A
  // missing model still marks it as unavailable, though the hits were analyzed as usual. A mix
  // with separation off shares the direct-analysis text but is not treated as isolated. A failed
  // or impossible separation falls back to the full mix instead of ending the run.
  const Case cases[] = {
      {"stem, model found", InputKind::DrumStem, true, true, true, 0, true, kDirect, true, false},
      {"stem, no model", InputKind::DrumStem, true, false, true, 0, true, std::string(kDirect) + " " + missing, false, false},
      {"mix, separation off", InputKind::AudioMix, false, true, true, 0, false, kDirect, true, false},
      {"mix, separated", InputKind::AudioMix, true, true, true, 1, true, kSeparated, true, true},
      {"mix, separation failed", InputKind::AudioMix, true, true, false, 1, false,
       "Drum separation unavailable (inference failed: boom); analyzed full mix with confidence markers.", false, false},
      {"mix, no model", InputKind::AudioMix, true, false, true, 0, false,
       "Drum separation unavailable (HTDemucs drum separation model is not installed. " + missing +
           "); analyzed full mix with confidence markers.",
       false, false},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    // The type is spelled out because a vector and an unexpected value have no common type for the
    // conditional operator.
    auto separation = c.separation_succeeds
                          ? base_core::expected<std::vector<demix_core::SeparatedStem>, std::string>(drums_and_other())
                          : base_core::unexpected(std::string("inference failed: boom"));
    const auto services = recording_services(recorder, std::move(separation), four_kicks());
    auto outcome = run_analysis(input_of(c.kind, c.auto_separate, c.model_found, recorder), services);
    ASSERT_TRUE(std::holds_alternative<AnalysisResult>(outcome)) << c.name;
    const auto& result = std::get<AnalysisResult>(outcome);
    EXPECT_EQ(recorder.separations, c.separations) << c.name;
    // Must stay an ASSERT, as the next lines read through the optional.
    ASSERT_TRUE(recorder.detected_with) << c.name;
    EXPECT_EQ(recorder.detected_with->isolated_stem, c.isolated) << c.name;
    EXPECT_EQ(recorder.detected_with->min_gap_ms, 34u) << c.name;
    EXPECT_EQ(result.model_status.detail, c.detail) << c.name;
    EXPECT_EQ(result.model_status.available, c.available) << c.name;
    EXPECT_EQ(result.model_status.backend, "htdemucs-ort+onset") << c.name;
    EXPECT_EQ(result.model_status.model_name, "HTDemucs FT Drums + Transient Classifier") << c.name;
    ASSERT_EQ(result.stems.has_value(), c.stems) << c.name;
    if (c.stems) {
      ASSERT_EQ(result.stems->size(), 2u);
      EXPECT_EQ((*result.stems)[0].id, "drums");
      EXPECT_EQ((*result.stems)[1].id, "other");
    }
    EXPECT_EQ(result.score.title, "Take") << c.name;
    // A separation that was wanted and did not run says so, as a flag and as a stage.
    const bool fell_back = c.kind == InputKind::AudioMix && c.auto_separate && !c.stems;
    EXPECT_EQ(result.separation_failed, fell_back) << c.name;
    const bool staged = std::any_of(recorder.stages.begin(), recorder.stages.end(),
                                    [](const auto& stage) { return stage.second == kFullMixStage; });
    EXPECT_EQ(staged, fell_back) << c.name;
  }
}

TEST(RunAnalysis, StagesRiseInOrder) {
  Recorder recorder;
  const auto services = recording_services(recorder, drums_and_other(), four_kicks());
  run_analysis(input_of(InputKind::AudioMix, true, true, recorder), services);
  // The 0.3 entry comes from the stub and arrives with its fraction unscaled; the others are the
  // pipeline's own. The floats are compared exactly.
  const std::vector<std::pair<float, std::string>> expected = {
      {0.1f, "Separating drum stem locally"},
      {0.3f, "Loading HTDemucs drum model"},
      {0.6f, "Detecting and classifying drum hits"},
      {0.84f, "Spelling measures, voices, rests, and beams"},
      {1.0f, "Editable drum score ready"},
  };
  EXPECT_EQ(recorder.stages, expected);
}

// What the busy overlay shows is decided by these stages alone.
TEST(RunAnalysis, EveryStageIsReportedAsData) {
  using S = JobStage;
  struct Case {
    const char* name;
    InputKind kind;
    bool model_found;
    std::vector<JobStage> steps;
  };
  // Spelling appears twice because the closing report at 1.0 carries the same stage as the one at
  // 0.84. Without a model the run still announces Separating first, then SeparationUnavailable.
  const Case cases[] = {
      {"mix, separated", InputKind::AudioMix, true, {S::Separating, S::LoadingModel, S::Detecting, S::Spelling, S::Spelling}},
      {"mix, no model", InputKind::AudioMix, false,
       {S::Separating, S::SeparationUnavailable, S::Detecting, S::Spelling, S::Spelling}},
      {"stem", InputKind::DrumStem, true, {S::Detecting, S::Spelling, S::Spelling}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    const auto services = recording_services(recorder, drums_and_other(), four_kicks());
    run_analysis(input_of(c.kind, true, c.model_found, recorder), services);
    EXPECT_EQ(recorder.steps, c.steps) << c.name;
  }
}

TEST(RunAnalysis, FailuresAndCancellation) {
  struct Case {
    const char* name;
    base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> separation;
    base_core::expected<onset_core::DrumHitAnalysis, std::string> detection;
    bool cancel_in_separation;
    std::optional<std::string> failure;  // none: cancelled
  };
  // A separation that succeeds without a drums stem is a failure, while one that returns an error
  // falls back to the full mix, as ModelStatusTellsWhatHappened shows. Detection that succeeds
  // with no events fails too, with advice for the user. In the last case the separation error
  // would lead to that fallback if the token were not cancelled.
  const Case cases[] = {
      {"no drums stem", std::vector<demix_core::SeparatedStem>{worker_test::stem(StemKind::Kind::Other)}, four_kicks(),
       false, "Drum stem missing from separation result."},
      {"detection error", drums_and_other(), base_core::unexpected(std::string("bad frames")), false,
       "Drum analysis failed: bad frames"},
      {"no onsets", drums_and_other(), onset_core::DrumHitAnalysis{}, false,
       "No confident drum onsets were found. Try raising detection sensitivity or supplying an isolated drum stem."},
      {"cancelled in separation", base_core::unexpected(std::string("operation cancelled")), four_kicks(), true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    auto services = recording_services(recorder, c.separation, c.detection);
    AnalysisInput input = input_of(InputKind::AudioMix, true, true, recorder);
    if (c.cancel_in_separation) {
      auto separation = c.separation;
      services.separate = [separation](const pcm_core::AudioBuffer&, const std::filesystem::path&,
                                       const std::optional<onnx_core::OnnxRuntimeLocation>&,
                                       const base_core::CancelToken& cancel, SeparationProgressCallback) {
        // The stub gets the token by const reference, yet cancelling it is visible to the
        // pipeline, which must look at the token after separation returns.
        cancel.cancel();
        return separation;
      };
    }
    auto outcome = run_analysis(std::move(input), services);
    if (c.failure) {
      ASSERT_TRUE(std::holds_alternative<AnalysisFailed>(outcome)) << c.name;
      EXPECT_EQ(std::get<AnalysisFailed>(outcome).message, *c.failure) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<AnalysisCancelled>(outcome)) << c.name;
      // Cancelling during separation must end the run before detection starts.
      EXPECT_FALSE(recorder.detected_with) << c.name;
    }
  }
}

TEST(RunAnalysis, CancelledTokenStopsBeforeAnyWork) {
  Recorder recorder;
  const auto services = recording_services(recorder, drums_and_other(), four_kicks());
  AnalysisInput input = input_of(InputKind::AudioMix, true, true, recorder);
  // Cancelled before the input is moved into the run, so even the first stage report must not
  // appear.
  input.cancel.cancel();
  EXPECT_TRUE(std::holds_alternative<AnalysisCancelled>(run_analysis(std::move(input), services)));
  EXPECT_EQ(recorder.separations, 0);
  EXPECT_TRUE(recorder.stages.empty());
}

TEST(RunAnalysis, UndetectedTempoGives120AndGridFollowsTheLabel) {
  struct Case {
    const char* label;
    std::uint64_t expected_second_hit_ms;
  };
  // Twenty hits on every grid and one 70 ms after the second beat: each grid snaps it its own way.
  const Case cases[] = {
      {"1/4", 500}, {"1/8", 500}, {"1/8T", 500}, {"1/16", 625}, {"1/16T", 583}, {"1/32", 563}, {"weird", 625},
  };
  for (const Case& c : cases) {
    onset_core::DrumHitAnalysis analysis;
    analysis.events.push_back(hit("late", 570, DrumKitPiece::Kick));
    for (std::uint64_t k = 0; k <= 20; ++k) {
      // Beat 1 is left out so that the late hit becomes the second event, with no neighbour at 500
      // ms. The many hits on the beat keep the grid from shifting toward the late one. The late
      // hit is added first, so reading it at index 1 also relies on the score being in time order.
      if (k != 1) analysis.events.push_back(hit(("on" + std::to_string(k)).c_str(), 500 * k, DrumKitPiece::Kick));
    }
    // The 90 BPM set next must be ignored when no tempo was detected; the score gets 120.
    analysis.tempo_detected = false;
    analysis.tempo_bpm = 90.0f;
    analysis.duration_ms = 11000;
    Recorder recorder;
    const auto services = recording_services(recorder, drums_and_other(), analysis);
    AnalysisInput input = input_of(InputKind::DrumStem, true, true, recorder);
    input.options.quantization = c.label;
    // Full strength puts the hit exactly on its grid line, so the expected times are the grid's
    // own.
    input.options.quantize_strength = 1.0f;
    auto outcome = run_analysis(std::move(input), services);
    ASSERT_TRUE(std::holds_alternative<AnalysisResult>(outcome)) << c.label;
    const auto& score = std::get<AnalysisResult>(outcome).score;
    EXPECT_EQ(score.tempo_bpm, 120.0f);
    EXPECT_EQ(score.events[1].timestamp_ms, c.expected_second_hit_ms) << c.label;
  }
}

TEST(RunAnalysis, ADetectedFeelAndDownbeatChooseTheGridAndBarOne) {
  struct Case {
    const char* name;
    bool tempo_detected;
    onset_core::BeatFeel feel;
    const char* label;
    const char* expected_grid;
    std::uint64_t expected_bar_one;
  };
  // Without a detected tempo, the feel and the bar 1 found by detection are both dropped: the
  // label stays 1/16 and bar 1 stays at 0, although the analysis says triplets and 440 ms.
  const Case cases[] = {
      {"a straight feel keeps the user's grid", true, onset_core::BeatFeel::Straight, "1/8", "1/8", 440},
      {"a triplet feel takes eighth triplets", true, onset_core::BeatFeel::Triplet, "1/16", "1/8T", 440},
      {"without a tempo the label and the first sample stay", false, onset_core::BeatFeel::Triplet, "1/16", "1/16", 0},
  };
  for (const Case& c : cases) {
    onset_core::DrumHitAnalysis analysis = worker_test::four_kicks();
    // The hits move along with bar 1, so they keep their places relative to it.
    for (auto& e : analysis.events) e.timestamp_ms += 440;
    analysis.tempo_detected = c.tempo_detected;
    analysis.feel = c.feel;
    analysis.bar_one_ms = 440;
    Recorder recorder;
    const auto services = recording_services(recorder, drums_and_other(), analysis);
    AnalysisInput input = input_of(InputKind::DrumStem, true, true, recorder);
    input.options.quantization = c.label;
    auto outcome = run_analysis(std::move(input), services);
    ASSERT_TRUE(std::holds_alternative<AnalysisResult>(outcome)) << c.name;
    const auto& result = std::get<AnalysisResult>(outcome);
    EXPECT_EQ(result.quantization, c.expected_grid) << c.name;
    EXPECT_EQ(result.score.bar_one_ms, c.expected_bar_one) << c.name;
  }
}

TEST(GridLabels, ChosenForAFeel) {
  using onset_core::BeatFeel;
  struct Case {
    BeatFeel feel;
    const char* user;
    const char* expected;
  };
  // A straight feel keeps a straight label, but 1/8T or an unknown one becomes 1/16. A triplet
  // feel takes 1/8T, or 1/16T when the user asked for 1/32, which keeps the finer choice fine. A
  // sixteenth-triplet feel gives 1/16T even from 1/8.
  const Case cases[] = {
      {BeatFeel::Straight, "1/16", "1/16"},         {BeatFeel::Straight, "1/32", "1/32"},
      {BeatFeel::Straight, "1/8T", "1/16"},         {BeatFeel::Straight, "weird", "1/16"},
      {BeatFeel::Triplet, "1/16", "1/8T"},          {BeatFeel::Triplet, "1/4", "1/8T"},
      {BeatFeel::Triplet, "1/32", "1/16T"},         {BeatFeel::SixteenthTriplet, "1/8", "1/16T"},
  };
  for (const Case& c : cases) EXPECT_EQ(chosen_grid_label(c.feel, c.user), c.expected) << c.user;
}

TEST(GridLabels, IndexAndSubdivisions) {
  struct Case {
    const char* label;
    std::uint8_t index;
    std::uint8_t subdivisions;
  };
  // The index is the label's place in this order and the subdivisions are grid steps per beat, so
  // the two must not be mixed up: 1/8T has index 2 but three steps. A label outside the list, such
  // as 1/64, is read as 1/16.
  const Case cases[] = {{"1/4", 0, 1}, {"1/8", 1, 2}, {"1/8T", 2, 3}, {"1/16", 3, 4},
                        {"1/16T", 4, 6}, {"1/32", 5, 8}, {"1/64", 3, 4}, {"", 3, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(parse_grid_label(c.label), c.index) << c.label;
    EXPECT_EQ(grid_subdivisions(c.label), c.subdivisions) << c.label;
  }
}

// Builds a snare score at the default 120 BPM. Tests that need another tempo or bar 1 set them on
// the returned score, after normalize has run.
score_core::DrumScore score_at(std::vector<std::uint64_t> times, std::uint64_t duration_ms = 90) {
  score_core::DrumScore score;
  int n = 0;
  for (auto t : times) {
    auto event = hit(("h" + std::to_string(n++)).c_str(), t, DrumKitPiece::Snare);
    event.duration_ms = duration_ms;
    score.events.push_back(event);
  }
  score.normalize();
  return score;
}

std::vector<std::uint64_t> times_of(const score_core::DrumScore& score) {
  std::vector<std::uint64_t> out;
  for (const auto& e : score.events) out.push_back(e.timestamp_ms);
  return out;
}

TEST(QuantizeDetectedScore, SnapsToTheGridTheHitsFollow) {
  // 120 BPM, four subdivisions: a 125 ms grid.
  struct Case {
    const char* name;
    std::vector<std::uint64_t> times;
    float strength;
    std::vector<std::uint64_t> expected;
  };
  // Hits that share a delay keep it when it is large enough: 10 ms does, so 512 snaps to 510,
  // while 4 ms is taken as noise and 506 goes to 500. At half strength 540 goes half of the 40 ms
  // back to 500, giving 520. In the last case the grid lies 21 ms early, with lines at 104 and
  // 229; the line nearest the first hit would be at -21, so it is held at 0.
  const Case cases[] = {
      {"cluster 10 ms late keeps its shift", {10, 135, 260, 385, 512}, 1.0f, {10, 135, 260, 385, 510}},
      {"cluster 4 ms late snaps to the plain grid", {4, 129, 254, 379, 506}, 1.0f, {0, 125, 250, 375, 500}},
      {"strength 0 leaves times", {4, 129, 254, 379, 506}, 0.0f, {4, 129, 254, 379, 506}},
      {"half strength moves half way", {0, 125, 250, 375, 540}, 0.5f, {0, 125, 250, 375, 520}},
      {"an early hit on a late grid stays at 0", {0, 100, 225, 350, 475}, 1.0f, {0, 104, 229, 354, 479}},
  };
  for (const Case& c : cases) {
    auto quantized = quantize_detected_score(score_at(c.times), 4, c.strength);
    ASSERT_TRUE(quantized) << c.name;
    EXPECT_EQ(times_of(*quantized), c.expected) << c.name;
  }
}

TEST(QuantizeDetectedScore, DurationsBecomeWholeGridSteps) {
  struct Case {
    std::uint64_t duration;
    float strength;
    std::uint64_t expected;
  };
  // At 120 BPM with four subdivisions a step is 125 ms. 200 ms is 1.6 steps and becomes two, 400
  // is 3.2 and becomes three. A duration never shrinks to no steps: 20 ms is raised to one.
  // Strength applies here too, so 1 ms goes half way to 125 and rounds to 63.
  const Case cases[] = {{20, 1.0f, 125}, {200, 1.0f, 250}, {1, 0.5f, 63}, {400, 1.0f, 375}};
  for (const Case& c : cases) {
    // The hits already sit on the grid, so only the durations have anything to correct.
    auto quantized = quantize_detected_score(score_at({0, 500, 1000}, c.duration), 4, c.strength);
    ASSERT_TRUE(quantized);
    EXPECT_EQ(quantized->events[0].duration_ms, c.expected) << c.duration;
  }
}

TEST(QuantizeDetectedScore, TheGridIsLaidFromBarOne) {
  // 120 BPM sixteenths 4 ms late on a grid from a bar 1 at 40 ms: timing noise on that grid (40,
  // 165, 290 ...), where from 0 ms they would be a grid shifted by 44 ms.
  auto score = score_at({44, 169, 294, 419, 544});
  score.bar_one_ms = 40;
  auto quantized = quantize_detected_score(score, 4, 1.0f);
  ASSERT_TRUE(quantized);
  EXPECT_EQ(times_of(*quantized), (std::vector<std::uint64_t>{40, 165, 290, 415, 540}));
}

TEST(QuantizeByBeat, EachBeatTakesTheKindOfGridItsHitsSitOn) {
  // 100 BPM from a bar 1 at 300 ms: a beat is 600 ms, a sixteenth 150, an eighth triplet 200.
  struct Case {
    const char* name;
    std::uint8_t subdivisions;
    std::vector<std::uint64_t> times;
    std::vector<std::uint64_t> expected;
  };
  // The subdivisions give the groove's usual grid, and a beat leaves it only on clear evidence. In
  // the second case the beat at 900 has strokes at 1,108 and 1,294, which are 8 and 6 ms off the
  // triplets at 1,100 and 1,300 but 58 and 56 off sixteenths, so that beat alone changes. A single
  // stroke between beats is not enough: 1,100 lies exactly on a triplet and still goes to 1,050.
  // The same holds the other way round, where a shuffle beat with three even strokes goes to
  // sixteenths.
  const Case cases[] = {
      {"sixteenths stay sixteenths", 4, {300, 458, 596, 744}, {300, 450, 600, 750}},
      {"a triplet fill in a straight groove", 4, {300, 450, 600, 750, 900, 1108, 1294, 1500},
       {300, 450, 600, 750, 900, 1100, 1300, 1500}},
      // Played and read early: 28 and 22 ms off the triplets, 22 and 72 off the nearest sixteenths.
      {"a loose triplet fill played early", 4, {300, 450, 600, 750, 900, 1072, 1278, 1500},
       {300, 450, 600, 750, 900, 1100, 1300, 1500}},
      // Played early, the beat's own stroke too: its timing tells nothing of the kind of grid.
      {"a loose triplet fill led by an early beat", 4,
       {300, 450, 600, 750, 900, 1050, 1200, 1350, 1500, 1650, 1800, 1950, 2084, 2278, 2482, 2700},
       {300, 450, 600, 750, 900, 1050, 1200, 1350, 1500, 1650, 1800, 1950, 2100, 2300, 2500, 2700}},
      {"a lone stroke between beats keeps the groove's grid", 4, {300, 450, 600, 750, 900, 1100, 1500, 1650, 1800},
       {300, 450, 600, 750, 900, 1050, 1500, 1650, 1800}},
      {"a shuffle on the triplet grid", 3, {300, 700, 900, 1306, 1500}, {300, 700, 900, 1300, 1500}},
      {"a straight fill in a shuffle", 3, {300, 700, 900, 1052, 1196, 1354, 1500}, {300, 700, 900, 1050, 1200, 1350, 1500}},
  };
  for (const Case& c : cases) {
    auto score = score_at(c.times);
    score.tempo_bpm = 100.0f;
    // Beats are counted from here, so the first one runs from 300 to 900 ms. Measured from 0, the
    // same hits would fall into different beats.
    score.bar_one_ms = 300;
    auto quantized = quantize_by_beat(score, c.subdivisions, 1.0f);
    ASSERT_TRUE(quantized) << c.name;
    EXPECT_EQ(times_of(*quantized), c.expected) << c.name;
  }
}

TEST(QuantizeByBeat, ABeatPutOnTripletsIsSpelledAsTriplets) {
  // 100 BPM from a bar 1 at 300 ms, a straight groove's second beat (900 to 1500 ms) played off
  // both grids, its strokes nearer the triplets at 0.53 to 0.59 of their error on sixteenths.
  // Quantized only part of the way, they lie off both readings and the speller decides again.
  const std::vector<std::uint64_t> plays[] = {{1072, 1278}, {1075, 1270}, {1076, 1272}, {1124, 1272}};
  // Each play supplies the two inner strokes of the second beat, between fixed hits at 900 and
  // 1,500 ms.
  for (const auto& play : plays) {
    std::vector<std::uint64_t> times = {300, 450, 600, 750, 900};
    times.insert(times.end(), play.begin(), play.end());
    times.push_back(1500);
    auto score = score_at(times);
    score.tempo_bpm = 100.0f;
    score.bar_one_ms = 300;
    const auto whole = quantize_by_beat(score, 4, 1.0f);
    ASSERT_TRUE(whole);
    // Confirms at full strength that this beat was put on triplets; event 5 is its first stroke
    // after 900 ms. Without this, the spelling check below would not be testing the intended case.
    ASSERT_EQ(whole->events[5].timestamp_ms, 1100u) << play[0];
    // At strength 0.02 a stroke at 1,072 ms is pulled only 0.56 ms toward 1,100, so the spelling
    // must come out as triplets from times almost as played.
    for (const float strength : {0.02f, 0.05f, 0.1f, 0.5f, 1.0f}) {
      const auto quantized = quantize_by_beat(score, 4, strength);
      ASSERT_TRUE(quantized);
      RhythmMeter meter;
      // A beat at 100 BPM is 60,000 / 100 = 600 ms. The meter is filled in by hand and must match
      // the score's tempo and bar 1, since measure_rhythm gets only the events.
      meter.beat_ms = 600.0;
      meter.start_ms = 300.0;
      const MeasureRhythm rhythm = measure_rhythm(quantized->events, meter);
      // Ticks count from the start of the measure, so a tuplet starting at kTicksPerBeat belongs
      // to the second beat. Tuplets elsewhere do not satisfy the check.
      const bool second_beat_in_triplets = std::any_of(rhythm.tuplets.begin(), rhythm.tuplets.end(),
                                                       [](const RhythmTuplet& t) { return t.tick == kTicksPerBeat; });
      EXPECT_TRUE(second_beat_in_triplets) << play[0] << " " << play[1] << " at strength " << strength;
    }
  }
}

TEST(QuantizeDetectedScore, RefusesSubdivisionsOutsideTheRange) {
  // 0 and 17 are the nearest values outside the accepted range of 1 to 16.
  for (std::uint8_t subdivisions : {0, 17}) {
    auto quantized = quantize_detected_score(score_at({0}), subdivisions, 1.0f);
    ASSERT_FALSE(quantized);
    EXPECT_EQ(quantized.error(), "quantization subdivisions must be between 1 and 16");
  }
  // A score without hits is not an error, even though there is nothing to estimate a grid shift
  // from.
  auto empty = quantize_detected_score(score_core::DrumScore{}, 4, 1.0f);
  EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace tolvane_engine
