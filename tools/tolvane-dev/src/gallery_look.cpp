// Gallery page "look": the theme's swatches, the three Inter weights, CJK text, Bravura
// noteheads, the ten "Close" texts and the surface painters, under the theme, accent, density,
// motion and language the options choose.
#include <array>
#include <string>

#include "gallery.hpp"
#include "imgui.h"
#include "wenlo_kit/components/chip.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/locale.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

// The defaults match what the page shows without options: blue, dark, full motion, comfortable and
// English.
struct LookOptions {
  ThemeKey key = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);
  CatalogLanguage language = CatalogLanguage::English;
};

using tolvane_dev::gallery_option;

// kit-gallery has checked each value against the page's choices.
LookOptions read_options() {
  LookOptions o;
  const std::string theme = gallery_option("--theme").value_or("dark");
  // "system" is passed on as a preference of its own, so whether the page ends up light or dark is
  // settled when the theme is applied, not here.
  const ThemePreference preference = theme == "light"    ? ThemePreference::Light
                                     : theme == "system" ? ThemePreference::System
                                                         : ThemePreference::Dark;
  const std::string accent = gallery_option("--accent").value_or("blue");
  // A chain of comparisons that ends in blue, which is therefore both the default and the result
  // for a text not listed.
  const KitAccent kit_accent = accent == "teal"       ? KitAccent::Teal
                               : accent == "orange"   ? KitAccent::Orange
                               : accent == "graphite" ? KitAccent::Graphite
                                                      : KitAccent::Blue;
  const bool compact = gallery_option("--density").value_or("comfortable") == "compact";
  o.key = make_theme_key(kit_accent, preference, gallery_option("--reduced-motion").has_value(), !compact);
  // Without the option the English default stays; a tag that detect_system_locale gives no
  // language for leads to English as well.
  if (auto v = gallery_option("--language")) o.language = detect_system_locale(*v).value_or(CatalogLanguage::English);
  return o;
}

// The order sets the places in the grid of close_texts, which fills its two columns row by row.
constexpr std::array<CatalogLanguage, 10> kLanguages{CatalogLanguage::English,
                                                     CatalogLanguage::SimplifiedChinese,
                                                     CatalogLanguage::TraditionalChinese,
                                                     CatalogLanguage::Japanese,
                                                     CatalogLanguage::Korean,
                                                     CatalogLanguage::German,
                                                     CatalogLanguage::French,
                                                     CatalogLanguage::Spanish,
                                                     CatalogLanguage::Portuguese,
                                                     CatalogLanguage::Russian};

// Sizes this page draws at, baked before its first picture.
constexpr std::array<std::pair<FontFamily, float>, 8> kPageFonts{{
    {FontFamily::Proportional, 11},
    {FontFamily::Proportional, 13},
    {FontFamily::Proportional, 15},
    {FontFamily::Button, 13},
    {FontFamily::Emphasis, 13},
    {FontFamily::Emphasis, 22},
    {FontFamily::Music, 40},
    {FontFamily::Proportional, 12},
}};

// Prepares a context that has no font library yet and otherwise does nothing. Both font
// registrations come before the sizes are resolved, since the list includes the music family. The
// language is set only on this path.
void install_once(Context& ctx, const LookOptions& o) {
  if (ctx.fonts().library() != nullptr) return;
  register_fonts(ctx);
  register_score_music_font(ctx);
  i18n::window::set_language(ctx, o.language);
  // The list names the family first while a font id takes the size first, hence the swap. A new
  // size or family drawn on this page belongs in kPageFonts too, so that it is ready for the first
  // picture.
  for (const auto& [family, size] : kPageFonts) ctx.fonts().resolve({size, family});
}

