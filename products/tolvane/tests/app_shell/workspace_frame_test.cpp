// The page between the bars: the error callout and the split between the waveform and the editor.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace {

using namespace shell_test;

TEST(WorkspaceFrame, ErrorCalloutShowsTheTextAndDismissRecordsDismissError) {
  ShellFixture s;
  s.frame();
  // Makes sure that the button found later belongs to the callout and not to some other part of
  // the shell.
  EXPECT_EQ(s.frame().access_labelled("Dismiss"), nullptr) << "no callout without an error";
  s.app->show_error("Could not open \xE2\x80\x9Csnare.mid\xE2\x80\x9D");
  s.frame();
  const auto* dismiss = s.frame().access_labelled("Dismiss");
  ASSERT_NE(dismiss, nullptr);
  s.h.click(dismiss->rect.center());
  s.frame();
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"DismissError"});
  EXPECT_FALSE(s.app->error_text().has_value());
}

TEST(WorkspaceFrame, WaveformPaneStopsAt172AndADoubleClickRestores70) {
  ShellFixture s;
  std::optional<wenlo_kit::Rect> waveform;
  // Runs with each painted frame and overwrites the rectangle, so waveform holds the pane as last
  // laid out.
  s.hooks.waveform = [&](wenlo_kit::Ui& ui, const ViewModel&, UiState&, ActionList&) { waveform = ui.max_rect(); };
  s.frame();
  ASSERT_TRUE(waveform);
  EXPECT_FLOAT_EQ(waveform->height(), 70.0f);
  // The handle sits just under the waveform pane.
  const Vec2 handle{700.0f, waveform->max.y + 4.0f};
  s.h.press(handle);
  s.frame();
  s.h.move_to({700.0f, handle.y + 60.0f});
  s.frame();
  // From 70, a pull of 400 would give 470; the height stops at 172 instead.
  s.h.move_to({700.0f, handle.y + 400.0f});
  s.frame();
  s.h.release({700.0f, handle.y + 400.0f});
  s.frame();
  EXPECT_FLOAT_EQ(s.app->ui_state().waveform_height, 172.0f);
  // Lays the page out at the new height, so that the hook reports where the handle is now.
  s.frame();
  const Vec2 moved{700.0f, waveform->max.y + 4.0f};
  // No time passes between the two clicks, which makes them a double click.
  s.h.click(moved);
  s.h.click(moved);
  s.frame();
  s.frame();
  EXPECT_FLOAT_EQ(s.app->ui_state().waveform_height, 70.0f);
}

}  // namespace
