/*
 * Tests the transport strip in two layers: first the plain functions that turn times, speeds and
 * project state into text, then the strip itself in a headless rig. A rig test finds a control by
 * its accessible label, clicks it and looks at the actions recorded in the frame that handled the
 * click. Those actions are recorded but not carried out, so a test changes the project or model
 * itself when it needs the state that would follow.
 */
#include <gtest/gtest.h>

#include "tolvane_views/workspace/toolbar.hpp"
#include "views_fixture.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views::toolbar;
using wenlo_kit::AccessRecord;
using wenlo_kit::Vec2;
using wenlo_kit::WidgetRole;
namespace a = tolvane_app_core::ui_action;

TEST(TransportTexts, ClockTimes) {
  // Tenths are cut off, not rounded: 59999 ms stays 00:59.9 instead of becoming 01:00.0. Minutes
  // do not carry into hours, so 7,500,000 ms reads 125:00.0.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "00:00.0"}, {83456, "01:23.4"}, {59999, "00:59.9"}, {60000, "01:00.0"}, {7'500'000, "125:00.0"}};
  for (auto [ms, text] : cases) EXPECT_EQ(format_clock_time(ms), text) << ms;
}

TEST(TransportTexts, SpeedSelectsTheNearestEntry) {
  // 0.9 lies 0.05 from 0.85 and 0.10 from 1.00, so the lower entry wins. Speeds outside the list
  // go to its ends, 0.1 to 0.50× and 3.0 to 1.50×.
  const std::pair<double, const char*> cases[] = {
      {1.375, "1.25×"},  // halfway: the earlier entry
      {0.9, "0.85×"},   {0.7, "0.65×"}, {1.0, "1.00×"}, {0.5, "0.50×"}, {0.1, "0.50×"}, {3.0, "1.50×"}};
  for (auto [speed, label] : cases) EXPECT_EQ(SPEEDS[speed_index(speed)].label, label) << speed;
}

TEST(TransportTexts, DisplayReadsBarTempoAndTime) {
  tolvane_engine::ProjectState project;
  tolvane_app_core::ViewModel view;
  view.project = &project;
  DisplayTexts t = display_texts(view, false);
  EXPECT_EQ(t.position, "BAR 01·1.0");
  EXPECT_EQ(t.tempo, "120 BPM · 4/4");
  EXPECT_EQ(t.time, "00:00.0 / 00:00.0");

  project.score = DrumScore::new_empty("Four", 120.0f, 4);
  project.score->duration_ms = 8000;
  project.playback_position_ms = 4750;  // bar 3, beat 2.5
  project.practice.speed = 0.85;
  t = display_texts(view, false);
  // A bar lasts 2000 ms and a beat 500 ms: 4750 is two bars and 750 ms, hence bar 3, beat 1 + 750
  // / 500 = 2.5. Practice speed scales the tempo, 120 × 0.85 = 102, but not the times.
  EXPECT_EQ(t.position, "BAR 03·2.5");
  EXPECT_EQ(t.tempo, "102 BPM · 4/4");
  EXPECT_EQ(t.time, "00:04.7 / 00:08.0");
  t = display_texts(view, true);
  EXPECT_EQ(t.tempo, "102 BPM");
  EXPECT_EQ(t.time, "00:04.7");

  // A pickup beat reads in bar 0; bar 1 starts where the score says.
  project.score->bar_one_ms = 1500;
  project.playback_position_ms = 1000;
  // 500 ms before bar 1 is 1500 ms into a 2000 ms bar, hence beat 4.0 of bar 0. Below, 4750 - 1500
  // = 3250 is one bar and 1250 ms, so bar 2, beat 3.5.
  EXPECT_EQ(display_texts(view, false).position, "BAR 00·4.0");
  project.playback_position_ms = 4750;
  EXPECT_EQ(display_texts(view, false).position, "BAR 02·3.5");
  // A few ms before a bar line is its downbeat (half a sixteenth is 62.5 ms here): a take whose
  // first downbeat sounds 5 ms in starts on bar 1.
  project.score->bar_one_ms = 5;
  project.playback_position_ms = 0;
  EXPECT_EQ(display_texts(view, false).position, "BAR 01·1.0");
  project.playback_position_ms = 1980;
  EXPECT_EQ(display_texts(view, false).position, "BAR 02·1.0");
  project.playback_position_ms = 1900;
  // 1900 is 105 ms before the bar line at 2005, too far to snap, unlike 1980 with its 25 ms. Beat
  // 1 + 1895 / 500 = 4.79 reads 4.8, so beats are rounded where clock times are cut.
  EXPECT_EQ(display_texts(view, false).position, "BAR 01·4.8");
  project.score->bar_one_ms = 0;

  project.score->time_signature = {6, 8};
  project.practice.speed = 1.5;
  EXPECT_EQ(display_texts(view, false).tempo, "180 BPM · 6/8");  // the meter is never scaled

  view.job_progress = 0.37f;
  EXPECT_EQ(display_texts(view, false).time, "AI 37%");
  view.job_progress = 0.125f;  // halves away from zero
  EXPECT_EQ(display_texts(view, true).time, "AI 13%");
  view.job_progress = 1.0f;
  EXPECT_EQ(display_texts(view, true).time, "AI 100%");
}

