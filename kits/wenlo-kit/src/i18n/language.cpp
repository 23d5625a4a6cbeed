/*
 * Keeps the interface language in the context's memory under two ids: one for the language in use,
 * one for the persistent tag of an explicit choice. init_language fills the first from the second
 * or from the system's languages, set_language writes both, and label lookups read the first.
 */
#include "wenlo_kit/i18n/language.hpp"

#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/locale.hpp"

namespace wenlo_kit {
namespace {

WidgetId active_id() {
  static const WidgetId id = WidgetId::from_string(kActiveLanguageId);
  return id;
}

WidgetId selection_id() {
  static const WidgetId id = WidgetId::from_string(kLanguageSelectionId);
  return id;
}

}  // namespace

TranslationCatalog kit_catalog(const Context& ctx) { return kit_catalog(i18n::window::current_language(ctx)); }

namespace i18n {

std::string_view window_label(const Context& ctx, std::string_view key) {
  return kit_translate(window::current_language(ctx), key);
}

void init_language(Context& ctx) { init_language(ctx, system_ui_languages()); }

void init_language(Context& ctx, const std::vector<std::string>& system_languages) {
  std::optional<CatalogLanguage> language;
  // The stored tag goes through the same parser as system names, so what language_tag writes must
  // stay readable there: "zh-Hant" comes back as Traditional Chinese. A tag it can't read falls
  // through to the system list.
  if (auto stored = ctx.memory().get_persistent<std::string>(selection_id())) {
    language = detect_system_locale(*stored);
  }
  if (!language) language = first_supported_language(system_languages);
  // The persistent entry is left alone, so a language taken from the system is not saved as a
  // choice.
  ctx.memory().put<std::optional<CatalogLanguage>>(active_id(), language.value_or(CatalogLanguage::English));
}

namespace window {

CatalogLanguage current_language(const Context& ctx) {
  // The first value_or covers a missing entry, the second an entry that holds no language.
  return ctx.memory().get<std::optional<CatalogLanguage>>(active_id()).value_or(std::nullopt).value_or(
      CatalogLanguage::English);
}

void set_language(Context& ctx, CatalogLanguage language) {
  ctx.memory().put_persistent<std::string>(selection_id(), std::string(language_tag(language)));
  ctx.memory().put<std::optional<CatalogLanguage>>(active_id(), language);
  ctx.request_repaint();
}

}  // namespace window
}  // namespace i18n
}  // namespace wenlo_kit
