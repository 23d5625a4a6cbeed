// kit-theme KEY: the kit theme a key selects. kit-catalog [--check]: the kit's texts in ten
// languages, or their faults. kit-fonts: the registered font families and what they draw.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "command.hpp"
#include "font_core/cjk_font.hpp"
#include "json_core/write.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/i18n/catalog_check.hpp"
#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/paint/font_library.hpp"
#include "wenlo_kit/theme/desktop_theme.hpp"

namespace {

using json_core::Value;
using namespace wenlo_kit;

// "#rrggbb", or "#rrggbbaa" (stored, premultiplied channels) when not opaque.
Value color_json(Color32 c) {
  // The longer form takes nine characters and a terminator, which fits the 16 bytes with room to
  // spare.
  char buf[16];
  if (c.is_opaque()) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  } else {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  }
  return Value::string(buf);
}

// Flattens a theme for printing: each colour goes under its field name as a hex string, and the
// three switches follow as booleans. A new colour in Theme shows up in the output only once it is
// added to this table.
Value theme_json(const Theme& t) {
  Value v = Value::object();
  const std::pair<const char*, Color32> colors[] = {
      {"bg", t.bg},           {"bg_raised", t.bg_raised},     {"surface", t.surface},
      {"text", t.text},       {"text_muted", t.text_muted},   {"border", t.border},
      {"accent", t.accent},   {"accent_strong", t.accent_strong}, {"on_accent", t.on_accent},
      {"accent_tint", t.accent_tint}, {"surface_alt", t.surface_alt}, {"danger", t.danger},
      {"success", t.success}, {"warning", t.warning},
  };
  for (const auto& [name, c] : colors) v.push(name, color_json(c));
  v.push("reduced_motion", Value::boolean(t.reduced_motion));
  v.push("dark", Value::boolean(t.dark));
  v.push("comfortable", Value::boolean(t.comfortable));
  return v;
}

// Accepts decimal, or hexadecimal after 0x or 0X, so "31" and "0x1F" both give 31. A leading zero
// does not mean octal: "010" is ten. The result is empty for text that is not wholly a number or
// does not fit in 32 bits.
std::optional<std::uint32_t> parse_key(const std::string& text) {
  int base = 10;
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    base = 16;
    // from_chars does not understand the prefix itself; left in place, "0x1F" would be read as 0
    // and stop at the x.
    digits.remove_prefix(2);
  }
  std::uint32_t key = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), key, base);
  // Requiring end to reach the last character rejects trailing text such as "12z". A bare "0x"
  // leaves no digits, and 4294967296 is reported through ec as out of range.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return key;
}

// Returns 2 for bad arguments and 1 when the output could not be written; the other commands keep
// the same convention.
int kit_theme(std::span<const std::string> args) {
  const char* usage = "usage: tolvane-dev kit-theme KEY [--desktop dark|light|none]\n";
  if (args.empty()) {
    std::cerr << usage;
    return 2;
  }
  auto key = parse_key(args[0]);
  if (!key) {
    std::cerr << "not a theme key: " << args[0] << "\n" << usage;
    return 2;
  }
  std::optional<ThemeMode> desktop;
  // Kept apart from desktop because "--desktop none" leaves desktop empty, yet must still stop the
  // real desktop from being queried.
  bool asked = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // A trailing --desktop with no value fails the second test and falls through to the usage
    // message, so args[++i] stays in range.
    if (args[i] == "--desktop" && i + 1 < args.size()) {
      const std::string& d = args[++i];
      if (d == "dark") {
        desktop = ThemeMode::Dark;
      } else if (d == "light") {
        desktop = ThemeMode::Light;
      } else if (d != "none") {
        std::cerr << usage;
        return 2;
      }
      asked = true;
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  // Only the System preference looks at the desktop, and then only when not told.
  if (!asked && key_preference(*key) == static_cast<std::uint8_t>(ThemePreference::System)) {
    // The result may still be empty, which is then printed as "none".
    desktop = query_desktop_theme(default_desktop_theme_probe());
  }
  Value v = Value::object();
  v.push("key", Value::u64(*key));
  v.push("accent", Value::u64(key_accent(*key)));
  v.push("preference", Value::u64(key_preference(*key)));
  // The emptiness test has to come first, since the second condition dereferences the optional.
  v.push("desktop", Value::string(!desktop ? "none" : *desktop == ThemeMode::Dark ? "dark" : "light"));
  // Built from the same desktop value printed above, so the output shows both the inputs and the
  // colours they led to.
  v.push("theme", theme_json(Theme::from_key(*key, desktop)));
  std::cout << json_core::write_pretty(v) << "\n";
  return std::cout ? 0 : 1;
}

// A headless context with the kit's fonts baked at the body, button and heading sizes.
std::unique_ptr<Context> context_with_fonts() {
  auto ctx = std::make_unique<Context>();
  // The look goes in before any font is resolved. The callers read only fonts and styles from this
  // context, not the blue accent or dark preference in the key.
  install_look(*ctx, make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true));
  for (FontFamily f : {FontFamily::Proportional, FontFamily::Button, FontFamily::Emphasis}) ctx->fonts().resolve({14, f});
  // Runs one frame with no input and an empty interface; callers look at the fonts, library and
  // style only after it.
  ctx->run_frame(RawInput{}, [](Ui&) {});
  return ctx;
}