// The view lambda holds this rig's address, so a StripRig must stay where it was built and not be
// copied or moved. The lambda writes theme, a member constructed after the base; that works
// because Rig only stores the view and first calls it in frame().
struct StripRig : Rig {
  explicit StripRig(float width = 1400.0f)
      : Rig(
            [this](wenlo_kit::Ui& ui, const auto& view, auto& state, auto& actions) {
              theme = wenlo_kit::theme::of_ui(ui);
              transport_strip(ui, view, state, actions);
            },
            {width, 200.0f}) {}
  wenlo_kit::Theme theme;
  const AccessRecord* control(std::string_view label) const { return harness.last().access_labelled(label); }
  bool enabled(std::string_view label) const {
    const AccessRecord* r = control(label);
    // A missing control has to fail the test here, because the false returned for it would satisfy
    // an EXPECT_FALSE in the caller.
    EXPECT_NE(r, nullptr) << label;
    return r != nullptr && r->info.enabled;
  }
  // Paints first so that the control's label and rectangle reflect what the test just changed. The
  // clock step keeps this click apart from an earlier one. The last frame handles the click, and
  // since frame() clears actions, they hold what that frame alone recorded.
  const AccessRecord* clicked(std::string_view label) {
    frame();
    const AccessRecord* r = control(label);
    EXPECT_NE(r, nullptr) << label;
    if (r == nullptr) return nullptr;
    harness.advance(1.0).click(r->rect.center());
    frame();
    return r;
  }
  std::optional<wenlo_kit::Rect> text_rect(std::string_view text) const {
    for (auto* t : harness.last().shapes<wenlo_kit::TextShape>()) {
      if (t->layout->text == text) return wenlo_kit::Rect::from_min_size(t->pos, t->layout->size);
    }
    return std::nullopt;
  }
  bool has_fill_at(const wenlo_kit::Rect& rect, wenlo_kit::Color32 fill) const {
    for (auto* s : harness.last().shapes<wenlo_kit::RectShape>()) {
      // The width test, with one pixel of slack, keeps a small mark of the same colour on the
      // button from passing as its background.
      if (s->fill == fill && s->rect.contains(rect.center()) && s->rect.width() >= rect.width() - 1.0f) return true;
    }
    return false;
  }
};

TEST(Toolbars, EmptyWindowAsksForASong) {
  StripRig rig;
  rig.project = tolvane_engine::ProjectState{};
  rig.frame();
  for (auto label : {"Play", "Stop", "Loop", "Jump to Start / Loop A"}) EXPECT_FALSE(rig.enabled(label)) << label;
  EXPECT_TRUE(rig.enabled("Click"));
  EXPECT_TRUE(rig.enabled("Transcribe Audio"));
  // Without a document Transcribe is the accent button.
  EXPECT_TRUE(rig.has_fill_at(rig.control("Transcribe Audio")->rect,
                              wenlo_kit::button_palette(rig.theme, wenlo_kit::ButtonVariant::Primary, false).rest_fill));

  rig.clicked("Play");
  rig.clicked("Stop");
  EXPECT_TRUE(rig.actions.empty());
  rig.clicked("Transcribe Audio");
  EXPECT_EQ(rig.of<a::OpenAudio>(), (std::vector<a::OpenAudio>{{false}}));
  EXPECT_EQ(rig.actions.size(), 1u);
  rig.clicked("Click");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"ToggleMetronome"}));
}

