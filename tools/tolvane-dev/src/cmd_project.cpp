// Project documents and bundles without a window: the demo document, a saved demo bundle, and
// opening any project file with every check.
#include <sys/stat.h>

#include <cmath>
#include <iostream>

#include "command.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/project/document_from_state.hpp"

namespace {

using namespace tolvane_engine;

int fail(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
}

// A plain drum track from the score's hits, enough to stand for a separated drums stem.
StemTrack generated_drums_stem(const score_core::DrumScore& score) {
  constexpr std::uint32_t kRate = 44100;
  pcm_core::AudioBuffer audio;
  audio.layout = pcm_core::ChannelLayout::stereo();
  audio.sample_rate = kRate;
  const auto frames = static_cast<std::size_t>(score.duration_ms * kRate / 1000);
  audio.samples.assign(frames * 2, 0.0f);
  for (const auto& hit : score.events) {
    const double freq = 60.0 + 40.0 * static_cast<double>(static_cast<int>(hit.piece));
    const double gain = 0.4 * hit.velocity / 127.0;
    const auto start = static_cast<std::size_t>(hit.timestamp_ms * kRate / 1000);
    for (std::size_t i = 0; i < kRate / 10 && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const auto x = static_cast<float>(gain * std::sin(2.0 * M_PI * freq * t) * std::exp(-t / 0.03));
      audio.samples[2 * (start + i)] += x;
      audio.samples[2 * (start + i) + 1] += x;
    }
  }
  return StemTrack::create("drums", "drums", "Drums", std::move(audio), std::nullopt);
}

int demo_project(std::span<const std::string> args) {
  if (!args.empty()) return fail("usage: tolvane-dev demo-project");
  std::cout << write_project_document(project_document_from_state(build_demo_project())) << "\n";
  return 0;
}

int project_save_demo(std::span<const std::string> args) {
  if (args.size() != 3 || args[1] != "--source") return fail("usage: tolvane-dev project-save-demo OUT.tolv --source AUDIO.wav");
  const std::filesystem::path target = args[0];
  const std::filesystem::path source = args[2];
  ProjectState state = build_demo_project();
  // The demo with the given file as the source the user opened, and only a drums stem.
  struct stat st{};
  if (::stat(source.c_str(), &st) == 0 && state.audio_metadata) {
    state.source_path = source.string();
    state.source_name = source.filename().string();
    state.audio_metadata->path = source.string();
    state.audio_metadata->file_size = static_cast<std::uint64_t>(st.st_size);
    state.audio_metadata->source_modified_unix_ms =
        static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
  }
  std::erase_if(state.mixer.stems, [](const MixerStemState& s) { return s.id != "drums"; });
  PortableAudio audio{{generated_drums_stem(*state.score)},
                      PortableSourceFile{source, SourceOrigin::opened_by_user, std::nullopt}};
  auto saved = save_portable_project(target, project_document_from_state(state), audio);
  if (!saved) return fail(saved.error().message());
  std::cout << write_bundle_manifest(saved->manifest) << "\n";
  return 0;
}

int project_open(std::span<const std::string> args) {
  if (args.size() != 1) return fail("usage: tolvane-dev project-open FILE");
  auto opened = open_project_file(args[0]);
  if (!opened) return fail(opened.error().message());
  std::cout << write_project_document(opened->document) << "\n";
  return 0;
}

const tolvane_dev::Registration demo_reg{"demo-project", "demo-project", &demo_project};
const tolvane_dev::Registration save_reg{"project-save-demo", "project-save-demo OUT.tolv --source AUDIO.wav",
                                         &project_save_demo};
const tolvane_dev::Registration open_reg{"project-open", "project-open FILE", &project_open};

}  // namespace
