/*
 * Builds a project bundle as a zip in a temporary file beside the target and publishes it as the
 * last step, so a failure before that returns without having replaced the target. The manifest and
 * project document go in first, compressed; the audio follows, stored uncompressed. Audio from a
 * plain file, an open descriptor or an entry of another bundle is wrapped in one reader type, and
 * the callbacks around it check length and SHA-256 against the asset record while the bytes are
 * copied.
 */
#include "bundle_writer.hpp"

#include <errno.h>
#include <unistd.h>

#include <memory>

#include "base_core/numeric.hpp"
#include "base_core/sha256.hpp"
#include "bundle_archive.hpp"
#include "regular_file.hpp"
#include "temp_sibling.hpp"
#include "zip_writer.hpp"

namespace tolvane_engine::bundle_write {
namespace {

using C = ProjectErrorCode;

base_core::unexpected<ProjectError> foreign(std::string text) {
  return base_core::unexpected(foreign_error(std::move(text)));
}

// Bytes of an asset, from a file on disk or from an entry of another archive.
struct ByteSource {
  std::optional<bundle_io::ReadFile> file;
  // Must stay declared before entry: members are destroyed in reverse order, so the stream goes
  // away before the archive it reads from.
  std::optional<bundle_zip::ZipReader> archive;  // keeps the entry's archive open
  std::unique_ptr<bundle_zip::ZipEntryStream> entry;

  base_core::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) {
    // The entry stream wins when set; otherwise file must hold a value, because it is dereferenced
    // unchecked. The open functions below each fill one of the two.
    if (entry) return entry->read(out);
    auto n = file->read(out.data(), out.size());
    if (!n) return base_core::unexpected(n.error().message());
    return *n;
  }
};

// Streams a source into the open entry while counting and hashing it in the same pass; the
// entry fails when the bytes differ from the asset record in length or digest.
bundle_zip::EntrySource verified_entry(std::shared_ptr<ByteSource> source, const TolvaneBundleAsset& asset) {
  struct Progress {
    base_core::Sha256 sha;
    std::uint64_t total = 0;
  };
  // Shared by both callbacks, so at_end judges the count and hash that read built up.
  auto progress = std::make_shared<Progress>();
  // The declared size is also the cut-off while streaming. With 100 bytes declared, a chunk that
  // takes the total from 70 to 110 fails at once instead of being copied to its end.
  const std::uint64_t limit = std::min(asset.size_bytes, kBundleAssetLimit);
  bundle_zip::EntrySource entry;
  entry.size_hint = asset.size_bytes;
  // The asset is captured by value and the source through its shared pointer, so the callback does
  // not depend on the lifetime of verified_entry's arguments.
  entry.read = [source, progress, limit, asset](std::span<std::uint8_t> out)
      -> base_core::expected<std::size_t, std::string> {
    // Takes at most 64 KiB per call, whatever buffer size the zip writer offers.
    if (out.size() > 65536) out = out.first(65536);
    auto n = source->read(out);
    if (!n) return n;
    auto total = base_core::checked_add<std::uint64_t>(progress->total, static_cast<std::uint64_t>(*n));
    if (!total) return base_core::unexpected(project_error(C::AssetSizeOverflow).message());
    progress->total = *total;
    if (*total > limit) return base_core::unexpected(project_error(C::AssetLargerThanDeclared, {asset.entry}).message());
    progress->sha.update(std::span<const std::uint8_t>(out.data(), *n));
    return *n;
  };
  // A source that ends early passes every check in read, so only this comparison catches it: 90
  // bytes against 100 declared is a size mismatch. The digest is finished only once the lengths
  // agree.
  entry.at_end = [progress, asset]() -> base_core::expected<void, std::string> {
    if (progress->total != asset.size_bytes)
      return base_core::unexpected(project_error(C::AssetSizeMismatch, {asset.entry, std::to_string(progress->total),
                                                                         std::to_string(asset.size_bytes)})
                                       .message());
    if (!digests_equal(progress->sha.finish_hex(), asset.sha256))
      return base_core::unexpected(project_error(C::AssetDigestFailed, {asset.entry}).message());
    return {};
  };
  return entry;
}

base_core::expected<std::shared_ptr<ByteSource>, ProjectError> open_file_source(const std::filesystem::path& path) {
  auto file = bundle_io::open_regular_file(path);
  if (!file) return base_core::unexpected(file.error());
  auto source = std::make_shared<ByteSource>();
  source->file = std::move(file).value();
  return source;
}

// Reads an open file from its start.
base_core::expected<std::shared_ptr<ByteSource>, ProjectError> open_descriptor_source(int fd) {
  // Works on a duplicate, so closing the source leaves the caller's descriptor open. Duplicates
  // share one file offset, though, so the rewind and the reads also move the caller's position.
  bundle_io::ReadFile file(::dup(fd));
  if (file.fd() < 0 || ::lseek(file.fd(), 0, SEEK_SET) != 0) return foreign(bundle_io::errno_text(errno));
  auto source = std::make_shared<ByteSource>();
  source->file = std::move(file);
  return source;
}

// A descriptor takes precedence over whatever plan.source holds. Without one, plan.source must be
// a file or a bundle, since std::get throws on the empty alternative; write_project_bundle tests
// for that before calling.
base_core::expected<std::shared_ptr<ByteSource>, ProjectError> open_source(const BundleWritePlan& plan) {
  if (plan.source_fd >= 0) return open_descriptor_source(plan.source_fd);
  if (const auto* file = std::get_if<PortableSourceFile>(&plan.source)) return open_file_source(file->path);
  const auto& bundle = std::get<PortableSourceBundle>(plan.source);
  // Runs before the archive is opened, so a bundle that no longer matches ends the write with the
  // recheck's own error.
  if (plan.recheck_source_bundle) TRY_VOID(plan.recheck_source_bundle());
  auto archive = TRY(bundle_read::open_bundle_archive(bundle.bundle_path));
  auto index = archive.locate(bundle.entry);
  if (!index) return base_core::unexpected(project_error(C::BundledSourceMissing, {index.error()}));
  auto stream = archive.open_entry(*index);
  if (!stream) return base_core::unexpected(project_error(C::BundledSourceMissing, {stream.error()}));
  auto source = std::make_shared<ByteSource>();
  source->archive = std::move(archive);
  source->entry = std::move(stream).value();
  return source;
}

}  // namespace

