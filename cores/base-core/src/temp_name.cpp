/*
 * Makes temporary names and recognises them again by prefix, suffix and the six characters
 * between; both sides share kRandomLength, so they must change together.
 */
#include "base_core/temp_name.hpp"

#include <random>

namespace base_core {
namespace {

constexpr std::size_t kRandomLength = 6;

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string random_name_part() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator per thread, seeded on first use, so that no lock is needed.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // Both ends are included: 62 characters have the indexes 0 to 61.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string s(kRandomLength, 'A');
  for (char& c : s) c = kAlphabet[pick(rng)];
  return s;
}

std::string temp_name(TempNaming naming) {
  std::string name(naming.prefix);
  name += random_name_part();
  name += naming.suffix;
  return name;
}

bool is_temp_name(std::string_view name, TempNaming naming) {
  // The exact length comes first, so prefix and suffix cannot overlap and the substr below stays
  // in range.
  if (name.size() != naming.prefix.size() + kRandomLength + naming.suffix.size()) return false;
  if (!name.starts_with(naming.prefix) || !name.ends_with(naming.suffix)) return false;
  for (char c : name.substr(naming.prefix.size(), kRandomLength))
    if (!is_alnum(c)) return false;
  return true;
}

}  // namespace base_core
