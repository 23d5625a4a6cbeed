/*
 * Decides whether a source file is still the one a project recorded. The first function takes size
 * and modification time from the file system, and the caller hands them to the check. A recorded
 * SHA-256 settles the check alone; otherwise size and time are compared, each taken from the first
 * place in the session that holds it.
 */
#include <errno.h>
#include <sys/stat.h>

#include "regular_file.hpp"
#include "temp_sibling.hpp"
#include "tolvane_engine/project/bundle_save.hpp"

namespace tolvane_engine {
namespace {

// A digest of only blanks counts as none, so the check falls back to size and time. The range from
// tab to carriage return covers newline, vertical tab and form feed too.
bool has_text(const std::optional<std::string>& s) {
  if (!s) return false;
  for (char c : *s)
    if (!(c == ' ' || (c >= '\t' && c <= '\r'))) return true;
  return false;
}

}  // namespace

base_core::expected<SourceFileMetadata, ProjectError> regular_source_metadata(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0)
    return base_core::unexpected(project_error(ProjectErrorCode::SourceUnreadable, {bundle_io::errno_text(errno)}));
  // Links, folders, pipes and devices alike: only a plain file is hashed or embedded.
  if (!S_ISREG(st.st_mode)) return base_core::unexpected(project_error(ProjectErrorCode::SourceNotRegular));
  SourceFileMetadata m;
  m.size_bytes = static_cast<std::uint64_t>(st.st_size);
  // A time before 1970 does not fit the unsigned field and stays unset. Otherwise 1700000000 s and
  // 123456789 ns give 1700000000123 ms.
  if (st.st_mtim.tv_sec >= 0)
    m.modified_unix_ms = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
                         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
  return m;
}

FingerprintCheck check_source_fingerprint(const TolvaneProjectDocument& document, const std::filesystem::path& path,
                                          const SourceFileMetadata& metadata) {
  const TolvaneProjectSession& session = document.project.session;
  const auto& fingerprint = session.source_fingerprint;
  // With a digest recorded, size and time are ignored: a copy with a new mtime still matches. A
  // file that cannot be hashed is reported as differing, not passed on to the weaker comparison.
  if (fingerprint && has_text(fingerprint->sha256)) {
    auto digest = sha256_file_hex(path);
    if (!digest)
      return {FingerprintMatch::differs, project_error(ProjectErrorCode::DigestNotVerified, {digest.error().message()}).message()};
    if (digests_equal(*digest, *fingerprint->sha256)) return {FingerprintMatch::matches, {}};
    return {FingerprintMatch::differs, "SHA-256 content digest differs"};
  }

  // A size of 0 means nothing was recorded, so the audio metadata is asked next.
  std::optional<std::uint64_t> expected_size;
  if (fingerprint && fingerprint->size_bytes != 0) expected_size = fingerprint->size_bytes;
  else if (session.audio_metadata && session.audio_metadata->file_size != 0) expected_size = session.audio_metadata->file_size;

  std::optional<std::uint64_t> expected_time;
  if (fingerprint && fingerprint->modified_unix_ms != 0) expected_time = fingerprint->modified_unix_ms;
  else if (session.source_modified_unix_ms) expected_time = session.source_modified_unix_ms;
  else if (session.audio_metadata && session.audio_metadata->source_modified_unix_ms)
    expected_time = session.audio_metadata->source_modified_unix_ms;

  // Nothing recorded is kept apart from a match, so the caller can tell the two cases.
  if (!expected_size && !expected_time) return {FingerprintMatch::unverifiable, {}};
  std::string differences;
  if (expected_size && *expected_size != metadata.size_bytes)
    differences = "expected " + std::to_string(*expected_size) + " bytes, found " + std::to_string(metadata.size_bytes);
  // Both differences can be reported together, as in "expected 100 bytes, found 120; expected
  // mtime 5000, found 9000". A file without a usable time is not compared on it.
  if (expected_time && metadata.modified_unix_ms && *expected_time != *metadata.modified_unix_ms) {
    if (!differences.empty()) differences += "; ";
    differences += "expected mtime " + std::to_string(*expected_time) + ", found " + std::to_string(*metadata.modified_unix_ms);
  }
  if (differences.empty()) return {FingerprintMatch::matches, {}};
  return {FingerprintMatch::differs, differences};
}

}  // namespace tolvane_engine
