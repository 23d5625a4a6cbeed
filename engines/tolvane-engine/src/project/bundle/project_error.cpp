/*
 * Turns a project error, kept as a code with a list of values, into the sentence shown to the
 * user. Each code maps to a template whose "{}" marks are filled from the values in order, so the
 * values are tied to their places by position alone. A second form of the text uses the error's
 * separate reason for a few codes and otherwise falls back to the first.
 */
#include "tolvane_engine/project/project_error.hpp"

#include <string_view>

namespace tolvane_engine {
namespace {

// Fills each "{}" of a template with the next value.
std::string fill(std::string_view pattern, const std::vector<std::string>& args) {
  // Makes one pass over the pattern and never rescans inserted text, so a file name that contains
  // "{}" is shown as it is. Values beyond the last mark are ignored.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The bound test comes before the look at the next character; a "{" at the very end, or one
    // not followed by "}", is copied as ordinary text.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      if (next < args.size()) out += args[next];
      // Advances even when the values have run out, so a mark without a value vanishes from the
      // text instead of failing.
      ++next;
      // Steps over the closing brace; the loop's own increment takes care of the opening one.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The number and order of marks in a template form a contract with the places that raise the code:
// reordering the words of a sentence may mean reordering their arguments too. The views point at
// string literals, so they stay valid for the whole run.
std::string_view pattern_of(ProjectErrorCode code) {
  using C = ProjectErrorCode;
  // There is no default case, so a compiler with switch warnings enabled can point out a new code
  // that has no text yet.
  switch (code) {
    // The whole message is the first value, for text that was already composed elsewhere, such as
    // an operating system error.
    case C::Foreign: return "{}";
    case C::InvalidProjectJson: return "Invalid project JSON: {}";
    case C::ProductMissing: return "This file is missing its project product identifier.";
    case C::ForeignProduct: return "This project belongs to '{}', not Tolvane.";
    case C::SchemaVersionMissing: return "This file is missing a valid project schema version.";
    // Both codes take the version found first and the highest supported version second.
    case C::SchemaTooNew:
    case C::ManifestSchema:
      return "This project uses schema version {}, but this Tolvane build supports up to version {}.";
    case C::InvalidProjectData: return "Invalid project data: {}";
    case C::SchemaZero: return "This Tolvane project has no supported schema version.";
    case C::UnsafeAssetName: return "A project asset has an unsafe original file name.";
    case C::InvalidDigest: return "A project bundle contains an invalid SHA-256 digest.";
    case C::SourceUnavailable:
      return "The original source audio is unavailable, so a portable Tolvane project cannot be saved. "
             "Reattach the source audio first.";
    case C::SourceUnreadable: return "The original source audio cannot be read: {}";
    case C::SourceNotRegular: return "The original source audio is not a regular file.";
    case C::SourceTooLargeForLimit: return "The original source audio exceeds the {} byte project asset limit.";
    case C::SourceChanged:
      return "The source file changed after it was opened ({}). Reopen it before saving so the project "
             "cannot embed unrelated audio.";
    case C::DigestNotVerified: return "SHA-256 could not be verified: {}";
    case C::SourceNotVerifiable:
      return "The source audio has no recorded identity to check it against. Reopen it before saving so "
             "the project cannot embed unrelated audio.";
    case C::BundleSourceUnavailable: return "The project bundle containing the original source audio is unavailable.";
    case C::BundledSourceTooLarge: return "The bundled source audio exceeds the project asset limit.";
    case C::UnsupportedStem: return "Unsupported portable mixer stem '{}'.";
    case C::DuplicateStem: return "Duplicate portable mixer stem '{}'.";
    case C::StemsMismatchMixer:
      return "The separated stem audio does not match the saved mixer state, so the portable project cannot "
             "be saved without losing or mislabeling audio.";
    case C::FolderMissing: return "The Tolvane project folder does not exist.";
    case C::SourceNameNotUtf8: return "The source audio file name is not valid UTF-8.";
    case C::SourceTooLarge: return "The source audio exceeds the project asset limit.";
    case C::StemEncodeFailed: return "Could not encode the {} project stem: {}";
    case C::StemTooLarge: return "The {} project stem exceeds the project asset limit.";
    case C::DocumentTooLarge: return "The project document is too large to save safely.";
    case C::ManifestTooLarge: return "The project bundle manifest is too large to save safely.";
    case C::InvalidProjectPath: return "Invalid Tolvane project path.";
    // Raised by write_project_bundle before it creates a temporary file.
    case C::TargetNotRegular: return "output must name a regular file";
    case C::CannotPublish: return "cannot publish {}: {}";
    case C::OriginalBundleNoSource: return "The original project bundle has no source audio.";
    case C::OriginalBundleSourceChanged: return "The original project bundle source identity changed.";
    // The value is the archive's own error text, whether the entry could not be located or could
    // not be opened.
    case C::BundledSourceMissing: return "The bundled source audio is missing: {}";
    case C::AssetSizeOverflow: return "Project asset size overflow.";
    // Raised in the middle of the copy, as soon as the running total passes the limit, so no
    // actual size is given.
    case C::AssetLargerThanDeclared: return "Project asset '{}' is larger than declared.";
    // Takes the entry, the bytes counted and the bytes declared. "a.wav", "90" and "100" give
    // "Project asset 'a.wav' has 90 bytes, expected 100."
    case C::AssetSizeMismatch: return "Project asset '{}' has {} bytes, expected {}.";
    // For a bundle being written, this means the length was right and only the content differed,
    // since the length is compared first.
    case C::AssetDigestFailed: return "Project asset '{}' failed SHA-256 verification.";
    case C::NotRegularProjectFile: return "The project file is not a regular file.";
    case C::LegacyTooLarge: return "The legacy Tolvane project JSON is too large.";
    case C::StandaloneSchema:
      return "Standalone JSON projects are supported only for legacy schema version {}; schema version {} "
             "must use the portable .tolv bundle format.";
    case C::InvalidBundle: return "Invalid Tolvane project bundle: {}";
    // The number found comes before the maximum.
    case C::TooManyEntries: return "The project bundle has too many entries ({}; maximum {}).";
    case C::UnsafeEntryPath: return "Project bundle contains unsafe entry path '{}'.";
    case C::EntryNotRegular: return "Project bundle entry '{}' is not a regular file.";
    case C::EntryTooLarge: return "Project bundle entry '{}' exceeds the asset size limit.";
    case C::TotalTooLarge: return "The project bundle expands beyond the safe total size limit.";
    case C::DuplicateEntry: return "Project bundle contains duplicate entry '{}'.";
    case C::EntryMissing: return "Project bundle entry '{}' is missing: {}";
    case C::EntryOverReadLimit: return "Project bundle entry '{}' exceeds the safe size limit.";
    case C::EntryInvalidExpandedSize: return "Project bundle entry '{}' has an invalid expanded size.";
    case C::InvalidManifest: return "Invalid project bundle manifest: {}";
    // A manifest with version 2 fills this with "2" and "1": the version found, then the supported
    // one.
    case C::BundleVersion: return "This project uses bundle version {}, but this build supports version {}.";
    case C::BundleForeignProduct: return "This project bundle belongs to '{}', not Tolvane.";
    case C::UnsupportedProjectEntry: return "The project bundle uses an unsupported project document entry.";
    case C::EmbeddedDocumentTooLarge: return "The embedded project document exceeds the safe size limit.";
    case C::TooManyStems: return "The project bundle declares too many separated stems.";
    case C::UnsupportedSourceEntry: return "The source audio uses an unsupported bundle entry.";
    case C::UnsupportedStemKey: return "The project bundle declares unsupported stem '{}'.";
    // One text serves a wrong entry path and a wrong media type; the value is the stem's key.
    case C::BadStemEntry: return "The {} stem uses an unsupported bundle entry or media type.";
    case C::AssetNoMediaType: return "Project asset '{}' has no media type.";
    case C::AssetOverLimit: return "Project asset '{}' exceeds the safe size limit.";
    case C::EntryReferencedTwice: return "Project bundle entry '{}' is referenced more than once.";
    case C::AssetMissing: return "Project bundle asset '{}' is missing.";
    // The declared size comes before the actual one here, the reverse of AssetSizeMismatch.
    case C::AssetDeclaredSize: return "Project bundle asset '{}' declares {} bytes but contains {}.";
    case C::UnreferencedEntries: return "Project bundle contains unreferenced entries: {}";
    case C::DocumentSizeMismatch: return "The embedded project document size does not match its manifest.";
    case C::DocumentDigestFailed: return "The embedded project document failed SHA-256 verification.";
    case C::DocumentSchemaMismatch: return "The project schema version does not match the bundle manifest.";
    case C::ExternalSourcePaths: return "Portable Tolvane projects must not contain external source paths.";
    case C::PortableSourceMissing: return "The portable project is missing its original source audio.";
    // Covers a stem too few as well as one too many, because the check compares the complete
    // lists.
    case C::EmbeddedStemsMismatch: return "The embedded separated stems do not match the saved mixer state.";
    case C::AssetEntryMissing: return "Project bundle asset '{}' is missing: {}";
    // The counterpart of write_project_bundle, which adds audio with add_stored and compresses
    // only the manifest and the document.
    case C::AudioAssetCompressed: return "Project audio asset '{}' must be stored without ZIP compression.";
    case C::AssetInvalidExpandedSize: return "Project asset '{}' has an invalid expanded size.";
    case C::AssetExpandedBeyond: return "Project asset '{}' expanded beyond its declared size.";
    case C::AssetShorterThanRecord: return "The project bundle is damaged: asset '{}' is shorter than its record.";
    case C::EntryDamaged: return "The project bundle is damaged: entry '{}' cannot be read back intact.";
    case C::ProjectFileMissing: return "The file does not exist.";
    // Takes the folder first, then the reason creating the temporary file failed.
    case C::FolderNotWritable: return "The folder {} cannot be written to: {}";
    case C::ScoreTooManyHits: return "The project holds more drum hits than a score holds ({}; at most {}).";
    case C::ScoreTooLong: return "Scores longer than {} minutes are not supported.";
  }
  // Reached only by a value outside the listed codes; it shows the first argument, or nothing if
  // there is none.
  return "{}";
}

}  // namespace

// The text is built anew on each call, so it follows the current code and args.
std::string ProjectError::message() const { return fill(pattern_of(code), args); }

// Differs from message only when a reason is set and the code is one of those handled here. For
// other codes the reason is dropped and the template text is used.
std::string ProjectError::user_text() const {
  if (reason.empty()) return message();
  switch (code) {
    case ProjectErrorCode::InvalidProjectJson:
    // The full stop is added here, so a reason should come without one: "unexpected end" gives
    // "The project document is damaged: unexpected end."
    case ProjectErrorCode::InvalidProjectData: return "The project document is damaged: " + reason + ".";
    case ProjectErrorCode::StemEncodeFailed:
      // The first argument is the stem's name, as in the template for this code. The emptiness
      // test keeps args[0] from reading past an empty list; the sentence then simply lacks the
      // name.
      return "Could not write the " + (args.empty() ? std::string() : args[0]) + " project stem: " + reason + ".";
    default: return message();
  }
}

}  // namespace tolvane_engine
