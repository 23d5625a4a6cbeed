/*
 * Lays out a preset row above five channel strips: primary stem, backing stem, synth, click and
 * master. Each frame mixer_strips copies project values and meter levels into MixerStrip values,
 * and strip_ui draws one of them and reads its fader. Input becomes actions on the list rather
 * than writes to the project, and the strip's kind decides which action a volume, mute or solo
 * request turns into. Only the gain of a running drag is kept between frames, in the toolkit's
 * memory.
 */
#include "tolvane_views/workspace/mixer.hpp"

#include "mixer_colors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_engine/domain/mix_presets.hpp"
#include "tolvane_views/texts.hpp"
#include "wenlo_kit/components/segmented_control.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame_input.hpp"

namespace tolvane_views::mixer {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;
using tolvane_engine::MixerStemState;

// The result points into the project's own stem list, so use it within the frame and do not store
// it. It is null when no stem has the id.
const MixerStemState* stem_with_id(const tolvane_engine::ProjectState& project, std::string_view id) {
  for (const auto& s : project.mixer.stems) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// A level list that is too short reads as silence instead of being indexed past its end.
float meter(const tolvane_app_core::ViewModel& view, std::size_t i) {
  return i < view.stem_levels.size() ? view.stem_levels[i] : 0.0f;
}

// With a null stem only the kind, look and level are filled in; id, volume, flags and present keep
// the defaults of MixerStrip.
MixerStrip stem_strip(const MixerStemState* stem, MixerStripKind kind, std::string label, Color32 colour,
                      IconCode icon, float level) {
  MixerStrip s;
  s.kind = kind;
  s.label = std::move(label);
  s.colour = colour;
  s.icon = icon;
  s.level = level;
  if (stem != nullptr) {
    s.id = stem->id;
    s.volume = stem->volume;
    s.muted = stem->muted;
    s.soloed = stem->solo;
    s.present = true;
  }
  return s;
}

// The fader's drag start value lives in the toolkit's memory under the fader's id.
void fader_input(Ui& ui, const Response& r, const Rect& fader, const MixerStrip& strip,
                 tolvane_app_core::ActionList& out) {
  Context& ctx = ui.ctx();
  const auto round2 = [](float v) { return std::round(v * 100.0f) / 100.0f; };
  // A double click returns the gain to 1.0. It is tested first and returns, so the click branch at
  // the end cannot also set the gain from the pointer position.
  if (r.double_clicked()) {
    ctx.memory().remove<float>(r.id);
    strip.volume_action(1.0f, out);
    return;
  }
  if (r.dragged()) {
    ctx.set_cursor(CursorIcon::ResizeVertical);
    // The first step of a drag finds nothing stored and starts from the strip's volume; later
    // steps go on from the stored gain.
    const float start = ctx.memory().get_or<float>(r.id, strip.volume);
    float value = start;
    if (ctx.input().modifiers().shift) {
      // With shift held the fader moves relative to the pointer, and a full fader height is worth
      // 0.35. Upward movement has a negative y, hence the minus: 10 points up on a 100 point fader
      // adds 0.035.
      value = start - 0.35f * ctx.input().pointer_delta().y / fader.height();
    } else if (auto pos = ctx.input().interact_pos()) {
      value = fader_gain_at(pos->y, fader);
    }
    value = std::clamp(value, 0.0f, 2.0f);
    // The unrounded gain is stored so that small shift steps add up. On a 100 point fader one
    // point is 0.0035: from 1.0 the first step stores 1.0035 and still rounds to 1.00, the second
    // reaches 1.007 and gives 1.01. Storing the rounded value would lose each such step.
    ctx.memory().put<float>(r.id, value);
    const float rounded = round2(value);
    // Compares with the volume the strip reports, so holding the pointer still does not fill the
    // list with equal actions.
    if (std::abs(rounded - strip.volume) > 0.0001f) strip.volume_action(rounded, out);
    return;
  }
  // Once no drag is running the stored gain is dropped; otherwise the next drag would start from
  // an old value and ignore a volume set meanwhile by a preset or a chip.
  ctx.memory().remove<float>(r.id);
  if (r.clicked_with(PointerButton::Primary)) {
    if (auto pos = ctx.input().interact_pos()) strip.volume_action(round2(fader_gain_at(pos->y, fader)), out);
  }
}

void strip_ui(Ui& ui, const MixerStrip& strip, const Rect& rect, float area_height, const Theme& t,
              const tolvane_app_core::ViewModel& view, tolvane_app_core::ActionList& out) {
  const bool master = strip.kind == MixerStripKind::Master;
  const bool active = strip.active();
  Painter p = ui.painter();
  const Color32 fill = master ? (t.dark ? hex(0x141822) : hex(0xEFF2F8)) : (t.dark ? hex(0x11141C) : hex(0xF5F7FB));
  const Color32 outline = strip.soloed ? hex(0xF5A623) : master ? color::mix(t.border, t.accent, 0.3f) : t.border;
  p.rect(rect, CornerRadius::same(7), fill, Stroke{1.0f, outline}, StrokeKind::Inside);

  const Rect inner{{rect.left() + 5.0f, rect.top() + 6.0f}, {rect.right() - 5.0f, rect.bottom() - 6.0f}};
  UiBuilder b;
  b.max_rect = inner;
  b.layout = Layout::top_down(Align::Center);
  // The kind in the salt keeps the widget ids of the strips apart, which works because each kind
  // occurs once in the row.
  b.id_salt = "tv-strip-" + std::to_string(static_cast<int>(strip.kind));
  Ui col(ui, b);
  col.style_mut().spacing.item_spacing = {0.0f, 3.0f};
  if (!strip.present) col.disable();
  Painter cp = col.painter();
  const Rect bar = col.allocate_space({std::max(inner.width() - 6.0f, 20.0f), 3.0f});
  cp.rect_filled(bar, CornerRadius::from_float(1.5f), active ? strip.colour : t.border);
  // The icon gives way on low panels to leave more height for the fader.
  if (area_height >= 165.0f) {
    const Rect icon = col.allocate_space({12.0f, 12.0f});
    paint_icon(strip.icon, cp, icon, active ? strip.colour : t.text_muted);
  }
  const auto name = cp.layout(strip.label, FontId{10.0f, FontFamily::Emphasis}, active ? t.text : t.text_muted);
  cp.text_layout(col.allocate_space(name->size).min, name);
  char gain[32];
  std::snprintf(gain, sizeof gain, "%.0f%%", static_cast<double>(strip.volume) * 100.0);
  const auto gain_text = cp.layout(gain, FontId::proportional(9.0f), active ? t.text_muted : t.border);
  cp.text_layout(col.allocate_space(gain_text->size).min, gain_text);

  // The fader gets what remains above the 22 point chip row and a 4 point gap, but at least 40.
  // With the cursor at 100 and the inner bottom at 300 that is 174.
  const float fader_height = std::max(inner.bottom() - col.cursor().y - 22.0f - 4.0f, 40.0f);
  const Vec2 fader_size{std::max(inner.width(), 34.0f), fader_height};
  const Rect fader = col.allocate_space(fader_size);
  // An absent strip takes no fader input, though its fader and meter are still painted.
  if (strip.present) {
    // The stem id is part of the widget id, so a stored drag gain does not carry over when another
    // stem takes this strip.
    const WidgetId id = col.make_id("tv-vfade").child(strip.id.value_or(""), static_cast<std::uint64_t>(strip.kind));
    const Response r = col.interact(fader, id, Sense::click_and_drag());
    r.widget_info([&] { return WidgetInfo::slider(true, strip.volume, strip.label); });
    fader_input(col, r, fader, strip, out);
  }
  paint_fader_meter(cp, fader, strip.volume, strip.level, strip.colour, active, t.dark);

  const Rect row{{inner.left(), inner.bottom() - 22.0f}, inner.max};
  const auto& project = *view.project;
  // The chips are built on the outer ui, not on the disabled column, so strip_chip_row has to
  // apply strip.present itself.
  strip_chip_row(ui, strip, row, t.dark, project.practice.metronome_enabled, project.mixer.master_volume, out);
}

// The five presets; a preset the project cannot play is disabled, and the selected one is
// the first that matches the mixer now (none when none does).
void preset_row(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::ActionList& actions) {
  constexpr auto kPresets = tolvane_app_core::numbers_below<tolvane_engine::kMixPresets.size()>();
  const auto& project = *view.project;
  const auto built = tolvane_app_core::mix_preset_options(
      kPresets, project, [&](std::string_view key) { return std::string(app_text(view.language, key)); });
  std::array<SegmentOption, kPresets.size()> options;
  // One past the last option stands for no selection; the loop replaces it once, at the first
  // active preset.
  std::size_t selected = options.size();
  for (std::size_t i = 0; i < options.size(); ++i) {
    options[i] = {built[i].label, kNoIcon, built[i].enabled};
    if (selected == options.size() && tolvane_engine::is_active(tolvane_engine::kMixPresets[i], project)) selected = i;
  }
  SegmentedControl control;
  control.id_source = "tv-mix-presets";
  control.size = ControlSize::Small;
  control.width(ui.available_width());
  const std::size_t before = selected;
  // Picking the preset that is already active pushes nothing, and the bound check keeps the
  // no-selection index out of the action.
  if (segmented_control::show(control, ui, selected, options).changed() && selected != before &&
      selected < options.size()) {
    push_ui_action(actions, a::ApplyMixPreset{static_cast<std::uint8_t>(selected)});
  }
}

}  // namespace

// A stem strip without an id pushes nothing, since the action could not name its stem.
void MixerStrip::volume_action(float gain, tolvane_app_core::ActionList& out) const {
  switch (kind) {
    case MixerStripKind::StemPrimary:
    case MixerStripKind::StemBacking:
      if (id) push_ui_action(out, a::SetStemVolume{gain, *id});
      break;
    case MixerStripKind::Synth: push_ui_action(out, a::SetSynthVolume{gain}); break;
    case MixerStripKind::Click: push_ui_action(out, a::SetMetronomeVolume{gain}); break;
    case MixerStripKind::Master: push_ui_action(out, a::SetMasterVolume{gain}); break;
  }
}

// Muting the click means switching the metronome off, which matches the muted flag set in
// mixer_strips. The master has no mute.
void MixerStrip::mute_action(tolvane_app_core::ActionList& out) const {
  switch (kind) {
    case MixerStripKind::StemPrimary:
    case MixerStripKind::StemBacking:
      if (id) push_ui_action(out, a::ToggleStemMute{*id});
      break;
    case MixerStripKind::Synth: push_ui_action(out, a::ToggleSynthMute{}); break;
    case MixerStripKind::Click: push_ui_action(out, a::ToggleMetronome{}); break;
    case MixerStripKind::Master: break;
  }
}

void MixerStrip::solo_action(tolvane_app_core::ActionList& out) const {
  switch (kind) {
    case MixerStripKind::StemPrimary:
    case MixerStripKind::StemBacking:
      if (id) push_ui_action(out, a::ToggleStemSolo{*id});
      break;
    case MixerStripKind::Synth: push_ui_action(out, a::ToggleSynthSolo{}); break;
    default: break;
  }
}

// Returns five strips in a fixed order, whatever the project holds. Absent channels stay in the
// list with present unset, so the strips keep their places, and mixer_panel relies on the count
// when it splits the width.
std::vector<MixerStrip> mixer_strips(const tolvane_app_core::ViewModel& view, const Theme& theme) {
  const auto& project = *view.project;
  const auto text = [&](std::string_view key) { return std::string(app_text(view.language, key)); };
  const MixerStemState* first = stem_with_id(project, "drums");
  bool full_mix = false;
  // The primary strip prefers the "drums" stem, then "full_mix", then "mix". Either fallback
  // changes the label to the original mix; if none is found, the drum label stays on an absent
  // strip.
  if (first == nullptr) {
    first = stem_with_id(project, "full_mix");
    if (first == nullptr) first = stem_with_id(project, "mix");
    full_mix = first != nullptr;
  }
  std::vector<MixerStrip> strips;
  strips.push_back(stem_strip(first, MixerStripKind::StemPrimary, text(full_mix ? "mix.original" : "mix.drum_channel"),
                              hex(0xF97316), icon::kActivity, meter(view, 4)));
  strips.push_back(stem_strip(stem_with_id(project, "other"), MixerStripKind::StemBacking, text("mix.backing"),
                              hex(0x14B8A6), icon::kLayers, meter(view, 5)));
  MixerStrip synth;
  synth.kind = MixerStripKind::Synth;
  synth.label = text("mix.synth_channel");
  synth.colour = hex(0x3B82F6);
  synth.icon = icon::kMusicNotes;
  synth.volume = project.practice.synth_volume;
  synth.level = meter(view, 6);
  synth.muted = project.practice.synth_muted;
  synth.soloed = project.practice.synth_solo;
  synth.present = project.score.has_value();
  strips.push_back(synth);
  MixerStrip click;
  click.kind = MixerStripKind::Click;
  click.label = text("tb.click");
  click.colour = hex(0x10B981);
  click.icon = icon::kMetronome;
  click.volume = project.practice.metronome_volume;
  // The click shows a fixed level while it is enabled and the project plays, not a measured one.
  click.level = project.practice.metronome_enabled && project.playing ? 0.45f : 0.0f;
  click.muted = !project.practice.metronome_enabled;
  click.present = true;
  strips.push_back(click);
  MixerStrip master;
  master.kind = MixerStripKind::Master;
  master.label = text("dock.master");
  master.colour = theme.accent;
  master.icon = icon::kVolume;
  master.volume = project.mixer.master_volume;
  // The master has one meter, so it shows the louder of the first two levels.
  master.level = std::max(meter(view, 0), meter(view, 1));
  master.present = true;
  strips.push_back(master);
  return strips;
}

void mixer_panel(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState&,
                 tolvane_app_core::ActionList& actions) {
  const Theme t = theme::of_ui(ui);
  ui.style_mut().spacing.item_spacing.y = 8.0f;
  preset_row(ui, view, actions);
  const Vec2 size{std::max(ui.available_width(), 240.0f), std::max(ui.available_height(), 124.0f)};
  const Rect area = ui.allocate_space(size);
  // Five strips leave four gaps of 6 points, together 24: a width of 624 gives strips of 120,
  // starting at 0, 126, 252, 378 and 504.
  const float g = (size.x - 24.0f) / 5.0f;
  const auto strips = mixer_strips(view, t);
  for (std::size_t k = 0; k < strips.size(); ++k) {
    const float left = area.left() + static_cast<float>(k) * (g + 6.0f);
    // The last strip ends at the area's edge, so float rounding leaves no sliver there.
    const float right = k + 1 == strips.size() ? area.right() : left + g;
    strip_ui(ui, strips[k], Rect{{left, area.top()}, {right, area.bottom()}}, size.y, t, view, actions);
  }
}

}  // namespace tolvane_views::mixer
