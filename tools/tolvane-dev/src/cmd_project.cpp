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
#include "tolvane_engine/synthesis/demo_stems.hpp"

namespace {

using namespace tolvane_engine;

int fail(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
}

int demo_project(std::span<const std::string> args) {
  if (!args.empty()) return fail("usage: tolvane-dev demo-project");
  std::cout << write_project_document(project_document_from_state(build_demo_project())) << "\n";
  return 0;
}

// The demo with its synthesized stems; the source is the given file as if the user opened it,
// or else the demo's own mix. The stems last the demo's 18 s: with a shorter source they outlast
// it, and opening the bundle refuses it as damaged.
int project_save_demo(std::span<const std::string> args) {
  if ((args.size() != 1 && args.size() != 3) || (args.size() == 3 && args[1] != "--source")) {
    return fail("usage: tolvane-dev project-save-demo OUT.tolv [--source AUDIO.wav]");
  }
  const std::filesystem::path target = args[0];
  ProjectState state = build_demo_project();
  auto demo = build_demo_stems(*state.score);
  if (!demo) return fail("the demo's audio could not be allocated");
  if (state.audio_metadata) state.audio_metadata->duration_ms = demo->stems[0].duration_ms;
  if (args.size() == 1) {
    auto saved = save_portable_project_with_mix(target, project_document_from_state(state), demo->mix,
                                                state.source_name.value_or("demo.wav"), std::move(demo->stems));
    if (!saved) return fail(saved.error().message());
    std::cout << write_bundle_manifest(saved->manifest) << "\n";
    return 0;
  }
  const std::filesystem::path source = args[2];
  struct stat st{};
  if (::stat(source.c_str(), &st) == 0 && state.audio_metadata) {
    state.source_path = source.string();
    state.source_name = source.filename().string();
    state.audio_metadata->path = source.string();
    state.audio_metadata->file_size = static_cast<std::uint64_t>(st.st_size);
    state.audio_metadata->source_modified_unix_ms =
        static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
  }
  PortableAudio audio{std::move(demo->stems), PortableSourceFile{source, SourceOrigin::opened_by_user, std::nullopt}};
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
const tolvane_dev::Registration save_reg{"project-save-demo", "project-save-demo OUT.tolv [--source AUDIO.wav]",
                                         &project_save_demo};
const tolvane_dev::Registration open_reg{"project-open", "project-open FILE", &project_open};

}  // namespace