TEST(Toolbars, TranscribeLabelFollowsTheSource) {
  StripRig rig;
  // A score imported from MIDI: no audio, so a song is asked for first.
  rig.clicked("Transcribe Audio");
  EXPECT_EQ(rig.of<a::OpenAudio>(), (std::vector<a::OpenAudio>{{false}}));
  EXPECT_TRUE(rig.of<a::Transcribe>().empty());

  // An empty AudioMetadata is enough, since its presence is what counts. Together with a score it
  // changes the label to Re-Transcribe. Once the score is gone the label goes back, but the click
  // still records Transcribe and not OpenAudio.
  rig.project.audio_metadata = tolvane_engine::AudioMetadata{};
  rig.clicked("Re-Transcribe Audio");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Transcribe"}));

  // Audio without a score yet.
  rig.project.score.reset();
  rig.clicked("Transcribe Audio");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Transcribe"}));
}

TEST(Toolbars, ARunningJobDisablesOnlyTranscribeAndQuantize) {
  StripRig rig;
  rig.project.audio_metadata = tolvane_engine::AudioMetadata{};
  const std::string label = "Transcribing drum hits";
  rig.model.job_label = label;
  rig.model.job_progress = 0.37f;
  rig.frame();
  EXPECT_FALSE(rig.enabled("Re-Transcribe Audio"));
  EXPECT_FALSE(rig.enabled("Quantize"));
  for (auto label : {"Play", "Stop", "Loop", "Click", "Separate", "AI Sensitivity & Quantize Strength"}) {
    EXPECT_TRUE(rig.enabled(label)) << label;
  }
  EXPECT_TRUE(rig.text_rect("AI 37%").has_value());
  EXPECT_FALSE(rig.text_rect("00:00.0 / 00:04.0").has_value());
  rig.clicked("Quantize");
  rig.clicked("Re-Transcribe Audio");
  EXPECT_TRUE(rig.actions.empty());

  rig.model.job_label.reset();
  rig.model.job_progress.reset();
  rig.clicked("Quantize");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"QuantizeScore"}));
}

TEST(Toolbars, NarrowStripsDropThePillAndShortenTexts) {
  for (std::uint8_t language : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{5}}) {
    // 1279 and 1280 lie on either side of the switch between the short and the full strip, so both
    // widths are tested.
    StripRig rig(1279.0f);
    rig.model.language = language;
    rig.frame();
    const bool zh = language == 1 || language == 2;
    EXPECT_NE(rig.control(zh ? "转谱" : "Transcribe"), nullptr) << int(language);
    EXPECT_EQ(rig.control("Separate"), nullptr);
    EXPECT_EQ(rig.control("分离鼓轨"), nullptr);
    EXPECT_TRUE(rig.text_rect("120 BPM").has_value());
    EXPECT_TRUE(rig.text_rect("00:00.0").has_value());
  }
  StripRig narrow(1279.0f);
  narrow.frame();
  const AccessRecord* quantize = narrow.control("Quantize");
  ASSERT_NE(quantize, nullptr);
  EXPECT_FLOAT_EQ(quantize->rect.width(), 34.0f);  // an icon button

  StripRig wide(1280.0f);
  wide.frame();
  EXPECT_NE(wide.control("Separate"), nullptr);
  EXPECT_NE(wide.control("Transcribe Audio"), nullptr);
  EXPECT_GT(wide.control("Quantize")->rect.width(), 34.0f);
  EXPECT_TRUE(wide.text_rect("120 BPM · 4/4").has_value());
  EXPECT_TRUE(wide.text_rect("00:00.0 / 00:04.0").has_value());
  // Read from the left: Transcribe, the pill, then grid, Quantize and the options button.
  EXPECT_LT(wide.control("Transcribe Audio")->rect.right(), wide.control("Separate")->rect.left());
  EXPECT_LT(wide.control("Quantize")->rect.right(), wide.control("AI Sensitivity & Quantize Strength")->rect.left());
}