// Without arguments it prints key by key the text in each language; with --check it prints the
// faults and turns them into the exit status.
int kit_catalog_command(std::span<const std::string> args) {
  const bool check = args.size() == 1 && args[0] == "--check";
  if (!args.empty() && !check) {
    std::cerr << "usage: tolvane-dev kit-catalog [--check]\n";
    return 2;
  }
  // In the listing the base entries supply only the keys; the texts, English included, come from
  // kit_translate.
  const TranslationCatalog catalog = kit_catalog(CatalogLanguage::English);
  if (!check) {
    Value entries = Value::object();
    for (const CatalogEntry& e : catalog.base) {
      Value texts = Value::object();
      for (std::size_t l = 0; l < kCatalogLanguageCount; ++l) {
        // The cast relies on the languages being numbered from 0 to kCatalogLanguageCount - 1
        // without gaps.
        const auto language = static_cast<CatalogLanguage>(l);
        texts.push(std::string(language_tag(language)), Value::string(std::string(i18n::kit_translate(language, e.key))));
      }
      entries.push(std::string(e.key), std::move(texts));
    }
    std::cout << json_core::write_pretty(entries) << "\n";
    return std::cout ? 0 : 1;
  }
  auto ctx = context_with_fonts();
  // A character passes only if all three text families have it, because one missing glyph in any
  // of them ends the search. The lambda refers to ctx, which must outlive both checks below.
  const auto drawable = [&](char32_t c) {
    for (FontFamily f : {FontFamily::Proportional, FontFamily::Button, FontFamily::Emphasis}) {
      if (!fonts::has_glyph(ctx->fonts(), f, c)) return false;
    }
    return true;
  };
  // The dialogs' built-in texts are checked with the catalog.
  auto faults = check_catalog(catalog, drawable);
  const TranslationCatalog dialogs = dialog_texts_catalog();
  for (CatalogFault& f : check_catalog(dialogs, drawable)) faults.push_back(std::move(f));
  Value list = Value::array();
  for (const CatalogFault& f : faults) {
    Value o = Value::object();
    o.push("kind", Value::string(std::string(to_string(f.kind))));
    o.push("language", Value::string(std::string(language_tag(f.language))));
    o.push("key", Value::string(f.key));
    o.push("detail", Value::string(f.detail));
    list.push(std::move(o));
  }
  Value v = Value::object();
  v.push("languages", Value::u64(kCatalogLanguageCount));
  // The two key counts stay separate although the faults of both catalogs share one list, catalog
  // first and dialogs after.
  v.push("keys", Value::u64(catalog.base.size()));
  v.push("dialogTexts", Value::u64(dialogs.base.size()));
  v.push("faults", std::move(list));
  std::cout << json_core::write_pretty(v) << "\n";
  // The report is printed even when faults are found; the status of 1 lets a script notice them
  // without reading the JSON.
  return faults.empty() && std::cout ? 0 : 1;
}

