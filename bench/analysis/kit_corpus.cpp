/*
 * Grooves become rendered audio with known truth. build_kit_corpus writes MIDI files, has the
 * Python renderer turn them into WAV files, and reads its list back into KitFile entries, with the
 * truth loaded through read_truth. Audio is not loaded there: the entries hold paths, which
 * read_wav_mono decodes when asked.
 */
#include "kit_corpus.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

Groove read_truth(const fs::path& path, const std::string& name) {
  std::ifstream in(path);
  // 120 and no hits remain if the file cannot be opened.
  Groove g{name, 120, {}, 0};
  in >> g.bpm;
  double ms;
  // Read as int because extraction into an 8-bit type would take one character, '3' from "36".
  int key, velocity;
  while (in >> ms >> key >> velocity) {
    g.hits.push_back({ms, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
  }
  return g;
}

std::vector<KitFile> build_kit_corpus(const std::vector<Groove>& gm_grooves, const fs::path& dir) {
  const fs::path grooves = dir / "grooves";
  fs::create_directories(grooves);
  for (const Groove& g : gm_grooves) {
    const fs::path mid = grooves / (g.name + ".mid");
    // Existing files are kept, so a groove changed under the same name needs its old file removed.
    if (fs::exists(mid)) continue;
    const auto bytes = groove_midi(g);
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const fs::path out = dir / "kits";
  const std::string command = "/usr/bin/python3 '" TOLVANE_BENCH_ANALYSIS_DIR "/kit_corpus.py' '" + grooves.string() +
                              "' '" + out.string() + "' --jobs 6 >&2";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<KitFile> files;
  std::map<std::string, Groove> truths;
  std::ifstream list(out / "corpus.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    std::string wav, truth, role;
    KitFile f;
    if (!(fields >> wav >> truth >> f.kit >> f.groove >> f.variant >> role)) continue;
    f.fit_only = role == "fit";
    f.wav = wav;
    // Entries that name the same truth file share one parse, and each gets its own copy.
    auto known = truths.find(truth);
    if (known == truths.end()) known = truths.emplace(truth, read_truth(truth, f.groove)).first;
    f.truth = known->second;
    files.push_back(std::move(f));
  }
  return files;
}

std::vector<float> read_wav_mono(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Walk the RIFF chunks to "data"; ffmpeg's files carry a LIST chunk before it.
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // The smaller of the stated size and the bytes left keeps the reads inside the buffer. A
      // frame is 4 bytes, two 16-bit samples, so 10 bytes give 2 frames.
      const std::size_t frames = std::min<std::size_t>(size, bytes.size() - at - 8) / 4;
      std::vector<float> mono(frames);
      for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t l, r;
        std::memcpy(&l, bytes.data() + at + 8 + 4 * i, 2);
        std::memcpy(&r, bytes.data() + at + 8 + 4 * i + 2, 2);
        // 65536 is 2 x 32768: it averages the channels and scales to -1..1 in one step, so 16384
        // in both gives 0.5.
        mono[i] = (static_cast<float>(l) + static_cast<float>(r)) / 65536.0f;
      }
      return mono;
    }
    // RIFF pads odd chunks to an even length: a size of 27 advances 8 + 27 + 1 = 36 bytes.
    at += 8 + size + (size & 1);
  }
  return {};
}
