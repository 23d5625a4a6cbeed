#pragma once
// The mixer panel of the dock column: the mix presets and five channel strips (first stem,
// backing stem, score synth, click, master), each with its gain fader, level meter and chips.
// It records UiActions and never changes the mixer itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::mixer {

enum class MixerStripKind : std::uint8_t { StemPrimary = 0, StemBacking, Synth, Click, Master };

struct MixerStrip {
  std::optional<std::string> id;  // the stem id of a stem strip
  std::string label;
  wenlo_kit::Color32 colour;
  float volume = 1.0f;  // 0..2, 1 is unity
  float level = 0.0f;   // meter, 0..1
  wenlo_kit::IconCode icon = wenlo_kit::kNoIcon;
  MixerStripKind kind = MixerStripKind::StemPrimary;
  bool muted = false;
  bool soloed = false;
  bool present = false;

  bool active() const { return present && !muted; }
  // The action of this strip's kind; a stem strip without a stem records nothing.
  void volume_action(float gain, tolvane_app_core::ActionList& out) const;
  void mute_action(tolvane_app_core::ActionList& out) const;
  void solo_action(tolvane_app_core::ActionList& out) const;
};

// The five strips of the project, left to right.
std::vector<MixerStrip> mixer_strips(const tolvane_app_core::ViewModel& view, const wenlo_kit::Theme& theme);

void mixer_panel(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                 tolvane_app_core::ActionList& actions);

// One fader over rect: track, unity marks, fill, knob and the 12-segment meter beside it.
void paint_fader_meter(wenlo_kit::Painter& p, const wenlo_kit::Rect& rect, float volume, float level,
                       wenlo_kit::Color32 colour, bool active, bool dark);

// The fader's gain from a pointer at y: the top is 2 (+6 dB), the middle unity, the bottom 0.
float fader_gain_at(float y, const wenlo_kit::Rect& fader);

wenlo_kit::Response toggle_chip(wenlo_kit::Ui& ui, std::string_view text, bool selected, wenlo_kit::Color32 colour,
                                float width, bool dark);
void strip_chip_row(wenlo_kit::Ui& ui, const MixerStrip& strip, const wenlo_kit::Rect& row, bool dark,
                    bool metronome_enabled, float master_volume, tolvane_app_core::ActionList& out);

}  // namespace tolvane_views::mixer
