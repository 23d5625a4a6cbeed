#include "wenlo_kit/core/widget_id.hpp"

namespace wenlo_kit {

namespace {

// FNV-1a over the bytes, then a full avalanche so nearby strings land far apart.
std::uint64_t fnv1a(std::string_view s, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Derived ids are never zero: zero means "no id" in the records that store ids.
std::uint64_t non_zero(std::uint64_t x) { return x == 0 ? 0x9e3779b97f4a7c15ULL : x; }

}  // namespace

WidgetId WidgetId::from_string(std::string_view source) { return WidgetId(non_zero(mix(fnv1a(source, 0)))); }

WidgetId WidgetId::child(std::string_view source) const {
  return WidgetId(non_zero(mix(fnv1a(source, mix(value_ + 0x51)))));
}

WidgetId WidgetId::child(std::string_view source, std::uint64_t index) const {
  return child(source).with(index);
}

WidgetId WidgetId::with(std::uint64_t salt) const {
  return WidgetId(non_zero(mix(value_ ^ mix(salt + 0x632be59bd9b4e019ULL))));
}

std::uint32_t WidgetId::imgui_id() const {
  const auto folded = static_cast<std::uint32_t>(value_ ^ (value_ >> 32));
  return folded == 0 ? 1u : folded;
}

}  // namespace wenlo_kit
