/*
 * Lets the application drive the audio thread through its port interface. Calls are forwarded to
 * the one thread object, and its answers are converted into the application's own small structs,
 * so the engine's answer types stay behind this boundary. Building the demo audio is the
 * exception: it goes to an engine function and does not involve the thread.
 */
#include "tolvane_app_core/ports/audio_thread_port.hpp"

#include "tolvane_engine/synthesis/demo_stems.hpp"

namespace tolvane_app_core {

void AudioThreadPort::start(std::function<void()> repaint) { thread_.spawn(std::move(repaint), options_); }

void AudioThreadPort::stop() { thread_.stop(); }

void AudioThreadPort::update_synth_score(std::uint64_t generation, std::uint64_t revision,
                                         const score_core::DrumScore& score, std::uint64_t length_ms) {
  thread_.update_synth_score(generation, revision, score, length_ms);
}

// The position and flag are copied out, and the error is moved from the taken status.
PlaybackStatus AudioThreadPort::take_status() {
  tolvane_engine::TakenStatus taken = thread_.take_status();
  return PlaybackStatus{taken.position_ms, taken.playing, std::move(taken.error)};
}

// Returns one level per mixer stem in the same order, so callers can match them by index.
std::vector<float> AudioThreadPort::stem_levels(const tolvane_engine::ProjectState& project) {
  const tolvane_engine::StemMeterLevels levels = thread_.stem_levels(project);
  std::vector<float> out;
  out.reserve(project.mixer.stems.size());
  for (const auto& stem : project.mixer.stems) {
    // The thread's levels are read for two groups only. A drum stem and a full mix both show the
    // drums level, a stem of kind other shows the accompaniment, and the rest show 0 so that the
    // indices still line up.
    if (stem.kind == "drums" || stem.kind == "full_mix") {
      out.push_back(levels.drums);
    } else if (stem.kind == "other") {
      out.push_back(levels.accompaniment);
    } else {
      out.push_back(0.0f);
    }
  }
  return out;
}

void AudioThreadPort::update_mix(const tolvane_engine::ProjectState& project) { thread_.update_mix(project); }

TransportPosition AudioThreadPort::play(const tolvane_engine::ProjectState& project, const SharedAudio& audio,
                                        const std::vector<tolvane_engine::StemTrack>& stems, std::uint64_t generation) {
  const tolvane_engine::TransportAnswer answer = thread_.play(project, audio, stems, generation);
  // The answer's flag becomes the playing state, which the caller writes into the project.
  return TransportPosition{answer.position_ms, answer.flag};
}

TransportPosition AudioThreadPort::pause(const tolvane_engine::ProjectState& project) {
  // The thread returns just a position here, so the playing state is set to false directly.
  return TransportPosition{thread_.pause(project), false};
}

TransportPosition AudioThreadPort::seek(std::uint64_t position_ms, std::uint64_t length_ms) {
  const tolvane_engine::TransportAnswer answer = thread_.seek(position_ms, length_ms);
  return TransportPosition{answer.position_ms, answer.flag};
}

void AudioThreadPort::audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                               std::uint8_t velocity) {
  thread_.audition(piece, articulation, velocity);
}

bool AudioThreadPort::is_playing() { return thread_.is_playing(); }

std::uint32_t AudioThreadPort::sample_rate() { return thread_.sample_rate(); }

std::optional<DemoAudio> AudioThreadPort::build_demo_stems(const score_core::DrumScore& score) {
  // The namespace is needed: the bare name would find this member function instead of the
  // engine's. A failed build becomes an empty result.
  auto demo = tolvane_engine::build_demo_stems(score);
  if (!demo) return std::nullopt;
  return DemoAudio{std::move(demo->mix), std::move(demo->stems)};
}

}  // namespace tolvane_app_core
