/*
 * Checks the small records that dialogs, menus and animations keep between frames in the context's
 * memory. Most tests write a record, advance time, a frame or a pass, and read it back, since the
 * rules are about how long a record counts: one-shot values vanish when taken, menu measurements
 * belong to a single pass, and opening stamps expire after a missed frame. The last tests run real
 * frames to show how a result survives a pass that is thrown away.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/memory/menu_state.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {
const WidgetId kModal = WidgetId::from_string("modal");
const WidgetId kSheet = WidgetId::from_string("sheet");
const WidgetId kMenu = WidgetId::from_string("file").child("popup");
}  // namespace

TEST(MemoryEntries, ClearDataLeavesOnlyDefaults) {
  Context ctx;
  ui_state::store_language(ctx, 5, "de");
  ui_state::insert_f32(ctx, ui_state::modal_footer_key(kModal), 80.0f);
  ui_state::insert_f32(ctx, ui_state::sheet_footer_key(kSheet), 90.0f);
  ui_state::menu_nav_update_kit_a(ctx, kMenu, kInitialFocusFirst);
  shortcuts::search_set(ctx, kSheet, "loop", 2);
  // Each getter below must fall back to its default. A record that survived would show up as 80 or
  // 90 for a footer height, or as the query "loop".
  ui_state::clear_data(ctx);
  EXPECT_EQ(ctx.memory().size(), 0u);
  EXPECT_EQ(ui_state::active_language_code(ctx), ui_state::kNoLanguage);
  EXPECT_FALSE(ui_state::stored_language_tag(ctx));
  EXPECT_EQ(ui_state::get_f32_sheet(ctx, kSheet, true), 58.0f);
  EXPECT_EQ(ui_state::modal_footer_height(ctx, kModal, true), 54.0f);
  EXPECT_EQ(ui_state::modal_footer_height(ctx, kModal, false), 0.0f);
  EXPECT_EQ(ui_state::menu_nav_get(ctx, kMenu), MenuNavigationState{});
  EXPECT_EQ(ui_state::menu_bar_nav_get(ctx, kMenu).hover_switch, kHoverSwitchNone);
  EXPECT_EQ(shortcuts::query_get(ctx, kSheet), "");
  EXPECT_FALSE(shortcuts::category_get(ctx, kSheet, 4));
}

TEST(MemoryEntries, OneByteResultsOfDifferentDialogsStayApart) {
  Context ctx;
  const WidgetId key = ui_state::decision_key(kSheet);
  // Three values go under one key. The later writes must not replace the earlier ones, and taking
  // one kind removes that kind alone: the second take of the first value is empty while the other
  // two are still there.
  ui_state::insert_u8_a(ctx, key, 2);
  ui_state::insert_u8_b(ctx, key, 5);
  ui_state::set_bool(ctx, key, true);
  EXPECT_EQ(ui_state::take_u8_a(ctx, key), 2);
  EXPECT_EQ(ui_state::take_u8_a(ctx, key), std::nullopt);
  EXPECT_EQ(ui_state::take_u8_b(ctx, key), 5);
  EXPECT_EQ(ui_state::take_bool(ctx, key), true);
}

TEST(MemoryEntries, ShortcutCategoryAtTheCountReadsAsNone) {
  Context ctx;
  shortcuts::search_set(ctx, kSheet, "hat", 3);
  // The last argument is the number of categories, so index 3 is valid among four (0 to 3) but
  // reads as none among three. A stored index therefore cannot point past the end of a shorter
  // list.
  EXPECT_EQ(shortcuts::category_get(ctx, kSheet, 4), 3u);
  EXPECT_FALSE(shortcuts::category_get(ctx, kSheet, 3));
  EXPECT_EQ(shortcuts::query_get(ctx, kSheet), "hat");
  shortcuts::clear_search(ctx, kSheet);
  EXPECT_EQ(shortcuts::query_get(ctx, kSheet), "");
}

TEST(MemoryEntries, MenuRowWidthsCountOnlyInTheRecordsOwnPass) {
  Harness h;
  h.frame([&](Ui& ui) {
    Context& ctx = ui.ctx();
    const std::uint64_t pass = ctx.passes().cumulative_pass_nr();
    MenuNavigationState s;
    // The record is stamped with the previous pass, so neither a width nor a row may be added to
    // it. Comparing the whole record also covers its item list.
    s.pass = pass - 1;
    s.measured_width = 120.0f;
    ui_state::menu_nav_set(ctx, kMenu, s);
    ui_state::menu_nav_update_item(ctx, kMenu, 150.0f);
    ui_state::menu_nav_update_kit_b(ctx, kMenu, WidgetId::from_string("row"), true);
    EXPECT_EQ(ui_state::menu_nav_get(ctx, kMenu), s);  // an older pass: left as it was

    s.pass = pass;
    ui_state::menu_nav_set(ctx, kMenu, s);
    ui_state::menu_nav_update_item(ctx, kMenu, 150.0f);
    // The narrower second row must not lower the maximum: 120 becomes 150, and 130 leaves it
    // there.
    ui_state::menu_nav_update_item(ctx, kMenu, 130.0f);
    EXPECT_EQ(ui_state::menu_nav_get(ctx, kMenu).measured_width, 150.0f);
    // A NaN must not stick. Any ordered comparison with NaN is false, so a bare "is the new width
    // larger" test would keep it for good; the next row's 90 has to replace it.
    s.measured_width = NAN;
    ui_state::menu_nav_set(ctx, kMenu, s);
    ui_state::menu_nav_update_item(ctx, kMenu, 90.0f);
    EXPECT_EQ(ui_state::menu_nav_get(ctx, kMenu).measured_width, 90.0f);

    const WidgetId row = WidgetId::from_string("row");
    ui_state::menu_nav_update_kit_b(ctx, kMenu, row, true);
    // Reporting the same row twice updates its entry instead of adding one, and the later enabled
    // state wins. Bar titles behave differently: registering one twice stores it twice.
    ui_state::menu_nav_update_kit_b(ctx, kMenu, row, false);
    const auto items = ui_state::menu_nav_get(ctx, kMenu).items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].enabled);
  });
}

TEST(MemoryEntries, BarRecordsRegisterTitlesAndHandOverOpenRequests) {
  Context ctx;
  const WidgetId bar = WidgetId::from_string("bar");
  const WidgetId file = bar.child("file"), edit = bar.child("edit");
  ui_state::menu_bar_register(ctx, bar, file, true);
  ui_state::menu_bar_register(ctx, bar, edit, false);
  ui_state::menu_bar_register(ctx, bar, file, true);  // no de-duplication
  EXPECT_EQ(ui_state::menu_bar_nav_get(ctx, bar).titles.size(), 3u);
  // The request is one-shot and addressed to a single title. The two refused calls must leave it
  // in place, or the matching call after them would find nothing; that call then uses it up.
  ui_state::menu_bar_set_open_target(ctx, bar, edit);
  EXPECT_FALSE(ui_state::menu_bar_take_open_request(ctx, bar, file, true));
  EXPECT_FALSE(ui_state::menu_bar_take_open_request(ctx, bar, edit, false));  // a submenu entry
  EXPECT_TRUE(ui_state::menu_bar_take_open_request(ctx, bar, edit, true));
  EXPECT_FALSE(ui_state::menu_bar_take_open_request(ctx, bar, edit, true));
  auto s = ui_state::menu_bar_nav_get(ctx, bar);
  s.hover_switch = kHoverSwitched;
  ui_state::menu_bar_nav_set(ctx, bar, s);
  ui_state::complete_list_put(ctx, bar, s.titles);
  EXPECT_EQ(ui_state::complete_list_get(ctx, bar), s.titles);
  // The switch mark was stored before the complete list, yet reads as none once the list has been
  // put and read back.
  EXPECT_EQ(ui_state::menu_bar_nav_get(ctx, bar).hover_switch, kHoverSwitchNone);
}

TEST(Motion, SmoothingSteps) {
  KitMemory m;
  const WidgetId key = kSheet.child("dk-smooth");
  EXPECT_EQ(motion::smooth_state(m, key, 0.7f, 3.0, 10.0f), 0.7f);  // first call: the target
  // MotionValue holds the time of the last step, then the value. From 1.0 to 1.05 at rate 10 the
  // value covers 1 - e^-0.5 ≈ 0.39 of the way to the target.
  m.put<MotionValue>(key, MotionValue{1.0, 0.0f});
  EXPECT_NEAR(motion::smooth_state(m, key, 1.0f, 1.05, 10.0f), 1.0 - std::exp(-0.5), 1e-6);
  EXPECT_NEAR(motion::smooth_state(m, key, 1.0f, 1.05, 10.0f), 0.3935, 1e-4);  // no time passed
  // A long gap counts as 0.1 s; a rate under 1 counts as 1.
  m.put<MotionValue>(key, MotionValue{1.0, 0.0f});
  // The eight seconds are cut to 0.1, so the step is 1 - e^-1 ≈ 0.63 and not a jump to the end.
  EXPECT_NEAR(motion::smooth_state(m, key, 1.0f, 9.0, 10.0f), 1.0 - std::exp(-1.0), 1e-6);
  m.put<MotionValue>(key, MotionValue{1.0, 0.0f});
  EXPECT_NEAR(motion::smooth_state(m, key, 1.0f, 1.1, 0.2f), 1.0 - std::exp(-0.1), 1e-6);
  m.put<MotionValue>(key, MotionValue{1.0, 0.999f});
  // The smoothed value would be about 0.9991, less than 0.0015 from the target, so it becomes
  // exactly 1 and can be compared without a tolerance.
  EXPECT_EQ(motion::smooth_state(m, key, 1.0f, 1.01, 10.0f), 1.0f);  // within 0.0015: snapped
  // Hover fades rise at 18 and fall at 13, over at most 0.08 s.
  m.put<MotionValue>(key, MotionValue{1.0, 0.0f});
  EXPECT_NEAR(motion::hover_state(m, key, true, 2.0), 1.0 - std::exp(-18.0 * 0.08), 1e-6);
  m.put<MotionValue>(key, MotionValue{1.0, 1.0f});
  // Here 0.05 s is under the cap, so it is used in full: e^-0.65 ≈ 0.52 of the highlight is left.
  EXPECT_NEAR(motion::hover_state(m, key, false, 1.05), std::exp(-13.0 * 0.05), 1e-6);
}

TEST(Motion, OpeningStampKeepsOneFrameOldAndRestartsTwo) {
  KitMemory m;
  const WidgetId key = kModal.child("dk-entrance");
  // The arguments are the current time and frame number; the result is the time at which the
  // opening began.
  EXPECT_EQ(motion::entrance_state(m, key, 10.0, 5), 10.0);
  EXPECT_EQ(motion::entrance_state(m, key, 10.1, 5), 10.0);  // drawn twice in a frame
  EXPECT_EQ(motion::entrance_state(m, key, 10.2, 6), 10.0);  // one frame old: kept
  EXPECT_EQ(motion::entrance_state(m, key, 10.3, 8), 10.3);  // two frames old: opens again
  // Adding one to this frame number would wrap to 0 and make a current stamp look old, which would
  // restart the opening at 2.0.
  m.put<OpeningStamp>(key, OpeningStamp{1.0, UINT64_MAX});
  EXPECT_EQ(motion::entrance_state(m, key, 2.0, UINT64_MAX), 1.0);  // saturating, no wrap
}

TEST(Motion, EntranceCurveEnds) {
  EXPECT_EQ(timeline::settle_curve(0.0f), 0.0f);
  EXPECT_EQ(timeline::settle_curve(1.0f), 1.0f);
  EXPECT_NEAR(timeline::settle_curve(0.999999f), 1.0f, 1e-4);
  Harness h;
  const WidgetId sheet = kSheet;
  timeline::Entrance first, later;
  h.frame([&](Ui& ui) { first = timeline::entrance(ui.ctx(), sheet, false); });
  EXPECT_EQ(first.scrim_opacity, 0.0f);
  EXPECT_EQ(first.slide_offset, 12.0f);
  EXPECT_TRUE(h.last().repaint());
  // Just one frame is drawn after the wait, so the stamp is one frame old and the opening carries
  // on instead of starting again.
  h.advance(0.3);
  h.frame([&](Ui& ui) { later = timeline::entrance(ui.ctx(), sheet, false); });
  EXPECT_EQ(later.surface_opacity, 1.0f);
  EXPECT_EQ(later.slide_offset, 0.0f);
  EXPECT_TRUE(later.settled);
}

TEST(CarryOver, ACloseInADiscardedPassArrivesOnceInTheNextPass) {
  Harness h(HarnessOptions{.max_passes = 2});
  const WidgetId key = kSheet.child("dk-sc-close");
  std::vector<bool> reported;
  auto ui = [&](Ui& root) {
    Context& ctx = root.ctx();
    if (ctx.frame_nr() == 2 && ctx.passes().pass_index() == 0) ctx.passes().request_discard("menu moved");
    // The discard is requested before the widget is drawn, so the click is met in a pass already
    // known to be thrown away. It is held back there and reported by the second pass.
    auto [rect, r] = root.allocate_exact_size({60, 20}, Sense::click());
    reported.push_back(remembered_flag(ctx, key, r.clicked()));
  };
  h.frame(ui);
  reported.clear();
  const auto& f = h.click({10, 10}).frame(ui);
  EXPECT_EQ(f.passes(), 2);
  ASSERT_EQ(f.discards(), std::vector<std::string>{"menu moved"});
  EXPECT_EQ(reported, (std::vector<bool>{false, true}));
  EXPECT_FALSE(ui_state::take_bool(h.ctx(), key));  // gone once reported
  reported.clear();
  h.frame(ui);
  EXPECT_EQ(reported, std::vector<bool>{false});
}

TEST(CarryOver, WithOnePassADiscardBecomesARepaintAndTheResultCountsAtOnce) {
  Harness h;  // the application's single pass
  std::uint8_t seen = 6;
  const auto& f = h.frame([&](Ui& root) {
    root.ctx().passes().request_discard("sizing");
    // With a single pass nothing is thrown away, so the choice has to be returned now; held back,
    // it would wait for a second pass that this frame does not have.
    EXPECT_FALSE(root.ctx().passes().will_discard());
    seen = remembered_choice(root.ctx(), kSheet.child("decision"), 6, 2);
  });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(f.passes(), 1);
  EXPECT_TRUE(f.repaint());
}
