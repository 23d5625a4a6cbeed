/*
 * Works out which catalog language the system asks for. system_ui_languages collects locale names
 * from the environment in order of preference, first_supported_language walks them, and
 * detect_system_locale turns each name into a language or nullopt, with Chinese settled separately
 * by script or region.
 */
#include "wenlo_kit/i18n/locale.hpp"

#include <algorithm>
#include <cstdlib>

#include "base_core/ascii_text.hpp"

namespace wenlo_kit {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
using base_core::is_ascii_digit;

bool all_alpha(std::string_view s) { return std::all_of(s.begin(), s.end(), is_alpha); }

// Picks the script for a name whose first subtag is "zh"; the subtags must already be lower case.
// Script is tested where it stands before any region, so zh-hant-cn is Traditional, while
// zh-yue-hk skips "yue" and is Traditional through "hk". Plain "zh" is Simplified.
std::optional<CatalogLanguage> chinese_variant(const std::vector<std::string>& subtags) {
  std::size_t i = 1;
  // Extended language subtags (zh-yue, zh-cmn) say nothing about the script.
  while (i < 4 && i < subtags.size() && subtags[i].size() == 3 && all_alpha(subtags[i])) ++i;
  if (i >= subtags.size()) return CatalogLanguage::SimplifiedChinese;
  const std::string& s = subtags[i];
  if (s.size() == 2) {
    const bool traditional = s == "tw" || s == "hk" || s == "mo";
    return traditional ? CatalogLanguage::TraditionalChinese : CatalogLanguage::SimplifiedChinese;
  }
  if (s.size() == 4) {
    if (s == "hans") return CatalogLanguage::SimplifiedChinese;
    if (s == "hant") return CatalogLanguage::TraditionalChinese;
    // Four letters form a script subtag, so zh-latn matches neither catalog; four characters with
    // a digit are not a script and fall back to Simplified.
    if (all_alpha(s)) return std::nullopt;  // another script
    return CatalogLanguage::SimplifiedChinese;
  }
  return CatalogLanguage::SimplifiedChinese;
}

}  // namespace

std::optional<CatalogLanguage> detect_system_locale(std::string_view text) {
  text = base_core::trim(text);
  // Drops the encoding and modifier of a POSIX name: "zh_TW.UTF-8" becomes "zh_TW", then "zh-tw"
  // below, and ends as Traditional Chinese.
  if (auto cut = text.find_first_of(".@"); cut != std::string_view::npos) text = base_core::trim(text.substr(0, cut));
  std::string lower = base_core::ascii_lower(text);
  std::replace(lower.begin(), lower.end(), '_', '-');
  // This must follow the cut above, so that "C.UTF-8" also counts as the C locale.
  if (lower == "c" || lower == "posix") return CatalogLanguage::English;

  std::vector<std::string> subtags;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dash = lower.find('-', start);
    subtags.push_back(lower.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  // One malformed subtag rejects the whole name. Empty text yields a single empty subtag and fails
  // here too, as does a doubled or trailing dash.
  for (const auto& s : subtags) {
    if (s.empty() || s.size() > 8) return std::nullopt;
    if (!std::all_of(s.begin(), s.end(), [](char c) { return is_alpha(c) || is_ascii_digit(c); })) return std::nullopt;
  }
  const std::string& first = subtags.front();
  if (first.size() != 2 || !all_alpha(first)) return std::nullopt;
  if (first == "zh") return chinese_variant(subtags);
  static constexpr std::pair<std::string_view, CatalogLanguage> kLanguages[] = {
      {"en", CatalogLanguage::English}, {"ja", CatalogLanguage::Japanese}, {"ko", CatalogLanguage::Korean},
      {"de", CatalogLanguage::German},  {"fr", CatalogLanguage::French},   {"es", CatalogLanguage::Spanish},
      {"pt", CatalogLanguage::Portuguese}, {"ru", CatalogLanguage::Russian},
  };
  for (const auto& [code, language] : kLanguages) {
    if (first == code) return language;
  }
  return std::nullopt;
}

// The lookup is passed in, so callers can supply their own environment. It may return null, which
// counts the same as an empty value.
std::vector<std::string> system_ui_languages(const std::function<const char*(const char*)>& getenv) {
  std::vector<std::string> names;
  auto value = [&](const char* name) -> std::string_view {
    const char* v = getenv(name);
    return v == nullptr ? std::string_view{} : std::string_view(v);
  };
  if (std::string_view list = value("LANGUAGE"); !list.empty()) {
    std::size_t start = 0;
    // The bound is inclusive because start may equal the size after a trailing colon. Empty items
    // are skipped, so "de::fr" gives "de" and "fr".
    while (start <= list.size()) {
      const std::size_t colon = std::min(list.find(':', start), list.size());
      if (colon > start) names.emplace_back(list.substr(start, colon - start));
      start = colon + 1;
    }
    // A list with at least one name is the whole answer; if it held nothing but colons, the
    // variables below are tried.
    if (!names.empty()) return names;
  }
  // The first non-empty variable wins and the later ones are not read.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::string_view v = value(name); !v.empty()) {
      names.emplace_back(v);
      break;
    }
  }
  return names;
}

std::vector<std::string> system_ui_languages() {
  return system_ui_languages([](const char* name) { return std::getenv(name); });
}

namespace i18n {

// Unsupported names are passed over, so {"it", "fr"} gives French.
std::optional<CatalogLanguage> first_supported_language(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (auto language = detect_system_locale(name)) return language;
  }
  return std::nullopt;
}

}  // namespace i18n
}  // namespace wenlo_kit
