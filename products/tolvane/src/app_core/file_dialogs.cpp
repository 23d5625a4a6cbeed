/*
 * Describes the app's file dialogs as plain data and runs them through a DialogPort, so the
 * platform's own dialog stays behind that interface. A caller uses one of the file_dialog
 * functions, which takes the request for its kind, adjusts the title or the initial name and
 * passes it on. Opening returns the port's answer unchanged, while saving also makes sure of the
 * extension. An empty result means that the user backed out.
 */
#include <system_error>

#include "tolvane_app_core/file_names.hpp"
#include "tolvane_app_core/ports/dialog_port.hpp"

namespace tolvane_app_core {
namespace {

std::optional<std::filesystem::path> choose_open(DialogPort& port, FileDialogRequest request) {
  return port.choose_file(request);
}

std::optional<std::filesystem::path> choose_save(DialogPort& port, FileDialogRequest request,
                                                 std::string_view initial_name) {
  // Set before the port is called, since the dialog offers this name to the user.
  request.initial_name = std::string(initial_name);
  auto chosen = port.choose_file(request);
  if (!chosen) return std::nullopt;
  // The first extension is the one added to a bare name, so a save request must list at least one.
  const std::string& extension = request.extensions.front();
  std::filesystem::path target = with_filter_extension(*chosen, extension);
  // The name is what the user picked in the dialog, so it needs no further question.
  if (target == *chosen) return target;
  std::error_code ec;
  // Adding the extension can land on another file: "beat" becomes "beat.pdf", a name the dialog
  // never returned. symlink_status does not follow links, so a link whose target is gone also
  // counts as existing and is asked about.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)) && !port.confirm_replace(target))
    return std::nullopt;
  return target;
}

}  // namespace

// Extensions are written in lower case and without a dot, the form that lower_extension returns
// and with_filter_extension compares against. The flag after the kind is true for the dialogs that
// save.
FileDialogRequest file_dialog_request(FileDialogKind kind) {
  using K = FileDialogKind;
  switch (kind) {
    case K::ImportMidi: return {kind, false, "Import Drum MIDI", "MIDI", {"mid", "midi"}, {}};
    case K::OpenAudio:
      return {kind, false, std::string(kOpenSongTitle), "Audio", {"mp3", "wav", "flac", "ogg", "m4a", "aac", "aiff"}, {}};
    case K::OpenProject: return {kind, false, "Open Tolvane Project", "Tolvane Project", {"tolv", "json"}, {}};
    case K::SaveProject: return {kind, true, "Save Tolvane Project", "Tolvane Project", {"tolv"}, {}};
    case K::ExportPdf: return {kind, true, "Export Vector Drum Sheet PDF", "PDF Document", {"pdf"}, {}};
    case K::ExportMidi: return {kind, true, "Export General MIDI Drums", "MIDI File", {"mid"}, {}};
  }
  return {};
}

namespace file_dialog {

std::optional<std::filesystem::path> import_midi(DialogPort& port) {
  return choose_open(port, file_dialog_request(FileDialogKind::ImportMidi));
}

std::optional<std::filesystem::path> open_audio(DialogPort& port, std::string_view title) {
  FileDialogRequest request = file_dialog_request(FileDialogKind::OpenAudio);
  // Replaces the default song title, so that the drum stem command can share this dialog and its
  // filter.
  request.title = std::string(title);
  return choose_open(port, std::move(request));
}

std::optional<std::filesystem::path> open_project(DialogPort& port) {
  return choose_open(port, file_dialog_request(FileDialogKind::OpenProject));
}

std::optional<std::filesystem::path> save_project(DialogPort& port, std::string_view initial_name) {
  return choose_save(port, file_dialog_request(FileDialogKind::SaveProject), initial_name);
}

std::optional<std::filesystem::path> export_pdf(DialogPort& port, std::string_view initial_name) {
  return choose_save(port, file_dialog_request(FileDialogKind::ExportPdf), initial_name);
}

std::optional<std::filesystem::path> export_midi(DialogPort& port, std::string_view initial_name) {
  return choose_save(port, file_dialog_request(FileDialogKind::ExportMidi), initial_name);
}

}  // namespace file_dialog
}  // namespace tolvane_app_core
