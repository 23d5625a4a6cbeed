/*
 * Checks how locale names become catalog languages, first one name at a time, then from the
 * environment variables that hold them. The second test chains two steps: the variables give a
 * list of names, and the first supported name in it wins. No result means that nothing matched,
 * which differs from a match with English.
 */
#include <gtest/gtest.h>

#include <map>

#include "wenlo_kit/i18n/locale.hpp"

using namespace wenlo_kit;

TEST(DetectSystemLocale, MapsTagsAndLocaleNames) {
  using L = CatalogLanguage;
  // Spaces around the name, the encoding and the modifier are dropped. For Chinese a script
  // outranks the region: zh-Hans-HK is Simplified though zh_HK is Traditional, and zh-Latn matches
  // nothing. Regions such as 419 leave Simplified. An empty, overlong or ill-formed subtag rejects
  // the whole name, even after a supported language.
  struct Case {
    const char* text;
    std::optional<L> expected;
  } cases[] = {
      {"de_AT.UTF-8", L::German},        {"de-DE", L::German},
      {"zh-Hant-TW", L::TraditionalChinese}, {"zh-TW", L::TraditionalChinese},
      {"zh-yue-HK", L::TraditionalChinese}, {"zh_HK.UTF-8", L::TraditionalChinese},
      {"zh-CN", L::SimplifiedChinese},   {"zh", L::SimplifiedChinese},
      {"zh-Hans-HK", L::SimplifiedChinese}, {"zh-Latn", std::nullopt},
      {"zh-419", L::SimplifiedChinese},  {"zh-2000", L::SimplifiedChinese},
      {"POSIX", L::English},             {"posix", L::English},
      {"C.UTF-8", L::English},           {"c", L::English},
      {"  fr_CA.utf8@euro ", L::French}, {"sr@latin", std::nullopt},
      {"eng", std::nullopt},             {"en--US", std::nullopt},
      {"", std::nullopt},                {"pt_BR", L::Portuguese},
      {"ru-RU", L::Russian},             {"ja_JP.eucJP", L::Japanese},
      {"ko-KR", L::Korean},              {"es-419", L::Spanish},
      {"en-a!b", std::nullopt},          {"de-verylongsubtag", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_system_locale(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SystemUiLanguages, LanguageListFirstThenTheLocaleVariables) {
  using Env = std::map<std::string, std::string>;
  // LC_ALL comes before LC_MESSAGES, and that before LANG. A LANGUAGE of ":" names nothing, so
  // LANG is read; "C" does count as a name, and hides the Japanese LANG.
  struct Case {
    Env env;
    std::optional<CatalogLanguage> expected;
  } cases[] = {
      {{{"LANGUAGE", "sv:fi:ru"}}, CatalogLanguage::Russian},
      {{{"LANGUAGE", "sv"}}, std::nullopt},
      // LANGUAGE alone decides when it is set, as gettext does.
      {{{"LANGUAGE", "sv"}, {"LANG", "de_DE.UTF-8"}}, std::nullopt},
      {{{"LANGUAGE", ":"}, {"LANG", "de_DE.UTF-8"}}, CatalogLanguage::German},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ja_JP"}}, CatalogLanguage::French},
      {{{"LC_MESSAGES", "de_DE"}, {"LANG", "ja_JP"}}, CatalogLanguage::German},
      {{{"LANG", "ja_JP.UTF-8"}}, CatalogLanguage::Japanese},
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, CatalogLanguage::English},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The lookup is passed in, so the cases don't touch the real environment. It answers as getenv
    // does, with null for an unset variable; the pointers stay good because the case outlives the
    // call.
    auto names = system_ui_languages([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // An empty list and a list of unsupported names both give no result; the printed size tells
    // them apart.
    EXPECT_EQ(i18n::first_supported_language(names), c.expected) << names.size();
  }
}
