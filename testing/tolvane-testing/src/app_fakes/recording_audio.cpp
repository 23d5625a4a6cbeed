/*
 * Takes the place of a real audio output and makes no sound. Most methods append an AudioCall to
 * the shared `calls` list in the order they are called, with just the arguments worth checking,
 * and calls_named picks entries from that list by name. The `playing` flag links the transport
 * methods: play sets it, pause and stop clear it, and seek reports it unchanged. The status, level
 * and demo queries answer without adding to the list.
 */
#include "tolvane_testing/app_fakes/recording_audio.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tolvane_testing {

// The callback is neither stored nor called; only the fact of the start is kept.
void RecordingAudio::start(std::function<void()>) { calls.push_back({"start"}); }

void RecordingAudio::stop() {
  playing = false;
  calls.push_back({"stop"});
}

void RecordingAudio::update_synth_score(std::uint64_t generation, std::uint64_t revision,
                                        const score_core::DrumScore& score, std::uint64_t length_ms) {
  AudioCall call{"synth", generation, revision};
  call.length_ms = length_ms;
  call.events = score.events.size();
  calls.push_back(call);
}

tolvane_app_core::PlaybackStatus RecordingAudio::take_status() {
  // The exchange empties next_status, so a prepared status is handed out once and later calls get
  // a default one.
  auto status = std::exchange(next_status, std::nullopt);
  return status.value_or(tolvane_app_core::PlaybackStatus{});
}

std::vector<float> RecordingAudio::stem_levels(const tolvane_engine::ProjectState& project) {
  return std::vector<float>(project.mixer.stems.size(), 0.0f);
}

void RecordingAudio::update_mix(const tolvane_engine::ProjectState& project) {
  calls.push_back({"mix"});
  // Kept in step with the "mix" entries: the nth project here belongs to the nth "mix" call.
  updated_projects.push_back(project);
}

tolvane_app_core::TransportPosition RecordingAudio::play(const tolvane_engine::ProjectState& project,
                                                         const tolvane_app_core::SharedAudio&,
                                                         const std::vector<tolvane_engine::StemTrack>&,
                                                         std::uint64_t generation) {
  AudioCall call{"play", generation};
  call.position_ms = project.playback_position_ms;
  calls.push_back(call);
  playing = true;
  return {project.playback_position_ms, true};
}

tolvane_app_core::TransportPosition RecordingAudio::pause(const tolvane_engine::ProjectState& project) {
  AudioCall call{"pause"};
  call.position_ms = project.playback_position_ms;
  calls.push_back(call);
  playing = false;
  return {project.playback_position_ms, false};
}

tolvane_app_core::TransportPosition RecordingAudio::seek(std::uint64_t position_ms, std::uint64_t length_ms) {
  AudioCall call{"seek"};
  call.position_ms = position_ms;
  call.length_ms = length_ms;
  calls.push_back(call);
  // The log keeps the raw request while the answer is clamped: seek(5000, 3000) records 5000 but
  // returns 3000.
  return {std::min(position_ms, length_ms), playing};
}

void RecordingAudio::audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                              std::uint8_t velocity) {
  AudioCall call{"audition"};
  call.articulation = static_cast<std::uint8_t>(articulation);
  call.piece = static_cast<std::uint8_t>(piece);
  call.velocity = velocity;
  calls.push_back(call);
}

std::optional<tolvane_app_core::DemoAudio> RecordingAudio::build_demo_stems(const score_core::DrumScore& score) {
  if (!synthesizes_demo) return std::nullopt;
  tolvane_app_core::DemoAudio demo;
  demo.mix.layout = pcm_core::ChannelLayout::stereo();
  demo.mix.sample_rate = 44100;
  // 44.1 frames per millisecond in whole numbers, then two samples per frame. Dividing before
  // doubling keeps the count even: 5 ms gives 2205 / 10 = 220 frames and 440 samples.
  demo.mix.samples.assign(static_cast<std::size_t>(score.duration_ms) * 441 / 10 * 2, 0.0f);
  demo.stems.push_back(tolvane_engine::StemTrack::create("drums", "drums", "Drums", demo.mix, std::nullopt));
  demo.stems.push_back(tolvane_engine::StemTrack::create("other", "other", "Accompaniment", demo.mix, std::nullopt));
  return demo;
}

std::vector<AudioCall> RecordingAudio::calls_named(const std::string& name) const {
  std::vector<AudioCall> out;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const AudioCall& c) { return c.name == name; });
  return out;
}

}  // namespace tolvane_testing
