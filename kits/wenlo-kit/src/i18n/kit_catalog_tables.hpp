#pragma once
// The kit's static tables: one per language, every one listing the same keys in the same order.
#include <array>
#include <cstddef>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit::kit_tables {

inline constexpr std::size_t kKitKeyCount = 119;

extern const std::array<CatalogEntry, kKitKeyCount> kEnglish;
extern const std::array<CatalogEntry, kKitKeyCount> kSimplifiedChinese;
extern const std::array<CatalogEntry, kKitKeyCount> kTraditionalChinese;
extern const std::array<CatalogEntry, kKitKeyCount> kJapanese;
extern const std::array<CatalogEntry, kKitKeyCount> kKorean;
extern const std::array<CatalogEntry, kKitKeyCount> kGerman;
extern const std::array<CatalogEntry, kKitKeyCount> kFrench;
extern const std::array<CatalogEntry, kKitKeyCount> kSpanish;
extern const std::array<CatalogEntry, kKitKeyCount> kPortuguese;
extern const std::array<CatalogEntry, kKitKeyCount> kRussian;

}  // namespace wenlo_kit::kit_tables
