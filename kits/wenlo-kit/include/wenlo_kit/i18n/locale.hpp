#pragma once
// Which catalog language a locale name or language tag means, and the user's preferred ones.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit {

// de-DE, de_AT.UTF-8, zh-Hant-TW, C, POSIX, ...; nothing for a language the kit lacks.
std::optional<CatalogLanguage> detect_system_locale(std::string_view text);

// The preferred UI languages, most preferred first: the entries of LANGUAGE, else the first set
// one of LC_ALL, LC_MESSAGES, LANG (the order gettext reads them in).
std::vector<std::string> system_ui_languages();
std::vector<std::string> system_ui_languages(const std::function<const char*(const char*)>& getenv);

namespace i18n {

std::optional<CatalogLanguage> first_supported_language(const std::vector<std::string>& names);

}  // namespace i18n
}  // namespace wenlo_kit
