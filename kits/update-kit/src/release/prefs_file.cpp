// Reading, writing and the locked read-modify-write of updates.json.
#include <errno.h>

#include <chrono>

#include "base_core/os_error.hpp"
#include "base_core/regular_file.hpp"
#include "base_core/set_aside.hpp"
#include "base_core/user_folders.hpp"
#include "json_core/parse.hpp"
#include "json_core/write.hpp"
#include "os_files.hpp"
#include "record_reader.hpp"
#include "update_kit_release/prefs.hpp"

namespace update_kit_release {
namespace {

using base_core::unexpected;
using Kind = PrefsError::Kind;

PrefsError error(Kind kind, std::string text = {}, std::filesystem::path path = {}) {
  return PrefsError{kind, std::move(text), std::move(path)};
}
PrefsError os_error(int err) { return error(Kind::Os, base_core::os_error_text(err)); }

// updates.json is a few dozen bytes; anything near this is not ours.
constexpr std::uint64_t kMaxPrefsBytes = 1 << 20;

// Only pending may be absent; a text without automatic or last_check is refused. The fields write
// straight into p, which is returned only if the whole record was read.
json_core::Read<Prefs> parse_prefs(std::string_view text) {
  const json_core::Value tree = TRY(json_core::parse(text));
  Prefs p;
  // The order counts: read_record also accepts an array, and matches its items to this list by
  // position.
  const json::Field fields[] = {
      json::field("automatic", p.automatic, json_core::read_bool),
      json::field("last_check", p.last_check, json_core::read_u64),
      json::field(
          "pending", p.pending,
          [](const json_core::Value& v) { return json_core::read_optional(v, json_core::read_string); }, false),
  };
  TRY_VOID(json::read_record(tree, "Prefs", fields));
  return p;
}

}  // namespace

std::string PrefsError::to_string() const {
  switch (kind) {
    case Kind::NoConfigDir: return "No user configuration directory";
    case Kind::InvalidDir: return "Invalid update settings directory";
    case Kind::Os: return text;
    case Kind::Write: return text + " at path " + os::quoted(path);
    case Kind::Persist: return "failed to persist temporary file: " + text;
    case Kind::Damaged: return "The update settings file " + os::quoted(path) + " could not be read: " + text;
  }
  return text;
}

PrefsResult<std::filesystem::path> update_prefs_path(const ProductInfo& product) {
  const auto base = base_core::user_config_folder();
  if (!base) return unexpected(error(Kind::NoConfigDir));
  return *base / product.maker_folder / product.product_id / "updates.json";
}

namespace {

// `not_ours` says whether the file is larger than any updates.json: that is nobody's record to
// mend by hand, and a change sets it aside instead of failing on it for ever.
PrefsResult<Prefs> read_prefs(const std::filesystem::path& path, bool* not_ours) {
  // Opened without blocking and refused unless regular, so a FIFO in its place cannot stall
  // the thread that reads it.
  auto bytes = base_core::read_regular_file(path, kMaxPrefsBytes);
  if (!bytes) {
    const base_core::FileError& e = bytes.error();
    // A missing file, or a missing folder on its way, is a first run.
    if (e.kind == base_core::FileError::Kind::Os && (e.os_error == ENOENT || e.os_error == ENOTDIR)) return Prefs{};
    // A system failure such as EACCES says nothing about the contents, so it is not called
    // Damaged. prefs_record_check lets a requested check go ahead only on Damaged.
    if (e.kind == base_core::FileError::Kind::Os) return unexpected(os_error(e.os_error));
    if (not_ours != nullptr) *not_ours = e.kind == base_core::FileError::Kind::TooLarge;
    return unexpected(error(Kind::Damaged, e.message(), path));
  }
  auto prefs = parse_prefs(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // A file of fitting size that does not parse leaves not_ours untouched, so with_update_prefs
  // fails and the file stays where it is for mending.
  if (!prefs) return unexpected(error(Kind::Damaged, prefs.error().to_string(), path));
  return std::move(prefs).value();
}

}  // namespace

// Takes no lock: with_update_prefs replaces the file by a rename, so a reader meets either the old
// record or the new one. The values may be out of date at once, so a change must not be based on
// them but made inside with_update_prefs.
PrefsResult<Prefs> load_prefs(const std::filesystem::path& path) { return read_prefs(path, nullptr); }

// The keys must stay those parse_prefs reads. With automatic on, a last check at 1700000000 and
// nothing pending, the result is {"automatic":true,"last_check":1700000000,"pending":null}.
std::string serialize_prefs(const Prefs& prefs) {
  std::string out = "{\"automatic\":";
  out.append(prefs.automatic ? "true" : "false");
  out.append(",\"last_check\":").append(std::to_string(prefs.last_check));
  out.append(",\"pending\":");
  if (prefs.pending) json_core::append_quoted(out, *prefs.pending);
  else out.append("null");
  out.append("}");
  return out;
}

std::uint64_t unix_now_secs() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts as 0; cast to unsigned, a negative time would become an
  // enormous one.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// Reads, changes and replaces the file under one lock, so that two processes cannot undo each
// other's changes. change runs at most once, with the lock held, and not at all if the file cannot
// be loaded; what it sets outside the Prefs stands even if the write then fails. It must not call
// with_update_prefs for the same folder: flock ties a lock to one opening of the file, so the
// inner call would wait for ever.
PrefsResult<Prefs> with_update_prefs(const std::filesystem::path& path, const std::function<void(Prefs&)>& change) {
  const std::filesystem::path folder = path.parent_path();
  // A bare file name has no parent folder in which to put the lock and the temporary.
  if (folder.empty()) return unexpected(error(Kind::InvalidDir));
  if (auto made = os::create_private_folders(folder); !made) return unexpected(os_error(made.error()));
  // The lock sits on a file of its own because each change replaces updates.json. A lock on that
  // file would stay with the old one, and a newcomer could lock the new one at the same time.
  auto lock = os::LockFile::open(folder / "updates.lock");
  if (!lock) return unexpected(os_error(lock.error()));
  if (auto held = lock->lock(); !held) return unexpected(os_error(held.error()));

  bool not_ours = false;
  // Read only once the lock is held; values read earlier could miss another process's change and
  // write it away.
  auto loaded = read_prefs(path, &not_ours);
  if (!loaded && not_ours) {
    if (auto kept = base_core::set_aside(path); !kept) return unexpected(os_error(kept.error().os_error));
    // The oversized file has been moved out of the way, so the change starts from the defaults, as
    // on a first run.
    loaded = Prefs{};
  }
  Prefs prefs = TRY(std::move(loaded));
  change(prefs);
  auto temp = base_core::AtomicFile::create(folder, os::temp_options(0600));
  if (!temp) return unexpected(os_error(temp.error()));
  if (auto written = temp->write_all(serialize_prefs(prefs)); !written)
    return unexpected(error(Kind::Write, base_core::os_error_text(written.error()), temp->path()));
  // Synced before the rename, so that a crash does not leave updates.json empty or cut short in
  // place of the old record.
  if (auto synced = temp->sync(); !synced) return unexpected(os_error(synced.error()));
  if (auto placed = os::publish(*temp, path); !placed)
    return unexpected(error(Kind::Persist, base_core::os_error_text(placed.error())));
  // These are the values just written, so the caller need not read the file again.
  return prefs;
}

}  // namespace update_kit_release
