#pragma once
// Key-to-text lookup over static tables: an English base and one overlay per other language.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace wenlo_kit {

enum class CatalogLanguage : std::uint8_t {
  English = 0,
  SimplifiedChinese = 1,
  TraditionalChinese = 2,
  Japanese = 3,
  Korean = 4,
  German = 5,
  French = 6,
  Spanish = 7,
  Portuguese = 8,
  Russian = 9,
};
inline constexpr std::size_t kCatalogLanguageCount = 10;
// Every language, in the order of their values.
inline constexpr std::array<CatalogLanguage, kCatalogLanguageCount> kCatalogLanguages{
    CatalogLanguage::English, CatalogLanguage::SimplifiedChinese, CatalogLanguage::TraditionalChinese,
    CatalogLanguage::Japanese, CatalogLanguage::Korean, CatalogLanguage::German, CatalogLanguage::French,
    CatalogLanguage::Spanish, CatalogLanguage::Portuguese, CatalogLanguage::Russian};
// The stored byte of an optional language that is absent.
inline constexpr std::uint8_t kNoLanguage = 10;

// "en", "zh-CN", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt", "ru".
std::string_view language_tag(CatalogLanguage language);

struct CatalogEntry {
  std::string_view key;
  std::string_view text;
};

struct CatalogOverlay {
  std::span<const CatalogEntry> entries;
  CatalogLanguage language;
};

struct TranslationCatalog {
  std::span<const CatalogEntry> base;
  std::span<const CatalogOverlay> overlays;
  CatalogLanguage language = CatalogLanguage::English;
};

// The first entry whose key has exactly these bytes.
std::optional<std::string_view> catalog_table_lookup(std::span<const CatalogEntry> entries, std::string_view key);

// The language's overlay text, else the English text, else the key itself. The result
// borrows from the tables or from `key`.
std::string_view translate(const TranslationCatalog& catalog, std::string_view key);

}  // namespace wenlo_kit
