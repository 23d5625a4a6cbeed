#pragma once
// Everything the updater's record and tasks do outside the process, as one set of calls whose
// errors are already texts. Each call is handed the product the record is for. The system set
// calls the release layer; tests hand in fakes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "update_kit_release/download.hpp"
#include "update_kit_release/prefs.hpp"
#include "update_kit_release/product_info.hpp"
#include "update_kit_release/release_record.hpp"
#include "update_kit_release/semver.hpp"
#include "update_kit_release/update_net_seam.hpp"
#include "update_kit_release/update_platform.hpp"

namespace update_kit {

template <class T>
using TextResult = base_core::expected<T, std::string>;

using update_kit_release::Download;
using update_kit_release::Prefs;
using update_kit_release::ProductInfo;

struct UpdateServices {
  std::function<std::uint64_t()> now;
  std::function<TextResult<std::pair<Prefs, std::optional<update_kit_release::SemVer>>>(
      const ProductInfo& product, std::string_view version)>
      reconcile_pending;
  std::function<void(const ProductInfo& product, const update_kit_release::SemVer& version,
                     update_kit_release::UpdatePlatform platform)>
      remove_cached_installer;
  std::function<TextResult<Prefs>(const ProductInfo& product, bool value)> set_automatic;
  std::function<TextResult<std::pair<Prefs, bool>>(const ProductInfo& product, bool automatic)> record_check;
  std::function<TextResult<Prefs>(const ProductInfo& product, const Download& download)> set_pending;
  std::function<TextResult<Prefs>(const ProductInfo& product, std::string_view version)> clear_pending;
  // Ends early, with a failure, once stop is cancelled.
  std::function<TextResult<std::optional<Download>>(const ProductInfo& product, std::string_view version,
                                                    update_kit_release::UpdatePlatform platform,
                                                    const base_core::CancelToken& stop)>
      check;
  std::function<TextResult<std::filesystem::path>(const ProductInfo& product, const Download& download,
                                                  update_kit_release::DownloadProgress& progress)>
      download;
  std::function<TextResult<void>(const ProductInfo& product, const std::filesystem::path& installer,
                                 const Download& download)>
      launch_installer;
  std::function<TextResult<void>(const std::filesystem::path& installer)> reveal_installer;
  // Starts a thread running body; the error is the system's text.
  std::function<TextResult<std::thread>(std::function<void()> body)> start_thread;
};

// The real operations; the seam reaches a test server and is never set in the application.
UpdateServices system_update_services(update_kit_release::UpdateNetSeam seam = {});

}  // namespace update_kit
