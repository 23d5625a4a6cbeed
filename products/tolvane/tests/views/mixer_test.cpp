/*
 * Tests the mixer in three layers: the strip list derived from the project, the fader painting and
 * its gain mapping without a panel, and the whole panel driven by pointer input. The strip tests
 * call strips() afresh after a change and need no frame. The panel tests do: a changed project
 * must be drawn before the widgets match it, and input takes effect in the frame drawn after it,
 * whose actions are then checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tolvane_views/workspace/mixer.hpp"
#include "views_fixture.hpp"
#include "wenlo_kit/paint/recorder.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views::mixer;
using wenlo_kit::Color32;
using wenlo_kit::Rect;
using wenlo_kit::Vec2;
namespace a = tolvane_app_core::ui_action;

tolvane_engine::MixerStemState stem(std::string id, float volume = 1.0f) {
  tolvane_engine::MixerStemState s;
  // The argument is moved into kind and id is copied from there, so the label below must read s.id
  // and not the moved-from argument.
  s.id = s.kind = std::move(id);
  s.label = s.id;
  s.volume = volume;
  return s;
}

struct MixerRig : Rig {
  MixerRig() : Rig(mixer_panel, {356.0f, 400.0f}) {
    project.mixer.stems = {stem("drums"), stem("other", 0.85f)};
    project.practice.synth_volume = 0.95f;
    project.practice.metronome_volume = 0.65f;
    frame();
  }
  // Derived anew from the model on each call, so a change to the project shows without a frame.
  std::vector<MixerStrip> strips() const { return mixer_strips(model, wenlo_kit::Theme::dark_default()); }
  // The fader of strip k, from its accessibility record.
  Rect fader(std::string_view label) const {
    for (const auto& r : harness.last().access) {
      if (r.info.role == wenlo_kit::WidgetRole::Slider && r.info.label == label) return r.rect;
    }
    // ASSERT macros need a void function, so a missing fader is reported this way and an empty
    // rect returned; the test runs on with it.
    ADD_FAILURE() << "no fader " << label;
    return {};
  }
};

TEST(MixerStrips, WhatTheProjectHas) {
  MixerRig rig;
  auto s = rig.strips();
  // The order is fixed and later checks index by it: drums or original, backing, synth, click,
  // master.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].label, "Drums");
  EXPECT_EQ(s[1].label, "Backing");
  EXPECT_FLOAT_EQ(s[1].volume, 0.85f);
  EXPECT_TRUE(s[2].present);
  EXPECT_TRUE(s[3].muted);  // the click is off
  EXPECT_TRUE(s[4].present);

  rig.project.mixer.stems = {stem("full_mix")};
  s = rig.strips();
  EXPECT_EQ(s[0].label, "Orig");
  EXPECT_TRUE(s[0].present);
  EXPECT_FALSE(s[1].present);

  rig.project.mixer.stems.clear();
  s = rig.strips();
  EXPECT_FALSE(s[0].present);
  EXPECT_FALSE(s[1].present);
  // The synth depends on the score and not on the stems, so it stays here and goes once the score
  // is reset.
  EXPECT_TRUE(s[2].present);

  rig.project.score.reset();
  EXPECT_FALSE(rig.strips()[2].present);

  // The click's meter shows 0.45 only while it plays.
  rig.project.practice.metronome_enabled = true;
  EXPECT_FLOAT_EQ(rig.strips()[3].level, 0.0f);
  rig.project.playing = true;
  EXPECT_FLOAT_EQ(rig.strips()[3].level, 0.45f);
}

TEST(MixerFader, KnobFollowsTheGainLaw) {
  // Track from y 15 to 195 in a 200-high fader at y 10; unity halfway.
  const Rect fader{{0.0f, 10.0f}, {40.0f, 210.0f}};
  // One unit of gain is 95 points of travel: 0 sits at 205, 1 at 110, 2 at 15, and 3 is held at 15
  // too.
  for (auto [gain, y] : {std::pair{0.0f, 205.0f}, std::pair{1.0f, 110.0f}, std::pair{2.0f, 15.0f}, std::pair{3.0f, 15.0f}}) {
    wenlo_kit::Recorder recorder;
    wenlo_kit::Painter p(nullptr, &recorder, nullptr, wenlo_kit::WidgetId::none(), Rect::everything());
    paint_fader_meter(p, fader, gain, 0.0f, Color32::white(), true, true);
    // The knob is the rect 18 wide. The flag makes sure one was found, since the loop alone would
    // pass without it.
    bool knob = false;
    for (auto* r : recorder.of<wenlo_kit::RectShape>()) {
      if (std::abs(r->rect.width() - 18.0f) < 0.01f) {
        EXPECT_NEAR(r->rect.center().y, y, 0.01f) << gain;
        knob = true;
      }
    }
    EXPECT_TRUE(knob);
  }
  // The reverse mapping is clamped: the fader's top edge lies above the travel and still gives 2,
  // and a point far below gives 0.
  EXPECT_FLOAT_EQ(fader_gain_at(10.0f, fader), 2.0f);
  EXPECT_FLOAT_EQ(fader_gain_at(110.0f, fader), 1.0f);
  EXPECT_FLOAT_EQ(fader_gain_at(500.0f, fader), 0.0f);
}

TEST(MixerFader, MeterSegments) {
  const Rect fader{{0.0f, 0.0f}, {40.0f, 200.0f}};
  const Color32 colour{1, 2, 3, 255}, red{0xF4, 0x3F, 0x5E, 255};
  struct Case {
    float level;
    bool active;
    int lit, red;
  };
  // Full level lights twelve segments, two of them red, while 0.5 lights six and reaches no red.
  // An inactive strip lights none even at full level.
  for (const auto& c : {Case{0.5f, true, 6, 0}, Case{1.0f, true, 10, 2}, Case{1.0f, false, 0, 0}, Case{0.0f, true, 0, 0}}) {
    wenlo_kit::Recorder recorder;
    wenlo_kit::Painter p(nullptr, &recorder, nullptr, wenlo_kit::WidgetId::none(), Rect::everything());
    paint_fader_meter(p, fader, 1.0f, c.level, colour, c.active, true);
    int lit = 0, reds = 0;
    for (auto* r : recorder.of<wenlo_kit::RectShape>()) {
      // Segments are recognised by their width of 3. Red ones are counted apart from those in the
      // strip's colour, and unlit ones count in neither.
      if (std::abs(r->rect.width() - 3.0f) > 0.01f) continue;
      lit += r->fill == colour;
      reds += r->fill == red;
    }
    EXPECT_EQ(lit, c.lit) << c.level;
    EXPECT_EQ(reds, c.red) << c.level;
  }
}

TEST(MixerPanel, FadersRecordTheirOwnStripsActions) {
  MixerRig rig;
  // A double click at unity still records unity.
  rig.project.mixer.stems[0].volume = 1.0f;
  const Rect drums = rig.fader("Drums");
  rig.harness.click(drums.center());
  rig.frame();
  rig.harness.click(drums.center());
  rig.frame();
  ASSERT_FALSE(rig.of<a::SetStemVolume>().empty());
  EXPECT_EQ(rig.of<a::SetStemVolume>().back(), (a::SetStemVolume{1.0f, "drums"}));

  // Dragging the synth fader records only synth volumes; the click and master faders are
  // strips of their own.
  rig.harness.advance(1.0);
  const Rect synth = rig.fader("Synth");
  rig.harness.move_to(synth.center()).press(synth.center());
  rig.frame();
  std::vector<std::string> names;
  for (int i = 1; i <= 5; ++i) {
    rig.harness.move_to({synth.center().x, synth.center().y - 12.0f * i});
    rig.frame();
    for (auto& n : rig.names()) names.push_back(n);
  }
  rig.harness.release({synth.center().x, synth.center().y - 60.0f});
  rig.frame();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const auto& n) { return n == "SetSynthVolume"; }));

  rig.harness.advance(1.0);
  const Rect click = rig.fader("Click");
  rig.harness.click({click.center().x, click.top()});
  rig.frame();
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"SetMetronomeVolume"}));
  EXPECT_FLOAT_EQ(rig.of<a::SetMetronomeVolume>()[0].volume, 2.0f);
}

TEST(MixerPanel, ChipsAndAbsentStrips) {
  MixerRig rig;
  rig.project.mixer.stems = {stem("full_mix")};
  rig.frame();
  // The backing strip has no stem: no fader to sense, disabled chips.
  for (const auto& r : rig.harness.last().access) EXPECT_NE(r.info.label, std::optional<std::string>("Backing"));
  int disabled = 0;
  for (const auto& r : rig.harness.last().access) disabled += r.info.role == wenlo_kit::WidgetRole::Button && !r.info.enabled;
  EXPECT_EQ(disabled, 2);
  const auto buttons = rig.harness.last().access_with_role(wenlo_kit::WidgetRole::Button);
  std::vector<std::string> labels;
  std::vector<Rect> rects;
  for (auto* b : buttons) {
    labels.push_back(b->info.label.value_or(""));
    rects.push_back(b->rect);
  }
  // Three strips have S and M, the click has one switch and the master its level. The clicks below
  // rely on this order: rects[0] is the full mix's solo, rects[6] the click's switch.
  EXPECT_EQ(labels, (std::vector<std::string>{"S", "M", "S", "M", "S", "M", "OFF", "0 dB"}));
  // A disabled chip looks it: its fill fades and its letter is muted, unlike an enabled chip's.
  const auto look = [&](const wenlo_kit::AccessRecord& chip) {
    std::pair<Color32, Color32> fill_ink;
    for (const auto* r : rig.harness.last().shapes<wenlo_kit::RectShape>()) {
      if (r->rect == chip.rect) fill_ink.first = r->fill;
    }
    for (const auto* t : rig.harness.last().shapes<wenlo_kit::TextShape>()) {
      if (chip.rect.contains(t->pos) && t->layout->text == chip.info.label) fill_ink.second = t->color;
    }
    return fill_ink;
  };
  // Of the three M chips the backing's alone is disabled; the synth's, being later, overwrites the
  // full mix's as the enabled sample.
  std::optional<std::pair<Color32, Color32>> on, off;
  for (auto* b : buttons) {
    if (b->info.label != std::optional<std::string>("M")) continue;
    (b->info.enabled ? on : off) = look(*b);
  }
  ASSERT_TRUE(on && off);
  EXPECT_LT(off->first.a, on->first.a);
  EXPECT_NE(off->second, on->second);
  rig.harness.click(rects[0].center());
  rig.frame();
  EXPECT_EQ(rig.of<a::ToggleStemSolo>(), (std::vector<a::ToggleStemSolo>{{"full_mix"}}));
  rig.harness.advance(1.0).click(rects[6].center());
  rig.frame();
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"ToggleMetronome"}));
}

TEST(MixerPanel, PresetsTheProjectCanPlay) {
  MixerRig rig;
  const auto enabled = [&] {
    std::vector<std::pair<std::string, bool>> out;
    for (auto* r : rig.harness.last().access_with_role(wenlo_kit::WidgetRole::RadioButton)) {
      out.emplace_back(r->info.label.value_or(""), r->info.enabled);
    }
    return out;
  };
  rig.project.mixer.stems = {stem("full_mix")};
  rig.frame();
  EXPECT_EQ(enabled(), (std::vector<std::pair<std::string, bool>>{
                           {"Orig", true}, {"No Drums", false}, {"+Synth", false}, {"Drums", false}, {"Synth", true}}));
  // With no stems at all the score is still there, so the synth alone can play.
  rig.project.mixer.stems.clear();
  rig.frame();
  EXPECT_EQ(enabled(), (std::vector<std::pair<std::string, bool>>{
                           {"Orig", false}, {"No Drums", false}, {"+Synth", false}, {"Drums", false}, {"Synth", true}}));
  rig.project.mixer.stems = {stem("drums"), stem("other")};
  rig.frame();
  // The action carries the preset's position counted from zero: No Drums is the second button,
  // hence 1.
  rig.harness.click(rig.harness.last().access_with_role(wenlo_kit::WidgetRole::RadioButton)[1]->rect.center());
  rig.frame();
  EXPECT_EQ(rig.of<a::ApplyMixPreset>(), (std::vector<a::ApplyMixPreset>{{1}}));
}

}  // namespace
