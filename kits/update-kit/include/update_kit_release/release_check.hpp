#pragma once
// Asking the update service for the latest release and trusting its answer only field by field.
#include <optional>
#include <string>
#include <string_view>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "update_kit_release/product_info.hpp"
#include "update_kit_release/release_record.hpp"
#include "update_kit_release/update_net_seam.hpp"
#include "update_kit_release/update_platform.hpp"

namespace update_kit_release {

struct ReleaseError {
  enum class Kind {
    Client,        // the HTTP client's text: transport, TLS, time-out, refused scheme, status
    TooLarge,      // "Update information exceeds the size limit."
    Inconsistent,  // "The update service returned inconsistent release information."
  };
  Kind kind = Kind::Inconsistent;
  std::string client_text;
  // Client: the service's host, when the request never reached it (no connection, no name, TLS
  // refused, timed out before any answer).
  std::string unreached_host = {};

  static ReleaseError client(std::string text) { return {Kind::Client, std::move(text)}; }
  static ReleaseError too_large() { return {Kind::TooLarge, {}}; }
  static ReleaseError inconsistent() { return {Kind::Inconsistent, {}}; }
  std::string to_string() const;
  // The sentence for the user: an unreached service is told in the application's words.
  std::string user_text() const;
};

// No value: this version is up to date. A value: the checked installer of a newer release.
using CheckOutcome = base_core::expected<std::optional<Download>, ReleaseError>;

// The largest answer the check reads.
inline constexpr std::size_t kMaxReplyBytes = 131'072;

// Checks an answer against the request, the release rules and the platform. No I/O.
CheckOutcome check_release(std::string_view body, const ProductInfo& product, std::string_view current_version,
                           UpdatePlatform platform);

// GETs the feed (https only, no redirects, 20 s in all) and checks its answer. Blocks until then
// or until `stop` is cancelled ("operation cancelled").
CheckOutcome check_for_updates(const ProductInfo& product, std::string_view current_version,
                               UpdatePlatform platform, const UpdateNetSeam& seam = {},
                               const base_core::CancelToken* stop = nullptr);

// The feed address with its query, e.g. "https://HOST/api/products/PRODUCT/updates/latest?...".
std::string feed_url(const ProductInfo& product, std::string_view current_version, UpdatePlatform platform);

}  // namespace update_kit_release
