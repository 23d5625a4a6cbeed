// libFuzzer entry: a project file opened from any bytes exports its drum sheet and its MIDI file,
// or either export fails with a text: no crash, hang or memory blow-up on the way from a
// document's times to pages and ticks.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/project/bundle_open.hpp"

namespace {

// One folder for the whole campaign: the exports replace their files run after run.
const std::filesystem::path& out_folder() {
  static const std::filesystem::path folder = [] {
    char name[] = "/tmp/tolvane-fuzz-export-XXXXXX";
    const char* made = ::mkdtemp(name);
    return std::filesystem::path(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane_engine;
  const int fd = ::memfd_create("fuzz.tolv", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  auto opened = open_project_file("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  if (!opened || !opened->document.project.session.score) return 0;
  const score_core::DrumScore& score = *opened->document.project.session.score;
  for (std::uint8_t grid = 0; grid < 6; grid += 3) {
    auto pdf = export_pdf(score, out_folder() / "sheet.pdf", grid);
    if (!pdf) (void)pdf.error().size();
  }
  auto midi = export_midi(score, out_folder() / "drums.mid");
  if (!midi) (void)midi.error().size();
  return 0;
}
