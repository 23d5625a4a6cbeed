// Prints the time to save and to open a bundle whose source is 5 minutes of stereo 44.1 kHz
// audio (with a drums stem of the same length), and the ratio to `zip -0` plus `sha256sum` of
// the same files, so the cost of our checks is visible.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/wav/wav_export.hpp"

using namespace tolvane_engine;
using Clock = std::chrono::steady_clock;

namespace {

// Fills interleaved stereo with uniform noise, two floats per frame: 300 seconds make 26,460,000
// samples. Different seeds give the source and the stem different content.
pcm_core::AudioBuffer noise(std::uint64_t seconds, std::uint32_t seed) {
  pcm_core::AudioBuffer audio;
  audio.layout = pcm_core::ChannelLayout::stereo();
  audio.sample_rate = 44100;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  audio.samples.resize(seconds * 44100 * 2);
  for (float& x : audio.samples) x = d(rng);
  return audio;
}

template <class F>
double best_seconds(int runs, F&& f) {
  // Starts above any real duration so that the first run replaces it. Keeping the minimum leaves
  // out runs slowed by other work on the machine.
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench-bundle-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so `pattern` must be a writable array and is read
  // only afterwards.
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  const auto source = dir / "song.wav";
  if (!export_wav(source, noise(300, 1))) return 1;

  TolvaneProjectDocument doc;
  auto& s = doc.project.session;
  s.source_path = source.string();
  // The digest is taken from the exported file, so the export has to come first.
  s.source_fingerprint = SourceFingerprint{0, 0, *sha256_file_hex(source), {}, {}};
  // The id "drums" has to agree with the track created below, the manifest lookup and the stem's
  // path in the file list.
  s.mixer.stems.push_back(MixerStemState{"drums", "drums", "Drums", 1.0f, false, false, 300000, {}});
  StemTrack drums = StemTrack::create("drums", "drums", "Drums", noise(300, 2), std::nullopt);
  PortableAudio audio{{drums}, PortableSourceFile{source, SourceOrigin::opened_by_user, std::nullopt}};
  const auto target = dir / "song.tolv";

  constexpr int kRuns = 3;
  SavedPortableProject saved;
  // Each run saves to the same target, so the second and third replace an existing bundle. `saved`
  // keeps the last result for the size report.
  double save_s = best_seconds(kRuns, [&] {
    auto r = save_portable_project(target, doc, audio);
    // The comma makes both the message and the exit depend on the `if`, so a failed save ends the
    // program instead of being timed.
    if (!r) std::fprintf(stderr, "save failed: %s\n", r.error().message().c_str()), std::exit(1);
    saved = *r;
  });
  // Opens the bundle left by the last save, so it must follow the save runs.
  double open_s = best_seconds(kRuns, [&] {
    auto r = open_project_file(target);
    if (!r) std::fprintf(stderr, "open failed: %s\n", r.error().message().c_str()), std::exit(1);
  });

  // The same files, packed by zip -0 and hashed by sha256sum.
  const auto plain = dir / "plain";
  // The bundle is unpacked as an ordinary zip archive, outside the timed part, so the baseline
  // tools work on the same contents.
  std::string extract = "mkdir -p " + plain.string() + " && cd " + plain.string() + " && unzip -q -o " + target.string();
  if (std::system(extract.c_str()) != 0) return 1;
  std::string files = "manifest.json project.json assets/source.wav assets/stems/drums.wav";
  // Given an existing archive, zip would update it; removing it first makes each run build a new
  // one.
  std::string zip = "cd " + plain.string() + " && rm -f ../plain.zip && zip -q -0 ../plain.zip " + files;
  std::string sums = "cd " + plain.string() + " && sha256sum " + files + " > /dev/null";
  // The `!` uses the result before the cast discards it, since GCC can still warn about an ignored
  // return value after a plain cast to void.
  double zip_s = best_seconds(kRuns, [&] { (void)!std::system(zip.c_str()); });
  double sum_s = best_seconds(kRuns, [&] { (void)!std::system(sums.c_str()); });
  // Adds the best of each command, which may come from different rounds.
  double baseline = zip_s + sum_s;

  const double mb = static_cast<double>(std::filesystem::file_size(target)) / 1e6;
  std::printf("bundle size: %.1f MB (source %.1f MB, drums stem %.1f MB)\n", mb,
              static_cast<double>(saved.manifest.source->size_bytes) / 1e6,
              static_cast<double>(saved.manifest.stems.at("drums").size_bytes) / 1e6);
  std::printf("save (encode stem, hash, pack, verify, fsync, rename): %.3f s\n", save_s);
  std::printf("open (entry table, manifest, document, all digests):    %.3f s\n", open_s);
  std::printf("zip -0: %.3f s, sha256sum: %.3f s, together: %.3f s\n", zip_s, sum_s, baseline);
  std::printf("save / (zip -0 + sha256sum): %.2f\n", save_s / baseline);
  // Opening checks digests but packs nothing, so it is compared with hashing alone: 0.6 s against
  // 0.5 s would print 1.20.
  std::printf("open / sha256sum:            %.2f\n", open_s / sum_s);
  // Deletes the source, the bundle and the unpacked copies together, so the target's size has to
  // be read before this.
  std::filesystem::remove_all(dir);
  return 0;
}
