/*
 * Draws the About window and the keyboard shortcut window. Their text comes largely from the
 * tables at the top: the notation legend, the shortcut rows and the facts. about_modal() hands the
 * kit's dialog a callback that fills the body and ends with the legend. The two windows share
 * UiState::modal, which says which one is open, so closing or switching is done by writing it.
 */
#include <algorithm>
#include <array>
#include <string>

#include "base_core/version.hpp"
#include "tolvane_app_shell/modal_layer.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_ui/inspector_options.hpp"
#include "tolvane_app_ui/labels.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/titled_section.hpp"
#include "wenlo_kit/dialogs/about/about_dialog.hpp"
#include "wenlo_kit/dialogs/shortcuts/shortcuts_dialog.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;
using score_core::DrumKitPiece;

struct LegendRow {
  DrumKitPiece piece;
  std::string_view position;
};
// Top of the staff to the bottom.
constexpr std::array<LegendRow, 10> kLegend{{
    {DrumKitPiece::Crash, "Ledger above (\xC3\x97)"},
    {DrumKitPiece::OpenHat, "Above line 5 (\xC3\x97)"},
    {DrumKitPiece::ClosedHat, "Above line 5 (\xC3\x97)"},
    {DrumKitPiece::Ride, "Line 5 (\xC3\x97 / \xE2\x97\x87)"},
    {DrumKitPiece::HighTom, "Space 4 (\xE2\x97\x8F)"},
    {DrumKitPiece::MidTom, "Line 4 (\xE2\x97\x8F)"},
    {DrumKitPiece::Snare, "Space 3 (\xE2\x97\x8F)"},
    {DrumKitPiece::LowTom, "Space 2 (\xE2\x97\x8F)"},
    {DrumKitPiece::Kick, "Space 1 (\xE2\x97\x8F)"},
    {DrumKitPiece::PedalHat, "Below line 1 (\xC3\x97)"},
}};

// These rows are text only and bind nothing; a key changed in app_keys.cpp has to be changed here
// too.
constexpr std::array<ShortcutRow, 4> kTransportRows{{
    {"Space", "Play / Pause transport"},
    {"L / [ / ]", "Toggle A/B loop \xC2\xB7 Set Loop A / B"},
    {"M / F / Q", "Metronome \xC2\xB7 Follow Playhead \xC2\xB7 Quantize"},
    {"Cmd+Wheel", "Zoom score notation smoothly"},
}};
// Some literals are split after \xB1 because a hex escape takes in every hex digit that follows:
// unsplit, the 10 behind it would become part of one escape too large for a char.
constexpr std::array<ShortcutRow, 6> kEditingRows{{
    {"Double-Click", "Add drum hit on staff or groove grid"},
    {"Drag / Alt+Drag", "Move hit across bars & kit pieces (Alt = free timing)"},
    {"G / A / X", "Ghost Note \xC2\xB7 Accent \xC2\xB7 Cycle Articulation"},
    {"\xE2\x86\x90 / \xE2\x86\x92", "Nudge hit \xC2\xB1" "1 grid step (Shift: \xC2\xB1" "10 ms fine)"},
    {"\xE2\x86\x91 / \xE2\x86\x93", "Move hit across kit pieces (Shift: Velocity \xC2\xB1" "10)"},
    {"Del / Esc / Cmd+Z", "Delete \xC2\xB7 Close Hit Bar \xC2\xB7 Undo / Redo"},
}};
const std::array<ShortcutSection, 2> kShortcutSections{{
    {"Playback & Transport", kTransportRows, 104},
    {"Score & Groove Editing", kEditingRows, 82},
}};

constexpr std::array<AboutFact, 1> kFacts{{
    {"Engine", "C++20 \xC2\xB7 Dear ImGui on OpenGL 3 \xC2\xB7 Bravura (SMuFL) music font", true},
}};

