/*
 * Drives a small menu bar frame by frame and checks what opens, closes, takes the focus and gets
 * painted. Most tests share a fixture that redraws the bar in each pass and refills maps of title
 * and row responses; a test aims its next click or key at those rects and ids, then reads the
 * popup host, the focus and the painted shapes. A popup is measured before it is shown, which
 * costs a further frame or a second pass, so tests run extra frames before they touch its rows.
 * The others call navigation, row painting, width bookkeeping or styling without the bar.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/menu/menu_bar.hpp"
#include "wenlo_kit/menu/menu_button.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/menu/menu_style.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

// The third argument is off here, so highlights may fade in; the painting test turns it on to get
// final colours at once.
constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, false);

// A bar of four titles (View disabled); File holds a row with a shortcut, a disabled row, a
// checked row, an attention row and the Recent submenu; Edit two rows.
struct MenuFixture {
  // The argument is the pass limit of a frame. With 1, a new popup is measured in one frame and
  // appears in the next; with 2, both can happen within the same frame.
  explicit MenuFixture(int passes = 1) : h(HarnessOptions{{1280.0f, 800.0f}, passes}) { theme::apply_key(kDark, h.ctx()); }

  Harness h;
  std::map<std::string, Response> titles;  // of the last pass
  std::map<std::string, Response> rows;    // rows and entries of the last pass
  std::map<std::string, bool> shown;       // menus whose body ran in the last pass
  std::vector<std::string> picked;         // rows clicked, in order
  bool edit_enabled = true;
  std::string wide_label;                  // an extra File row when set
  MenuConfig config;
  std::vector<std::pair<bool, float>> open_widths;  // (sizing pass, width) of the Open row

  void row(Ui& ui, MenuItem item) {
    const std::string label = item.label;
    const Response r = item.show(ui);
    rows[label] = r;
    // The sizing flag is kept beside the width so that the measuring pass and the visible pass of
    // one frame can be told apart.
    if (label == "Open") open_widths.emplace_back(ui.is_sizing_pass(), r.rect.width());
    // A clicked row closes its menu itself, whatever close behaviour is configured. That is why
    // the close-behaviour cases click a disabled row, the submenu entry or empty space, but no
    // pickable row.
    if (r.clicked()) {
      picked.push_back(label);
      menu::close_menu(ui);
    }
  }

  void draw(Ui& root) {
    // These are cleared in each pass, so after a frame of two passes they describe the last one. A
    // row whose menu did not run is absent, and at() throws for it. The lists of picks and widths
    // are left to grow, because tests read their history.
    titles.clear();
    rows.clear();
    shown.clear();
    menu::menu_bar_row(root, config, nullptr, [&](Ui& bar) {
      const auto title = [&](const std::string& name, bool enabled, const std::function<void(Ui&)>& entries) {
        // The enabled state is saved and put back around each title. View is disabled and drawn
        // before Help, so without this Help would be disabled as well.
        const bool was = bar.is_enabled();
        if (!enabled) bar.disable();
        titles[name] = menu::menu_button(bar, name, [&](Ui& m, const MenuIds& ids) {
                         shown[name] = true;
                         menu::keyboard_body(m, ids, entries);
                       }).response;
        bar.restore_enabled(was);
      };
      title("File", true, [&](Ui& m) {
        MenuItem open = MenuItem::create("Open");
        open.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), Key::O};
        row(m, open);
        MenuItem save = MenuItem::create("Save");
        save.enabled = false;
        row(m, save);
        // The submenu entry bypasses the row helper, so a click on it is not noted as a pick and
        // does not close File.
        rows["Recent"] = menu::menu_button(m, "Recent", [&](Ui& s, const MenuIds& ids) {
                           shown["Recent"] = true;
                           menu::keyboard_body(s, ids, [&](Ui& sub) {
                             row(sub, MenuItem::create("one.wav"));
                             row(sub, MenuItem::create("two.wav"));
                           });
                         }).response;
        MenuItem autosave = MenuItem::create("Autosave");
        autosave.checked = true;
        row(m, autosave);
        if (!wide_label.empty()) row(m, MenuItem::create(wide_label));
        MenuItem quit = MenuItem::create("Quit");
        quit.attention = true;
        row(m, quit);
      });
      title("Edit", edit_enabled, [&](Ui& m) {
        row(m, MenuItem::create("Undo"));
        row(m, MenuItem::create("Redo"));
      });
      title("View", false, [&](Ui& m) { row(m, MenuItem::create("Zoom")); });
      title("Help", true, [&](Ui& m) { row(m, MenuItem::create("About")); });
    });
  }

  const FrameRecord& frame() {
    return h.frame([&](Ui& root) { draw(root); });
  }
  const FrameRecord& frames(int n) {
    // Counting starts at 1 because the return statement draws the last frame itself: 3 means two
    // frames here and one there. At least one frame is drawn even for 0.
    for (int i = 1; i < n; ++i) frame();
    return frame();
  }
  const FrameRecord& tap(Key k, Modifiers m = {}) {
    h.tap(k, m);
    return frame();
  }
  MenuHost& host() { return menu::host(h.ctx()); }
  // The popup's id is derived from its title's, so the title must have been drawn. Open is not the
  // same as shown: a popup can be open in the host for a frame before its body becomes visible.
  bool open(const std::string& title) { return host().is_open(titles.at(title).id.child("popup")); }
  bool focused(const Response& r) { return h.ctx().focus().is_focused(r.id); }
  // Opens File by clicking its title, and lets the new popup measure itself.
  void open_file() {
    // The title has no recorded rect until it has been drawn once, so this frame must come before
    // the click.
    frame();
    h.click(titles.at("File").rect.center());
    frames(3);
  }
};

std::vector<const RectShape*> rings(const FrameRecord& f, Color32 color, std::uint8_t radius) {
  std::vector<const RectShape*> out;
  for (const RectShape* r : f.shapes<RectShape>()) {
    // The empty fill sets a focus ring apart from a filled highlight. The tests look for radius 5
    // on bar titles and 4 on menu rows.
    if (r->stroke.color == color && r->radius == CornerRadius::same(radius) && r->fill == Color32{}) out.push_back(r);
  }
  return out;
}

}  // namespace

TEST(MenuNavigation, PickTargetSkipsDisabledAndWraps) {
  const WidgetId a = WidgetId::from_string("a"), b = WidgetId::from_string("b"), c = WidgetId::from_string("c");
  const std::vector<MenuEntry> entries{{a, true}, {b, false}, {c, true}};
  struct Case {
    std::optional<WidgetId> current;
    std::uint8_t mode;
    bool backward;
    std::optional<WidgetId> want;
  };
  // With b disabled, a step from a reaches c either way, by skipping b or by wrapping. A disabled
  // current entry counts as no current entry: forward from b gives a, the first enabled one, and
  // not its neighbour c. With no current entry, forward starts at the first enabled one and
  // backward at the last.
  const Case cases[] = {
      {a, menu::kNavigateStep, false, c},     {a, menu::kNavigateStep, true, c},
      {c, menu::kNavigateStep, false, a},     {std::nullopt, menu::kNavigateStep, false, a},
      {std::nullopt, menu::kNavigateStep, true, c}, {b, menu::kNavigateStep, false, a},
      {c, menu::kNavigateFirst, false, a},    {a, menu::kNavigateLast, false, c},
  };
  for (const Case& k : cases) EXPECT_EQ(menu::pick_navigation_target(entries, k.current, k.mode, k.backward), k.want);
  // With no enabled entry there is no target, and the lookup must end instead of circling the
  // list.
  EXPECT_EQ(menu::pick_navigation_target(std::vector<MenuEntry>{{b, false}}, a, menu::kNavigateStep, false), std::nullopt);
}

TEST(MenuBar, ClickOpensBelowTitleAndClickOnRowCloses) {
  MenuFixture f;
  f.frame();
  f.h.click(f.titles.at("File").rect.center());
  f.frame();
  EXPECT_TRUE(f.open("File"));
  // One pass: the first showing only measures, the menu appears in the next frame.
  const FrameRecord& shown = f.frame();
  ASSERT_TRUE(f.shown["File"]);
  const AccessRecord* open_row = shown.access_labelled("Open");
  ASSERT_NE(open_row, nullptr);
  EXPECT_GE(open_row->rect.min.y, f.titles.at("File").rect.max.y);
  // No label in this menu needs more than the standard width, so the rows keep it.
  EXPECT_EQ(open_row->rect.width(), menu::kMenuWidth);
  EXPECT_EQ(open_row->rect.height(), 28.0f);
  ASSERT_NE(shown.access_labelled("Save"), nullptr);
  EXPECT_FALSE(shown.access_labelled("Save")->info.enabled);
  EXPECT_EQ(shown.access_labelled("Autosave")->info.selected, std::optional<bool>(true));

  // A disabled row takes no click; an enabled one is picked and closes the menu.
  f.h.click(f.rows.at("Save").rect.center());
  f.frame();
  // This is the default configuration. With CloseOnClick the same click on a disabled row does
  // close the menu.
  EXPECT_TRUE(f.open("File"));
  f.h.click(f.rows.at("Open").rect.center());
  f.frame();
  EXPECT_EQ(f.picked, std::vector<std::string>{"Open"});
  EXPECT_FALSE(f.open("File"));
}

TEST(MenuBar, ClickingOpenTitleClosesWithoutRingAndClickOutsideCloses) {
  MenuFixture f;
  const Color32 strong = theme::of_ctx(f.h.ctx()).accent_strong;
  f.open_file();
  const FrameRecord& open = f.frame();
  EXPECT_EQ(rings(open, strong, 5).size(), 0u);
  f.h.click(f.titles.at("File").rect.center());
  const FrameRecord& closed = f.frame();
  EXPECT_FALSE(f.open("File"));
  EXPECT_EQ(rings(closed, strong, 5).size(), 0u);
  // Closing with the pointer leaves no focus on the title, in contrast to Escape after keyboard
  // use, which returns it there.
  EXPECT_FALSE(f.focused(f.titles.at("File")));

  f.h.click(f.titles.at("File").rect.center());
  f.frames(2);
  ASSERT_TRUE(f.open("File"));
  // This point is inside the 1280 by 800 window but away from the bar and its menus, so it serves
  // as empty space in the later tests too.
  f.h.click({900, 600});
  f.frame();
  EXPECT_FALSE(f.open("File"));
}

TEST(MenuBar, EscapeClosesAPointerOpenedMenuAndLeavesNoFocus) {
  MenuFixture f;
  const Color32 strong = theme::of_ctx(f.h.ctx()).accent_strong;
  f.open_file();
  // A title under the pointer shows no ring in any case. Moving away first makes the missing ring
  // evidence that the title is not focused.
  f.h.move_to({900, 600});
  f.frame();
  f.tap(Key::Escape);
  const FrameRecord& closed = f.frames(2);
  EXPECT_FALSE(f.open("File"));
  EXPECT_FALSE(f.h.ctx().focus().focused().has_value());
  EXPECT_EQ(rings(closed, strong, 5).size(), 0u);
  // A key after it opens nothing.
  f.tap(Key::Space);
  f.tap(Key::ArrowDown);
  f.frames(2);
  EXPECT_FALSE(f.open("File"));

  // Once a key has moved in the menu, Escape hands the focus back to the title.
  f.h.click(f.titles.at("File").rect.center());
  f.frames(3);
  // No row is focused after opening with the pointer, so the first ArrowDown goes to the first
  // enabled row and not to the second.
  f.tap(Key::ArrowDown);
  f.frame();
  ASSERT_TRUE(f.focused(f.rows.at("Open")));
  f.tap(Key::Escape);
  f.frame();
  EXPECT_FALSE(f.open("File"));
  EXPECT_TRUE(f.focused(f.titles.at("File")));
}

TEST(MenuBar, CloseBehaviours) {
  struct Case {
    PopupCloseBehavior behavior;
    const char* target;
    bool stays_open;
  };
  const Case cases[] = {
      {PopupCloseBehavior::CloseOnClick, "Save", false},       {PopupCloseBehavior::CloseOnClick, "Recent", true},
      {PopupCloseBehavior::CloseOnClickOutside, "Save", true}, {PopupCloseBehavior::IgnoreClicks, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    MenuFixture f;
    // The bar reads the configuration on each draw, so it has to be set before the menu is opened.
    f.config.close_behavior = c.behavior;
    f.open_file();
    // An empty target name stands for a click on empty space.
    f.h.click(*c.target ? f.rows.at(c.target).rect.center() : Vec2{900, 600});
    f.frame();
    EXPECT_EQ(f.open("File"), c.stays_open);
  }
}

TEST(MenuKeyboard, ArrowsOnClosedTitleFocusFirstOrLastEnabledRow) {
  for (const Key key : {Key::ArrowDown, Key::ArrowUp, Key::Enter}) {
    SCOPED_TRACE(std::string(key_name(key)));
    MenuFixture f;
    f.frame();
    // The focus is set directly because a click on the title would already open the menu.
    f.h.ctx().focus().request(f.titles.at("File").id);
    f.frame();
    f.tap(key);
    EXPECT_TRUE(f.open("File"));
    f.frames(3);
    // ArrowUp enters the menu from the bottom, ArrowDown and Enter from the top. The rows can be
    // looked up only because the frames above have let the popup run its body.
    const std::string want = key == Key::ArrowUp ? "Quit" : "Open";
    EXPECT_TRUE(f.focused(f.rows.at(want))) << want;
  }
}

TEST(MenuKeyboard, UpDownHomeEndInsideAMenu) {
  MenuFixture f;
  f.frame();
  f.h.ctx().focus().request(f.titles.at("File").id);
  f.frame();
  f.tap(Key::ArrowDown);
  f.frames(3);
  ASSERT_TRUE(f.focused(f.rows.at("Open")));
  struct Step {
    Key key;
    Modifiers mods;
    const char* want;
  };
  // Save is disabled and skipped both ways; the ends wrap; Ctrl+Home is not a menu key.
  const Step steps[] = {
      {Key::ArrowDown, {}, "Recent"}, {Key::ArrowUp, {}, "Open"},   {Key::ArrowUp, {}, "Quit"},
      {Key::ArrowDown, {}, "Open"},   {Key::End, {}, "Quit"},      {Key::Home, {}, "Open"},
      {Key::End, Modifiers::ctrl_command(), "Open"},
  };
  for (const Step& s : steps) {
    f.tap(s.key, s.mods);
    f.frame();
    EXPECT_TRUE(f.focused(f.rows.at(s.want))) << key_name(s.key) << " → " << s.want;
  }
  // The focused row shows its ring and a full highlight.
  const Theme t = theme::of_ctx(f.h.ctx());
  EXPECT_EQ(rings(f.frame(), t.accent, 4).size(), 1u);
}

TEST(MenuKeyboard, SubmenuOpensFromArrowRightHoldsAndEscapesBackToTitle) {
  MenuFixture f;
  const Color32 strong = theme::of_ctx(f.h.ctx()).accent_strong;
  f.frame();
  f.h.ctx().focus().request(f.titles.at("File").id);
  f.frame();
  f.tap(Key::ArrowDown);
  f.frames(3);
  f.tap(Key::ArrowDown);  // Recent
  ASSERT_TRUE(f.focused(f.rows.at("Recent")));
  f.tap(Key::ArrowRight);
  f.frames(3);
  ASSERT_TRUE(f.shown["Recent"]);
  EXPECT_TRUE(f.focused(f.rows.at("one.wav")));
  // The submenu opens beside its entry, starting at or beyond the entry's right edge.
  EXPECT_GE(f.rows.at("one.wav").rect.min.x, f.rows.at("Recent").rect.max.x);

  // The pointer comes to rest on another row of File: the submenu stays while keys drive it.
  f.h.move_to(f.rows.at("Autosave").rect.center());
  f.frame();
  f.tap(Key::ArrowDown);
  // Resting on Autosave would normally count as hovering a different row of the parent. The extra
  // frames give that hover a chance to close the submenu, which it must not take.
  f.frames(2);
  EXPECT_TRUE(f.shown["Recent"]);
  EXPECT_TRUE(f.focused(f.rows.at("two.wav")));

  // Escape closes only the submenu and focuses its entry; the second closes File.
  f.tap(Key::Escape);
  f.frame();
  EXPECT_FALSE(f.shown["Recent"]);
  EXPECT_TRUE(f.open("File"));
  EXPECT_TRUE(f.focused(f.rows.at("Recent")));
  f.tap(Key::Escape);
  // The menu was opened and walked with keys, so closing it returns the focus to its title, and
  // the ring checked below depends on that.
  const FrameRecord& closed = f.frame();
  EXPECT_FALSE(f.open("File"));
  EXPECT_TRUE(f.focused(f.titles.at("File")));
  // The focused title of a closed menu shows the inset ring; not while the pointer is on it.
  const auto ring = rings(closed, strong, 5);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0]->rect, f.titles.at("File").rect.shrink(0.75f));
  f.h.move_to(f.titles.at("File").rect.center());
  EXPECT_EQ(rings(f.frames(2), strong, 5).size(), 0u);
}

TEST(MenuKeyboard, DismissedSubmenuStaysClosedUnderAStillPointer) {
  MenuFixture f;
  f.open_file();
  f.h.move_to(f.rows.at("Recent").rect.center());
  f.frames(3);
  ASSERT_TRUE(f.shown["Recent"]);  // opened by hovering its entry
  // A submenu opened by hovering has not been entered by key, so the focus is placed in it by
  // hand; ArrowLeft then acts from inside the submenu.
  f.h.ctx().focus().request(f.rows.at("one.wav").id);
  f.frame();
  f.tap(Key::ArrowLeft);  // like Escape in a submenu
  // The pointer still rests on the entry during these frames. If hovering alone were enough, the
  // submenu would be back by the end of them.
  f.frames(3);
  EXPECT_FALSE(f.shown["Recent"]);
  EXPECT_TRUE(f.focused(f.rows.at("Recent")));
  // Once the pointer moves, hovering the entry opens it again.
  f.h.move_to(f.rows.at("Recent").rect.center() + Vec2{3, 0});
  f.frames(2);
  EXPECT_TRUE(f.shown["Recent"]);
}

TEST(MenuKeyboard, LeftRightWalkTitlesAndHandMenusOver) {
  MenuFixture f;
  f.frame();
  f.h.ctx().focus().request(f.titles.at("File").id);
  f.frame();
  // Closed menus: only the focus moves; View is disabled and skipped; the ends wrap.
  const std::pair<Key, const char*> walk[] = {
      {Key::ArrowRight, "Edit"}, {Key::ArrowRight, "Help"}, {Key::ArrowRight, "File"},
      {Key::ArrowLeft, "Help"},  {Key::ArrowLeft, "Edit"},
  };
  for (const auto& [key, want] : walk) {
    f.tap(key);
    f.frame();
    // The focus is checked together with the host because on closed menus the arrows may move the
    // focus but must not open anything.
    EXPECT_TRUE(f.focused(f.titles.at(want))) << want;
    EXPECT_FALSE(f.host().any_open());
  }
  // With Edit open from the keyboard, Left opens File with its first row focused.
  f.tap(Key::ArrowDown);
  f.frames(3);
  ASSERT_TRUE(f.focused(f.rows.at("Undo")));
  f.tap(Key::ArrowLeft);
  f.frames(3);
  EXPECT_TRUE(f.open("File"));
  EXPECT_TRUE(f.focused(f.rows.at("Open")));
  // ArrowRight in a submenu opens the next bar menu (after File: Edit).
  f.tap(Key::ArrowDown);
  // The step before moved from Open past the disabled Save to Recent. Because that entry has a
  // submenu, ArrowRight enters it instead of moving on to Edit.
  f.tap(Key::ArrowRight);
  f.frames(3);
  ASSERT_TRUE(f.focused(f.rows.at("one.wav")));
  f.tap(Key::ArrowRight);
  f.frames(3);
  EXPECT_TRUE(f.open("Edit"));
  EXPECT_TRUE(f.focused(f.rows.at("Undo")));
  // Left or Right on a title whose menu is open moves the menu along.
  f.h.ctx().focus().request(f.titles.at("Edit").id);
  f.frame();
  // View lies between Edit and Help but is disabled, so the open menu passes over it and lands on
  // Help.
  f.tap(Key::ArrowRight);
  f.frames(3);
  EXPECT_TRUE(f.open("Help"));
  EXPECT_TRUE(f.focused(f.rows.at("About")));
}

TEST(MenuBar, SlidingToAnotherTitleSwitchesMenus) {
  // The switch is the same under both limits, but the frame in which the new menu appears is not,
  // so both are run.
  for (const int passes : {1, 2}) {
    SCOPED_TRACE(passes);
    MenuFixture f(passes);
    f.open_file();
    f.h.move_to(f.rows.at("Recent").rect.center());
    f.frames(3);
    ASSERT_TRUE(f.shown["Recent"]);
    f.h.move_to(f.titles.at("Edit").rect.center());
    const FrameRecord& slid = f.frame();
    if (passes == 2) {
      // A second pass measures the new menu: it is shown in this very frame.
      EXPECT_TRUE(f.shown["Edit"]);
      EXPECT_EQ(slid.discards(), std::vector<std::string>{"measure the newly hovered menu"});
    } else {
      EXPECT_FALSE(f.shown["Edit"]);
      // Edit is open but still unmeasured, so a repaint is needed to bring it up without further
      // input.
      EXPECT_TRUE(slid.repaint());
    }
    EXPECT_TRUE(f.open("Edit"));
    EXPECT_TRUE(f.focused(f.titles.at("Edit")));
    f.frames(2);
    EXPECT_TRUE(f.shown["Edit"]);
    EXPECT_FALSE(f.shown["File"]);
    // File's submenu went with it.
    f.h.click(f.titles.at("File").rect.center());
    f.frames(2);
    // File opens again without Recent, so the parent must not have kept a record of its open
    // child.
    EXPECT_FALSE(f.shown["Recent"]);
  }
}

TEST(MenuBar, KeyOrButtonEventBlocksThePointerSwitch) {
  MenuFixture f;
  f.open_file();
  // The move and the key arrive in one frame. Without the key, the same move would switch to Edit,
  // as the sliding test shows.
  f.h.move_to(f.titles.at("Edit").rect.center()).key(Key::A, true);
  f.frame();
  EXPECT_TRUE(f.open("File"));
  EXPECT_FALSE(f.open("Edit"));
}

TEST(MenuBar, TargetDisabledInTheSamePassGivesTheMenuBack) {
  MenuFixture f(2);
  f.open_file();
  f.h.move_to(f.rows.at("Recent").rect.center());
  f.frames(3);
  ASSERT_TRUE(f.shown["Recent"]);
  // The id is copied because the map of rows is cleared and refilled in each pass.
  const WidgetId recent_row = f.rows.at("Recent").id;
  f.h.ctx().focus().request(recent_row);
  f.frame();
  // Edit was enabled when last drawn and is turned off just before the pointer reaches it. The
  // switch therefore begins towards a usable title and has to be undone when that title is drawn
  // disabled. File, its open submenu and the focused row must all come back, though the focus is
  // checked a frame later.
  f.edit_enabled = false;
  f.h.move_to(f.titles.at("Edit").rect.center());
  const FrameRecord& slid = f.frame();
  EXPECT_EQ(slid.discards(), std::vector<std::string>{"menu hover target became disabled this pass"});
  EXPECT_TRUE(f.open("File"));
  EXPECT_FALSE(f.open("Edit"));
  EXPECT_TRUE(f.shown["Recent"]);
  f.frame();
  EXPECT_TRUE(f.h.ctx().focus().is_focused(recent_row));
}

TEST(MenuBar, DisabledTitleKeepsTheRestingLook) {
  MenuFixture f;
  const FrameRecord& fr = f.frames(2);
  const auto look = [&](const std::string& title) -> std::optional<std::pair<Color32, Stroke>> {
    for (const RectShape* r : fr.shapes<RectShape>()) {
      if (r->rect == f.titles.at(title).rect) return std::make_pair(r->fill, r->stroke);
    }
    return std::nullopt;
  };
  // Two empty results would compare equal, so the comparison below means something only once Help
  // is known to have a painted rect.
  ASSERT_TRUE(look("Help").has_value());
  EXPECT_EQ(look("View"), look("Help"));
  EXPECT_FALSE(fr.access_labelled("View")->info.enabled);
}

TEST(MenuBar, TitleDisabledWhileOpenClosesItsMenu) {
  MenuFixture f;
  f.frame();
  f.h.click(f.titles.at("Edit").rect.center());
  f.frames(3);
  ASSERT_TRUE(f.shown["Edit"]);
  f.edit_enabled = false;
  // One frame is enough: the menu closes in the pass that draws its title disabled, and its body
  // does not run in that pass.
  f.frame();
  EXPECT_FALSE(f.open("Edit"));
  EXPECT_FALSE(f.shown["Edit"]);
}

TEST(MenuBar, DeferredSwitchNeverShowsAnUnmeasuredMenu) {
  // A host that passes everything to the toolkit's and notes which popups were shown.
  struct Recording : MenuHost {
    std::shared_ptr<MenuHost> real;
    std::vector<WidgetId> shows;
    bool is_open(WidgetId p) override { return real->is_open(p); }
    bool any_open() override { return real->any_open(); }
    void open(WidgetId p) override { real->open(p); }
    void close(WidgetId p) override { real->close(p); }
    std::optional<WidgetId> open_child(WidgetId m) override { return real->open_child(m); }
    void set_open_child(WidgetId m, std::optional<WidgetId> c) override { real->set_open_child(m, c); }
    void touch(WidgetId m) override { real->touch(m); }
    void raise(WidgetId p) override { real->raise(p); }
    bool has_remembered_size(WidgetId p) override { return real->has_remembered_size(p); }
    std::optional<Rect> rect(WidgetId p) override { return real->rect(p); }
    // Counting calls here catches a popup that is handed to the host too early, which the open
    // flag alone would not reveal.
    Response show(Context& ctx, const PopupShow& p, const std::function<void(Ui&)>& content) override {
      shows.push_back(p.id);
      return real->show(ctx, p, content);
    }
  };
  MenuFixture f;
  auto rec = std::make_shared<Recording>();
  // The wrapped host is created directly and stored before the wrapper is installed, because each
  // call on the wrapper goes straight to it.
  rec->real = menu::make_imgui_host(f.h.ctx());
  menu::install_host(f.h.ctx(), rec);
  f.open_file();
  const WidgetId edit_popup = f.titles.at("Edit").id.child("popup");
  // Shows from opening File are dropped, so the counts cover the slide alone: none in the frame
  // that switches, one in the next.
  rec->shows.clear();
  f.h.move_to(f.titles.at("Edit").rect.center());
  f.frame();
  EXPECT_EQ(std::count(rec->shows.begin(), rec->shows.end(), edit_popup), 0);
  EXPECT_TRUE(f.open("Edit"));
  f.frame();
  EXPECT_EQ(std::count(rec->shows.begin(), rec->shows.end(), edit_popup), 1);
}

TEST(MenuItems, RowsAlignToTheWidestAcrossPasses) {
  MenuFixture f(2);
  f.frame();
  f.wide_label = "A row whose label needs far more room than the menu width";
  // A row needs its label's width plus 64 for the rest of its content. The check after this makes
  // sure that the result exceeds the normal menu width; otherwise there would be nothing to align.
  const float natural = layout_text_galley(f.h.ctx(), f.wide_label, FontId::proportional(13.0f), Color32{})->width() + 64.0f;
  ASSERT_GT(natural, 300.0f);
  // The Open row in each pass of the opening frame: the menu width while measuring, the
  // widest row's once shown.
  f.h.click(f.titles.at("File").rect.center());
  const FrameRecord& opened = f.frame();
  EXPECT_EQ(opened.passes(), 2);
  EXPECT_EQ(opened.discards(), std::vector<std::string>{"align menu row widths"});
  EXPECT_FLOAT_EQ(menu::row_width(f.h.ctx(), f.titles.at("File").id.child("popup")), natural);
  // The menu was closed until this frame, so exactly its two passes are recorded. Open is drawn
  // before the wide row and cannot know that width in the first pass; the second pass exists to
  // hand it over.
  ASSERT_EQ(f.open_widths.size(), 2u);
  EXPECT_EQ(f.open_widths[0], std::make_pair(true, menu::kMenuWidth));
  EXPECT_EQ(f.open_widths[1].first, false);
  EXPECT_FLOAT_EQ(f.open_widths[1].second, natural);
  ASSERT_NE(opened.access_labelled("Open"), nullptr);
  EXPECT_FLOAT_EQ(opened.access_labelled("Open")->rect.width(), natural);
  EXPECT_FLOAT_EQ(f.rows.at(f.wide_label).rect.width(), natural);
  // Settled: no further passes or repaints.
  const FrameRecord& settled = f.frames(3);
  // Once the stored width matches the measured one, no further pass may be requested, or the menu
  // would keep redrawing itself.
  EXPECT_EQ(settled.passes(), 1);
  EXPECT_FALSE(settled.repaint());
}

TEST(MenuItems, WidthChangeOfHalfAPointIsNoChange) {
  Harness h(HarnessOptions{{800, 600}, 2});
  theme::apply_key(kDark, h.ctx());
  const WidgetId popup = WidgetId::from_string("popup");
  MenuNavigationState stored;
  stored.row_width = 300.0f;
  ui_state::menu_nav_set(h.ctx(), popup, stored);
  float measured = 300.4f;
  const auto ui = [&](Ui& root) {
    // The keyboard body runs here without a menu button, so the test supplies the scope tag and
    // the ids itself.
    root.set_tag(std::string(kMenuScopeTag), MenuScope{popup, popup, MenuConfig{}});
    menu::keyboard_body(root, MenuIds{WidgetId::from_string("b"), popup, {}, {}},
                        [&](Ui&) { ui_state::menu_nav_update_item(h.ctx(), popup, measured); });
  };
  // The first frame takes in the measurement of 300.4; the second one is judged. A difference of
  // 0.4 from the stored 300 is ignored, so tiny changes in measured text cannot start repeated
  // repaints, while 301 is a full point away and is taken over.
  h.frame(ui);
  const FrameRecord& same = h.frame(ui);
  EXPECT_FALSE(same.repaint());
  EXPECT_EQ(ui_state::menu_nav_get(h.ctx(), popup).row_width, 300.0f);
  measured = 301.0f;
  EXPECT_TRUE(h.frame(ui).repaint());
  EXPECT_EQ(ui_state::menu_nav_get(h.ctx(), popup).row_width, 301.0f);
}

TEST(MenuItems, PaintsToneShortcutCheckAndDisabledColours) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    Harness h;
    const Theme t = theme::apply_key(make_theme_key(KitAccent::Blue, dark ? ThemePreference::Dark : ThemePreference::Light,
                                                    true, false),
                                     h.ctx());
    std::map<std::string, Response> rows;
    const WidgetId popup = WidgetId::from_string("menu");
    const auto ui = [&](Ui& root) {
      root.set_tag(std::string(kMenuScopeTag), MenuScope{popup, popup, MenuConfig{}});
      menu::keyboard_body(root, MenuIds{WidgetId::from_string("b"), popup, {}, {}}, [&](Ui& m) {
        m.set_width(240);
        MenuItem open = MenuItem::create("Open");
        open.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), Key::O};
        rows["Open"] = open.show(m);
        MenuItem quit = MenuItem::create("Quit");
        quit.attention = true;
        rows["Quit"] = quit.show(m);
        MenuItem gone = MenuItem::create("Gone");
        gone.enabled = false;
        gone.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), Key::G};
        // This row is drawn through the lower-level function on purpose, to show that its colours,
        // its refusal of clicks and its registration match those of the others.
        rows["Gone"] = menu::item_ui(gone, m);
        MenuItem del = MenuItem::create("Delete");
        del.danger = true;
        rows["Delete"] = del.show(m);
      });
    };
    h.frame(ui);
    // The first frame supplies the rects; the pointer is then placed so that the second one paints
    // Quit highlighted.
    h.move_to(rows["Quit"].rect.center());
    const FrameRecord& f = h.frame(ui);
    const auto text_colour = [&](const std::string& s) -> std::optional<Color32> {
      for (const TextShape* x : f.shapes<TextShape>()) {
        if (x->layout->text == s) return x->color;
      }
      return std::nullopt;
    };
    // All four channels are halved because the colour is premultiplied; scaling alpha alone would
    // leave the others too bright. Adding 0.5 before the cast rounds to the nearest value: 101
    // becomes 51, not 50.
    const Color32 half_muted = Color32::from_rgba_premultiplied(
        static_cast<std::uint8_t>(t.text_muted.r * 0.5f + 0.5f), static_cast<std::uint8_t>(t.text_muted.g * 0.5f + 0.5f),
        static_cast<std::uint8_t>(t.text_muted.b * 0.5f + 0.5f), static_cast<std::uint8_t>(t.text_muted.a * 0.5f + 0.5f));
    EXPECT_EQ(text_colour("Open"), t.text);
    EXPECT_EQ(text_colour("Ctrl+O"), t.text_muted);
    EXPECT_EQ(text_colour("Quit"), dark ? Color32::from_rgb(0xFB, 0x92, 0x3C) : Color32::from_rgb(0xC2, 0x41, 0x0C));
    EXPECT_EQ(text_colour("Gone"), half_muted);
    EXPECT_EQ(text_colour("Ctrl+G"), half_muted);
    EXPECT_EQ(text_colour("Delete"), t.danger);
    // The shortcut sits 9 px in from the right edge.
    for (const TextShape* x : f.shapes<TextShape>()) {
      if (x->layout->text == "Ctrl+O") {
        EXPECT_FLOAT_EQ(x->pos.x + x->layout->width(), rows["Open"].rect.max.x - 9.0f);
      }
    }
    // Amber highlight under the pointer (reduced motion: at once).
    const Rect lit = rows["Quit"].rect.expand2({-4.0f, -1.0f});
    bool amber = false;
    for (const RectShape* r : f.shapes<RectShape>()) {
      if (r->rect == lit) amber = r->fill == Color32::from_rgba_unmultiplied(0xF5, 0x9E, 0x0B, 34);
    }
    EXPECT_TRUE(amber);
    EXPECT_GE(rows["Open"].rect.width(), 240.0f);
    // A disabled row, also when drawn through item_ui, takes no click and keeps its id.
    h.click(rows["Gone"].rect.center());
    h.frame(ui);
    EXPECT_FALSE(rows["Gone"].clicked());
    EXPECT_FALSE(rows["Gone"].enabled);
    const auto nav = ui_state::menu_nav_get(h.ctx(), popup);
    // There are still four entries after three frames, so redrawing does not pile up duplicates.
    // They follow drawing order, which puts the disabled Gone at index 2.
    ASSERT_EQ(nav.items.size(), 4u);
    EXPECT_FALSE(nav.items[2].enabled);
  }
}

TEST(MenuBar, SumOfTitleWidths) {
  Harness h;
  h.frame([](Ui& ui) {
    const Painter p = ui.painter();
    const FontId font = FontId::proportional(13.0f);
    // An empty list gives back the extra amount alone. The sum adds no spacing between titles, so
    // a caller has to include any in that amount.
    EXPECT_EQ(menu::sum_title_widths({}, p, font, 7.5f), 7.5f);
    const std::string_view titles[] = {"File", "Edit"};
    const float file = layout_text(ui.fonts(), "File", font, Color32{})->width();
    const float edit = layout_text(ui.fonts(), "Edit", font, Color32{})->width();
    EXPECT_FLOAT_EQ(menu::sum_title_widths(titles, p, font, 1.0f), 1.0f + file + edit);
  });
}

TEST(MenuStyle, MenuLookOverTheTheme) {
  for (const bool dark : {true, false}) {
    const Theme t = dark ? Theme::dark_default() : Theme::light_default();
    // The change is applied to a fresh default style without a context, so no installed style can
    // supply the values checked here.
    KitStyle s;
    (*menu::menu_style_change(t))(s);
    EXPECT_EQ(s.spacing.interact_size.y, 28.0f);
    EXPECT_EQ(s.spacing.button_padding, (Vec2{8, 4}));
    EXPECT_EQ(s.spacing.item_spacing.y, 2.0f);
    EXPECT_EQ(s.spacing.menu_width, 232.0f);
    EXPECT_EQ(s.visuals.menu_corner_radius, CornerRadius::same(10));
    EXPECT_EQ(s.visuals.window_fill, t.surface);
    EXPECT_EQ(s.visuals.popup_shadow.color.a, dark ? 145 : 38);
    EXPECT_EQ(s.visuals.popup_shadow.offset.y, dark ? 14.0f : 10.0f);
    EXPECT_EQ(s.visuals.widgets.hovered.weak_bg_fill, t.accent_tint);
    // Resting rows have no fill of their own, so the menu surface shows through until one is
    // hovered.
    EXPECT_EQ(s.visuals.widgets.inactive.weak_bg_fill, Color32::transparent());
  }
}