int kit_fonts(std::span<const std::string> args) {
  if (!args.empty()) {
    std::cerr << "usage: tolvane-dev kit-fonts\n";
    return 2;
  }
  auto ctx = context_with_fonts();
  // A reference into the context, so ctx has to stay alive until the report is built.
  const FontLibrary& library = *ctx->fonts().library();
  // Serves twice: as the list of families to report, and further down to turn a text style's
  // family into the same printed name.
  static constexpr std::pair<FontFamily, const char*> kFamilies[] = {
      {FontFamily::Proportional, "proportional"}, {FontFamily::Monospace, "monospace"},
      {FontFamily::Button, "wenlo-button"},       {FontFamily::Emphasis, "wenlo-emphasis"},
      {FontFamily::Music, "score-music"},
  };
  Value families = Value::object();
  for (const auto& [family, name] : kFamilies) {
    Value fonts = Value::array();
    for (const std::string& font : library.family(family)) {
      // A family may name a font that has no source in the library. It is still listed, with 0
      // bytes and face 0, so the gap is visible.
      const FontSource* s = library.find(font);
      Value o = Value::object();
      o.push("name", Value::string(font));
      o.push("bytes", Value::u64(s != nullptr ? s->bytes.size() : 0));
      o.push("face", Value::u64(s != nullptr ? s->face_index : 0));
      fonts.push(std::move(o));
    }
    Value sizes = Value::array();
    // The library keeps baked sizes for all families in one list, so each family picks out its
    // own.
    for (const auto& b : library.baked()) {
      if (b.family == family) sizes.push(Value::f32(b.size));
    }
    Value f = Value::object();
    f.push("fonts", std::move(fonts));
    f.push("baked_sizes", std::move(sizes));
    // One common Chinese character stands as the probe for CJK coverage; it does not prove that
    // every ideograph is present.
    f.push("draws_cjk", Value::boolean(fonts::has_glyph(ctx->fonts(), family, U'关')));
    families.push(name, std::move(f));
  }
  const font_core::CjkFont& cjk = font_core::cjk_font();
  Value c = Value::object();
  c.push("source", Value::string(cjk.source.string()));
  c.push("bytes", Value::u64(cjk.bytes.size()));
  c.push("face", Value::u64(cjk.face_index));
  Value v = Value::object();
  v.push("families", std::move(families));
  v.push("cjk", std::move(c));
  // The lambda is called on the spot, which keeps its helpers local while building the value in
  // place.
  v.push("text_styles", [&] {
    Value t = Value::object();
    const KitStyle& style = *ctx->style();
    static constexpr std::pair<TextStyle, const char*> kStyles[] = {
        {TextStyle::Small, "small"}, {TextStyle::Body, "body"}, {TextStyle::Monospace, "monospace"},
        {TextStyle::Button, "button"}, {TextStyle::Heading, "heading"}};
    for (const auto& [s, name] : kStyles) {
      Value o = Value::object();
      o.push("size", Value::f32(style.font(s).size));
      for (const auto& [family, fname] : kFamilies) {
        // A style whose family is missing from kFamilies gets a size but no "family" entry.
        if (family == style.font(s).family) o.push("family", Value::string(fname));
      }
      t.push(name, std::move(o));
    }
    return t;
  }());
  std::cout << json_core::write_pretty(v) << "\n";
  return std::cout ? 0 : 1;
}

// These constants are constructed during static initialisation, each tying a command name and its
// usage text to a handler.
const tolvane_dev::Registration reg_theme{"kit-theme", "kit-theme KEY [--desktop dark|light|none]", &kit_theme};
const tolvane_dev::Registration reg_catalog{"kit-catalog", "kit-catalog [--check]", &kit_catalog_command};
const tolvane_dev::Registration reg_fonts{"kit-fonts", "kit-fonts", &kit_fonts};

}  // namespace
