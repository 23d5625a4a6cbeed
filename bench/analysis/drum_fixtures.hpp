#pragma once
// Drum grooves with known hit times, rendered through FluidSynth's General MIDI kit.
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
  std::vector<TruthHit> hits;
  double length_ms;
};

std::vector<Groove> bench_grooves();
// Writes NAME.mid, NAME.raw (s16 stereo 44100) and NAME.wav into dir; returns the mono samples.
std::vector<float> render_groove(const Groove& groove, const std::filesystem::path& dir);
