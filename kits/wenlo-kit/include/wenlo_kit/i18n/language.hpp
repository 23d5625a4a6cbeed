#pragma once
// The language the kit translates into, kept in toolkit memory.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

inline constexpr std::string_view kActiveLanguageId = "wenlo.language.active";
inline constexpr std::string_view kLanguageSelectionId = "wenlo.language.selection";

// The kit catalog in the active language (English while none is set).
TranslationCatalog kit_catalog(const Context& ctx);

namespace i18n {

// The kit text of a window-control key in the active language.
std::string_view window_label(const Context& ctx, std::string_view key);

// The start-up language: the stored selection, else the first preferred UI language the kit
// has, else English; made active without being recorded as a selection.
void init_language(Context& ctx);
void init_language(Context& ctx, const std::vector<std::string>& system_languages);

namespace window {

CatalogLanguage current_language(const Context& ctx);
// Records the user's choice, makes it active and asks for a repaint.
void set_language(Context& ctx, CatalogLanguage language);

}  // namespace window
}  // namespace i18n
}  // namespace wenlo_kit
