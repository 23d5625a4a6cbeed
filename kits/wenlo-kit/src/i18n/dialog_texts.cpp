/*
 * Serves the dialog texts in two forms: as a struct with one member per text for direct use, and
 * as a catalog of key and text pairs. Both come from the same per-language tables. The catalog
 * form pairs kKeys with entries() purely by position, so the key list, the member list and the
 * language order have to be kept in step.
 */
#include "wenlo_kit/i18n/dialog_texts.hpp"

#include <array>
#include <vector>

#include "dialog_text_tables.hpp"
#include "wenlo_kit/i18n/language.hpp"

namespace wenlo_kit {

namespace {

// The catalog keys, in table order.
constexpr std::array<std::string_view, DialogTexts::kCount> kKeys{
    "dialog.close",
    "dialog.cancel",
    "dialog.confirm",
    "dialog.save",
    "dialog.discard",
    "dialog.copy",
    "dialog.copied",
    "dialog.retry",
    "dialog.clear",
    "dialog.search",
    "dialog.no_results",
    "dialog.open_folder",
    "dialog.reveal_logs",
    "dialog.dont_ask_again",
    "dialog.about_product",
    "dialog.version",
    "dialog.build",
    "dialog.platform",
    "dialog.official_release",
    "dialog.copy_info",
    "dialog.notices",
    "dialog.shortcuts",
    "dialog.website",
    "dialog.privacy_policy",
    "dialog.copyright",
    "dialog.save_before_closing",
    "dialog.save_before_opening",
    "dialog.save_before_new",
    "dialog.save_before_switching",
    "dialog.edits_lost",
    "dialog.workspace_unsaved",
    "dialog.save_and_close",
    "dialog.save_and_continue",
    "dialog.save_as",
    "dialog.discard_changes",
    "dialog.keep_editing",
    "dialog.saving_changes",
    "dialog.unsaved",
    "dialog.recent",
    "dialog.clear_recent",
    "dialog.try_demo",
    "dialog.start_blank",
    "dialog.show_on_launch",
    "dialog.drop_hint",
    "dialog.shortcuts_title",
    "dialog.shortcuts_subtitle",
    "dialog.filter_shortcuts",
    "dialog.no_shortcuts_match",
    "dialog.elapsed",
    "dialog.cancelling",
    "dialog.working",
    "dialog.notices_title",
    "dialog.notices_subtitle",
    "dialog.filter_licenses",
    "dialog.copy_notices",
    "dialog.name_required",
    "dialog.max_length",
    "dialog.delete_permanently",
    "dialog.delete_item",
    "dialog.replace_existing",
    "dialog.replace",
    "dialog.reset_defaults",
    "dialog.reset",
    "dialog.clear_content",
    "dialog.clear_confirm",
    "dialog.type_to_confirm",
    "dialog.something_wrong",
    "dialog.technical_details",
    "dialog.copy_diagnostics",
};

// CatalogLanguage order.
const std::array<const DialogTexts*, kCatalogLanguageCount> kTables{
    &dialog_tables::kEnglish, &dialog_tables::kSimplifiedChinese, &dialog_tables::kTraditionalChinese,
    &dialog_tables::kJapanese, &dialog_tables::kKorean, &dialog_tables::kGerman, &dialog_tables::kFrench,
    &dialog_tables::kSpanish, &dialog_tables::kPortuguese, &dialog_tables::kRussian};

using EntryTable = std::array<CatalogEntry, DialogTexts::kCount>;

// Built on the first call and kept for the life of the program. Waiting until then avoids reading
// the language tables, which are defined elsewhere, while this file's own globals are being set
// up. C++ makes the initialisation of a local static thread-safe.
const std::array<EntryTable, kCatalogLanguageCount>& entry_tables() {
  static const auto tables = [] {
    std::array<EntryTable, kCatalogLanguageCount> t{};
    for (std::size_t l = 0; l < kCatalogLanguageCount; ++l) {
      const auto texts = kTables[l]->entries();
      // Key i is joined to text i with nothing to check that they belong together.
      for (std::size_t i = 0; i < DialogTexts::kCount; ++i) t[l][i] = CatalogEntry{kKeys[i], texts[i]};
    }
    return t;
  }();
  return tables;
}

// Holds the languages other than English. The rows come from entry_tables(), whose static storage
// outlives any catalog that refers to them.
const std::array<CatalogOverlay, kCatalogLanguageCount - 1>& overlays() {
  static const auto list = [] {
    std::array<CatalogOverlay, kCatalogLanguageCount - 1> o{};
    for (std::size_t l = 1; l < kCatalogLanguageCount; ++l) {
      // English has no overlay, so each language sits one slot lower: German is table 5 and goes
      // to slot 4.
      o[l - 1] = CatalogOverlay{entry_tables()[l], static_cast<CatalogLanguage>(l)};
    }
    return o;
  }();
  return list;
}

}  // namespace

// The order must match kKeys. Swapping two members still compiles but puts each text under the
// other's key, and leaving one out shifts the rest and ends the array with an empty text. A new
// text therefore needs its member, its key and its place here, along with a new kCount.
std::array<std::string_view, DialogTexts::kCount> DialogTexts::entries() const {
  return {close, cancel, confirm, save, discard, copy, copied, retry, clear, search, no_results, open_folder, reveal_logs, dont_ask_again, about_product, version, build, platform, official_release, copy_info, notices, shortcuts, website, privacy_policy, copyright, save_before_closing, save_before_opening, save_before_new, save_before_switching, edits_lost, workspace_unsaved, save_and_close, save_and_continue, save_as, discard_changes, keep_editing, saving_changes, unsaved, recent, clear_recent, try_demo, start_blank, show_on_launch, drop_hint, shortcuts_title, shortcuts_subtitle, filter_shortcuts, no_shortcuts_match, elapsed, cancelling, working, notices_title, notices_subtitle, filter_licenses, copy_notices, name_required, max_length, delete_permanently, delete_item, replace_existing, replace, reset_defaults, reset, clear_content, clear_confirm, type_to_confirm, something_wrong, technical_details, copy_diagnostics};
}

const DialogTexts& dialog_texts(CatalogLanguage language) {
  const auto i = static_cast<std::size_t>(language);
  // A value outside the known languages falls back to English, so the lookup never reads past the
  // table. A negative value becomes a huge index in the cast and takes the same path.
  return *kTables[i < kCatalogLanguageCount ? i : 0];
}

// Looks the language up on each call, so a text fetched again after a language change comes from
// the new table. A reference kept from before still points to the old one.
const DialogTexts& dialog_texts(const Context& ctx) {
  return dialog_texts(i18n::window::current_language(ctx));
}

// The base is English whatever language is asked for; the argument only records the choice in the
// catalog, which carries all the overlays.
TranslationCatalog dialog_texts_catalog(CatalogLanguage language) {
  return TranslationCatalog{entry_tables()[0], overlays(), language};
}

}  // namespace wenlo_kit
