#pragma once
// Semantic versions (2.0.0): parsing, the full text and the order updates are decided by.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace update_kit_release {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release identifiers after "-", or empty
  std::string build;  // build metadata after "+", or empty

  // "1.2.3-rc.1+build.5"
  std::string to_string() const;
};

// Exactly three dot-separated numbers without leading zeros, then optional "-" pre-release and
// "+" build metadata; no prefix, nothing after.
std::optional<SemVer> parse_semver(std::string_view text);

// -1, 0 or 1: numbers, then pre-release precedence (none ranks above any), then build metadata
// (none ranks below any).
int semver_order(const SemVer& a, const SemVer& b);

// True when a is lower than or equal to b.
bool compare_versions(const SemVer& a, const SemVer& b);

}  // namespace update_kit_release
