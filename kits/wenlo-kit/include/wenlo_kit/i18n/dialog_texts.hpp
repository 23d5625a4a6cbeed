#pragma once
// The built-in texts of the kit's dialogs, one table per language. Placeholders ("{product}",
// "{target}", "{query}", "{max}", "{token}") are filled by the dialog that shows the text.
#include <array>
#include <cstddef>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

struct DialogTexts {
  std::string_view close;
  std::string_view cancel;
  std::string_view confirm;
  std::string_view save;
  std::string_view discard;
  std::string_view copy;
  std::string_view copied;
  std::string_view retry;
  std::string_view clear;
  std::string_view search;
  std::string_view no_results;
  std::string_view open_folder;
  std::string_view reveal_logs;
  std::string_view dont_ask_again;
  std::string_view about_product;  // {product}
  std::string_view version;
  std::string_view build;
  std::string_view platform;
  std::string_view official_release;
  std::string_view copy_info;
  std::string_view notices;
  std::string_view shortcuts;
  std::string_view website;
  std::string_view privacy_policy;
  std::string_view copyright;
  std::string_view save_before_closing;    // {product}
  std::string_view save_before_opening;
  std::string_view save_before_new;
  std::string_view save_before_switching;  // {target}
  std::string_view edits_lost;
  std::string_view workspace_unsaved;
  std::string_view save_and_close;
  std::string_view save_and_continue;
  std::string_view save_as;
  std::string_view discard_changes;
  std::string_view keep_editing;
  std::string_view saving_changes;
  std::string_view unsaved;
  std::string_view recent;
  std::string_view clear_recent;
  std::string_view try_demo;
  std::string_view start_blank;
  std::string_view show_on_launch;
  std::string_view drop_hint;
  std::string_view shortcuts_title;
  std::string_view shortcuts_subtitle;
  std::string_view filter_shortcuts;
  std::string_view no_shortcuts_match;  // {query}
  std::string_view elapsed;
  std::string_view cancelling;
  std::string_view working;
  std::string_view notices_title;
  std::string_view notices_subtitle;
  std::string_view filter_licenses;
  std::string_view copy_notices;
  std::string_view name_required;
  std::string_view max_length;  // {max}
  std::string_view delete_permanently;
  std::string_view delete_item;
  std::string_view replace_existing;
  std::string_view replace;
  std::string_view reset_defaults;
  std::string_view reset;
  std::string_view clear_content;
  std::string_view clear_confirm;
  std::string_view type_to_confirm;  // {token}
  std::string_view something_wrong;
  std::string_view technical_details;
  std::string_view copy_diagnostics;

  static constexpr std::size_t kCount = 69;
  // The texts in table order.
  std::array<std::string_view, kCount> entries() const;
};

// The table of a language.
const DialogTexts& dialog_texts(CatalogLanguage language);
// The table of the active language; English while none is stored.
const DialogTexts& dialog_texts(const Context& ctx);

// The tables as a catalog (keys "dialog.<name>"), for the glyph baking and the catalog checks.
TranslationCatalog dialog_texts_catalog(CatalogLanguage language = CatalogLanguage::English);

}  // namespace wenlo_kit
