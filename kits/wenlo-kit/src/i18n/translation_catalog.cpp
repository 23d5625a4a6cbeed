/*
 * Finds the text for a key in three steps: the overlay of the catalog's language, then the base
 * table, then the key itself.
 */
#include "wenlo_kit/i18n/translation_catalog.hpp"

#include <array>

namespace wenlo_kit {

std::string_view language_tag(CatalogLanguage language) {
  // Indexed by the enum's value, so the order must match CatalogLanguage; a value out of range
  // gives "en".
  static constexpr std::array<std::string_view, kCatalogLanguageCount> kTags{
      "en", "zh-CN", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt", "ru"};
  const auto i = static_cast<std::size_t>(language);
  return i < kTags.size() ? kTags[i] : kTags[0];
}

// The scan is linear and the first match wins if a key is listed twice.
std::optional<std::string_view> catalog_table_lookup(std::span<const CatalogEntry> entries, std::string_view key) {
  for (const CatalogEntry& e : entries) {
    // Length first: most keys differ in length, and then no byte is compared.
    if (e.key.size() == key.size() && e.key == key) return e.text;
  }
  return std::nullopt;
}

std::string_view translate(const TranslationCatalog& catalog, std::string_view key) {
  if (catalog.language != CatalogLanguage::English) {
    for (const CatalogOverlay& overlay : catalog.overlays) {
      if (overlay.language != catalog.language) continue;
      if (auto text = catalog_table_lookup(overlay.entries, key)) return *text;
      break;
    }
  }
  if (auto text = catalog_table_lookup(catalog.base, key)) return *text;
  // This view refers to the caller's own characters, so it lasts only as long as the key does.
  return key;
}

}  // namespace wenlo_kit
