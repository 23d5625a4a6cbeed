/*
 * Paints the column of drum lane names, one row per entry of LANE_ORDER, and the label of the
 * velocity strip. A single click area covers the column, and each row checks whether the click
 * fell inside it. A hit row makes its piece the insert piece, starts a short flash and pushes an
 * audition with the current insert velocity and articulation. Rows light up for that flash or
 * while their piece sounds in playback.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_app_ui/inspector_options.hpp"
#include "tolvane_app_ui/labels.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/piece_color.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace tolvane_views::grid {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;

constexpr double kFlashSeconds = 0.14;
constexpr float kRowWidth = 123.0f;

}  // namespace

void lane_headers_ui(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                     tolvane_app_core::ActionList& actions, const Theme& theme, const GridMetrics& metrics,
                     float region_height) {
  Context& ctx = ui.ctx();
  // Takes at least the region's height, so the background and right border reach the bottom even
  // when the lanes are shorter.
  const Rect rect = ui.allocate_space({kHeaderColumnWidth, std::max(metrics.content_height, region_height)});
  const Response response = ui.interact(rect, ui.make_id("tv-grid-lanes"), Sense::click());
  Painter p = ui.painter();
  p.rect_filled(rect, {}, theme.bg);
  p.line_segment({rect.right() - 0.5f, rect.top()}, {rect.right() - 0.5f, rect.bottom()}, Stroke{1.0f, theme.border});

  const double now = ctx.time();
  auto& flash = state.lane_flash;
  // Expired flashes are cleared before the rows are drawn, so none of them counts as active below.
  if (flash.piece && flash.until_s < now) flash = {};
  const auto& project = *view.project;
  std::vector<DrumKitPiece> sounding;
  // The list stays empty while the project is stopped, leaving the click flash as the only thing
  // that lights a lane.
  if (project.playing) sounding = tolvane_app_core::pieces_hit_in_window(project, project.playback_position_ms, 120);

  const float left = rect.left(), lh = metrics.lane_height;
  const FontId name_font = FontId::proportional(lh >= 20.0f ? 10.5f : 9.5f);
  const CatalogLanguage language = catalog_language(view.language);
  const auto clicked_at = response.clicked_with(PointerButton::Primary) ? ctx.input().interact_pos() : std::nullopt;
  for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
    const DrumKitPiece piece = LANE_ORDER[i];
    const float top = rect.top() + kHeaderStripHeight + static_cast<float>(i) * lh, bottom = top + lh;
    const float cy = (top + bottom) * 0.5f;
    const Color32 color = piece_color(piece, theme.dark);
    const bool active = flash.piece == piece || std::find(sounding.begin(), sounding.end(), piece) != sounding.end();
    // The id includes the piece, which gives each lane its own fade.
    const float level = theme.animate_bool(ctx, response.id.child("tv-lane-flash", static_cast<std::uint8_t>(piece)),
                                           active, 0.14f, Easing::Linear);
    const bool highlighted = active || level > 0.05f;
    if (highlighted) {
      // An active lane takes the full 0.26 tint at once; only the release follows the animation.
      // At level 0.5 after release the mix is 0.13, and at 0.05 or less the row is no longer
      // highlighted.
      p.rect_filled(Rect{{left, top}, {left + kRowWidth, bottom}}, {},
                    color::mix(theme.bg, color, std::max(level, active ? 1.0f : 0.0f) * 0.26f));
    }
    p.line_segment({left, bottom}, {left + kRowWidth, bottom}, Stroke{0.8f, theme.border.linear_multiply(0.45f)});
    p.circle_filled({left + 9.0f, cy}, 2.8f, color);
    auto name = elide_text_to_width(p, tolvane_app_ui::labels::kit_piece_label(language, piece), name_font, 80.0f).layout;
    paint_text_layout_tinted(p, left + 16.0f, cy - name->height() * 0.5f, name,
                             highlighted ? theme.text : theme.text_muted);
    p.text({left + 117.0f, cy}, Align2::right_center(), std::string(tolvane_app_ui::kit_piece_code(piece)), FontId::monospace(8.5f), color);

    // The bottom edge is excluded, so a click on the line between two lanes belongs to the lower
    // one.
    if (clicked_at && clicked_at->x >= left && clicked_at->x <= left + kRowWidth && clicked_at->y >= top &&
        clicked_at->y < bottom) {
      state.insert_piece = piece;
      // This row is already painted, so its flash first shows on the next frame.
      flash = {piece, now + kFlashSeconds};
      tolvane_app_core::push_ui_action(actions, a::Audition{state.insert_velocity, piece, state.insert_articulation});
    }
  }
  const float strip_top = metrics.strip_top(rect.top());
  p.line_segment({left, strip_top}, {rect.right(), strip_top}, Stroke{1.0f, theme.border});
  p.text({rect.center().x, strip_top + metrics.strip_height * 0.5f}, Align2::center_center(),
         std::string(app_text(view.language, "grid.velocity")), FontId::monospace(8.5f), theme.text_muted);
}

}  // namespace tolvane_views::grid
