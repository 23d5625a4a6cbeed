/*
 * Runs the workspace page's views in a headless frame and checks what they paint, which labelled
 * controls they expose, what they write back into the UI state and which actions they emit. A test
 * wraps a view in a rig, edits the rig's model or state, calls frame() and reads harness.last(),
 * so an edit or click shows up only after the next frame. Colours are taken from the theme
 * captured while the view runs, which makes a first frame necessary before they can be used. The
 * split arithmetic is also checked directly, with no frame at all.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "tolvane_views/workspace/grid.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "views_fixture.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views::workspace;
using wenlo_kit::Rect;
using wenlo_kit::RectShape;
using wenlo_kit::Vec2;

// Wraps a view so that the theme it is drawn with can be read afterwards. The callback holds this
// rig's address, so a copied or moved rig would still write its theme into the original.
struct PageRig : Rig {
  template <class V>
  PageRig(V view, Vec2 size, bool dark = true)
      : Rig(
            [this, view](wenlo_kit::Ui& ui, const auto& model, auto& state, auto& actions) {
              theme = wenlo_kit::theme::of_ui(ui);
              view(ui, model, state, actions);
            },
            size, dark) {}
  wenlo_kit::Theme theme;

  // Matches the whole text of one shape, so a label painted in two pieces or with extra characters
  // does not count.
  bool shows_text(std::string_view text) const {
    for (auto* t : harness.last().shapes<wenlo_kit::TextShape>()) {
      if (t->layout->text == text) return true;
    }
    return false;
  }
  // The widest rectangle painted in `fill`.
  std::optional<Rect> widest_fill(wenlo_kit::Color32 fill) const {
    std::optional<Rect> best;
    for (auto* s : harness.last().shapes<RectShape>()) {
      // Colours must be equal exactly, so a tint has to be computed just as the view computes it.
      // The strict comparison keeps the first of two equally wide rectangles.
      if (s->fill == fill && (!best || s->rect.width() > best->width())) best = s->rect;
    }
    return best;
  }
};

TEST(InspectorStrip, TintedWhileSelectedHitsExist) {
  for (bool dark : {true, false}) {
    PageRig rig(inspector_strip, {900.0f, 120.0f}, dark);
    rig.frame();
    EXPECT_TRUE(rig.shows_text("120 BPM · 4/4 · 2 Bars · 16 Hits · 1/16"));
    const auto plain = rig.widest_fill(rig.theme.bg);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FLOAT_EQ(plain->width(), 900.0f);
    EXPECT_GE(plain->height(), 36.0f);  // 26 + 2 × 5

    // The label expected below is bar 1, beat 3.0: two beats of 500 ms at 120 BPM, or 1000 ms into
    // the score.
    rig.state.selection = {"k1"};
    rig.frame();
    EXPECT_TRUE(rig.shows_text("B1·3.0"));
    const auto tint = wenlo_kit::color::mix(rig.theme.bg, rig.theme.accent, dark ? 0.12f : 0.08f);
    const auto tinted = rig.widest_fill(tint);
    ASSERT_TRUE(tinted.has_value()) << dark;
    EXPECT_FLOAT_EQ(tinted->width(), 900.0f);

    // A selection whose hits are gone shows the overview again.
    rig.state.selection = {"gone"};
    rig.frame();
    // Looking for the tint rather than the plain background proves that the stale id no longer
    // counts as a selection.
    EXPECT_FALSE(rig.widest_fill(tint).has_value());
    EXPECT_TRUE(rig.shows_text("120 BPM · 4/4 · 2 Bars · 16 Hits · 1/16"));
  }
}

TEST(DockColumn, MixerInsideTenPointMarginsAtLeast240By180) {
  // The inner size is the dock less 10 points on each side, held to at least 220 × 160 (240 × 180
  // less the margins). So 356 × 300 gives 336 × 280, while 200 × 100 would give 180 × 80 and is
  // raised to 220 × 160.
  for (auto [size, inner] : {std::pair{Vec2{356.0f, 300.0f}, Vec2{336.0f, 280.0f}},
                             std::pair{Vec2{200.0f, 100.0f}, Vec2{220.0f, 160.0f}}}) {
    PageRig rig([](auto& ui, const auto& view, auto& state, auto& actions) {
      dock_column(ui, view, state, actions, wenlo_kit::theme::of_ui(ui));
    }, size);
    rig.frame();
    const auto* master = rig.harness.last().access_labelled("Master");
    ASSERT_NE(master, nullptr);
    // Starts from the empty rectangle so that the union covers just the controls' own bounds. The
    // assertion on "Master" above ensures there is at least one control to measure.
    Rect used = Rect::nothing();
    for (const auto& r : rig.harness.last().access) used = used.union_with(r.rect);
    EXPECT_GE(used.left(), rig.region.left() + 10.0f - 0.5f);
    EXPECT_GE(used.top(), rig.region.top() + 10.0f - 0.5f);
    // The strips fill the inner width (the mixer's own floor is 240).
    EXPECT_LE(used.right(), rig.region.left() + 10.0f + std::max(inner.x, 240.0f) + 0.5f) << size.x;
    // Guards against a mixer that stays within the margins but leaves the width unused: at 356 the
    // controls must reach past 296 and may end at 346.5, counted from the region's left.
    EXPECT_GT(used.right(), rig.region.left() + inner.x - 40.0f) << size.x;
  }
}

TEST(PageSplits, Geometry) {
  EXPECT_EQ(tolvane_views::page::dock_reset_width(680.0f), 312.0f);
  EXPECT_EQ(tolvane_views::page::dock_reset_width(1139.0f), 312.0f);
  EXPECT_EQ(tolvane_views::page::dock_reset_width(1140.0f), 356.0f);
  // A page area under 320 high still splits T = 312.
  const auto low = tolvane_views::page::score_split(200.0f, 0.56f);
  EXPECT_FLOAT_EQ(low.total, 312.0f);
  EXPECT_FLOAT_EQ(low.top_min, 0.45f * 312.0f);
  // The grid pane takes what the score's minimum leaves, up to the grid panel's 180.
  EXPECT_FLOAT_EQ(low.bottom_min, 312.0f - 0.45f * 312.0f);
  EXPECT_FLOAT_EQ(low.primary, 0.45f * 312.0f);
  // From T = 332 (a 340 pane, the least the waveform split leaves) the grid gets its 180 in full.
  const auto least = tolvane_views::page::score_split(340.0f, 0.56f);
  EXPECT_FLOAT_EQ(least.bottom_min, 180.0f);
  EXPECT_FLOAT_EQ(least.primary, 332.0f - 180.0f);
  // A stored 0.9 is drawn as 0.74 of T, within the pane minimums.
  EXPECT_FLOAT_EQ(tolvane_views::page::score_split(900.0f, 0.9f).primary, 0.74f * 892.0f);
  // 0.74 of 592 would be 438.08, but the grid pane needs 196 at this height, which caps the score
  // at 396. At 900 the same fraction leaves the grid 231.92, so there the fraction decides.
  EXPECT_FLOAT_EQ(tolvane_views::page::score_split(600.0f, 0.9f).primary, 592.0f - 196.0f);
  EXPECT_FLOAT_EQ(tolvane_views::page::score_split(900.0f, 0.1f).primary, 0.28f * 892.0f);
}

using PageView = void (*)(wenlo_kit::Ui&, const tolvane_app_core::ViewModel&, tolvane_app_core::UiState&,
                          tolvane_app_core::ActionList&);

// Gives the split the four-argument form a rig calls, filling in the theme from the running frame.
void grid_and_dock(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                   tolvane_app_core::ActionList& actions) {
  tolvane_views::page::grid_mixer_split(ui, view, state, actions, wenlo_kit::theme::of_ui(ui));
}

TEST(PageSplits, DockColumnFrom680AndItsResetWidth) {
  for (auto [width, dock, reset] : {std::tuple{679.0f, false, 0.0f}, std::tuple{680.0f, true, 312.0f},
                                    std::tuple{1139.0f, true, 312.0f}, std::tuple{1140.0f, true, 356.0f}}) {
    PageRig rig(grid_and_dock, {width, 420.0f});
    // Differs from both reset widths, 312 and 356, so a reset that did nothing would be noticed.
    rig.state.dock_width = 330.0f;
    rig.frame();
    EXPECT_EQ(rig.harness.last().access_labelled("Master") != nullptr, dock) << width;
    if (!dock) continue;
    // The dock takes its stored width at the right; the handle is the 8 points left of it.
    const float handle_x = rig.region.right() - 330.0f - 4.0f;
    const Vec2 handle{handle_x, rig.region.center().y};
    // Two clicks with a frame after each, and no clock advance between them, make the double-click
    // that resets the width.
    rig.harness.click(handle);
    rig.frame();
    rig.harness.click(handle);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.state.dock_width, reset) << width;
  }
}

TEST(PageSplits, ScoreFractionIsKeptInRange) {
  PageRig rig(
      [](auto& ui, const auto& view, auto& state, auto& actions) {
        tolvane_views::page::score_bottom_split(ui, view, state, actions, wenlo_kit::theme::of_ui(ui));
      },
      {1200.0f, 900.0f});
  // The view writes the limited fraction back into the state while it draws. At this height the
  // pane minimums are looser than 0.28 and 0.74, so the two limits show unaltered.
  rig.state.score_split = 0.9f;
  rig.frame();
  EXPECT_FLOAT_EQ(rig.state.score_split, 0.74f);
  rig.state.score_split = 0.05f;
  rig.frame();
  EXPECT_FLOAT_EQ(rig.state.score_split, 0.28f);
}

TEST(Page, WaveformCappedAndTheErrorCallout) {
  PageRig rig(tolvane_views::page::page_content, {1396.0f, 760.0f});
  rig.state.waveform_height = 300.0f;
  rig.frame();
  EXPECT_FLOAT_EQ(rig.state.waveform_height, 172.0f);
  // Without an error there must be no Dismiss control, otherwise finding one later would prove
  // nothing about the callout.
  EXPECT_EQ(rig.harness.last().access_labelled("Dismiss"), nullptr);

  const std::string error = "The file could not be read.";
  rig.model.error_text = error;
  rig.frame();
  const auto* dismiss = rig.harness.last().access_labelled("Dismiss");
  ASSERT_NE(dismiss, nullptr);
  const auto* play = rig.harness.last().access_labelled("Play");
  ASSERT_NE(play, nullptr);
  // Screen y grows downwards, so this places the callout below the row that holds Play.
  EXPECT_GT(dismiss->rect.top(), play->rect.bottom());
  rig.harness.click(dismiss->rect.center());
  rig.frame();
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"DismissError"}));
}

TEST(Page, AFullMixAnalysisWarnsInTheAppsLanguageWithWhereTheModelGoes) {
  PageRig rig(tolvane_views::page::page_content, {1396.0f, 760.0f});
  const std::string place = "/home/a/.local/share/tolvane/models/htdemucs-ft-drums/htdemucs_ft_drums.onnx";
  rig.model.full_mix_notice = place;
  // One rig serves all three languages, so the notice has to follow model.language from frame to
  // frame instead of keeping its first wording.
  for (const auto& [language, words] : std::vector<std::pair<std::uint8_t, std::string>>{
           {0, "The drums could not be separated, so the full mix was analysed"},
           {5, "Das Schlagzeug konnte nicht getrennt werden"},
           {1, "无法分离鼓轨"}}) {
    rig.model.language = language;
    rig.frame();
    std::string text;
    // Joining the texts lets the sentence and the path sit in separate shapes. The line break
    // keeps two neighbouring shapes from forming a match together.
    for (const auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) text += t->layout->text + "\n";
    // The cast makes the failure message show a number, since a std::uint8_t streams as a
    // character.
    EXPECT_NE(text.find(words), std::string::npos) << int(language);
    EXPECT_NE(text.find(place), std::string::npos) << int(language);
  }
  const auto* dismiss = rig.harness.last().access_labelled("Dismiss");
  ASSERT_NE(dismiss, nullptr);
  rig.harness.click(dismiss->rect.center());
  rig.frame();
  // Both callouts label their button "Dismiss", so the action's name is what tells a notice from
  // an error.
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"DismissNotice"}));
}

// The page of the smallest window (1020 x 680, less the bars and margins): with the waveform at
// either end of its range the groove grid's lane column, and the velocity strip at its foot, end
// inside the pane the grid is given.
TEST(Page, TheGrooveGridFitsTheSmallestWindow) {
  for (float waveform : {70.0f, 172.0f}) {
    PageRig rig(tolvane_views::page::page_content, {996.0f, 591.0f});
    rig.state.waveform_height = waveform;
    rig.frame();
    rig.frame();
    const wenlo_kit::PaintRecord* lanes = nullptr;
    // Walks the raw paint records because the clip rectangle is needed along with the shape. The
    // column is recognised by its background fill and exact width, and the last match is the one
    // kept.
    for (const auto& r : rig.harness.last().paints) {
      const auto* s = std::get_if<RectShape>(&r.shape);
      if (s != nullptr && s->fill == rig.theme.bg && s->rect.width() == tolvane_views::grid::kHeaderColumnWidth) {
        lanes = &r;
      }
    }
    ASSERT_NE(lanes, nullptr) << waveform;
    const Rect column = std::get<RectShape>(lanes->shape).rect;
    EXPECT_LE(column.bottom(), lanes->clip.bottom() + 0.5f) << waveform;
    EXPECT_LE(column.bottom(), rig.region.bottom() + 0.5f) << waveform;
    // Without a least height, a column squashed to nothing would pass both bottom checks.
    EXPECT_GE(column.height(), 180.0f) << waveform;
  }
}

}  // namespace
