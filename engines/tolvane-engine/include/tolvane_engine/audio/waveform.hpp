#pragma once
// The waveform overview: base points over the mono mix and a pyramid of coarser levels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pcm_core/audio_buffer.hpp"
#include "tolvane_engine/domain/session_records.hpp"

namespace tolvane_engine {

// About `target` points of min, max and rms over equal spans of the mono mix.
std::vector<WaveformPoint> compute_waveform_points(const pcm_core::AudioBuffer& buffer, std::uint64_t target);
// Merges consecutive runs of `run_length` points into one (the last run may be shorter).
std::vector<WaveformPoint> merge_waveform_points(std::span<const WaveformPoint> points, std::size_t run_length);
// Levels of 1, 2, 4 ... base points per point, down to the first with at most 256 points.
std::vector<WaveformLevel> build_waveform_levels(std::span<const WaveformPoint> points);

}  // namespace tolvane_engine
