// libFuzzer entry: any bytes opened as a project file (a bundle, or a document alone) open or
// fail with a text, never crash, hang or exhaust memory. The bytes are a file of their own in
// memory, so the reader takes the same path as for a file the user chose.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tolvane_engine/project/bundle_open.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("fuzz.tolv", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  auto opened = tolvane_engine::open_project_file("/proc/self/fd/" + std::to_string(fd));
  if (!opened) (void)opened.error().message();
  ::close(fd);
  return 0;
}
