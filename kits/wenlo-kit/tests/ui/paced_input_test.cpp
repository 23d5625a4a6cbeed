// The window's pacing of input and frames: the kit takes events as Dear ImGui does, keeps
// drawing while some wait, asks for the frame after one that took input, measures a new area in
// a pass that is thrown away, and keeps a blinking caret drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/search_field.hpp"
#include "wenlo_kit/paint/recorder.hpp"
#include "wenlo_kit/paint/shapes.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

HarnessOptions paced() {
  HarnessOptions o;
  o.paced_input = true;
  return o;
}

// A key typed as a keyboard sends it: press, the character, release.
void type_key(Harness& h, Key k, std::string c) { h.key(k, true).text(std::move(c)).key(k, false); }

// Frames while the kit asks for them (at most 60): what a window does with no further input.
int frames_until_idle(Harness& h, const Harness::UiFn& ui) {
  int n = 0;
  do {
    h.frame(ui);
    ++n;
  } while (h.last().repaint() && n < 60);
  return n;
}

struct SearchRig {
  Harness h{paced()};
  std::string text;
  Harness::UiFn ui = [this](Ui& root) {
    search_field_ui(SearchField{.id_source = "find", .text = text, .placeholder = "Find"}, root);
  };
  SearchRig() {
    h.frames(3, ui);
    const auto* field = h.last().access_labelled("Find");
    h.click(field->rect.center());
    frames_until_idle(h, ui);
  }
};

}  // namespace

TEST(PacedInput, TypedKeysArriveWholeAndEscapeComesAfterTheKeyTypedBeforeIt) {
  SearchRig rig;
  // A burst in one frame's worth of input, as a loaded machine collects it.
  type_key(rig.h, Key::D, "d");
  type_key(rig.h, Key::E, "e");
  type_key(rig.h, Key::F, "f");
  EXPECT_GT(frames_until_idle(rig.h, rig.ui), 3) << "ImGui takes a key and its text in frames of their own";
  EXPECT_EQ(rig.text, "def");
  // The field empties on Escape only once the q typed before it is in.
  type_key(rig.h, Key::Q, "q");
  rig.h.tap(Key::Escape);
  frames_until_idle(rig.h, rig.ui);
  EXPECT_EQ(rig.text, "");
  EXPECT_TRUE(ImGui::GetCurrentContext()->InputEventsQueue.empty());
}

TEST(PacedInput, AClickInOneBatchIsPressedAndReleasedInFramesOfTheirOwnAndCountsOnce) {
  Harness h(paced());
  int clicks = 0;
  const auto ui = [&](Ui& root) { clicks += Button::primary("Go").show(root).clicked() ? 1 : 0; };
  h.frames(3, ui);
  const auto* go = h.last().access_labelled("Go");
  ASSERT_NE(go, nullptr);
  h.click(go->rect.center()).frame(ui);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(h.last().repaint()) << "the release still waits";
  frames_until_idle(h, ui);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(h.last().repaint()) << "idle once the input is in and drawn";
}

TEST(PacedInput, ANewAreaIsMeasuredInAPassThrownAwayOrInTheNextFrame) {
  for (int max_passes : {1, 2}) {
    HarnessOptions o;
    o.max_passes = max_passes;
    Harness h(o);
    bool open = false;
    const auto ui = [&](Ui& root) {
      if (!open) return;
      Area(WidgetId::from_string("pop")).order(Order::Foreground).fixed_pos({100, 100}).show(root.ctx(), [](Ui& a) {
        a.label("Popped");
      });
    };
    h.frame(ui);
    open = true;
    const auto& first = h.frame(ui);
    EXPECT_EQ(first.passes(), max_passes);
    EXPECT_EQ(first.discards(), std::vector<std::string>{"measure a new area before showing it"});
    const auto shown = [&] {
      for (const auto* t : h.last().shapes<TextShape>()) {
        if (t->layout->text == "Popped") return true;
      }
      return false;
    };
    if (max_passes == 2) {
      EXPECT_TRUE(shown()) << "the first frame shown holds it";
    } else {
      EXPECT_FALSE(shown());
      EXPECT_TRUE(first.repaint()) << "the next frame shows it";
      h.frame(ui);
      EXPECT_TRUE(shown());
    }
  }
}

TEST(PacedInput, ABlinkingCaretAsksForTheFrameWhenItNextShowsOrHides) {
  SearchRig rig;
  const double after = rig.h.last().output.repaint_after;
  EXPECT_GT(after, 0.0);
  EXPECT_LE(after, 1.1);
}