TEST(Toolbars, TransportButtons) {
  StripRig rig;
  rig.frame();
  for (auto label : {"Play", "Stop", "Loop"}) {
    const AccessRecord* r = rig.control(label);
    ASSERT_NE(r, nullptr) << label;
    EXPECT_EQ(r->info.role, WidgetRole::Button) << label;
  }
  rig.clicked("Play");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"TogglePlayback"}));
  // The click above recorded TogglePlayback without starting anything, so playing is set by hand.
  // The same button is then found under the label Pause.
  rig.project.playing = true;
  rig.clicked("Pause");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"TogglePlayback"}));
  rig.clicked("Stop");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Stop"}));

  // A loop that exists but is disabled: the jump goes to 0 and Loop is not selected.
  rig.project.practice.loop_region = tolvane_engine::LoopRegion{1500, 3000, false};
  rig.clicked("Jump to Start / Loop A");
  EXPECT_EQ(rig.of<a::Seek>(), (std::vector<a::Seek>{{0}}));
  EXPECT_NE(rig.control("Loop")->info.selected, std::optional<bool>(true));
  rig.project.practice.loop_region->enabled = true;
  rig.clicked("Jump to Start / Loop A");
  EXPECT_EQ(rig.of<a::Seek>(), (std::vector<a::Seek>{{1500}}));
  EXPECT_EQ(rig.control("Loop")->info.selected, std::optional<bool>(true));
  rig.clicked("Loop");
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"ToggleLoop"}));
}

TEST(Toolbars, TempoTextOpensTheTempoDialogOnlyWithAScore) {
  StripRig rig;
  rig.frame();
  const auto bar = rig.text_rect("BAR 01·1.0");
  const auto tempo = rig.text_rect("120 BPM · 4/4");
  ASSERT_TRUE(bar && tempo);
  rig.harness.click(bar->center());
  rig.frame();
  EXPECT_TRUE(rig.actions.empty());
  rig.harness.advance(1.0).click({tempo->right() + 3.0f, tempo->center().y});  // the hot spot's margin
  rig.frame();
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"OpenTempoModal"}));

  rig.project.score.reset();
  rig.frame();
  // Without a score the default tempo text is still painted, but a click on it records nothing.
  rig.harness.advance(1.0).click(rig.text_rect("120 BPM · 4/4")->center());
  rig.frame();
  EXPECT_TRUE(rig.actions.empty());
}

TEST(Toolbars, SelectsRecordTheirChoice) {
  StripRig rig;
  rig.project.practice.speed = 0.7;
  // A select is labelled with its current choice, so a speed of 0.7 is found under its nearest
  // entry, 0.65×. The first click opens the list and the second picks an entry, whose own value
  // goes into the action.
  rig.clicked("0.65×");
  rig.clicked("0.85×");
  EXPECT_EQ(rig.of<a::SetSpeed>(), (std::vector<a::SetSpeed>{{0.85}}));

  rig.clicked("1/16");
  rig.clicked("1/8T");
  EXPECT_EQ(rig.of<a::SetGrid>(), (std::vector<a::SetGrid>{{tolvane_app_core::QuantizeGrid::EighthTriplet}}));
}

TEST(Toolbars, SeparateSwitchAndPopover) {
  StripRig rig;
  rig.project.analysis_options.auto_separate = true;
  rig.clicked("Separate");
  EXPECT_EQ(rig.of<a::SetAutoSeparate>(), (std::vector<a::SetAutoSeparate>{{false}}));

  rig.clicked("AI Sensitivity & Quantize Strength");
  rig.frame();
  const AccessRecord* sensitivity = rig.control("Onset Sensitivity");
  ASSERT_NE(sensitivity, nullptr);
  EXPECT_NE(rig.control("Quantize Strength"), nullptr);
  EXPECT_NE(rig.control("Separate drums before transcribing"), nullptr);
  // Dragged past the left end: the range's lower bound.
  const Vec2 start = sensitivity->rect.center();
  rig.harness.advance(1.0).press(start);
  rig.frame();
  // Press, move and release get frames of their own, so the slider first takes hold of the pointer
  // and then follows it. 400 to the left lies beyond the slider's end, where the value stops at
  // 0.1.
  rig.harness.move_to({start.x - 400.0f, start.y});
  rig.frame();
  const auto set = rig.of<a::SetSensitivity>();
  ASSERT_FALSE(set.empty());
  EXPECT_FLOAT_EQ(set.back().value, 0.1f);
  rig.harness.release({start.x - 400.0f, start.y});
  rig.frame();
  // A press inside the popup kept it open; one outside closes it.
  EXPECT_NE(rig.control("Quantize Strength"), nullptr);
  // This point near the bottom left corner of the 1400 by 200 window lies outside the popup. Two
  // frames follow because the check needs one painted after the click has been handled.
  rig.harness.advance(1.0).click({5.0f, 190.0f});
  rig.frame();
  rig.frame();
  EXPECT_EQ(rig.control("Quantize Strength"), nullptr);
}

}  // namespace
