#pragma once
// The handle of the "tolvane-audio" thread, owned by the application shell. Every call returns
// at once: it updates the published status (so the window shows the new state in the same
// frame) and posts a command; the thread opens, steers and closes the outputs. Dropping the
// handle stops playback and joins the thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/stem_track.hpp"
#include "tolvane_engine/playback/playback_length.hpp"
#include "tolvane_engine/playback/stem_meter.hpp"
#include "tolvane_engine/playback_control/audio_command_mailbox.hpp"
#include "tolvane_engine/playback_control/playback_status.hpp"

namespace tolvane_engine {

struct AudioThreadOptions {
  // The audition output's device; none is the default device.
  std::optional<std::string> audition_device;
  // What the synthesized drum and click tracks may take together; none is a quarter of memory.
  std::optional<std::uint64_t> synth_memory_budget;
};

// The cells the handle and the thread share.
struct AudioThreadShared {
  SharedPlaybackStatus status;
  std::atomic<std::uint32_t> output_rate{44100};
  std::atomic<bool> running{false};
};

struct TakenStatus {
  std::uint64_t position_ms = 0;
  bool playing = false;
  std::optional<std::string> error;
};

struct TransportAnswer {
  std::uint64_t position_ms = 0;
  bool flag = false;  // play: the command was sent; seek: the running flag
};

inline constexpr const char* kAudioNotInitialized = "Audio playback is not initialized.";

class AudioThread {
public:
  AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;
  // Closes the mailbox and joins the thread.
  ~AudioThread();

  // Starts the thread once; `repaint` may be called from any thread. A failed start leaves
  // "Failed to start audio playback thread: ..." as the status error.
  void spawn(std::function<void()> repaint, AudioThreadOptions options = {});

  bool is_playing() const;
  // Position and playing; the error is taken (a second take has none).
  TakenStatus take_status();
  // The audition output's rate; 44100 until known.
  std::uint32_t sample_rate() const;

  // Hands over the project's mixer, practice settings and length (`project_mix`); the score goes
  // with update_synth_score, the tracks with play.
  void update_mix(const ProjectState& project);
  // Pieces and articulations outside their tables are ignored.
  void audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation, std::uint8_t velocity);
  void update_synth_score(std::uint64_t source_generation, std::uint64_t score_revision, score_core::DrumScore score,
                          std::uint64_t duration_ms);
  // The resolved start position, and whether the command was sent.
  TransportAnswer play(const ProjectState& project, std::shared_ptr<const pcm_core::AudioBuffer> source,
                       std::vector<StemTrack> stems, std::uint64_t source_generation);
  // The position (at most `length_ms`) and the running flag.
  TransportAnswer seek(std::uint64_t position_ms, std::uint64_t length_ms);
  void stop();
  // Zeros unless something plays; advances the meter's wobble.
  StemMeterLevels stem_levels(const ProjectState& project);
  // Keeps the output open and hands over the project's mix; the position becomes the project's
  // playhead, which it returns.
  std::uint64_t pause(const ProjectState& project);

private:
  std::shared_ptr<AudioThreadShared> shared_;
  std::shared_ptr<AudioCommandMailbox> mailbox_;
  std::thread thread_;
  float meter_phase_ = 0.0f;
};

}  // namespace tolvane_engine
