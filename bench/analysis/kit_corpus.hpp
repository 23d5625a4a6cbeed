#pragma once
// The recorded-kit corpus: the GM grooves and humanized chart grooves rendered by kit_corpus.py
// through five Hydrogen drumkits and one soundfont kit, dry, with a room, at two levels and after
// an MP3 round trip.
#include <filesystem>
#include <string>
#include <vector>

#include "drum_fixtures.hpp"

struct KitFile {
  std::filesystem::path wav;
  std::string kit, groove, variant;
  bool fit_only = false;  // a tuning soundfont: fitted on, never scored or left out
  Groove truth;  // from the groove's MIDI file, as the kit plays it
};

// Writes the GM grooves' MIDI files into dir, runs the renderer (it reuses files already made)
// and reads the corpus list back. Empty when the renderer fails.
std::vector<KitFile> build_kit_corpus(const std::vector<Groove>& gm_grooves, const std::filesystem::path& dir);
// A groove's truth file as the renderer writes it: the bpm, then "ms key velocity" lines.
Groove read_truth(const std::filesystem::path& path, const std::string& name);
// The mono mix of a 16-bit stereo WAV file.
std::vector<float> read_wav_mono(const std::filesystem::path& wav);
