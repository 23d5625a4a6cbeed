// The four changes of updates.json and the start-up reconciliation of a pending hand-off.
#include "update_kit_release/prefs.hpp"

namespace update_kit_release {
using base_core::unexpected;

bool record_check(Prefs& file, bool automatic, std::uint64_t now) {
  // now earlier than the last check means the clock was turned back: check again.
  const bool due = now < file.last_check || now - file.last_check >= kCheckIntervalSecs;
  const bool proceed = !automatic || (file.automatic && due);
  if (proceed) file.last_check = now;
  return proceed;
}

PrefsResult<Prefs> prefs_set_automatic(const ProductInfo& product, bool value) {
  const auto path = TRY(update_prefs_path(product));
  return with_update_prefs(path, [value](Prefs& p) { p.automatic = value; });
}

PrefsResult<std::pair<Prefs, bool>> prefs_record_check(const ProductInfo& product, bool automatic) {
  const auto path = TRY(update_prefs_path(product));
  bool proceed = false;
  auto written = with_update_prefs(path, [&](Prefs& p) { proceed = record_check(p, automatic, unix_now_secs()); });
  if (!written) {
    // A damaged file must not stop a check the user asked for: it goes ahead unrecorded, and
    // the values kept in memory stop automatic checks until the file is mended.
    if (!automatic && written.error().kind == PrefsError::Kind::Damaged)
      return std::pair{Prefs{false, unix_now_secs(), std::nullopt}, true};
    return unexpected(std::move(written).error());
  }
  return std::pair{std::move(written).value(), proceed};
}

PrefsResult<Prefs> prefs_set_pending(const ProductInfo& product, const Download& download) {
  const auto path = TRY(update_prefs_path(product));
  return with_update_prefs(path, [&](Prefs& p) { p.pending = download.version; });
}

PrefsResult<Prefs> prefs_clear_pending(const ProductInfo& product, std::string_view version) {
  const auto path = TRY(update_prefs_path(product));
  return with_update_prefs(path, [version](Prefs& p) {
    if (p.pending && *p.pending == version) p.pending.reset();
  });
}

PrefsResult<std::pair<Prefs, std::optional<SemVer>>> reconcile_pending_update(const ProductInfo& product,
                                                                            std::string_view current_version) {
  const auto path = TRY(update_prefs_path(product));
  Prefs prefs = TRY(load_prefs(path));
  using Result = std::pair<Prefs, std::optional<SemVer>>;
  if (!prefs.pending) return Result{prefs, std::nullopt};
  const auto pending = parse_semver(*prefs.pending);
  const auto current = parse_semver(current_version);
  if (!pending || !current || !compare_versions(*pending, *current)) return Result{prefs, std::nullopt};

  const std::string seen = *prefs.pending;
  bool cleared = false;
  Prefs written = TRY(with_update_prefs(path, [&](Prefs& p) {
    if (p.pending && *p.pending == seen) {
      p.pending.reset();
      cleared = true;
    }
  }));
  return Result{written, cleared ? pending : std::nullopt};
}

}  // namespace update_kit_release
