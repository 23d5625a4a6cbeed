#include <fcntl.h>
#include <unistd.h>

#include "base_core/os_error.hpp"
#include "os_files.hpp"
#include "spawn.hpp"
#include "update_kit_release/download.hpp"
#include "update_kit_release/handoff.hpp"

namespace update_kit_release {
namespace {

using base_core::unexpected;
using Kind = HandoffError::Kind;

constexpr const char* kShell = "/bin/sh";

// Fixed text: the path and the digest reach it only through its environment. Descriptor 3 is
// a pipe whose writing end only this process holds, so its end of file means this process has
// exited, whatever became of its id. The file is hashed again right before it runs.
constexpr const char* kScript =
    "while read -r _ <&3; do :; done; exec 3<&-; "
    "sum=$(command -p sha256sum <\"$OSTREL_UPDATE_INSTALLER\") || exit 1; "
    "[ \"${sum%% *}\" = \"$OSTREL_UPDATE_SHA\" ] || exit 1; "
    "exec \"$OSTREL_UPDATE_INSTALLER\"";

HandoffError error(Kind kind, std::string text = {}) { return HandoffError{kind, std::move(text)}; }

}  // namespace

std::string HandoffError::to_string() const {
  switch (kind) {
    case Kind::FailedVerification: return "The saved installer failed verification.";
    case Kind::NoShell: return "The system shell is unavailable.";
    case Kind::Os: return text;
  }
  return text;
}

base_core::expected<void, HandoffError> launch_installer(const ProductInfo& product,
                                                         const std::filesystem::path& installer,
                                                         const Download& download) {
  if (!verify_file_sha256(installer, download)) return unexpected(error(Kind::FailedVerification));
  if (::access(kShell, X_OK) != 0) return unexpected(error(Kind::NoShell));
  // An absolute path keeps the shell from searching PATH or reading a leading "-" as an option.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(installer, ec);
  if (ec) return unexpected(error(Kind::Os, base_core::os_error_text(ec.value())));

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return unexpected(error(Kind::Os, base_core::os_error_text(errno)));
  // The reading end must not sit on 3 itself, where dup2 would leave close-on-exec set.
  if (fds[0] == 3) {
    const int moved = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 4);
    ::close(fds[0]);
    if (moved < 0) {
      ::close(fds[1]);
      return unexpected(error(Kind::Os, base_core::os_error_text(errno)));
    }
    fds[0] = moved;
  }
  SpawnSpec spec;
  spec.program = kShell;
  spec.argv = {kShell, "-c", kScript, product.handoff_name};
  spec.environment = {{"OSTREL_UPDATE_PARENT", std::to_string(::getpid())},
                      {"OSTREL_UPDATE_INSTALLER", absolute.string()},
                      {"OSTREL_UPDATE_SHA", download.sha256}};
  spec.fd3 = fds[0];
  spec.new_session = true;
  const auto started = spawn_process(spec);
  ::close(fds[0]);
  if (!started) {
    ::close(fds[1]);
    return unexpected(error(Kind::Os, base_core::os_error_text(started.error())));
  }
  // The writing end stays open, unused, until this process ends; the kernel closes it then.
  // The shell is not waited for: it outlives this process by design.
  return {};
}

}  // namespace update_kit_release
