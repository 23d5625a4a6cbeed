#include "tolvane_engine/project/atomic_write.hpp"

#include <errno.h>
#include <unistd.h>

#include "temp_sibling.hpp"

namespace tolvane_engine {

base_core::expected<void, ProjectError> write_file_atomically(const std::filesystem::path& target,
                                                              const std::string& display_name,
                                                              std::string_view bytes) {
  auto as_error = [](std::string text) { return base_core::unexpected(foreign_error(std::move(text))); };
  auto ok = bundle_io::check_target_is_file_or_absent(target);
  if (!ok) return base_core::unexpected(project_error(ProjectErrorCode::TargetNotRegular));
  auto temp = bundle_io::TempSibling::create(bundle_io::target_folder(target));
  if (!temp) return as_error(temp.error());
  int fd = ::dup(temp->fd());
  if (fd < 0) return as_error(bundle_io::errno_text(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return as_error(bundle_io::errno_text(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return as_error(bundle_io::errno_text(errno));
  auto synced = temp->sync();
  if (!synced) return as_error(synced.error());
  auto published = temp->publish(target, display_name);
  if (!published) return as_error(published.error());
  return {};
}

}  // namespace tolvane_engine
