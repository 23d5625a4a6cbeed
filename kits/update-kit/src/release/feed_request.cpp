/*
 * Asks the release feed about updates with one blocking GET and leaves the verdict to
 * check_release. The reply is gathered in memory up to a cap, and a failed transfer, an error
 * status, a cancellation or an oversized body becomes a ReleaseError before anything is parsed.
 */
#include "http_client.hpp"
#include "update_kit_release/release_check.hpp"

namespace update_kit_release {

CheckOutcome check_for_updates(const ProductInfo& product, std::string_view current_version,
                               UpdatePlatform platform, const UpdateNetSeam& seam, const base_core::CancelToken* stop) {
  const std::string url = feed_url(product, current_version, platform);
  auto client = build_update_client(seam);
  if (!client) return base_core::unexpected(ReleaseError::client(std::move(client).error()));

  std::string body;
  std::optional<ReleaseError> refused;
  GetRequest request;
  request.url = url;
  request.total_timeout = seam.feed_timeout;
  request.on_head = [&](long status, std::optional<std::uint64_t>) {
    // Statuses from 400 to 599 stop the transfer before its body. Others, such as 204, go on to
    // check_release, which is given the body but not the status.
    if (status >= 400 && status <= 599) refused = ReleaseError::client(status_error_text(status, url));
    return !refused;
  };
  request.max_body_bytes = kMaxReplyBytes;
  request.stop = stop;
  request.on_piece = [&](std::string_view piece) {
    body.append(piece);
    return true;
  };
  auto ended = http_get(*client, request);
  if (!ended) {
    ReleaseError failed = ReleaseError::client(std::move(ended.error().text));
    if (ended.error().unreached) failed.unreached_host = product.update_host;
    return base_core::unexpected(std::move(failed));
  }
  // Tested first, so that a transfer on_head stopped is reported with its status.
  if (refused) return base_core::unexpected(*refused);
  // From here on an early end means the body may be cut short, so it is dropped unparsed.
  if (*ended == GetEnd::Cancelled) return base_core::unexpected(ReleaseError::client("operation cancelled"));
  if (*ended == GetEnd::TooLarge) return base_core::unexpected(ReleaseError::too_large());
  return check_release(body, product, current_version, platform);
}

}  // namespace update_kit_release