// The notation legend in two columns of five rows: the piece and its code on the left of each
// row, its place on the staff at the right end.
void legend(Ui& ui, const Theme& theme, std::uint8_t language) {
  const CatalogLanguage lang = catalog_language(language);
  // Two columns share the width with a gap of 24: 624 available gives 300 each. Below 424 the
  // columns stay at 200 and the legend is wider than the space.
  const float column = std::max((ui.available_width() - 24.0f) * 0.5f, 200.0f);
  constexpr float kRow = 16.0f;
  // The whole block is reserved in one step, 5 * 16 + 4 * 5 = 100 high, and the rows are then
  // placed inside it by hand.
  const auto [area, _] = ui.allocate_exact_size({column * 2.0f + 24.0f, kRow * 5.0f + 5.0f * 4.0f}, Sense::hover());
  for (std::size_t i = 0; i < kLegend.size(); ++i) {
    const LegendRow& entry = kLegend[i];
    // Filled column by column: index 7 lands in the second column (7 / 5 = 1) and the third row (7
    // % 5 = 2), 42 below the top. More than ten entries would run outside the reserved area.
    const float x = area.min.x + static_cast<float>(i / 5) * (column + 24.0f);
    const float y = area.min.y + static_cast<float>(i % 5) * (kRow + 5.0f);
    UiBuilder b;
    b.max_rect = Rect::from_min_size({x, y}, {column, kRow});
    b.layout = Layout::left_to_right(Align::Center);
    // The index keeps the ids of the rows apart.
    b.id_salt = "tv-about-legend-" + std::to_string(i);
    Ui line(ui, b);
    line.label(std::string(tolvane_app_ui::labels::kit_piece_label(lang, entry.piece)) + " (" +
                   std::string(tolvane_app_ui::kit_piece_code(entry.piece)) + ")",
               FontId::proportional(11.5f), theme.text);
    // Fills the row from its right edge, so the positions line up at the end of the column
    // whatever the length of the labels.
    line.with_layout(Layout::right_to_left(Align::Center), [&](Ui& end) {
      end.label(std::string(entry.position), FontId::proportional(11.0f), theme.text_muted);
    });
  }
}

}  // namespace

void about_modal(Ui& ui, const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state) {
  const Texts tr(model.language);
  AboutDialog d = AboutDialog::make(base_core::kProductId, base_core::kProductName, kVersion, tr("start.subtitle"))
                      .with_tagline("Native C++20 with Dear ImGui")
                      .with_width(620.0f);
  d.id = WidgetId::from_string("tv-about-modal");
  d.badge = icon::kMusicNotes;
  d.facts = kFacts;
  d.show_shortcuts = true;
  d.show_notices = false;
  d.website = kWebsite;
  d.privacy = kPrivacyPage;
  const AboutChoice choice =
      d.show(ui.ctx(), [&](Ui& body, const Theme& theme, const AboutDialog& dialog, const DialogTexts& texts) {
        body.set_min_width(body.available_width());
        // What the two kit blocks return while drawing goes back to the dialog in these flags.
        AboutDialog::BodyFlags flags;
        flags.copied = about::info_block(body, theme, dialog, texts);
        body.add_space(14.0f);
        flags.open_folder = about::spec_facts(body, theme, dialog, texts);
        body.add_space(14.0f);
        separator_line(body, theme);
        body.add_space(12.0f);
        SectionSpec heading;
        heading.title = tr("about.legend");
        heading.icon = icon::kMusicNotes;
        titled_section(body, heading);
        legend(body, theme, model.language);
        return flags;
      });
  // Any other choice leaves state.modal as it is. Asking for the shortcuts replaces this window,
  // and closing that one leads to no window rather than back here.
  if (choice == AboutChoice::Closed) {
    state.modal = tolvane_app_core::ModalKind::None;
  } else if (choice == AboutChoice::Shortcuts) {
    state.modal = tolvane_app_core::ModalKind::Shortcuts;
  }
}

void shortcuts_modal(Ui& ui, tolvane_app_core::UiState& state) {
  ShortcutsDialog d;
  d.id = WidgetId::from_string("tv-shortcuts-modal");
  d.sections = kShortcutSections;
  d.width = 620.0f;
  if (d.show(ui.ctx())) state.modal = tolvane_app_core::ModalKind::None;
}

}  // namespace tolvane_app_shell
