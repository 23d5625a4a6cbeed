/*
 * Paints the score view in a headless rig and searches the shapes of the last frame for what
 * should be there. A test changes the project, model or view state, calls rig.frame(), then picks
 * shapes by text, font, colour or size and compares them with score_palette and the view's own
 * layout. The finders at the top read whichever frame was painted last, so a change shows up in
 * them after another frame. Layout positions need rig.origin() added before they match painted
 * ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "score_fixture.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views::score;
using wenlo_kit::Color32;
using wenlo_kit::TextShape;

// Uses the same key as Rig::frame, the Orange accent with both flags false. With another key the
// expected colours could differ from those the view paints.
wenlo_kit::Theme theme_of(bool dark) {
  using wenlo_kit::ThemePreference;
  return wenlo_kit::Theme::from_key(wenlo_kit::make_theme_key(
      wenlo_kit::KitAccent::Orange, dark ? ThemePreference::Dark : ThemePreference::Light, false, false), std::nullopt);
}

std::vector<const TextShape*> texts(const ScoreRig& rig, const std::string& text) {
  std::vector<const TextShape*> out;
  for (const auto* t : rig.harness.last().shapes<TextShape>()) {
    if (t->layout->text == text) out.push_back(t);
  }
  return out;
}

// The measure numbers painted, in order.
std::vector<std::pair<std::uint64_t, Color32>> measure_numbers(const ScoreRig& rig) {
  std::vector<std::pair<std::uint64_t, Color32>> out;
  for (const auto* t : rig.harness.last().shapes<TextShape>()) {
    const std::string& s = t->layout->text;
    // Measure numbers are told apart by their font and by being digits throughout. The empty test
    // is needed because all_of is true for an empty string, on which stoull would throw. Taking
    // unsigned char keeps the bytes of non-ASCII text within the range isdigit accepts.
    if (t->layout->font == wenlo_kit::FontId::monospace(9.5f) && !s.empty() &&
        std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
      out.emplace_back(std::stoull(s), t->color);
    }
  }
  return out;
}

bool is_notehead(const std::string& s) {
  for (char32_t c : {0xE0A3, 0xE0A4, 0xE0A9, 0xE0DB}) {
    if (s == glyph_text(c)) return true;
  }
  return false;
}

TEST(ScorePalette, IvoryInBothThemesOtherwiseTheTheme) {
  for (bool dark : {true, false}) {
    const wenlo_kit::Theme theme = theme_of(dark);
    // With the flag set, paper, ink and line colours are fixed whatever the theme. The playing
    // measure's tint still takes the theme's accent, and dark is false even under the dark theme.
    const ScorePalette ivory = score_palette(theme, true);
    EXPECT_EQ(ivory.paper, Color32::from_rgb(251, 248, 240));
    EXPECT_EQ(ivory.ink, Color32::from_rgb(24, 27, 34));
    EXPECT_EQ(ivory.staff_line, Color32::from_rgb(138, 134, 126));
    EXPECT_EQ(ivory.beat_line, wenlo_kit::color::with_alpha(Color32::from_rgb(120, 114, 102), 0x22));
    EXPECT_EQ(ivory.playing_measure, wenlo_kit::color::with_alpha(theme.accent, 0x1A));
    EXPECT_FALSE(ivory.dark);

    const ScorePalette matched = score_palette(theme, false);
    EXPECT_EQ(matched.paper, dark ? Color32::from_rgb(18, 22, 30) : Color32::from_rgb(255, 255, 255));
    EXPECT_EQ(matched.ink, dark ? Color32::from_rgb(236, 241, 248) : Color32::from_rgb(22, 26, 34));
    EXPECT_EQ(matched.bar_line, dark ? Color32::from_rgb(122, 136, 158) : Color32::from_rgb(76, 82, 94));
    EXPECT_EQ(matched.rule, theme.border);
    EXPECT_EQ(matched.accent, theme.accent);
    EXPECT_EQ(matched.playing_measure, wenlo_kit::color::with_alpha(theme.accent, dark ? 0x16 : 0x14));
    EXPECT_EQ(matched.dark, dark);
  }
}

TEST(ScorePaint, IvoryPaperFillsThePageInBothThemes) {
  for (bool dark : {true, false}) {
    ScoreRig rig({1000.0f, 420.0f}, dark);
    rig.model.paper_style = tolvane_app_core::PaperStyle::StudioIvory;
    rig.frame();
    bool found = false;
    for (const auto* r : rig.harness.last().shapes<wenlo_kit::RectShape>()) {
      found |= r->fill == Color32::from_rgb(251, 248, 240) && r->rect.width() == rig.layout().page_width;
    }
    EXPECT_TRUE(found) << dark;
  }
}

// With no score the view lays out eight placeholder measures. Hint and title choose their language
// separately: language 2 shares the hint of language 1 but has its own title, and language 5 pairs
// the English hint with a German title.
TEST(ScorePaint, PlaceholderHintTitleAndNoPlayhead) {
  struct Case {
    std::uint8_t language;
    const char* hint;
  };
  const Case cases[] = {
      {0, "Double-click any bar to write drum notes · or drop an audio file anywhere"},
      {1, "双击任意小节直接写鼓点 · 或拖入音频文件随时开始转谱"},
      {2, "双击任意小节直接写鼓点 · 或拖入音频文件随时开始转谱"},
      {5, "Double-click any bar to write drum notes · or drop an audio file anywhere"},
  };
  for (const auto& c : cases) {
    ScoreRig rig;
    rig.project.score.reset();
    rig.project.playing = true;
    rig.project.playback_position_ms = 2500;
    rig.model.language = c.language;
    rig.frame();
    EXPECT_EQ(texts(rig, c.hint).size(), 1u) << int(c.language);
    EXPECT_EQ(rig.layout().measures.size(), 8u);
    EXPECT_EQ(rig.state.layout_cache.revision, -1);
    const ScorePalette palette = score_palette(theme_of(true), false);
    // The title is the view's name in the muted ink; no measure is lit and no playhead drawn.
    const auto title = texts(rig, c.language == 0 ? "Drum Score" : (c.language == 1 ? "鼓谱" : (c.language == 2 ? "鼓譜" : "Schlagzeugnoten")));
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->color, palette.ink_muted);
    for (const auto& [number, color] : measure_numbers(rig)) EXPECT_EQ(color, palette.ink_muted) << number;
    // The playhead is recognised by its stroke width of 1.6, as in the playing test below, which
    // expects exactly one.
    for (const auto* l : rig.harness.last().shapes<wenlo_kit::LineShape>()) EXPECT_NE(l->stroke.width, 1.6f);
  }
  // The explore button opens the demo. The hint strip holds its line and the button only, so
  // the placeholder staff starts right under it.
  ScoreRig rig;
  rig.project.score.reset();
  rig.frame();
  const auto hint = texts(rig, cases[0].hint);
  ASSERT_EQ(hint.size(), 1u);
  // Larger backgrounds may also contain the hint, so the lowest of the wide rectangles around it
  // is taken as the strip. If none matches, 1e9 remains and the check below fails.
  float strip = 1e9f;
  for (const auto* r : rig.harness.last().shapes<wenlo_kit::RectShape>()) {
    if (r->rect.contains(hint[0]->pos) && r->rect.width() > 300) strip = std::min(strip, r->rect.height());
  }
  EXPECT_LT(strip, 48.0f);
  const auto* explore = rig.harness.last().access_labelled("Try Demo Groove");
  ASSERT_NE(explore, nullptr);
  rig.harness.click(explore->rect.center());
  rig.frame();
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"OpenDemo"}));
}

TEST(ScorePaint, BlankTitleShowsTheViewNameInInk) {
  ScoreRig rig;
  rig.project.score->title = "  ";
  rig.frame();
  const auto title = texts(rig, "Drum Score");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0]->color, score_palette(theme_of(true), false).ink);
  EXPECT_EQ(texts(rig, "= 120").size(), 1u);
}

TEST(ScorePaint, LedgerLineOnlyForTheCrash) {
  ScoreRig rig;
  DrumScore s = DrumScore::new_empty("Cymbals", 120.0f, 1);
  s.events = {hit("c", 0, DrumKitPiece::Crash), hit("h", 500, DrumKitPiece::ClosedHat),
              hit("r", 1000, DrumKitPiece::Ride), hit("p", 1500, DrumKitPiece::PedalHat)};
  rig.project.score = s;
  rig.frame();
  const float b = rig.layout().metrics.staff_space;
  const ScorePalette palette = score_palette(theme_of(true), false);
  std::vector<const wenlo_kit::LineShape*> ledgers;
  for (const auto* l : rig.harness.last().shapes<wenlo_kit::LineShape>()) {
    // Ledger lines share the staff lines' colour, so their length of 1.9 staff spaces tells them
    // apart.
    if (l->stroke.color == palette.staff_line && l->a.y == l->b.y && std::abs(l->b.x - l->a.x - 1.9f * b) < 0.01f) {
      ledgers.push_back(l);
    }
  }
  ASSERT_EQ(ledgers.size(), 1u);
  const auto crash = rig.at_note("c");
  EXPECT_NEAR((ledgers[0]->a.x + ledgers[0]->b.x) / 2.0f, crash.x, 0.01f);
  EXPECT_NEAR(ledgers[0]->a.y, rig.origin().y + staff_position_y(rig.measure(0), 10, b), 0.01f);
}

TEST(ScorePaint, PlayingLightsOneMeasureWithItsNumberInAccent) {
  ScoreRig rig;
  DrumScore s = DrumScore::new_empty("Eight", 120.0f, 8);
  rig.project.score = s;
  rig.project.playback_position_ms = 4500;  // measure 3
  const ScorePalette palette = score_palette(theme_of(true), false);
  for (bool playing : {true, false}) {
    rig.project.playing = playing;
    rig.frame();
    int lit = 0;
    for (const auto* r : rig.harness.last().shapes<wenlo_kit::RectShape>()) lit += r->fill == palette.playing_measure;
    EXPECT_EQ(lit, playing ? 1 : 0);
    const auto numbers = measure_numbers(rig);
    ASSERT_FALSE(numbers.empty());
    for (const auto& [number, color] : numbers) {
      // At 2000 ms a bar, 4500 ms is 500 ms into the third. Once playback stops, number 3 has to
      // return to the muted ink.
      EXPECT_EQ(color, playing && number == 3 ? palette.accent : palette.ink_muted) << number;
    }
    // The playhead stays either way.
    int heads = 0;
    for (const auto* l : rig.harness.last().shapes<wenlo_kit::LineShape>()) heads += l->stroke.width == 1.6f;
    EXPECT_EQ(heads, 1);
  }
}

TEST(ScorePaint, APickupBarHasNoNumberAndATripletShowsItsThree) {
  ScoreRig rig;
  DrumScore s = DrumScore::new_empty("Pickup", 120.0f, 2);
  // Bar 1 starts at 1500 ms and a bar lasts 2000 ms, so the notes at 1000 and 1250 belong to the
  // bar before it. The three from 1500 split a 500 ms beat into steps of about 167 ms, which makes
  // the triplet.
  s.bar_one_ms = 1500;
  s.events = {hit("p0", 1000, DrumKitPiece::Snare), hit("p1", 1250, DrumKitPiece::Snare),
              hit("t0", 1500, DrumKitPiece::Snare), hit("t1", 1667, DrumKitPiece::Snare),
              hit("t2", 1833, DrumKitPiece::Snare), hit("q", 2500, DrumKitPiece::Snare)};
  rig.project.score = s;
  rig.frame();
  ASSERT_EQ(rig.layout().measures.size(), 2u);
  const auto numbers = measure_numbers(rig);
  // Two measures are laid out but one number is painted: index 1 carries number 1 and the pickup
  // at index 0 has none. So the text "3" found below cannot be a measure number.
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0].first, 1u);
  const auto threes = texts(rig, "3");
  ASSERT_EQ(threes.size(), 1u);
  const auto& tuplets = rig.measure(1).tuplets;
  ASSERT_EQ(tuplets.size(), 1u);
  EXPECT_EQ(threes[0]->layout->font.family, wenlo_kit::FontFamily::Emphasis);
  // The tuplet's ends are in layout coordinates. A text's pos is its left edge, so half its width
  // is added to get its centre.
  const float centre = rig.origin().x + (tuplets[0].x1 + tuplets[0].x2) / 2.0f;
  EXPECT_NEAR(threes[0]->pos.x + threes[0]->layout->width() / 2.0f, centre, 0.5f);
  // Playing the silence before the pickup lights no bar; playing the pickup lights it.
  const ScorePalette palette = score_palette(theme_of(true), false);
  rig.project.playing = true;
  for (const auto& [position, lit] : {std::pair{400u, 0}, std::pair{1200u, 1}}) {
    rig.project.playback_position_ms = position;
    rig.frame();
    int count = 0;
    for (const auto* r : rig.harness.last().shapes<wenlo_kit::RectShape>()) count += r->fill == palette.playing_measure;
    EXPECT_EQ(count, lit) << position;
  }
}

TEST(ScorePaint, SelectedGhostNoteInAccent) {
  ScoreRig rig;
  const ScorePalette palette = score_palette(theme_of(true), false);
  const auto head_colors = [&] {
    std::vector<Color32> out;
    for (const auto* t : rig.harness.last().shapes<TextShape>()) {
      if (is_notehead(t->layout->text)) out.push_back(t->color);
    }
    return out;
  };
  rig.frame();
  // s3 is the only ghost note: muted; every other note is tinted, none is accent.
  auto colors = head_colors();
  ASSERT_EQ(colors.size(), 16u);
  EXPECT_EQ(std::count(colors.begin(), colors.end(), palette.ink_muted), 1);
  EXPECT_EQ(std::count(colors.begin(), colors.end(), palette.accent), 0);

  // Selection goes by event id. It wins over the ghost note's own colour: the muted count falls
  // from 1 to 0 while the accent count rises from 0 to 1.
  rig.state.selection = {"s3"};
  rig.frame();
  colors = head_colors();
  EXPECT_EQ(std::count(colors.begin(), colors.end(), palette.ink_muted), 0);
  EXPECT_EQ(std::count(colors.begin(), colors.end(), palette.accent), 1);
  // Its halo: a disc and a ring in the accent.
  int halos = 0;
  for (const auto* c : rig.harness.last().shapes<wenlo_kit::CircleShape>()) {
    halos += c->stroke.color == palette.accent && std::abs(c->radius - 0.92f * rig.layout().metrics.staff_space) < 0.01f;
  }
  EXPECT_EQ(halos, 1);
}

TEST(ScorePaint, LongScorePaintsOnlySystemsNearTheView) {
  ScoreRig rig({1000.0f, 300.0f});
  DrumScore s = DrumScore::new_empty("Long", 120.0f, 500);
  rig.project.score = s;
  rig.frame();
  const auto& layout = rig.layout();
  ASSERT_EQ(layout.measures.size(), 500u);
  const auto expected = [&](float scroll, float height) {
    std::vector<std::uint64_t> out;
    for (const auto& sys : layout.systems) {
      // Systems within 40 of the view are painted too. Scrolled to 1000 with a height of 300, that
      // keeps a bottom of at least 960 and a top of at most 1340. If the view's margin changes,
      // this must follow.
      if (sys.bottom + 40.0f < scroll || sys.top - 40.0f > scroll + height) continue;
      for (auto m = sys.first_measure; m < sys.end_measure; ++m) out.push_back(m + 1);
    }
    return out;
  };
  const auto painted = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& [n, c] : measure_numbers(rig)) out.push_back(n);
    return out;
  };
  EXPECT_EQ(painted(), expected(0.0f, 300.0f));
  EXPECT_LE(painted().size(), 12u);

  // Scrolled far down: only the systems there.
  rig.project.playback_position_ms = 200 * 2000 + 10;
  // The first frame sees the jump in position; the second lets the painted numbers and
  // score_scroll_y describe the same settled offset.
  rig.frame();
  rig.frame();
  const float scroll = rig.views().score_scroll_y;
  EXPECT_GT(scroll, 1000.0f);
  const auto numbers = painted();
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers, expected(scroll, 300.0f));
  // 400010 / 2000 leaves 200 whole bars behind, so the current measure is number 201 and must be
  // in view.
  EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), 201u) != numbers.end());
}

}  // namespace
