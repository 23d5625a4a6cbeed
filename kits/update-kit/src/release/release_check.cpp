/*
 * Builds the address asked for the newest release and decides whether the service's answer may be
 * offered to the user. feed_url states the product, version, platform and channel; check_release
 * later gets the reply body with the same product, version and platform, and requires the reply to
 * agree with them. Success has two forms: an empty optional when the running version is current,
 * and a filled one when an installer is offered. A reply that cannot be read or disagrees with
 * itself becomes one Inconsistent error, so no half-checked Download leaves this code.
 */
#include "update_kit_release/release_check.hpp"

#include "release_reply.hpp"
#include "http_client.hpp"
#include "update_kit_release/semver.hpp"

namespace update_kit_release {
namespace {

using base_core::unexpected;

// Sent in the query and required again in the reply, so both uses must keep reading this one
// constant.
constexpr std::string_view kChannel = "stable";
// Largest size a download may state, itself included; it equals 2^32 bytes.
constexpr std::uint64_t kMaxInstallerBytes = 4'294'967'296;

// The id goes unescaped into URL paths and the installer's file name, so a slash, dot, percent
// sign or upper-case letter is refused, as is an empty id.
bool valid_product_id(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// A SHA-256 is 32 bytes, hence 64 hex digits. Upper-case digits are refused, so a digest has a
// single accepted spelling.
bool is_lower_hex_digest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// application/x-www-form-urlencoded: letters, digits and *-._ kept, space as "+".
void append_form_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The bytes must be unsigned: a negative char would make c >> 4 negative and index before kHex.
  // For "+" (0x2B) the two lookups give "2" and "B", so "%2B" is written.
  for (unsigned char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                      c == '-' || c == '.' || c == '_';
    if (kept) out.push_back(static_cast<char>(c));
    else if (c == ' ') out.push_back('+');
    else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

std::string downloads_url(const ProductInfo& product, std::string_view file_name) {
  std::string url = "https://";
  url.append(product.download_host).append("/downloads/").append(product.product_id).append("/").append(file_name);
  return url;
}

std::string repairs_url(const ProductInfo& product, std::string_view version, std::string_view sha256,
                        std::string_view file_name) {
  std::string url = "https://";
  url.append(product.download_host).append("/repairs/").append(product.product_id).append("/").append(version);
  url.append("/").append(sha256).append("/").append(file_name);
  return url;
}

bool download_matches(const Download& d, const Reply& reply, const ProductInfo& product, const SemVer& latest,
                      UpdatePlatform platform) {
  // The name is rebuilt from the parsed numbers and not taken from the reply. Product "demo" at
  // 1.4.0 on Linux must therefore be called "demo-1.4.0-linux-x64.AppImage".
  const std::string numbers =
      std::to_string(latest.major) + "." + std::to_string(latest.minor) + "." + std::to_string(latest.patch);
  const std::string file_name = installer_file_name(product.product_id, numbers, installer_suffix(platform));
  // Linux also accepts an address under /repairs/. That address is built from the download's own
  // version and digest, which is sound because the return below ties the version to the reply and
  // checks the digest's form.
  const bool url_ok = d.url == downloads_url(product, file_name) ||
                      (platform == UpdatePlatform::LinuxX64 &&
                       d.url == repairs_url(product, d.version, d.sha256, file_name));
  return reply.update_available && d.version == reply.latest_version && d.file_name == file_name && url_ok &&
         d.platform == platform_id(platform) && d.kind == installer_kind(platform) && d.arch == arch_id(platform) &&
         d.size >= 1 && d.size <= kMaxInstallerBytes && is_lower_hex_digest(d.sha256);
}

}  // namespace

std::string ReleaseError::user_text() const {
  // A host is named for Client errors that recorded one; other errors use the same text as
  // to_string.
  if (kind == Kind::Client && !unreached_host.empty()) return unreached_text(unreached_host);
  return to_string();
}

std::string ReleaseError::to_string() const {
  switch (kind) {
    case Kind::Client: return client_text;
    case Kind::TooLarge: return "Update information exceeds the size limit.";
    case Kind::Inconsistent: return "The update service returned inconsistent release information.";
  }
  return client_text;
}

// The version has to be escaped because build metadata starts with "+", which a form decoder reads
// as a space: "1.2.0+7" is sent as currentVersion=1.2.0%2B7.
std::string feed_url(const ProductInfo& product, std::string_view current_version, UpdatePlatform platform) {
  std::string url = "https://";
  url.append(product.update_host).append("/api/products/").append(product.product_id).append("/updates/latest?");
  url.append("currentVersion=");
  append_form_encoded(url, current_version);
  url.append("&platform=");
  append_form_encoded(url, platform_id(platform));
  url.append("&arch=");
  append_form_encoded(url, arch_id(platform));
  url.append("&channel=");
  append_form_encoded(url, kChannel);
  return url;
}

CheckOutcome check_release(std::string_view body, const ProductInfo& product, std::string_view current_version,
                           UpdatePlatform platform) {
  const auto inconsistent = unexpected(ReleaseError::inconsistent());
  auto reply = read_reply(body);
  if (!reply) return inconsistent;
  const auto latest = parse_semver(reply->latest_version);
  const auto current = parse_semver(current_version);
  // Both versions must parse before the dereferences below; a malformed current version is
  // reported the same way as a bad reply.
  if (!latest || !current) return inconsistent;
  if (!valid_product_id(product.product_id) || reply->product != product.product_id) return inconsistent;
  // The reply must echo the version exactly as it was sent. This is a text comparison, so an
  // answer to a different request is not accepted.
  if (reply->channel != kChannel || reply->current_version != current_version) return inconsistent;
  // Offers are plain releases: "2.0.0-rc.1" and "2.0.0+5" are both refused as the latest version.
  if (!latest->pre.empty() || !latest->build.empty()) return inconsistent;
  // True when latest is not newer than current; the reply must then neither announce an update nor
  // carry a download. For current 1.5.0-beta.1 and latest 1.5.0 it is false, since a release ranks
  // above its pre-releases, and the download is checked instead.
  if (compare_versions(*latest, *current)) {
    if (reply->update_available || reply->download) return inconsistent;
    return std::optional<Download>{};
  }
  if (!reply->download || !download_matches(*reply->download, *reply, product, *latest, platform))
    return inconsistent;
  return std::optional<Download>{std::move(reply->download)};
}

}  // namespace update_kit_release
