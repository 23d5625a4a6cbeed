#pragma once
// The application's own texts in its ten languages, looked up with the kit's translate().
#include <cstdint>
#include <span>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace tolvane_views {

std::span<const wenlo_kit::CatalogEntry> app_catalog_base();
std::span<const wenlo_kit::CatalogOverlay> app_catalog_overlays();

// The catalog looking up in the settings' language byte (0..9; anything else reads as English).
wenlo_kit::TranslationCatalog app_catalog(std::uint8_t language);
// translate() over the application's tables.
std::string_view app_text(std::uint8_t language, std::string_view key);

}  // namespace tolvane_views
