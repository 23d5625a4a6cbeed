#pragma once
// The per-id memory of the toolkit: (widget id, value type) -> one value, temporary or persistent.
// Values are copied in and out; nobody holds a reference into the map after a call returns.
// GUI thread only.
#include <any>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "wenlo_kit/core/widget_id.hpp"

namespace wenlo_kit {

// The text form of a persistent value: the form the memory would be saved in between runs.
template <class T>
struct Persist;

template <>
struct Persist<std::string> {
  static std::string to_text(const std::string& v) { return v; }
  static std::optional<std::string> from_text(std::string_view t) { return std::string(t); }
};
template <>
struct Persist<bool> {
  static std::string to_text(bool v) { return v ? "true" : "false"; }
  static std::optional<bool> from_text(std::string_view t) {
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
  }
};
template <class T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
struct Persist<T> {
  static std::string to_text(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
  }
  static std::optional<T> from_text(std::string_view t) {
    T v{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
  }
};

class KitMemory {
public:
  // Copy of the value, or nothing when the entry is absent or holds another type.
  template <class T>
  std::optional<T> get(WidgetId id) const {
    const Entry* e = find(id, type_key<T>());
    if (e == nullptr || !e->value.has_value()) return std::nullopt;
    return *std::any_cast<T>(&e->value);
  }
  template <class T>
  T get_or(WidgetId id, T fallback) const {
    auto v = get<T>(id);
    return v ? std::move(*v) : std::move(fallback);
  }
  // Inserts or replaces a temporary entry.
  template <class T>
  void put(WidgetId id, T value) {
    Entry& e = map_[Key{id, type_key<T>()}];
    e.value = std::move(value);
    e.persistent = false;
    e.serialized.clear();
    e.to_text = nullptr;
  }
  // Inserts or replaces a persistent entry (one with a text form).
  template <class T>
  void put_persistent(WidgetId id, T value) {
    Entry& e = map_[Key{id, type_key<T>()}];
    e.value = std::move(value);
    e.persistent = true;
    e.serialized.clear();
    e.to_text = [](const std::any& v) { return Persist<T>::to_text(*std::any_cast<T>(&v)); };
  }
  // Reads a persistent entry; one held only as text is parsed first. Text that does not parse
  // gives nothing and leaves the entry as it was.
  template <class T>
  std::optional<T> get_persistent(WidgetId id) {
    Entry* e = find(id, type_key<T>());
    if (e == nullptr) return std::nullopt;
    if (!e->value.has_value()) {
      auto parsed = Persist<T>::from_text(e->serialized);
      if (!parsed) return std::nullopt;
      e->value = *parsed;
      e->serialized.clear();
      e->to_text = [](const std::any& v) { return Persist<T>::to_text(*std::any_cast<T>(&v)); };
    }
    return *std::any_cast<T>(&e->value);
  }
  // A persistent entry as loaded from a saved memory: text only, parsed on first read.
  template <class T>
  void put_serialized(WidgetId id, std::string text) {
    Entry& e = map_[Key{id, type_key<T>()}];
    e.value.reset();
    e.persistent = true;
    e.serialized = std::move(text);
    e.to_text = nullptr;
  }
  // The text form of a persistent entry (nothing for a temporary or absent one).
  template <class T>
  std::optional<std::string> serialized(WidgetId id) const {
    const Entry* e = find(id, type_key<T>());
    if (e == nullptr || !e->persistent) return std::nullopt;
    if (!e->value.has_value()) return e->serialized;
    return e->to_text(e->value);
  }
  template <class T>
  void remove(WidgetId id) {
    map_.erase(Key{id, type_key<T>()});
  }
  // Reads and removes in one step.
  template <class T>
  std::optional<T> take(WidgetId id) {
    auto it = map_.find(Key{id, type_key<T>()});
    if (it == map_.end()) return std::nullopt;
    std::optional<T> out;
    if (it->second.value.has_value()) out = std::move(*std::any_cast<T>(&it->second.value));
    map_.erase(it);
    return out;
  }
  // Reads the entry (or the default), applies change(T&) and stores the result as a temporary
  // entry; returns what change returned. change must not touch the memory itself.
  template <class T, class F>
  auto update(WidgetId id, T fallback, F&& change) {
    Entry& e = map_[Key{id, type_key<T>()}];
    if (!e.value.has_value() || e.persistent) {
      if (!e.value.has_value()) e.value = std::move(fallback);
      e.persistent = false;
      e.serialized.clear();
      e.to_text = nullptr;
    }
    return change(*std::any_cast<T>(&e.value));
  }
  // As update, but only for an entry that is present and for which accept(const T&) holds;
  // returns whether it changed anything.
  template <class T, class Accept, class F>
  bool update_existing(WidgetId id, Accept&& accept, F&& change) {
    Entry* e = find(id, type_key<T>());
    if (e == nullptr || !e->value.has_value()) return false;
    T* v = std::any_cast<T>(&e->value);
    if (!accept(std::as_const(*v))) return false;
    change(*v);
    return true;
  }
  template <class T>
  bool contains(WidgetId id) const {
    return find(id, type_key<T>()) != nullptr;
  }

  // Removes every entry of every type and kind.
  void clear() { map_.clear(); }
  std::size_t size() const { return map_.size(); }

private:
  using TypeKey = const void*;
  template <class T>
  static TypeKey type_key() {
    static const char tag = 0;
    return &tag;
  }
  struct Key {
    WidgetId id;
    TypeKey type;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      return static_cast<std::size_t>(k.id.value() ^ (reinterpret_cast<std::uintptr_t>(k.type) * 0x9e3779b97f4a7c15ULL));
    }
  };
  struct Entry {
    std::any value;
    bool persistent = false;
    std::string serialized;
    std::string (*to_text)(const std::any&) = nullptr;
  };
  Entry* find(WidgetId id, TypeKey t) {
    auto it = map_.find(Key{id, t});
    return it == map_.end() ? nullptr : &it->second;
  }
  const Entry* find(WidgetId id, TypeKey t) const {
    auto it = map_.find(Key{id, t});
    return it == map_.end() ? nullptr : &it->second;
  }

  std::unordered_map<Key, Entry, KeyHash> map_;
};

}  // namespace wenlo_kit
