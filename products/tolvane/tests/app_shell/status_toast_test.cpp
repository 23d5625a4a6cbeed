/*
 * Checks the status row and the toast cards by painting frames and reading back what they hold.
 * Tests of the shell as a whole use ShellFixture and its app state, while the width rules of the
 * row are tried by painting it alone, at a chosen width, in a bare Harness. Drawn text is looked
 * up among the frame's text shapes, and toast buttons among its access records. Input such as a
 * click is queued on the harness and takes effect in the frame run after it.
 */
#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "tolvane_app_shell/status_bar.hpp"
#include "tolvane_app_shell/toast_host.hpp"

namespace {

using namespace shell_test;
using tolvane_app_shell::StatusBar;
using wenlo_kit::TextShape;

// Takes in each text shape of the frame, so comparing the result with a one-element list also
// proves that no other text was drawn.
std::vector<std::string> texts(const wenlo_kit_testing::FrameRecord& f) {
  std::vector<std::string> out;
  for (const auto* t : f.shapes<TextShape>()) out.push_back(t->layout->text);
  return out;
}

// Returns the first match, or null when no text has that start; assert on the result before
// reading its layout.
const TextShape* text_starting(const wenlo_kit_testing::FrameRecord& f, std::string_view start) {
  for (const auto* t : f.shapes<TextShape>()) {
    if (t->layout->text.starts_with(start)) return t;
  }
  return nullptr;
}

// One status row `width` wide.
const wenlo_kit_testing::FrameRecord& row(wenlo_kit_testing::Harness& h, float width, const StatusBar& bar) {
  return h.frame([&](wenlo_kit::Ui& root) {
    wenlo_kit::UiBuilder b;
    // Height 29 is the same figure the shell test subtracts from 880 to find the top of the bar.
    b.max_rect = wenlo_kit::Rect::from_min_size({0, 0}, {width, 29});
    b.layout = wenlo_kit::Layout::left_to_right(wenlo_kit::Align::Center);
    wenlo_kit::Ui ui(root, b);
    tolvane_app_shell::paint_status_row(ui, bar);
  });
}

TEST(StatusBar, ShowsTheReadyTextAndTheReadout) {
  ShellFixture s;
  s.frame();
  const auto& f = s.frame();
  const auto* ready = text_starting(f, "Ready");
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->layout->text, "Ready \xC2\xB7 Open audio file or .tolv project \xE2\x80\x94 100% offline");
  // In a window 880 high the row begins at y = 851, so the text must lie below that.
  EXPECT_GT(ready->pos.y, 880 - 29);
  const auto* readout = text_starting(f, "Grid");
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->layout->text, "Grid 1/16 \xC2\xB7 1.00\xC3\x97 \xC2\xB7 100%");
  EXPECT_GT(readout->pos.x, 1000);

  s.app->settings().set_locale(2);  // Traditional Chinese reads the Chinese idle text
  s.frame();
  // Only the first two characters are compared, so the rest of the idle text may change freely.
  EXPECT_NE(text_starting(s.frame(), "\xE5\xB0\xB1\xE7\xBB\xAA"), nullptr) << "就绪";
}

TEST(StatusBar, RightTextTakesAtMostHalfAndTheMessageIsCut) {
  wenlo_kit_testing::Harness h;
  StatusBar bar;
  bar.message = std::string(200, 'm');
  bar.right_text = "Grid 1/16 \xC2\xB7 1.00\xC3\x97 \xC2\xB7 100%";
  row(h, 1000, bar);
  // Plain auto copies the record, so f does not change when row paints again; later widths are
  // assigned to it explicitly.
  auto f = row(h, 1000, bar);
  const auto* message = text_starting(f, "mmm");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->layout->text.ends_with("\xE2\x80\xA6"));
  // At width 1000 the readout may take up to 500, so it stays whole and only the 200-letter
  // message is cut.
  EXPECT_EQ(text_starting(f, "Grid")->layout->text, *bar.right_text);

  // A bar narrower than twice the readout: the readout gets half and is cut.
  f = row(h, 120, bar);
  const auto* readout = text_starting(f, "Grid");
  ASSERT_NE(readout, nullptr);
  // Half of 120 is 60; the extra 0.5 leaves room for rounding.
  EXPECT_LE(readout->layout->width(), 60.5f);
  EXPECT_TRUE(readout->layout->text.ends_with("\xE2\x80\xA6"));

  // Less than 4 px for the message: only the dot.
  bar.right_text.reset();
  f = row(h, 16, bar);
  EXPECT_EQ(text_starting(f, "m"), nullptr);
  EXPECT_EQ(f.shapes<wenlo_kit::CircleShape>().size(), 1u);

  // A message that fits is whole, with the full bar for it.
  bar.message = "Groove \xC2\xB7 4 hits";
  f = row(h, 1000, bar);
  // The list has one entry, which also shows that the readout is gone once right_text is reset.
  EXPECT_EQ(texts(f), std::vector<std::string>{bar.message});
}

TEST(Toasts, CardWidthFollowsTheWindow) {
  struct Case {
    float screen;
    float width;
  };
  // A card keeps 328 while the window has room. At 300 it gets 300 - 32 = 268; at 100 that sum
  // would give 68, and the floor of 160 applies instead.
  for (const Case c : {Case{500, 328}, Case{300, 268}, Case{100, 160}, Case{1420, 328}}) {
    EXPECT_EQ(tolvane_app_shell::toast_card_width(328, c.screen), c.width) << c.screen;
  }
}

TEST(Toasts, StackInTheCornerAndDismissRecordsTheToastsId) {
  ShellFixture s;
  s.app->push_toast("Drum transcription ready", ToastLevel::Success);
  s.app->push_toast("Opened take.wav", ToastLevel::Neutral);
  s.app->push_toast(std::string(120, 'w'), ToastLevel::Neutral);
  s.frame();
  s.frame();
  const auto& f = s.frame();
  const auto dismiss = f.access_with_role(wenlo_kit::WidgetRole::Button);
  std::vector<const wenlo_kit::AccessRecord*> buttons;
  for (const auto* b : dismiss) {
    // The window's own controls are buttons too, so the label picks out the toasts' ones.
    if (b->info.label == "Dismiss") buttons.push_back(b);
  }
  ASSERT_EQ(buttons.size(), 3u);
  // Bottom right, newest last, the long one wrapped onto more lines.
  EXPECT_NEAR(buttons[2]->rect.max.x, 1420 - 16 - 10, 2.0);
  EXPECT_LT(buttons[0]->rect.min.y, buttons[1]->rect.min.y);
  const auto* long_text = f.access_labelled(std::string(120, 'w'));
  ASSERT_NE(long_text, nullptr);
  EXPECT_GT(long_text->rect.height(), 30);
  // The limit 840 lies above the status row, which begins at 851.
  EXPECT_LE(long_text->rect.max.y, 880 - 40);

  // Read before the click: once the toast is dismissed, index 1 would name the next one.
  const std::uint64_t second = s.app->ui_state().toasts[1].id;
  s.h.click(buttons[1]->rect.center());
  s.frame();
  ASSERT_EQ(s.recorded.size(), 1u);
  EXPECT_EQ(std::get<ui_action::DismissToast>(s.recorded[0]).toast_id, second);
  EXPECT_EQ(s.app->ui_state().toasts.size(), 2u);
}

TEST(Toasts, NoToastsNoHost) {
  ShellFixture s;
  s.frame();
  for (const auto& p : s.frame().paints) EXPECT_NE(p.layer, wenlo_kit::WidgetId::from_string("tv-toasts"));
}

}  // namespace
