/*
 * Checks the title bar, the window controls and the resize edges of a window that draws its own
 * chrome. The tests find controls by their access labels, queue pointer input on the harness, run
 * a frame and then look in two places: the actions the app recorded and the viewport commands in
 * the frame's output. Window state comes in the other way, through a ViewportInfo handed to the
 * harness, so a test must report the window as maximized itself after a Maximize command. Both the
 * commands and the recorded actions are read for a single frame, so each check has to follow
 * directly on the frame that handles the input.
 */
#include "tolvane_app_shell/window_chrome.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace {

using namespace shell_test;
using tolvane_app_shell::resize_edge_at;
using wenlo_kit::ResizeEdge;
using wenlo_kit::ViewportCommand;
using wenlo_kit::WidgetRole;

// A record without a label gives an empty string instead of being skipped, so an unlabelled button
// makes the exact list comparison fail.
std::vector<std::string> labels_of(const wenlo_kit_testing::FrameRecord& f, WidgetRole role) {
  std::vector<std::string> out;
  for (const auto* r : f.access_with_role(role)) out.push_back(r->info.label.value_or(""));
  return out;
}

wenlo_kit::ViewportInfo maximized(bool on) {
  wenlo_kit::ViewportInfo v;
  v.maximized = on;
  return v;
}

// Looks at the given frame only; a command sent one frame earlier is not found.
bool sent(const wenlo_kit_testing::FrameRecord& f, ViewportCommand::Kind kind) {
  for (const auto& c : f.output.commands) {
    if (c.kind == kind) return true;
  }
  return false;
}

TEST(TitleBar, StartShowsMarkNameMenusAndControls) {
  ShellFixture s;
  s.frame();
  const auto& f = s.frame();
  // The whole list is compared, so this pins the order of the controls as well as their presence,
  // and any new button in the shell has to be added here.
  EXPECT_EQ(labels_of(f, WidgetRole::Button),
            (std::vector<std::string>{"Tolvane", "File", "Edit", "Playback", "View", "Help", "Minimize", "Maximize", "Close"}));
  // No document: nothing between the name and the menus.
  EXPECT_EQ(labels_of(f, WidgetRole::Label).front(), "Tolvane");
  EXPECT_EQ(f.access_labelled("Groove"), nullptr);
  for (const auto* r : f.access_with_role(WidgetRole::Button)) EXPECT_LE(r->rect.max.y, 44.0f) << *r->info.label;
}

// A hovered or open menu title draws its fill whole: its clip reaches the bar's bottom edge.
TEST(TitleBar, MenuTitlesAreClippedToTheBarNotTheirRow) {
  ShellFixture s;
  s.frame();
  const wenlo_kit::Rect file = s.frame().access_labelled("File")->rect;
  s.h.move_to(file.center());
  s.frame();
  s.h.advance(0.3);
  const auto& f = s.frame();
  int painted = 0;
  for (const auto& p : f.paints) {
    // Leaves out paints whose clip misses the title and those whose clip reaches below the bar,
    // such as one covering the window. What remains must end within one pixel of the bar's bottom.
    if (!p.clip.contains(file.center()) || p.clip.max.y > tolvane_app_shell::kTitleBarHeight) continue;
    ++painted;
    EXPECT_GE(p.clip.max.y, tolvane_app_shell::kTitleBarHeight - 1.0f);
  }
  // Without this the test would pass when the filter above let nothing through.
  EXPECT_GT(painted, 0);
}

TEST(TitleBar, DocumentTitleWithUnsavedMarkAndNarrowWindows) {
  struct Case {
    float width;
    bool dirty;
    std::string name;
    std::optional<std::string> label;  // none: no title drawn
  };
  const std::string long_name(300, 'x');
  const Case cases[] = {
      {1420, false, "Groove", "Groove"},
      {1420, true, "Groove", "Groove \xE2\x80\xA2"},
      {1420, false, long_name, long_name},  // the label names the full title; the text is cut
      {330, false, "Groove", std::nullopt},  // under 40 px left beside the menus
  };
  for (const auto& c : cases) {
    // The window size is given to the constructor, so each case needs a fixture of its own.
    ShellFixture s({c.width, 700});
    s.give_score({0});
    s.app->document().set_name(c.name);
    s.app->document().set_dirty(c.dirty);
    s.frame();
    const auto& f = s.frame();
    // A case without a label still searches for "Groove", the name it was given, to prove that no
    // title was drawn.
    const auto* title = f.access_labelled(c.label.value_or("Groove"));
    if (!c.label) {
      EXPECT_EQ(title, nullptr) << c.width;
      continue;
    }
    ASSERT_NE(title, nullptr) << c.name;
    EXPECT_LT(title->rect.max.x, f.access_labelled("File")->rect.min.x) << "the title keeps clear of the menus";
  }
}

TEST(TitleBar, LongTitleEndsInEllipsis) {
  ShellFixture s;
  s.give_score({0});
  s.app->document().set_name(std::string(400, 'y'));
  s.frame();
  const auto& f = s.frame();
  bool cut = false;
  for (const auto* t : f.shapes<wenlo_kit::TextShape>()) {
    // The ellipsis is 3 bytes long in UTF-8, so more than 3 means some of the name is left before
    // it. The leading 'y' keeps other cut texts from counting.
    if (t->layout && t->layout->text.size() > 3 && t->layout->text.ends_with("\xE2\x80\xA6") && t->layout->text[0] == 'y') cut = true;
  }
  EXPECT_TRUE(cut);
}

