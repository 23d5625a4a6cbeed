#pragma once
// Where a save takes the source audio from.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace tolvane_engine {

// How the application came to hold a source file; it decides what the save checks it against.
enum class SourceOrigin {
  opened_by_user,   // chosen by the user in this session: checked against the document's record
  recorded,         // only named by a document (a legacy project's path): needs a matching SHA-256
  written_by_app,   // written by the application for this document (the demo mix)
};

// The identity of a file the application wrote itself, measured right after writing it.
struct WrittenSourceIdentity {
  std::uint64_t size_bytes = 0;
  std::optional<std::uint64_t> modified_unix_ms;
  std::string sha256;
};

struct PortableSourceFile {
  std::filesystem::path path;
  // The strictest by default: the caller says when the user chose the file in this session.
  SourceOrigin origin = SourceOrigin::recorded;
  std::optional<WrittenSourceIdentity> written;  // set for written_by_app
};

// The source record of the bundle a project was opened from, as the project remembers it.
struct PortableSourceBundle {
  std::filesystem::path bundle_path;
  std::string entry;
  std::string original_name;
  std::string sha256;
  std::uint64_t size_bytes = 0;
};

using PortableSource = std::variant<std::monostate, PortableSourceFile, PortableSourceBundle>;

}  // namespace tolvane_engine