base_core::expected<void, ProjectError> write_project_bundle(const std::filesystem::path& target,
                                                             const std::string& display_name,
                                                             const BundleWritePlan& plan) {
  if (!bundle_io::check_target_is_file_or_absent(target)) return base_core::unexpected(project_error(C::TargetNotRegular));
  // Created in the target's own folder because a rename can replace a file atomically only within
  // one file system.
  auto temp = bundle_io::TempSibling::create(bundle_io::target_folder(target));
  if (!temp)
    return base_core::unexpected(project_error(C::FolderNotWritable, {bundle_io::shown_folder(target), temp.error()}));
  int zip_fd = ::dup(temp->fd());
  if (zip_fd < 0) return foreign(bundle_io::errno_text(errno));
  // Closes the duplicate on each early return between here and the explicit close below.
  struct FdCloser {
    int fd;
    ~FdCloser() { if (fd >= 0) ::close(fd); }
  } closer{zip_fd};

  auto writer = bundle_zip::ZipWriter::over_fd(zip_fd);
  if (!writer) return foreign(writer.error());
  auto added = writer->add_deflated(std::string(kManifestEntry), plan.manifest_bytes);
  if (added) added = writer->add_deflated(std::string(kProjectEntry), plan.document_bytes);
  if (!added) return foreign(added.error());
  // A source asset is written only when there are bytes to take it from; this test also keeps
  // open_source away from the empty variant.
  if (plan.source_asset && (plan.source_fd >= 0 || !std::holds_alternative<std::monostate>(plan.source))) {
    auto source = TRY(open_source(plan));
    added = writer->add_stored(plan.source_asset->entry, verified_entry(source, *plan.source_asset));
    if (!added) return foreign(added.error());
  }
  // The map iterates in key order, so the same plan gives the same entry order.
  for (const auto& [id, stem] : plan.stems) {
    auto source = TRY(open_descriptor_source(stem.temp_wav_fd));
    added = writer->add_stored(stem.asset.entry, verified_entry(source, stem.asset));
    if (!added) return foreign(added.error());
  }
  auto finished = writer->finish();
  if (!finished) return foreign(finished.error());
  // Flushes the finished zip to disk before the rename, so that a crash cannot leave the target's
  // name on a file whose data was never written.
  if (::fsync(zip_fd) != 0) return foreign(bundle_io::errno_text(errno));
  int rc = ::close(zip_fd);
  // Disarms the closer even if close failed: the descriptor number may already belong to another
  // open file, and a second close would hit that one.
  closer.fd = -1;
  if (rc != 0) return foreign(bundle_io::errno_text(errno));
  auto synced = temp->sync();
  if (!synced) return foreign(synced.error());
  auto published = temp->publish(target, display_name);
  if (!published) return foreign(published.error());
  return {};
}

}  // namespace tolvane_engine::bundle_write
