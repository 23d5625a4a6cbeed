#pragma once
// The application catalog's tables: English first, one overlay per other language, each with
// every key, in the same order.
#include <array>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace tolvane_views::app_tables {

using wenlo_kit::CatalogEntry;

inline constexpr std::size_t kAppKeyCount = 12;

extern const std::array<CatalogEntry, kAppKeyCount> kEnglish;
extern const std::array<CatalogEntry, kAppKeyCount> kSimplifiedChinese;
extern const std::array<CatalogEntry, kAppKeyCount> kTraditionalChinese;
extern const std::array<CatalogEntry, kAppKeyCount> kJapanese;
extern const std::array<CatalogEntry, kAppKeyCount> kKorean;
extern const std::array<CatalogEntry, kAppKeyCount> kGerman;
extern const std::array<CatalogEntry, kAppKeyCount> kFrench;
extern const std::array<CatalogEntry, kAppKeyCount> kSpanish;
extern const std::array<CatalogEntry, kAppKeyCount> kPortuguese;
extern const std::array<CatalogEntry, kAppKeyCount> kRussian;

}  // namespace tolvane_views::app_tables
