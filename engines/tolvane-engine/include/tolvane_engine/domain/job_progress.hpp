#pragma once
// One progress report of a background job, as data: what the job is doing, which separation
// window it is on and how far it is, beside the words the status line shows. Readers go by the
// stage and the numbers; the words are for people and may change.
#include <cstdint>
#include <string>

namespace tolvane_engine {

enum class JobStage : std::uint8_t {
  Decoding,               // an audio file, or the audio a bundle carries
  LoadingModel,           // readying the audio and the separation model
  Separating,             // the separation's windows and its end
  SeparationUnavailable,  // a separation was wanted and cannot run: the full mix is analysed
  Detecting,              // onsets and kit pieces
  Spelling,               // snapping and spelling the score, up to the score ready
  Other,                  // the steps of MIDI imports, saves, opens and exports
};

struct JobProgress {
  std::string text;
  float fraction = 0.0f;  // of the whole job, 0..1
  JobStage stage = JobStage::Other;
  // The separation window (from 1) and their count while separating; both 0 when not known.
  std::uint32_t window = 0;
  std::uint32_t windows = 0;
  bool operator==(const JobProgress&) const = default;
};

}  // namespace tolvane_engine