// A titled card; returns the area below the title.
Rect card(Painter& p, const Theme& t, const Rect& r, std::string_view title) {
  // The shadow goes first so that the card's surface covers its inner part and only the rim
  // outside remains.
  paint::shadow_if_visible(p, r, CornerRadius::same(12), theme::elevation_shadow(t.dark, 1));
  p.rect(r, CornerRadius::same(12), t.surface, Stroke{1, t.border}, StrokeKind::Inside);
  p.text(r.min + Vec2{16, 12}, Align2::left_top(), std::string(title), {13, FontFamily::Emphasis}, t.text);
  // Leaves 16 at the sides, 40 at the top for the title and 14 at the bottom: a card of 612 by 180
  // gives an area of 580 by 126. Callers draw inside this area, but nothing clips them to it.
  return Rect{r.min + Vec2{16, 40}, r.max - Vec2{16, 14}};
}

void swatches(Painter& p, const Theme& t, const Rect& area) {
  const std::pair<const char*, Color32> colors[] = {
      {"bg", t.bg},
      {"bg_raised", t.bg_raised},
      {"surface", t.surface},
      {"text", t.text},
      {"text_muted", t.text_muted},
      {"border", t.border},
      {"accent", t.accent},
      {"accent_strong", t.accent_strong},
      {"on_accent", t.on_accent},
      {"accent_tint", t.accent_tint},
      {"surface_alt", t.surface_alt},
      {"danger", t.danger},
      {"success", t.success},
      {"warning", t.warning},
  };
  constexpr int kPerRow = 7;
  // Seven swatches and the six gaps of 8 between them fill the width: an area 580 wide gives (580
  // - 48) / 7 = 76.
  const float w = (area.width() - 8 * (kPerRow - 1)) / kPerRow;
  // The bound is the number of entries in colors and must change with it. Entry 9 lands in column
  // 2 of the second row, at x 168 and y 62 for swatches 76 wide.
  for (int i = 0; i < 14; ++i) {
    const Vec2 at = area.min + Vec2{(w + 8) * static_cast<float>(i % kPerRow), 62.0f * static_cast<float>(i / kPerRow)};
    const Rect swatch = Rect::from_min_size(at, {w, 34});
    // The hairline keeps the edge visible where the swatch has the same colour as the card, as
    // "surface" does.
    p.rect(swatch, CornerRadius::same(6), colors[i].second, Stroke{1, t.hairline()}, StrokeKind::Inside);
    p.text(at + Vec2{0, 38}, Align2::left_top(), colors[i].first, FontId::proportional(11), t.text_muted);
  }
}

// Draws three rows at a pitch of 44, which together take 132 of the 136 that a card 190 high
// leaves inside.
void type_samples(Painter& p, const Theme& t, const Rect& area) {
  float y = area.min.y;
  const std::tuple<FontId, const char*, const char*> rows[] = {
      {FontId::proportional(15), "Inter Regular 400", "Drum transcription, tempo 120.3 BPM"},
      {{15, FontFamily::Button}, "Inter Medium 500 (buttons)", "Export PDF · Open Song Audio…"},
      {{15, FontFamily::Emphasis}, "Inter SemiBold 600 (headings)", "Groove grid and score"},
  };
  for (const auto& [font, name, sample] : rows) {
    p.text({area.min.x, y}, Align2::left_top(), name, FontId::proportional(11), t.text_muted);
    p.text({area.min.x, y + 15}, Align2::left_top(), sample, font, t.text);
    // The Chinese, Japanese and Korean words use the same font id as the Latin sample, so the row
    // shows how the two sit side by side. The fixed offset of 300 keeps them aligned in all three
    // rows.
    p.text({area.min.x + 300, y + 15}, Align2::left_top(), "关闭 關閉 閉じる 닫기", font, t.text);
    y += 44;
  }
}

void noteheads(Painter& p, const Theme& t, const Rect& area) {
  // A five-line staff with the percussion clef, black, half and whole noteheads, an x head,
  // a quarter rest and an eighth flag; music sizes are em sizes, so 40 makes a 10 px space.
  constexpr float kSize = 40, kSpace = kSize / 4;
  const float middle = area.min.y + 46;
  for (int i = -2; i <= 2; ++i) {
    const float y = middle + kSpace * static_cast<float>(i);
    p.line_segment({area.min.x, y}, {area.max.x, y}, Stroke{1, t.text_muted});
  }
  const char* glyphs[] = {"\uE069", "\uE0A4", "\uE0A3", "\uE0A2", "\uE0A9", "\uE4E5", "\uE240"};
  float x = area.min.x + 10;
  for (const char* g : glyphs) {
    auto glyph = p.layout(g, {kSize, FontFamily::Music}, t.text);
    // SMuFL glyphs sit on their baseline: put it on the middle line.
    const float ascent =
        glyph->im_font != nullptr ? glyph->im_font->Ascent * glyph->draw_size / glyph->im_font->FontSize : 0;
    // Read before the layout is moved into the paint call, because the step to the next glyph
    // still needs it.
    const float width = glyph->width();
    p.text_layout({x, middle - ascent}, std::move(glyph));
    x += width + 26;
  }
}

