// Gallery page "values": number fields, sliders, toggles, segmented controls, action strips and
// a split pane in every size, selected and disabled, under the theme, density and language the
// options choose. The values live for the run, so a script can edit them.
#include <array>
#include <string>

#include "gallery.hpp"
#include "wenlo_kit/components/action_strip.hpp"
#include "wenlo_kit/components/number_field.hpp"
#include "wenlo_kit/components/segmented_control.hpp"
#include "wenlo_kit/components/slider.hpp"
#include "wenlo_kit/components/split_pane.hpp"
#include "wenlo_kit/components/toggle.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/locale.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

// One index i runs through kSizes, kSizeNames and the tempo, toggles and meters arrays of Values.
// A fifth size here needs a fifth entry in each of them, or the loops read past their ends.
constexpr std::array<ControlSize, 4> kSizes{ControlSize::Small, ControlSize::Medium, ControlSize::Large,
                                            ControlSize::Default};
constexpr std::array<const char*, 4> kSizeNames{"Small", "Medium", "Large", "Default"};

// The starting values show particular states. Tempo 120.5 needs its one decimal, and 259.5 lies so
// close to the maximum of 260 that a step of 1.0 would pass it.
struct Values {
  std::array<float, 4> tempo{120.5f, 96.0f, 259.5f, 140.0f};
  float disabled_tempo = 120.0f;
  float gain = 0.55f;
  float pan = -0.25f;
  float speed = 1.0f;
  std::array<bool, 4> toggles{false, true, false, true};
  bool disabled_on = true;
  // Indexes into the three meter options of segmented(), so 0, 1, 2, 0 selects each option at
  // least once and must stay below 3.
  std::array<std::size_t, 4> meters{0, 1, 2, 0};
  std::size_t presets = 0;
  std::size_t theme_choice = 0;
  float split = 240.0f;
};

// Shared by all frames of the run, which is what keeps an edit from one frame to the next.
// values_page resets it for a new window.
Values& values() {
  static Values v;
  return v;
}

void caption(Ui& ui, const Theme& t, std::string text) {
  ui.label(std::move(text), FontId::proportional(11), t.text_muted);
}

// A column at x, from y down, width w.
template <class F>
void column(Ui& ui, Rect r, F&& f) {
  UiBuilder b;
  // The rectangle fixes both place and size; values_page works it out with at().
  b.max_rect = r;
  b.layout = Layout::top_down(Align::Min);
  Ui col(ui, b);
  f(col);
}

template <class F>
void disabled(Ui& ui, F&& f) {
  UiBuilder b;
  b.disabled = true;
  // The last argument passes on the parent's direction. It is true for the number field, which
  // sits in a row beside its caption, and false for the toggle, which sits in a column.
  ui.scope_builder(b, std::forward<F>(f), ui.layout().is_horizontal());
}

template <class F>
void row(Ui& ui, F&& f) {
  ui.horizontal([&](Ui& r) { f(r); });
}

void number_fields(Ui& ui, const Theme& t, Values& v) {
  caption(ui, t, "Number field");
  // The size name serves as id_source as well as caption, so the four fields have different ids.
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    row(ui, [&](Ui& r) {
      number_field::show(NumberField{.decimals = 1,
                                     .id_source = kSizeNames[i],
                                     .value = v.tempo[i],
                                     .suffix = " BPM",
                                     .step = 1.0,
                                     .min = 40.0f,
                                     .max = 260.0f,
                                     .width = 180.0f,
                                     .size = kSizes[i]},
                         r);
      caption(r, t, kSizeNames[i]);
    });
  }
  row(ui, [&](Ui& r) {
    disabled(r, [&](Ui& off) {
      number_field::show(NumberField{.id_source = "disabled", .value = v.disabled_tempo, .min = 40.0f, .max = 260.0f,
                                     .width = 180.0f},
                         off);
    });
    caption(r, t, "Disabled");
  });
}

void sliders(Ui& ui, const Theme& t, Values& v) {
  caption(ui, t, "Slider");
  // The starting gain of 0.55 differs from the default of 0.8, so a return to the default can be
  // seen.
  slider::show(Slider{.default_value = 0.8f, .width = 260.0f, .id_source = "gain", .value = v.gain, .label = "Gain"}, ui);
  // A bipolar range has its neutral point in the middle. Pan starts at -0.25, which is (-0.25 + 1)
  // / 2 = 0.375 of the way along the track, a little left of centre.
  slider::show(Slider{.default_value = 0.0f,
                      .width = 260.0f,
                      .id_source = "pan",
                      .value = v.pan,
                      .label = "Pan",
                      .min = -1.0f,
                      .max = 1.0f,
                      .bipolar = true},
               ui);
  // The narrow slider: 96 wide against 260 above, with 1.0 halfway between 0.5 and 1.5.
  slider::show(Slider{.width = 96.0f, .id_source = "speed", .value = v.speed, .label = "Speed", .suffix = "×",
                      .min = 0.5f, .max = 1.5f},
               ui);
}

void toggles(Ui& ui, const Theme& t, Values& v) {
  caption(ui, t, "Toggle");
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    toggle::show(Toggle{.label = kSizeNames[i], .value = v.toggles[i], .size = kSizes[i]}, ui);
  }
  disabled(ui, [&](Ui& off) { toggle::show(Toggle{.label = "Disabled", .value = v.disabled_on}, off); });
}

