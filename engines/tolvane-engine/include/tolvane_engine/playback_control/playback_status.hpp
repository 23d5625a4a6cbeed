#pragma once
// What the audio thread publishes for the window: one record behind one mutex, written by the
// handle's calls and by the thread, read by the shell every frame.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tolvane_engine {

struct PlaybackStatus {
  std::optional<std::string> error;  // not yet shown; the shell takes it
  std::uint64_t position_ms = 0;
  bool playing = false;
};

struct SharedPlaybackStatus {
  std::mutex lock;
  PlaybackStatus status;
};

}  // namespace tolvane_engine
