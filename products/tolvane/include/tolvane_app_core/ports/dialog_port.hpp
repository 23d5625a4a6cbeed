#pragma once
// The native file dialogs: three to open a file, three to save one, and the question asked
// before a save replaces a file the dialog did not offer.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane_app_core {

enum class FileDialogKind : std::uint8_t { ImportMidi, OpenAudio, OpenProject, SaveProject, ExportPdf, ExportMidi };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::OpenAudio;
  bool save = false;
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;  // without the dot; the first is the one a save adds
  std::string initial_name;             // saves only
};

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // Shows the dialog modally; the chosen path, or none when the user cancelled.
  virtual std::optional<std::filesystem::path> choose_file(const FileDialogRequest& request) = 0;
  // "Replace file?": true when the user agrees that `path` may be overwritten.
  virtual bool confirm_replace(const std::filesystem::path& path) = 0;
};

inline constexpr std::string_view kOpenSongTitle = "Open Song Audio for Drum Transcription";
inline constexpr std::string_view kOpenStemTitle = "Open Isolated Drum Stem";

namespace file_dialog {
std::optional<std::filesystem::path> import_midi(DialogPort& port);
std::optional<std::filesystem::path> open_audio(DialogPort& port, std::string_view title);
std::optional<std::filesystem::path> open_project(DialogPort& port);
// The saves add the filter's extension when the chosen name lacks it, and then ask before
// replacing a file of that name: the native dialog only asked about the name it was given.
std::optional<std::filesystem::path> save_project(DialogPort& port, std::string_view initial_name);
std::optional<std::filesystem::path> export_pdf(DialogPort& port, std::string_view initial_name);
std::optional<std::filesystem::path> export_midi(DialogPort& port, std::string_view initial_name);
}  // namespace file_dialog

// The fixed title, filter and extensions of a dialog (the audio title is the caller's).
FileDialogRequest file_dialog_request(FileDialogKind kind);

}  // namespace tolvane_app_core
