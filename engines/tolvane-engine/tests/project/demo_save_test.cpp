#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "bundle_fixtures.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/document_from_state.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::TempDir;

// The demo's metadata describes a 48 kHz file that never existed (3477696 bytes); the mix we
// write for it is checked against what we wrote, so the demo saves.
TEST(DemoSave, DemoProjectSavesWithTheMixWeWroteAsItsSource) {
  TempDir dir;
  ProjectState demo = build_demo_project();
  StemTrack drums = testing::drums_stem();
  StemTrack other = testing::drums_stem();
  other.id = other.kind = "other";
  auto saved = save_portable_project_with_mix(dir / "demo", project_document_from_state(demo), *drums.audio,
                                              "Pocket Study.wav", {drums, other});
  ASSERT_TRUE(saved) << saved.error().message();
  const auto& source = *saved->manifest.source;
  EXPECT_EQ(source.entry, "assets/source.wav");
  EXPECT_EQ(source.original_name, "Pocket Study.wav");
  EXPECT_EQ(source.media_type, "audio/wav");
  EXPECT_EQ(saved->document.project.session.audio_metadata->file_size, source.size_bytes);
  EXPECT_EQ(saved->manifest.stems.size(), 2u);
  ASSERT_TRUE(open_project_file(dir / "demo.tolv"));
}

TEST(DemoSave, CreationTimeExtensionsAndUnknownMembersSurviveASave) {
  TempDir dir;
  testing::make_source_wav(dir / "a.wav");
  auto doc = testing::audio_document(dir / "a.wav");
  doc.created_at = "1700000000000";
  doc.extensions.emplace("vendor", json_core::Value::string("x"));
  doc.extra_members.emplace("later", json_core::Value::u64(7));
  doc.project.workspace.extensions.emplace("w", json_core::Value::boolean(true));
  doc.project.session.extra_members.emplace("s", json_core::Value::null());
  auto saved = save_portable_project(
      dir / "a.tolv", doc,
      PortableAudio{{testing::drums_stem()}, PortableSourceFile{dir / "a.wav", SourceOrigin::opened_by_user, {}}});
  ASSERT_TRUE(saved) << saved.error().message();
  auto opened = open_project_file(dir / "a.tolv");
  ASSERT_TRUE(opened) << opened.error().message();
  const auto& d = opened->document;
  EXPECT_EQ(d.created_at, "1700000000000");
  EXPECT_NE(d.saved_at, d.created_at);
  EXPECT_EQ(d.extensions, doc.extensions);
  EXPECT_EQ(d.extra_members, doc.extra_members);
  EXPECT_EQ(d.project.workspace.extensions, doc.project.workspace.extensions);
  EXPECT_EQ(d.project.session.extra_members, doc.project.session.extra_members);
}

// The demo's mix exists only in memory; a save killed while it packs that mix leaves no copy
// of it, neither beside the target nor in the temporary folder.
TEST(DemoSave, AKilledSaveOfAudioInMemoryLeavesNothing) {
  TempDir dir;
  std::filesystem::create_directories(dir / "out");
  std::filesystem::create_directories(dir / "tmp");
  ProjectState demo = build_demo_project();
  StemTrack drums = testing::drums_stem();
  StemTrack other = testing::drums_stem();
  other.id = other.kind = "other";
  // Ten minutes: long enough to be caught while it is written.
  pcm_core::AudioBuffer mix{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * 44100 * 600, 0.25f), 44100, false};
  const std::string out = (dir / "out").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    (void)save_portable_project_with_mix(dir / "out/demo", project_document_from_state(demo), mix, "Pocket Study.wav",
                                         {drums, other});
    ::_exit(0);
  }
  // Killed as soon as it holds a file in the target's folder or the temporary folder.
  bool caught = false;
  for (int i = 0; i < 60000 && !caught; ++i) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", ec)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      if (target.starts_with(out) || target.starts_with((dir / "tmp").string())) caught = true;
    }
    if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(caught) << "the save never opened a file to write";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

}  // namespace
}  // namespace tolvane_engine
