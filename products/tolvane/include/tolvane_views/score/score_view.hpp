#pragma once
// The score view: the document's drum score engraved on a page inside a vertical scroll area,
// with the playing measure lit, the selection, the playhead and the pointer's previews. It
// zooms with Ctrl+wheel, follows playback and records its edits as UiActions.
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_views/views_state.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::score {

// One frame of the score view in the ui's available rectangle (the page region calls it once
// per frame). It keeps what it needs between frames in the UiState.
void score_view_ui(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                   tolvane_app_core::ActionList& actions);

// The colours of the engraved page.
struct ScorePalette {
  wenlo_kit::Color32 paper;
  wenlo_kit::Color32 rule;
  wenlo_kit::Color32 ink;
  wenlo_kit::Color32 ink_muted;
  wenlo_kit::Color32 staff_line;
  wenlo_kit::Color32 bar_line;
  wenlo_kit::Color32 beat_line;
  wenlo_kit::Color32 playing_measure;
  wenlo_kit::Color32 accent;
  bool dark = false;
  bool operator==(const ScorePalette&) const = default;
};

// Studio ivory looks the same in either theme; otherwise the page follows the theme.
ScorePalette score_palette(const wenlo_kit::Theme& theme, bool studio_ivory);

enum GlyphAnchor : std::uint8_t { kGlyphLeft = 0, kGlyphCentre = 1, kGlyphRight = 2 };

// A "score-music" glyph at 4 × staff_size px with its baseline at y.
void paint_music_glyph(wenlo_kit::Painter& painter, std::string_view glyph, float x, float y, float staff_size,
                       GlyphAnchor anchor, wenlo_kit::Color32 color);
// The text of one code point.
std::string glyph_text(char32_t code_point);
// One time-signature digit glyph per decimal digit of number.
std::string time_signature_glyphs(std::uint32_t number);

struct PagePaint {
  wenlo_kit::Vec2 origin;  // the page's top-left corner on screen
  float page_height = 0.0f;
  wenlo_kit::Rect visible;  // on screen
  const tolvane_engine::ScoreLayout& layout;
  const tolvane_app_core::ViewModel& view;
  const tolvane_app_core::UiState& state;
  const ViewsState& views;
  const ScorePalette& palette;
  bool placeholder = false;
};

// The whole page: paper, header, the systems near the visible rectangle, then the overlays.
void paint_score_view(wenlo_kit::Painter& painter, const PagePaint& page);
void paint_insert_preview(wenlo_kit::Painter& painter, const PagePaint& page);
void paint_drag_preview(wenlo_kit::Painter& painter, const PagePaint& page);
void paint_score_playhead(wenlo_kit::Painter& painter, const PagePaint& page);
void paint_marquee(wenlo_kit::Painter& painter, const PagePaint& page);

}  // namespace tolvane_views::score
