#pragma once
// Handing a verified installer to the system so that it starts only after this process has
// exited, and only if it is still the file that was verified.
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"
#include "update_kit_release/product_info.hpp"
#include "update_kit_release/release_record.hpp"

namespace update_kit_release {

struct HandoffError {
  enum class Kind {
    FailedVerification,  // "The saved installer failed verification."
    NoShell,             // "The system shell is unavailable."
    Os,                  // the system's text
  };
  Kind kind = Kind::Os;
  std::string text;

  std::string to_string() const;
};

// Verifies the file again, then starts a detached /bin/sh that waits until this process has
// exited, checks the SHA-256 once more and runs the installer. The shell runs under the
// product's hand-off name. Returns once the shell started.
base_core::expected<void, HandoffError> launch_installer(const ProductInfo& product,
                                                         const std::filesystem::path& installer,
                                                         const Download& download);

}  // namespace update_kit_release