void segmented(Ui& ui, const Theme& t, Values& v) {
  caption(ui, t, "Segmented control");
  const std::array<SegmentOption, 3> meter{{{"4/4"}, {"3/4"}, {"6/8"}}};
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    row(ui, [&](Ui& r) {
      segmented_control::show(SegmentedControl{.id_source = kSizeNames[i], .size = kSizes[i]}, r, v.meters[i], meter);
      caption(r, t, kSizeNames[i]);
    });
  }
  // The false in the second entry disables "Song". v.presets starts at 0, so the selection begins
  // on an enabled segment.
  const std::array<SegmentOption, 3> presets{{{"Drums", icon::kMusicNotes}, {"Song", kNoIcon, false}, {"Click", icon::kMetronome}}};
  row(ui, [&](Ui& r) {
    segmented_control::show(SegmentedControl{.id_source = "presets", .focus_on_click = false}, r, v.presets, presets);
    caption(r, t, "Icon, disabled segment, no focus on click");
  });
  const std::array<SegmentOption, 3> themes{{{"System appearance"}, {"Light"}, {"Dark"}}};
  row(ui, [&](Ui& r) {
    // The width is held at 150 so that "System appearance" does not fit and the shortened label
    // can be seen.
    segmented_control::show(SegmentedControl{.id_source = "theme"}.width(150.0f), r, v.theme_choice, themes);
    caption(r, t, "150 px, elided");
  });
}

// Takes no Values because the strips hold plain labels and nothing to edit.
void strips(Ui& ui, const Theme& t) {
  caption(ui, t, "Action strip");
  for (const ControlSize size : {ControlSize::Large, ControlSize::Default}) {
    action_strip::show(
        [&](Ui& r, float, const StripSettings&) {
          r.label("Transcribe", FontId{13, FontFamily::Button}, t.text);
          r.label("Separate", FontId{13, FontFamily::Button}, t.text_muted);
        },
        StripSettings{.spacing = 6.0f, .left_margin = 7, .right_margin = 6, .size = size}, ui);
    ui.add_space(4.0f);
  }
}

void split(Ui& ui, const Theme& t, Values& v) {
  caption(ui, t, "Split pane");
  UiBuilder b;
  // Starts at the cursor, below the caption, and is 200 high. The column made for it is 240 high,
  // which leaves 40 for the caption and spacing.
  b.max_rect = Rect::from_min_size(ui.cursor(), {ui.available_width(), 200.0f});
  Ui area(ui, b);
  const auto pane = [&](Ui& p, const char* text, Color32 fill) {
    // Filling the whole pane makes its edges visible when the divider moves.
    p.painter().rect_filled(p.max_rect(), CornerRadius::same(6), fill);
    p.label(text, FontId::proportional(12), t.text_muted);
  };
  // The minimums of 140 and 160 add up to 300 before the divider, so the column should be wider
  // than that. v.split starts at 240, the same as default_primary.
  split_pane::show(SplitPane{.id_source = "split", .side = SplitSide::Left}.default_primary(240.0f).min_panes(140, 160),
                   area, v.split, [&](Ui& p) { pane(p, "Primary", t.bg_raised); },
                   [&](Ui& p) { pane(p, "Secondary", t.surface); });
}

void values_page(Ui& ui) {
  Context& ctx = ui.ctx();
  // Dark unless the option is exactly "light", so a missing option gives the dark theme.
  const bool dark = tolvane_dev::gallery_option("--theme").value_or("dark") != "light";
  const bool comfortable = tolvane_dev::gallery_option("--density").value_or("comfortable") == "comfortable";
  const ThemeKey key = make_theme_key(KitAccent::Blue, dark ? ThemePreference::Dark : ThemePreference::Light,
                                      tolvane_dev::gallery_option("--reduced-motion").has_value(), comfortable);
  if (ctx.fonts().library() == nullptr) {  // a fresh window: each state starts from the same values
    // Runs while the context has no font library, before the fonts are registered below. Later
    // frames skip this block and keep the edits.
    values() = Values{};
    register_fonts(ctx);
    if (auto lang = tolvane_dev::gallery_option("--language")) {
      // A tag that matches no catalog language falls back to English. Without the option the
      // window's language is not touched here.
      i18n::window::set_language(ctx, detect_system_locale(*lang).value_or(CatalogLanguage::English));
    }
  }
  const Theme t = theme::apply_key_to_ui(key, ui);
  const Rect screen = ui.max_rect();
  ui.painter().rect_filled(screen, CornerRadius{}, t.bg);
  Values& v = values();
  // Four gaps: one at each edge and two between the three columns. A screen 1296 wide leaves 1296
  // - 96 = 1200, so columns are 400 wide and start at 24, 448 and 872.
  const float gap = 24.0f, top = 20.0f, col = (screen.width() - 4 * gap) / 3.0f;
  auto at = [&](int i, float y, float h) {
    return Rect::from_min_size({gap + (col + gap) * static_cast<float>(i), y}, {col, h});
  };
  column(ui, at(0, top, 330), [&](Ui& c) { number_fields(c, t, v); });
  // The offset of 340 is the 330 of the block above plus 10 of space. Changing one height means
  // changing the offset below it, as with 130 and 140 in the third column.
  column(ui, at(0, top + 340, 200), [&](Ui& c) { sliders(c, t, v); });
  column(ui, at(1, top, 330), [&](Ui& c) { segmented(c, t, v); });
  column(ui, at(1, top + 340, 200), [&](Ui& c) { toggles(c, t, v); });
  column(ui, at(2, top, 130), [&](Ui& c) { strips(c, t); });
  column(ui, at(2, top + 140, 240), [&](Ui& c) { split(c, t, v); });
}

// --reduced-motion lists no values because values_page asks whether it is present and not what it
// says.
const tolvane_dev::GalleryPage kValues("values", values_page,
                                       {{"--theme", false, {"dark", "light"}},
                                        {"--density", false, {"comfortable", "compact"}},
                                        {"--reduced-motion", true},
                                        {"--language", false, {"en", "de", "fr", "ja"}}});

}  // namespace
