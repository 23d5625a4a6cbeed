#pragma once
// The development corpus: General MIDI grooves with known hit times, rendered through several
// soundfonts at two levels. Nothing is stored; every file is made in a scratch folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TruthHit {
  double time_ms;
  std::uint8_t key;  // GM percussion key
  std::uint8_t velocity;
};

struct Groove {
  std::string name;
  double bpm;
  std::vector<TruthHit> hits;  // ascending by time
  double length_ms;
};

// A soundfont of the corpus and the half of the split it belongs to.
struct Soundfont {
  std::string name;
  std::filesystem::path path;
  bool held_out;
};

struct Rendering {
  std::filesystem::path wav;  // 16-bit stereo at 44100 Hz, for the reference tools
  std::vector<float> mono;
};

std::vector<Groove> bench_grooves();
// The groove as a single-track Standard MIDI File on channel 10, each note held a beat (cymbals two).
std::vector<std::uint8_t> groove_midi(const Groove& groove);
std::vector<Soundfont> bench_soundfonts();
// Renders the groove dry through the soundfont and normalizes its peak to `peak_dbfs`; files that
// already exist in dir are reused (their names hold everything they depend on).
Rendering render_groove(const Groove& groove, const Soundfont& font, int peak_dbfs, const std::filesystem::path& dir);
