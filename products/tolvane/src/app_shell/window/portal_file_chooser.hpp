#pragma once
// The desktop portal's file chooser over D-Bus, for desktops without zenity.
#include <filesystem>
#include <string>

#include "tolvane_app_core/ports/dialog_port.hpp"

namespace tolvane_app_shell {

struct PortalAnswer {
  enum class Kind { Chosen, Cancelled, Unavailable };
  Kind kind = Kind::Unavailable;
  std::filesystem::path path;  // Chosen only
};

// Asks org.freedesktop.portal.FileChooser on the session bus and waits for its answer. Its own
// connection keeps the request alive while the dialog is open (the portal closes requests of a
// caller that leaves the bus).
PortalAnswer portal_choose_file(const tolvane_app_core::FileDialogRequest& request);

}  // namespace tolvane_app_shell
