/*
 * Checks the Ui layer by running small interfaces through the harness and comparing rectangles,
 * shapes and responses, from layout and styles to areas, scrolling, repeated passes and the final
 * draw data. The ui function runs once per pass, and captured variables carry values out to the
 * checks. An area's measured size comes from an earlier pass, so the tests on areas run extra
 * frames before they read positions or send clicks. The wheel tests run many frames to give the
 * offset time to settle.
 */
#include <gtest/gtest.h>

#include "imgui.h"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"
#include "wenlo_kit/ui/ui_ctx.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

TEST(UiLayout, TopDownRowsAndRightToLeft) {
  Harness h;
  h.frame([](Ui& ui) {
    const Vec2 sp = ui.item_spacing();
    const Rect a = ui.allocate_space({100, 20});
    const Rect b = ui.allocate_space({50, 10});
    EXPECT_EQ(a, Rect::from_min_size({0, 0}, {100, 20}));
    EXPECT_EQ(b.min, (Vec2{0, 20 + sp.y}));
    ui.add_space(7);
    // Allocation leaves the cursor one spacing past the last item, and add_space puts its 7 points
    // on top without a further spacing.
    EXPECT_EQ(ui.cursor().y, b.max.y + sp.y + 7);
    // A row centres its items in the interactive height.
    ui.horizontal([&](Ui& row) {
      const float h = row.style().spacing.interact_size.y;
      const Rect small = row.allocate_space({10, 8});
      EXPECT_FLOAT_EQ(small.center().y, row.max_rect().min.y + h / 2);
      const Rect next = row.allocate_space({10, 8});
      EXPECT_FLOAT_EQ(next.min.x, small.max.x + sp.x);
    });
    ui.with_layout(Layout::right_to_left(Align::Min), [&](Ui& r) {
      const Rect first = r.allocate_space({30, 10});
      // Right to left starts at the far edge and moves inwards, so it is the right edges that are
      // compared.
      EXPECT_EQ(first.max.x, r.max_rect().max.x);
      EXPECT_EQ(r.allocate_space({30, 10}).max.x, first.min.x - sp.x);
    });
    const auto scope = ui.scope([](Ui& child) {
      child.set_min_width(300);
      child.allocate_space({10, 40});
    });
    // The 10 point item is narrower than the 300 minimum, so the minimum sets the width; the
    // height follows the content.
    EXPECT_EQ(scope.response.rect.width(), 300);
    EXPECT_EQ(scope.response.rect.height(), 40);
    ui.with_layout(Layout::top_down(Align::Min).with_cross_justify(true), [](Ui& j) {
      EXPECT_EQ(j.allocate_space({10, 10}).width(), j.available_width());
      auto [rect, r] = j.allocate_exact_size({10, 10}, Sense::hover());
      EXPECT_EQ(rect.width(), 10);  // an exact size sits inside the justified space
    });
  });
}

TEST(UiState, DisabledOpacityTagsAndStyles) {
  Harness h;
  bool clicked = true;
  auto ui = [&](Ui& root) {
    root.set_tag("wenlo-scoped-theme", std::string("dark"));
    root.scope([&](Ui& child) {
      child.disable();
      child.multiply_opacity(0.5f);
      // A tag belongs to the stack entry it was set on. The child's own entry does not have it, so
      // a reader has to step to the parent.
      const auto* tag = child.stack().parent->tag("wenlo-scoped-theme");
      ASSERT_NE(tag, nullptr);
      EXPECT_EQ(std::any_cast<std::string>(*tag), "dark");
      EXPECT_EQ(child.stack().tag("wenlo-scoped-theme"), nullptr);
      auto [rect, r] = child.allocate_exact_size({40, 40}, Sense::click());
      clicked = r.clicked();
      EXPECT_FALSE(r.enabled);
      child.painter().rect_filled(rect, {}, Color32::from_rgb(200, 100, 0));
      // style_mut gives the child a style object of its own, so root goes on sharing the
      // context's.
      child.style_mut().spacing.item_spacing = {1, 1};
      EXPECT_NE(child.style_ref(), root.style_ref());
      EXPECT_EQ(root.style_ref(), root.ctx().style());
    });
  };
  h.frame(ui);
  // The click lands inside the 40 by 40 square, so it is the disabled state that keeps clicked
  // false.
  const auto& f = h.click({10, 10}).frame(ui);
  EXPECT_FALSE(clicked);
  ASSERT_EQ(f.shapes<RectShape>().size(), 1u);
  // Half opacity scales the four premultiplied channels: 200, 100, 0 and 255 become 100, 50, 0 and
  // 127.5, which is rounded to 128.
  EXPECT_EQ(f.shapes<RectShape>()[0]->fill, Color32::from_rgba_premultiplied(100, 50, 0, 128));
}

