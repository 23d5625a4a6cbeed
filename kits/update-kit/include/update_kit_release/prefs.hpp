#pragma once
// updates.json: whether to check by itself daily, when the last check was, and which release
// was handed to the system and not yet seen running. Every change is a read-modify-write under
// updates.lock, published by one rename.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base_core/expected.hpp"
#include "update_kit_release/product_info.hpp"
#include "update_kit_release/release_record.hpp"
#include "update_kit_release/semver.hpp"

namespace update_kit_release {

struct Prefs {
  bool automatic = true;
  std::uint64_t last_check = 0;  // seconds since 1970
  std::optional<std::string> pending;

  bool operator==(const Prefs&) const = default;
};

struct PrefsError {
  enum class Kind {
    NoConfigDir,  // "No user configuration directory"
    InvalidDir,   // "Invalid update settings directory"
    Os,           // the system's text
    Write,        // the system's text + " at path " + the quoted temporary path
    Persist,      // "failed to persist temporary file: " + the system's text
    Damaged,      // the file that could not be read, and the JSON reader's text
  };
  Kind kind = Kind::Os;
  std::string text;
  std::filesystem::path path;  // Write: the temporary file; Damaged: updates.json

  std::string to_string() const;
};

template <class T>
using PrefsResult = base_core::expected<T, PrefsError>;

// Seconds between automatic checks.
inline constexpr std::uint64_t kCheckIntervalSecs = 86'400;

// ${XDG_CONFIG_HOME:-~/.config}/MAKER/PRODUCT/updates.json
PrefsResult<std::filesystem::path> update_prefs_path(const ProductInfo& product);
// The file's values, or the defaults when it does not exist; takes no lock, creates nothing.
PrefsResult<Prefs> load_prefs(const std::filesystem::path& path);
// {"automatic":true,"last_check":0,"pending":null}
std::string serialize_prefs(const Prefs& prefs);
// Whole seconds since 1970 by the system clock; 0 before 1970.
std::uint64_t unix_now_secs();

// The locked read-modify-write every change goes through; the file is rewritten even when the
// change altered nothing. A damaged file is never overwritten: one larger than any updates.json
// is set aside (updates.json.bak, .bak.2, ...) and the change starts from the defaults; any
// other is left for the user to mend and the change fails.
PrefsResult<Prefs> with_update_prefs(const std::filesystem::path& path, const std::function<void(Prefs&)>& change);

// The rule prefs_record_check applies under the lock to the file's values at time now: whether
// the check proceeds (then last_check becomes now).
bool record_check(Prefs& file, bool automatic, std::uint64_t now);

PrefsResult<Prefs> prefs_set_automatic(const ProductInfo& product, bool value);
// Records the start of a check; says whether it shall proceed. An automatic check proceeds
// once a day, judged under the lock against the file's own last check; one the user asked for
// always proceeds, and still does (unrecorded) when the file is damaged.
PrefsResult<std::pair<Prefs, bool>> prefs_record_check(const ProductInfo& product, bool automatic);
PrefsResult<Prefs> prefs_set_pending(const ProductInfo& product, const Download& download);
// Clears pending only when it is exactly version.
PrefsResult<Prefs> prefs_clear_pending(const ProductInfo& product, std::string_view version);
// At start: clears a pending hand-off the running version has reached, and names it so its
// cached installer can be removed.
PrefsResult<std::pair<Prefs, std::optional<SemVer>>> reconcile_pending_update(const ProductInfo& product,
                                                                            std::string_view current_version);

}  // namespace update_kit_release