TEST(TitleBar, MarkOpensAboutAndCloseAsksToQuit) {
  ShellFixture s;
  s.frame();
  const auto& f = s.frame();
  // Both centres are taken before the first click, while no modal is open.
  const Vec2 mark = f.access_labelled("Tolvane")->rect.center();
  const Vec2 close = f.access_labelled("Close")->rect.center();
  s.h.click(mark);
  s.frame();
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"OpenAbout"});
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::About);
  // Closed by hand, so that the ConfirmLeave found further down can only come from the close
  // control.
  s.app->ui_state().modal = ModalKind::None;

  // Unsaved edits: the close control never closes the window; the question comes first.
  s.give_score({0});
  s.app->document().set_dirty(true);
  s.h.click(close);
  s.frame();
  // OpenAbout is no longer in the list: the names belong to the latest frame and do not pile up
  // over the test.
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"Quit"});
  EXPECT_EQ(s.window->closes, 0);
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::ConfirmLeave);

  s.app->ui_state().modal = ModalKind::None;
  // The same click on a clean document goes through without a question, and the window closes
  // exactly once.
  s.app->document().set_dirty(false);
  s.h.click(close);
  s.frame();
  EXPECT_EQ(s.window->closes, 1);
}

TEST(TitleBar, DoubleClickTogglesMaximizeAndDragMovesTheWindow) {
  ShellFixture s;
  s.frame();
  s.frame();
  // Half the bar's 44-pixel height, and a spot between the menus and the window controls.
  const Vec2 empty{700, 22};
  // Two clicks 0.05 s apart count as a double click.
  s.h.click(empty).advance(0.05).click(empty);
  s.frame();
  EXPECT_TRUE(sent(s.h.last(), ViewportCommand::Kind::Maximize));
  // The pause of a full second keeps the next click from joining the pair before it. With the
  // window reported as maximized, the same gesture must now send Restore.
  s.h.viewport(maximized(true)).advance(1.0).click(empty).advance(0.05).click(empty);
  s.frame();
  EXPECT_TRUE(sent(s.h.last(), ViewportCommand::Kind::Restore));

  s.h.viewport(maximized(false)).advance(1.0).press(empty);
  s.frame();
  // The press alone is not checked for a move; BeginMove is expected once the pointer has
  // travelled with the button down.
  s.h.move_to(empty + Vec2{30, 5});
  s.frame();
  EXPECT_TRUE(sent(s.h.last(), ViewportCommand::Kind::BeginMove));
}

TEST(WindowControls, MinimizeAndMaximizeSendTheirCommands) {
  ShellFixture s;
  s.frame();
  const auto& f = s.frame();
  const Vec2 minimize = f.access_labelled("Minimize")->rect.center();
  const Vec2 maximize = f.access_labelled("Maximize")->rect.center();
  s.h.click(minimize);
  s.frame();
  EXPECT_TRUE(sent(s.h.last(), ViewportCommand::Kind::Minimize));
  s.h.advance(1.0).click(maximize);
  s.frame();
  EXPECT_TRUE(sent(s.h.last(), ViewportCommand::Kind::Maximize));
  s.h.viewport(maximized(true));
  // The control keeps its place but its label follows the reported state, so look it up as
  // "Restore" while the window is maximized.
  EXPECT_NE(s.frame().access_labelled("Restore"), nullptr);
}

TEST(ResizeEdges, BandsAndCorners) {
  const wenlo_kit::Rect window{{0, 0}, {1000, 700}};
  struct Case {
    Vec2 p;
    std::optional<ResizeEdge> edge;
  };
  // The band includes its limit, as x = 7 shows. Corners reach further than bands: {11, 11} is
  // outside both 7 px bands and still gives NorthWest. They also win over bands, since {5, 690} is
  // in the left band but gives SouthWest.
  const Case cases[] = {
      {{10, 100}, std::nullopt},           // 10 px from the left edge: outside the 7 px band
      {{7, 100}, ResizeEdge::West},
      {{995, 300}, ResizeEdge::East},
      {{500, 3}, ResizeEdge::North},
      {{500, 695}, ResizeEdge::South},
      {{11, 11}, ResizeEdge::NorthWest},  // within 12 px of both edges
      {{5, 690}, ResizeEdge::SouthWest},
      {{990, 10}, ResizeEdge::NorthEast},
      {{990, 690}, ResizeEdge::SouthEast},
      {{500, 350}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resize_edge_at(window, c.p), c.edge) << c.p.x << "," << c.p.y;
}

TEST(ResizeEdges, PressStartsAResizeUnlessMaximized) {
  ShellFixture s({1000, 700});
  s.frame();
  // The point is 4 px from the right edge and 10 px from the bottom, so it is a corner only
  // through the 12 px reach.
  s.h.move_to({996, 690}).press({996, 690});
  s.frame();
  const auto& cmds = s.h.last().output.commands;
  auto resize = std::find_if(cmds.begin(), cmds.end(), [](const auto& c) { return c.kind == ViewportCommand::Kind::BeginResize; });
  ASSERT_NE(resize, cmds.end());
  // The command carries the edge as a plain byte, hence the cast.
  EXPECT_EQ(resize->edge, static_cast<std::uint8_t>(ResizeEdge::SouthEast));
  EXPECT_EQ(s.h.last().output.cursor, wenlo_kit::CursorIcon::ResizeNwSe);
  // The button has to come up first, so that the second press at the same point is a new one.
  s.h.release({996, 690}).viewport(maximized(true)).press({996, 690});
  s.frame();
  EXPECT_FALSE(sent(s.h.last(), ViewportCommand::Kind::BeginResize));
}

}  // namespace
