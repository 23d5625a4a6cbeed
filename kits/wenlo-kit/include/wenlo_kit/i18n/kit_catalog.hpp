#pragma once
// The kit's own texts in its ten languages.
#include <span>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit {

std::span<const CatalogEntry> kit_catalog_base();
std::span<const CatalogOverlay> kit_catalog_overlays();

// The kit's catalog looking up in `language`.
TranslationCatalog kit_catalog(CatalogLanguage language);

namespace i18n {

// translate() over the kit's tables, without building a catalog value.
std::string_view kit_translate(CatalogLanguage language, std::string_view key);

}  // namespace i18n
}  // namespace wenlo_kit
