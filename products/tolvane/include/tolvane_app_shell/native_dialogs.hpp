#pragma once
// The native file dialogs: zenity, started by posix_spawnp with an argument vector so no shell
// ever reads a file name or title, else the desktop portal's file chooser over D-Bus.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_app_core/ports/dialog_port.hpp"

namespace tolvane_app_shell {

inline constexpr const char* kNoFileDialog = "File dialogs need zenity or a desktop file chooser.";

struct ProgramResult {
  bool started = false;
  int exit_code = -1;  // -1 when it did not end by itself
  std::string out;     // standard output, at most 64 KiB
};

// Runs argv[0] (found on PATH) and waits for it.
ProgramResult run_program(const std::vector<std::string>& argv);

// zenity's arguments for one file dialog.
std::vector<std::string> zenity_file_args(const tolvane_app_core::FileDialogRequest& request);

// What the user hears when a save would replace a file and no question can be asked.
std::string kept_file_text(const std::filesystem::path& path);

class NativeFileDialogs final : public tolvane_app_core::DialogPort {
 public:
  // `on_error` gets the text for a dialog that could not be shown.
  explicit NativeFileDialogs(std::function<void(std::string)> on_error) : on_error_(std::move(on_error)) {}
  std::optional<std::filesystem::path> choose_file(const tolvane_app_core::FileDialogRequest& request) override;
  bool confirm_replace(const std::filesystem::path& path) override;

 private:
  std::function<void(std::string)> on_error_;
};

}  // namespace tolvane_app_shell