TEST(UiStyle, StylesAreComparedByIdentity) {
  Context ctx;
  const StyleRef before = ctx.style();
  ui_ctx::update_both_theme_styles(ctx, before->visuals.text_rendering);
  EXPECT_EQ(ctx.style(), before);  // nothing differed: the very same object
  TextRendering gamma{TextRendering::AlphaFromCoverage::Gamma, 1.4f};
  ui_ctx::update_both_theme_styles(ctx, gamma);
  EXPECT_NE(ctx.style(), before);
  EXPECT_EQ(ctx.styles().style_of(ThemeMode::Light)->visuals.text_rendering, gamma);
  auto mine = std::make_shared<const KitStyle>(KitStyle::light());
  ctx.styles().set_preference(StylePreference::Light);
  ui_state::register_modal_layer(ctx, LayerId::background());  // harmless outside a frame
  // The light preference makes the light style the active one, so mine takes that place and the
  // dark style is left alone.
  ui_ctx::set_style_arc(ctx, mine);
  EXPECT_EQ(ctx.style(), mine);
  EXPECT_NE(ctx.styles().style_of(ThemeMode::Dark), mine);
}

TEST(Areas, ANewAreaMeasuresItselfUnseenThenSitsAboveTheBackground) {
  Harness h;
  const WidgetId popup = WidgetId::from_string("popup");
  bool background_clicked = false, area_clicked = false, sizing = false;
  auto ui = [&](Ui& root) {
    auto [rect, bg] = root.allocate_exact_size({400, 400}, Sense::click());
    background_clicked |= bg.clicked();
    Area(popup).fixed_pos({100, 100}).show(root.ctx(), [&](Ui& a) {
      sizing = a.is_sizing_pass();
      auto [r, resp] = a.allocate_exact_size({120, 60}, Sense::click());
      a.painter().rect_filled(r, {}, Color32::white());
      area_clicked |= resp.clicked();
    });
  };
  const auto& first = h.frame(ui);
  EXPECT_TRUE(sizing);
  EXPECT_TRUE(first.shapes<RectShape>().empty());
  const auto& second = h.frame(ui);
  EXPECT_FALSE(sizing);
  ASSERT_EQ(second.shapes<RectShape>().size(), 1u);
  EXPECT_EQ(second.paints[0].layer, popup);
  EXPECT_EQ(second.shapes<RectShape>()[0]->rect, Rect::from_min_size({100, 100}, {120, 60}));
  // (150, 120) lies both in the area, which spans 100 to 220 by 100 to 160, and in the 400 by 400
  // background; the area on top takes the click alone. (20, 20) below lies outside the area.
  h.click({150, 120}).frame(ui);
  EXPECT_TRUE(area_clicked);
  EXPECT_FALSE(background_clicked);
  h.click({20, 20}).frame(ui);
  EXPECT_TRUE(background_clicked);
}

