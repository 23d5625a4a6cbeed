/*
 * Maps the stored language number to a catalog language and looks up interface texts with it.
 * Characters used outside the catalog are offered as a small catalog of their own.
 */
#include "tolvane_views/texts.hpp"

#include <array>

#include "tolvane_app_ui/labels.hpp"

namespace tolvane_views {
namespace {

// The toolbars' and the drop overlay's built-in Chinese texts are not in the catalog either.
constexpr std::array<wenlo_kit::CatalogEntry, 2> kSymbols{{
    {"symbols", "◀▶×·…"},
    {"workspace", "转谱 分离鼓轨 转谱前自动分离鼓轨 AI 检测灵敏度与量化强度 拖入音频文件或 .tolv 工程"},
}};

}  // namespace

// Numbers outside the known languages become English, so callers may pass a stored value
// unchecked.
wenlo_kit::CatalogLanguage catalog_language(std::uint8_t language) {
  return language < wenlo_kit::kCatalogLanguageCount ? static_cast<wenlo_kit::CatalogLanguage>(language)
                                                     : wenlo_kit::CatalogLanguage::English;
}

bool chinese(std::uint8_t language) {
  const auto l = catalog_language(language);
  return l == wenlo_kit::CatalogLanguage::SimplifiedChinese || l == wenlo_kit::CatalogLanguage::TraditionalChinese;
}

std::string_view app_text(std::uint8_t language, std::string_view key) {
  return wenlo_kit::translate(tolvane_app_ui::app_catalog(catalog_language(language)), key);
}

}  // namespace tolvane_views

namespace tolvane_views {

// kSymbols has static storage, so its entries remain valid for as long as the program runs.
wenlo_kit::TranslationCatalog symbol_glyphs() { return {kSymbols, {}, wenlo_kit::CatalogLanguage::English}; }

}  // namespace tolvane_views
