/*
 * Checks a translation catalog and returns every fault found instead of stopping at the first.
 * English is checked by itself, then each other language row by row against it, with check_text()
 * judging the single texts.
 */
#include "wenlo_kit/i18n/catalog_check.hpp"

#include <algorithm>
#include <cstdio>

namespace wenlo_kit {
namespace {

std::string code_point_name(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// An empty text ends the check, since its missing placeholders would only repeat the same fault.
// English is compared with itself, so it cannot fail on placeholders.
void check_text(CatalogLanguage language, const CatalogEntry& entry, std::string_view english,
                const std::function<bool(char32_t)>& has_glyph, std::vector<CatalogFault>& faults) {
  const std::string key(entry.key);
  if (entry.text.empty()) {
    faults.push_back({CatalogFaultKind::Empty, language, key, "empty text"});
    return;
  }
  if (placeholder_names(entry.text) != placeholder_names(english)) {
    faults.push_back({CatalogFaultKind::Placeholder, language, key, std::string(entry.text)});
  }
  for (char32_t c : decode_utf8(entry.text)) {
    // The replacement character marks bytes that did not decode; one written literally in a text
    // is reported too.
    if (c == 0xFFFD) {
      faults.push_back({CatalogFaultKind::Glyph, language, key, "invalid UTF-8"});
    } else if (has_glyph && !has_glyph(c)) {
      faults.push_back({CatalogFaultKind::Glyph, language, key, "no glyph for " + code_point_name(c)});
    }
  }
}

}  // namespace

std::string_view to_string(CatalogFaultKind kind) {
  switch (kind) {
    case CatalogFaultKind::Missing: return "missing";
    case CatalogFaultKind::Empty: return "empty";
    case CatalogFaultKind::Placeholder: return "placeholder";
    case CatalogFaultKind::Glyph: return "glyph";
  }
  return "missing";
}

// The result is sorted and free of duplicates, so a translation may reorder or repeat
// placeholders: "{n} of {total}, {n}" gives n and total. An opening brace that is never closed
// ends the scan.
std::vector<std::string> placeholder_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t open = text.find('{');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(text.substr(open + 1, close - open - 1));
    open = text.find('{', close + 1);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<CatalogFault> check_catalog(const TranslationCatalog& catalog,
                                        const std::function<bool(char32_t)>& has_glyph) {
  std::vector<CatalogFault> faults;
  for (const CatalogEntry& e : catalog.base) check_text(CatalogLanguage::English, e, e.text, has_glyph, faults);
  // Starts at 1 because language 0 is English, the base.
  for (std::size_t l = 1; l < kCatalogLanguageCount; ++l) {
    const auto language = static_cast<CatalogLanguage>(l);
    auto overlay = std::find_if(catalog.overlays.begin(), catalog.overlays.end(),
                                [&](const CatalogOverlay& o) { return o.language == language; });
    if (overlay == catalog.overlays.end()) {
      // A language without an overlay gets this one fault, not one per key.
      faults.push_back({CatalogFaultKind::Missing, language, "", "no overlay"});
      continue;
    }
    // Same keys in the same order as English: a shifted row would show another key's text.
    for (std::size_t i = 0; i < catalog.base.size(); ++i) {
      const CatalogEntry& base = catalog.base[i];
      // Rows are compared by position, so one left-out entry also faults the rows after it, and
      // the last base row reports "no entry".
      if (i >= overlay->entries.size() || overlay->entries[i].key != base.key) {
        faults.push_back({CatalogFaultKind::Missing, language, std::string(base.key),
                          i >= overlay->entries.size() ? "no entry" : "found " + std::string(overlay->entries[i].key)});
        continue;
      }
      check_text(language, overlay->entries[i], base.text, has_glyph, faults);
    }
    // Rows beyond the English table have no counterpart and are reported by their own key.
    for (std::size_t i = catalog.base.size(); i < overlay->entries.size(); ++i) {
      faults.push_back({CatalogFaultKind::Missing, language, std::string(overlay->entries[i].key), "not in English"});
    }
  }
  return faults;
}

}  // namespace wenlo_kit
