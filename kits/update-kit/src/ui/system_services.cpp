/*
 * Fills an UpdateServices table with closures that call the real release functions, so that its
 * user reaches the clock, preferences, network, installer and threads through this one struct.
 * Typed errors end here: as_text and as_user_text reduce them to the strings a TextResult carries.
 */
#include <system_error>

#include "base_core/os_error.hpp"
#include "update_kit/update_services.hpp"
#include "update_kit_release/handoff.hpp"
#include "update_kit_release/release_check.hpp"
#include "update_kit_release/reveal.hpp"

namespace update_kit {
namespace {

namespace rel = update_kit_release;

template <class T, class E>
TextResult<T> as_text(base_core::expected<T, E> result) {
  if (!result) return base_core::unexpected(result.error().to_string());
  // An expected<void> has no value to move out, so the branch must be chosen at compile time; the
  // other one would not compile for void.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// The check and the download tell an unreached host in the application's words.
template <class T, class E>
TextResult<T> as_user_text(base_core::expected<T, E> result) {
  // user_text can name the host that was not reached, while to_string above gives the plain error
  // text.
  if (!result) return base_core::unexpected(result.error().user_text());
  return std::move(*result);
}

}  // namespace

UpdateServices system_update_services(rel::UpdateNetSeam seam) {
  UpdateServices s;
  s.now = [] { return rel::unix_now_secs(); };
  s.reconcile_pending = [](const ProductInfo& product, std::string_view version) {
    return as_text(rel::reconcile_pending_update(product, version));
  };
  s.remove_cached_installer = [](const ProductInfo& product, const rel::SemVer& version,
                                 rel::UpdatePlatform platform) {
    // Hands nothing back, so the caller is not told here whether a file was removed.
    rel::remove_cached_installer(product, version, platform);
  };
  s.set_automatic = [](const ProductInfo& product, bool value) {
    return as_text(rel::prefs_set_automatic(product, value));
  };
  s.record_check = [](const ProductInfo& product, bool automatic) {
    return as_text(rel::prefs_record_check(product, automatic));
  };
  s.set_pending = [](const ProductInfo& product, const Download& download) {
    return as_text(rel::prefs_set_pending(product, download));
  };
  s.clear_pending = [](const ProductInfo& product, std::string_view version) {
    return as_text(rel::prefs_clear_pending(product, version));
  };
  // This closure and the download one each keep a copy of seam, because the returned services
  // outlive the parameter and a reference to it would dangle. The stop token is passed on by
  // address, so it must live as long as the check runs.
  s.check = [seam](const ProductInfo& product, std::string_view version, rel::UpdatePlatform platform,
                   const base_core::CancelToken& stop) {
    return as_user_text(rel::check_for_updates(product, version, platform, seam, &stop));
  };
  s.download = [seam](const ProductInfo& product, const Download& download, rel::DownloadProgress& progress) {
    return as_user_text(rel::download_update(product, download, progress, seam));
  };
  s.launch_installer = [](const ProductInfo& product, const std::filesystem::path& installer,
                          const Download& download) {
    return as_text(rel::launch_installer(product, installer, download));
  };
  s.reveal_installer = [](const std::filesystem::path& installer) { return as_text(rel::reveal_installer(installer)); };
  // std::thread reports a failed start by throwing std::system_error. It is caught here so that
  // the caller gets error text like that of the other services. On success the caller owns the
  // thread and must join or detach it.
  s.start_thread = [](std::function<void()> body) -> TextResult<std::thread> {
    try {
      return std::thread(std::move(body));
    } catch (const std::system_error& e) {
      return base_core::unexpected(base_core::os_error_text(e.code().value()));
    }
  };
  return s;
}

}  // namespace update_kit