// Looks the same key up in each listed language, independent of the language of the page.
void close_texts(Painter& p, const Theme& t, const Rect& area) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    // Even entries go left and odd ones right: entry 7 is in the right column, fourth row, 78
    // below the top.
    const Vec2 at =
        area.min + Vec2{static_cast<float>(i % 2) * (area.width() * 0.5f), static_cast<float>(i / 2) * 26.0f};
    p.text(at, Align2::left_top(), std::string(language_tag(kLanguages[i])), FontId::proportional(11), t.text_muted);
    // Starts 52 to the right to clear the language tag, and 2 higher because its text is larger
    // than the tag's.
    p.text(at + Vec2{52, -2}, Align2::left_top(), std::string(i18n::kit_translate(kLanguages[i], "window.close")),
           {13, FontFamily::Button}, t.text);
  }
}

void painters(Painter& p, const Theme& t, const Rect& area) {
  // Four slots with three gaps of 8 fill the width, so an area 580 wide gives slots of 139. The
  // elevation samples take the first three and the field the fourth.
  const float w = (area.width() - 24) / 4;
  for (std::uint8_t level = 0; level < 3; ++level) {
    const Rect r = Rect::from_min_size(area.min + Vec2{(w + 8) * level, 6}, {w, 56});
    // Painted before the box for the same reason as in card: the box must cover the inner part of
    // the shadow.
    paint::shadow_if_visible(p, r, CornerRadius::same(8), theme::elevation_shadow(t.dark, level));
    p.rect_filled(r, CornerRadius::same(8), t.bg_raised);
    p.text(r.center(), Align2::center_center(), "elevation " + std::to_string(level), FontId::proportional(12),
           t.text_muted);
  }
  const Rect field = Rect::from_min_size(area.min + Vec2{(w + 8) * 3, 16}, {w, 32});
  const Color32 base = t.dark ? color::mix(t.surface, t.surface_alt, 0.72f) : t.surface;
  // Builds the field in layers from the bottom up: fill, highlight, outline, text. A dark theme
  // gets a slight gradient towards base, while a light one uses base for both ends and so looks
  // flat.
  paint::gradient_rounded_rect(p, field, CornerRadius::same(6),
                               t.dark ? GradientPair{color::shade(base, false, 0.04f), base} : vec2_splat(base));
  // White at alpha 14 on dark and 80 on light, since the same strength would stand out far more on
  // a dark fill.
  paint::top_highlight(p, field, CornerRadius::same(6),
                       Color32::from_rgba_unmultiplied(255, 255, 255, t.dark ? 14 : 80));
  paint::double_outline(p, field, CornerRadius::same(6), t.accent);
  p.text(field.min + Vec2{10, 16}, Align2::left_center(),
         std::string(i18n::kit_translate(CatalogLanguage::English, "select.prompt")), FontId::proportional(13),
         t.text_muted);

  // The lower strip is split at the middle of the four slots: with slots of 139 the gradient is
  // 274 wide and the drop zone starts at 282, which leaves the usual gap of 8.
  const Rect wash = Rect::from_min_size(area.min + Vec2{0, 80}, {area.width(), 100});
  const Color32 top = color::mix(t.accent, t.surface, 0.35f);
  paint::gradient_rounded_rect(p, Rect::from_min_size(wash.min, {w * 2 - 4, 100}), CornerRadius::same(10),
                               {top, t.accent});
  drop_zone::paint_overlay(p, Rect{wash.min + Vec2{w * 2 + 4, 0}, wash.max}, CornerRadius::same(14), t.dark, t.accent,
                           "Drop a song or a drum MIDI file");
}

