#pragma once
// The updater's own texts in the interface language, fixed at build time.
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit {
class Context;
}

namespace update_kit {

struct UpdateTexts {
  std::string_view title;               // dialog title and Help-menu row
  std::string_view automatic_label;     // the automatic-check switch
  std::string_view check_button;
  std::string_view checking_label;      // the checking bar
  std::string_view up_to_date;
  std::string_view new_version;         // row label of an offered or downloaded release
  std::string_view download_button;
  std::string_view downloading_label;   // the download bar
  std::string_view show_installer_button;
  std::string_view install_button;
  std::string_view installing_label;    // the installing bar
  std::string_view ready_message;       // the hand-off is armed
  std::string_view failed_message;      // failure and did-not-complete callouts
};

const UpdateTexts& update_texts(wenlo_kit::CatalogLanguage language);
// The texts of the window's interface language (English while none is stored).
const UpdateTexts& update_texts(const wenlo_kit::Context& ctx);

// Every language's texts as a catalog, so that their characters can be baked into the fonts.
const wenlo_kit::TranslationCatalog& update_text_catalog();

}  // namespace update_kit