TEST(Areas, PivotPlacesTheAreaByItsSizeOnceMeasured) {
  Harness h;
  Rect got;
  auto ui = [&](Ui& root) {
    Area(WidgetId::from_string("corner")).fixed_pos({1000, 700}).pivot({Align::Max, Align::Max}).show(root.ctx(), [&](Ui& a) {
      got = a.allocate_space({200, 100});
    });
  };
  h.frames(3, ui);
  // Max on both axes puts the lower right corner at the fixed position: 1000 - 200 = 800 and 700 -
  // 100 = 600. The size has to be measured first, hence the extra frames.
  EXPECT_EQ(got, Rect::from_min_size({800, 600}, {200, 100}));
}

TEST(Areas, TheTopModalLayerBlocksTheLayersBelowIt) {
  Harness h;
  bool hovered = true;
  auto ui = [&](Ui& root) {
    auto [rect, bg] = root.allocate_exact_size({400, 400}, Sense::click());
    // Read before the modal is shown in the same frame, so the block has to come from the
    // registration made a frame earlier; that is why two frames run below.
    hovered = bg.hovered();
    const Area modal = Area(WidgetId::from_string("modal")).fixed_pos({600, 600});
    modal.show(root.ctx(), [&](Ui& a) {
      ui_state::register_modal_layer(a.ctx(), a.layer_id());
      a.allocate_space({50, 50});
    });
  };
  h.move_to({10, 10}).frame(ui);
  h.frame(ui);
  EXPECT_FALSE(hovered);  // the pointer is not over the modal, yet the layer below is blocked
}

TEST(Frames, TheBackgroundIsPaintedBelowTheContentItWasSizedBy) {
  Harness h;
  const auto& f = h.frame([](Ui& ui) {
    Frame frame;
    frame.inner_margin = Margin::same(10);
    frame.fill = Color32::from_rgb(1, 2, 3);
    frame.corner_radius = CornerRadius::same(6);
    frame.shadow = Shadow{{0, 4}, 8, 0, Color32::from_rgba_premultiplied(0, 0, 0, 80)};
    frame.show(ui, [](Ui& inner) {
      inner.painter().rect_filled(inner.allocate_space({50, 20}), {}, Color32::white());
    });
  });
  const auto rects = f.shapes<RectShape>();
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0]->blur, 8.0f);  // the shadow first, then the fill, then the content
  // Content of 50 by 20 plus a margin of 10 on either side gives 70 by 40. The content has to run
  // before this size is known, yet the fill must come before it in paint order.
  EXPECT_EQ(rects[1]->rect, Rect::from_min_size({0, 0}, {70, 40}));
  EXPECT_EQ(rects[1]->fill, Color32::from_rgb(1, 2, 3));
  EXPECT_EQ(rects[2]->rect, Rect::from_min_size({10, 10}, {50, 20}));
}

TEST(ScrollAreas, TheWheelMovesTheContentUnderThePointerWithinItsLimits) {
  Harness h;
  ScrollState state;
  Rect viewport, first_row;
  auto ui = [&](Ui& root) {
    auto out = ScrollArea::vertical().id_salt("list").max_height(100).show(root, [&](Ui& c) {
      for (int i = 0; i < 20; ++i) {
        const Rect r = c.allocate_space({200, 20});
        if (i == 0) first_row = r;
        c.painter().rect_filled(r, {}, Color32::white());
      }
    });
    state = out.state;
    viewport = out.inner_rect;
  };
  h.frames(2, ui);
  EXPECT_EQ(viewport.height(), 100);
  // Twenty rows of 20 points make 400, and the spacing between them puts the total above that.
  EXPECT_GT(state.content_size.y, 400);
  EXPECT_EQ(h.last().paints[0].clip.max.y, 100);
  // Scrolling down raises the offset, and the rows move up by the same amount, so the first one
  // ends at a negative y.
  h.move_to({50, 50}).wheel({0, -3}).frames(40, ui);
  EXPECT_NEAR(state.offset.y, 3 * kLinePoints, 0.5f);
  EXPECT_NEAR(first_row.min.y, -3 * kLinePoints, 0.5f);
  h.wheel({0, -100}).frames(40, ui);
  // Scrolling ends where the bottom of the content meets that of the viewport: content height less
  // the 100 points shown.
  EXPECT_FLOAT_EQ(state.offset.y, state.content_size.y - 100);
  h.move_to({500, 500}).wheel({0, 10}).frames(40, ui);  // not over the area: nothing moves
  EXPECT_FLOAT_EQ(state.offset.y, state.content_size.y - 100);
}

