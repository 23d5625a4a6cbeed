#pragma once
// The one error of project documents and bundles: a code, its values, and the fixed English
// sentence it renders. Texts of the file system, libzip and the JSON reader travel as Foreign.
#include <string>
#include <vector>

namespace tolvane_engine {

enum class ProjectErrorCode {
  Foreign,  // {text} passed through unchanged
  // documents
  InvalidProjectJson, ProductMissing, ForeignProduct, SchemaVersionMissing, SchemaTooNew,
  InvalidProjectData, SchemaZero,
  // bundle format
  UnsafeAssetName, InvalidDigest,
  // saving
  SourceUnavailable, SourceUnreadable, SourceNotRegular, SourceTooLargeForLimit, SourceChanged,
  DigestNotVerified, BundleSourceUnavailable, BundledSourceTooLarge, UnsupportedStem, DuplicateStem,
  StemsMismatchMixer, FolderMissing, SourceNameNotUtf8, SourceTooLarge, StemEncodeFailed,
  StemTooLarge, DocumentTooLarge, ManifestTooLarge, InvalidProjectPath, TargetNotRegular,
  CannotPublish, OriginalBundleNoSource, OriginalBundleSourceChanged, BundledSourceMissing,
  AssetSizeOverflow, AssetLargerThanDeclared, AssetSizeMismatch, AssetDigestFailed,
  SourceNotVerifiable,
  // opening
  NotRegularProjectFile, LegacyTooLarge, StandaloneSchema, InvalidBundle, TooManyEntries,
  UnsafeEntryPath, EntryNotRegular, EntryTooLarge, TotalTooLarge, DuplicateEntry, EntryMissing,
  EntryOverReadLimit, EntryInvalidExpandedSize, InvalidManifest, BundleVersion, BundleForeignProduct,
  UnsupportedProjectEntry, ManifestSchema, EmbeddedDocumentTooLarge, TooManyStems,
  UnsupportedSourceEntry, UnsupportedStemKey, BadStemEntry, AssetNoMediaType, AssetOverLimit,
  EntryReferencedTwice, AssetMissing, AssetDeclaredSize, UnreferencedEntries, DocumentSizeMismatch,
  DocumentDigestFailed, DocumentSchemaMismatch, ExternalSourcePaths, PortableSourceMissing,
  EmbeddedStemsMismatch, AssetEntryMissing, AudioAssetCompressed, AssetInvalidExpandedSize,
  AssetExpandedBeyond, AssetShorterThanRecord, ProjectFileMissing, FolderNotWritable,
  ScoreTooManyHits, ScoreTooLong, EntryDamaged,
};

struct ProjectError {
  ProjectErrorCode code = ProjectErrorCode::Foreign;
  std::vector<std::string> args;
  // What is wrong in the application's words, where the library's text in `args` says it in
  // its own (the JSON reader's "expected u8 at line 1 column 30303"); empty when there is none.
  std::string reason = {};
  std::string message() const;
  // The sentence for the user: the message, with `reason` in place of the library's words.
  std::string user_text() const;
};

inline ProjectError project_error(ProjectErrorCode code, std::vector<std::string> args = {}) {
  return ProjectError{code, std::move(args)};
}
inline ProjectError project_error(ProjectErrorCode code, std::vector<std::string> args, std::string reason) {
  return ProjectError{code, std::move(args), std::move(reason)};
}
inline ProjectError foreign_error(std::string text) {
  return ProjectError{ProjectErrorCode::Foreign, {std::move(text)}};
}

}  // namespace tolvane_engine