// Lays the chips in a row that is centred vertically in the card. Each chip shows a different
// feature: dot, selection, removal or icon with Chinese text. The results are ignored, so pressing
// remove takes no chip away.
void chips(Ui& ui, const Theme& t, const Rect& area) {
  UiBuilder b;
  b.max_rect = area;
  b.layout = Layout::left_to_right(Align::Center);
  Ui row(ui, b);
  const std::optional<Color32> kick_dot = t.accent;
  remove_chip_ui(row, Chip{.dot = kick_dot, .label = "Kick"});
  remove_chip_ui(row, Chip{.label = "Snare", .selected = true});
  remove_chip_ui(row, Chip{.label = "Ride bell", .remove_tooltip = "Remove", .removable = true});
  remove_chip_ui(row, Chip{.label = "关闭", .icon = icon::kClose});
}

// Draws one frame in a fixed order: options, fonts and language, theme, background, headings, then
// the cards. All but the chips are painted without widgets, so only they need the ui itself.
void look_page(Ui& ui) {
  const LookOptions o = read_options();
  Context& ctx = ui.ctx();
  install_once(ctx, o);
  const Theme t = theme::apply_key_to_ui(o.key, ui);
  // Read from the context after install_once has set it, so the labels follow the context's
  // current language and not the option directly.
  const CatalogLanguage lang = i18n::window::current_language(ctx);
  auto tr = [lang](std::string_view key) { return std::string(i18n::kit_translate(lang, key)); };

  Painter p = ui.painter();
  const Rect screen = ui.max_rect();
  p.rect_filled(screen, CornerRadius{}, t.bg);
  // Describes the applied theme and not the options, so with "--theme system" it names the
  // appearance in use.
  const std::string mode = tr(t.dark ? "appearance.dark" : "appearance.light") + " · " +
                           tr(t.comfortable ? "density.comfortable" : "density.compact");
  p.text({24, 18}, Align2::left_top(), tr("appearance.label"), {22, FontFamily::Emphasis}, t.text);
  p.text({24, 48}, Align2::left_top(), mode, FontId::proportional(13), t.text_muted);

  const float gap = 16, left = 24, top = 76;
  const float col = (screen.width() - 2 * left - gap) * 0.5f;
  // The card is an argument of the call, so its frame and title are painted before the contents
  // that go on top of them.
  swatches(p, t, card(p, t, Rect::from_min_size({left, top}, {col, 180}), tr("appearance.label")));
  type_samples(p, t, card(p, t, Rect::from_min_size({left, top + 180 + gap}, {col, 190}), "Inter · Noto Sans CJK"));
  // 386 is the sum of the two card heights above and the gap between them, 180 + 16 + 190, so this
  // card starts at 478. It has to change along with those heights.
  noteheads(p, t, card(p, t, Rect::from_min_size({left, top + 386 + gap}, {col, 130}), "score-music · Bravura"));
  close_texts(p, t, card(p, t, Rect::from_min_size({left + col + gap, top}, {col, 180}), tr("language.label")));
  const Rect paint_area = card(p, t, Rect::from_min_size({left + col + gap, top + 180 + gap}, {col, 254}), "Surfaces");
  painters(p, t, paint_area);
  // Likewise, 450 is 180 + 16 + 254, which puts the last card of the right column at 542.
  chips(ui, t, card(p, t, Rect::from_min_size({left + col + gap, top + 450 + gap}, {col, 86}), "Chips"));
}

// Adds the page to the gallery when the program's static objects are built. The first choice in
// each list is the value read_options falls back to. The texts must match those it compares with,
// or a listed choice would quietly show the default.
const tolvane_dev::GalleryPage kLook(
    "look", look_page,
    {{"--theme", false, {"dark", "light", "system"}},
     {"--accent", false, {"blue", "teal", "orange", "graphite"}},
     {"--density", false, {"comfortable", "compact"}},
     {"--reduced-motion", true},
     {"--language", false, {"en", "zh-CN", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt", "ru"}}});

}  // namespace