TEST(ScrollAreas, AGivenHorizontalOffsetIsKeptWithinTheContent) {
  Harness h;
  ScrollState state;
  std::optional<float> set;
  auto ui = [&](Ui& root) {
    ScrollArea area = ScrollArea::horizontal().id_salt("row").max_width(300).auto_shrink(false);
    if (set) area.horizontal_offset(*set);
    state = area.show(root, [&](Ui& c) { c.allocate_space({1000, 20}); }).state;
  };
  h.frames(2, ui);
  set = 250.0f;
  h.frame(ui);
  EXPECT_FLOAT_EQ(state.offset.x, 250);
  set.reset();
  h.frame(ui);  // the area keeps it
  EXPECT_FLOAT_EQ(state.offset.x, 250);
  set = 5000.0f;
  h.frame(ui);
  // 5000 is cut to the furthest offset the content allows, its width of 1000 less the 300 shown.
  EXPECT_FLOAT_EQ(state.offset.x, 700);
}

TEST(Passes, ADiscardedPassIsRunAgainAndOnlyTheLastIsShown) {
  Harness h(HarnessOptions{.max_passes = 2});
  std::vector<std::uint64_t> pass_numbers;
  const WidgetId id = WidgetId::from_string("w");
  const auto& f = h.frame([&](Ui& ui) {
    Context& ctx = ui.ctx();
    // The function runs twice within this one frame, so its side effects happen twice; pass_index
    // tells the two runs apart.
    pass_numbers.push_back(ctx.passes().cumulative_pass_nr());
    const auto r = ui.interact(Rect::from_min_size({0, 0}, {10, 10}), id, Sense::click());
    ui.painter().rect_filled(r.rect, {}, ctx.passes().pass_index() == 0 ? Color32::black() : Color32::white());
    if (ctx.passes().pass_index() == 0) {
      EXPECT_EQ(ctx.previous_response(id), nullptr);
      ctx.passes().request_discard("sizing the menu");
      EXPECT_TRUE(ctx.passes().will_discard());
    } else {
      EXPECT_NE(ctx.previous_response(id), nullptr);  // the discarded pass left its widgets
    }
  });
  EXPECT_EQ(pass_numbers, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(f.passes(), 2);
  ASSERT_EQ(f.shapes<RectShape>().size(), 1u);
  EXPECT_EQ(f.shapes<RectShape>()[0]->fill, Color32::white());
  // The second pass already met the discard request, so no further frame is asked for.
  EXPECT_FALSE(f.repaint());
}

TEST(Painter, DrawListsGetStraightAlpha) {
  Harness h;
  h.frame([](Ui& ui) {
    ui.painter().rect_filled(Rect::from_min_size({0, 0}, {10, 10}), {}, Color32::from_rgba_premultiplied(64, 32, 0, 128));
  });
  // GetDrawData reads the current ImGui context, so the harness's own has to be made current
  // first.
  ImGui::SetCurrentContext(h.ctx().imgui());
  const ImDrawData* data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  bool found = false;
  for (const ImDrawList* list : data->CmdLists) {
    for (const ImDrawVert& v : list->VtxBuffer) {
      // Straight alpha means the premultiplied colour is divided by its alpha: 64 * 255 / 128 =
      // 127.5 gives 128, and 32 gives 63.75, so 64. One matching vertex is enough, as smoothed
      // edges can add vertices with another alpha.
      if (v.col == IM_COL32(128, 64, 0, 128)) found = true;
    }
  }
  EXPECT_TRUE(found);
}
