// Gallery page "controls": buttons, icon buttons and badges in every variant, size and state,
// selects (one with a search row), progress bars, settings rows, a titled section and a modal
// opened by its button, under the theme, density, motion and language the options choose.
#include <array>
#include <string>

#include "gallery.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/progress_bar.hpp"
#include "wenlo_kit/components/row_scope.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/settings_row.hpp"
#include "wenlo_kit/components/titled_section.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/locale.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

using tolvane_dev::gallery_option;

// Builds the theme key from the page's options. Without --theme or --density the page is dark and
// comfortable, and a theme other than "light" counts as dark too. --reduced-motion is a flag, so
// its presence alone decides. The last argument stands for comfortable, hence the negation:
// "--density compact" passes false.
ThemeKey page_key() {
  const std::string theme = gallery_option("--theme").value_or("dark");
  const ThemePreference preference = theme == "light" ? ThemePreference::Light : ThemePreference::Dark;
  const bool compact = gallery_option("--density").value_or("comfortable") == "compact";
  return make_theme_key(KitAccent::Blue, preference, gallery_option("--reduced-motion").has_value(), !compact);
}

// The language names of the page's language select, so that their glyphs are baked.
constexpr std::array<CatalogEntry, 10> kLanguageNames{{
    {"en", "English"}, {"zh-CN", "简体中文"}, {"zh-Hant", "繁體中文"}, {"ja", "日本語"}, {"ko", "한국어"},
    {"de", "Deutsch"}, {"fr", "Français"}, {"es", "Español"}, {"pt", "Português"}, {"ru", "Русский"},
}};

// Gives the context its fonts and starting language, and returns at once when it already has a
// font library. The --language option is read only past that return, so a frame that finds the
// fonts in place leaves alone a language picked in the page's select.
void install_once(Context& ctx) {
  if (ctx.fonts().library() != nullptr) return;
  register_fonts(ctx);
  // The language select shows these names in their own scripts whatever language the page runs in,
  // so their characters are added on top of the registered fonts.
  fonts::add_catalog_glyphs(ctx, TranslationCatalog{kLanguageNames, {}, CatalogLanguage::English});
  // There are two fallbacks: no option means "en", and a tag that detect_system_locale gives no
  // language for means English.
  const auto lang = detect_system_locale(gallery_option("--language").value_or("en")).value_or(CatalogLanguage::English);
  i18n::window::set_language(ctx, lang);
}

// What the page keeps between frames, in the toolkit memory (a fresh context starts afresh).
struct PageState {
  // Index into both kLanguages and kLanguageCodes; 0 is English.
  std::size_t language = 0;
  // Index into kPieces, so the select starts on "Snare".
  std::size_t piece = 1;
  // The select that uses this index gets an empty option list, so 99 lies past its end and names
  // no option.
  std::size_t placeholder = 99;
  // Filter text of the piece select, which is handed a pointer to it. It lives here so that typed
  // text lasts from one frame to the next.
  std::string query;
  // Set by the "Show modal" button and cleared in modal() once the dialog is closed.
  bool modal = false;
  // Kept apart from piece, so a choice made in the modal leaves the select on the page as it was.
  std::size_t modal_choice = 0;
};

// Finds the state under a fixed id and creates it on the first call. The memory holds a shared
// pointer, so the returned reference, and the address of query given to a select, do not depend on
// where the memory keeps its entry.
PageState& page_state(Context& ctx) {
  const WidgetId key = WidgetId::from_string("gallery-controls");
  if (!ctx.memory().get<std::shared_ptr<PageState>>(key)) ctx.memory().put(key, std::make_shared<PageState>());
  return **ctx.memory().get<std::shared_ptr<PageState>>(key);
}

// A column of the page with a heading.
template <class F>
void column(Ui& ui, Rect rect, F&& content) {
  // The child ui has its own rectangle, layout and style, so the two columns fill downwards
  // independently and the spacing set here is meant for this column alone.
  UiBuilder b;
  b.max_rect = rect;
  b.layout = Layout::top_down(Align::Min);
  Ui col(ui, b);
  col.style_mut().spacing.item_spacing = {8, 10};
  content(col);
}

void heading(Ui& ui, std::string_view title) {
  titled_section(ui, SectionSpec{.title = title, .divider = true});
}

void buttons(Ui& ui) {
  heading(ui, "Buttons");
  // Parallel to names below: button i takes names[i] and variants[i], so a variant added here
  // needs its label at the same index.
  constexpr std::array<ButtonVariant, 5> variants{ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Ghost,
                                                  ButtonVariant::Danger, ButtonVariant::Destructive};
  constexpr std::array<const char*, 5> names{"Primary", "Secondary", "Ghost", "Danger", "Destructive"};
  for (ControlSize size : {ControlSize::Default, ControlSize::Small, ControlSize::Medium, ControlSize::Large}) {
    ui.horizontal([&](Ui& row) {
      for (std::size_t i = 0; i < variants.size(); ++i) {
        // The primary factory serves all five variants, because the variant is overwritten before
        // the button is shown.
        Button b = Button::primary(names[i]);
        b.variant = variants[i];
        b.size = size;
        b.show(row);
      }
    });
  }
  ui.horizontal([&](Ui& row) {
    Button selected = Button::secondary("Selected");
    selected.selected = true;
    selected.show(row);
    Button ghost_selected = Button::ghost("Ghost selected");
    ghost_selected.selected = true;
    ghost_selected.show(row);
    Button icons = Button::secondary("Export PDF");
    icons.leading_icon = icon::kExport;
    icons.trailing_icon = icon::kChevronDown;
    icons.show(row);
    Button hint = Button::secondary("Save");
    hint.shortcut = KeyboardShortcut{Modifiers::ctrl_command(), Key::S};
    hint.status_dot = Intent::Success;
    hint.show(row);
    Button icon_only = Button::ghost("");
    icon_only.leading_icon = icon::kGear;
    icon_only.show(row);
  });
  ui.horizontal([&](Ui& row) {
    // Disabling comes before the buttons are added, and in a row of its own, so that the rows
    // above and below stay live.
    row.disable();
    Button::primary("Primary disabled").show(row);
    Button::secondary("Secondary disabled").show(row);
    Button::ghost("Ghost disabled").show(row);
  });
  // Shown straight in the column instead of in a horizontal row, so the full width is that of the
  // column.
  Button wide = Button::secondary("Full width with a trailing icon");
  wide.full_width = true;
  wide.trailing_icon = icon::kArrowRight;
  wide.show(ui);
}

void icon_buttons(Ui& ui) {
  heading(ui, "Icon buttons and badges");
  constexpr std::array<ButtonVariant, 5> variants{ButtonVariant::Ghost, ButtonVariant::Secondary, ButtonVariant::Primary,
                                                  ButtonVariant::Danger, ButtonVariant::Destructive};
  for (ButtonVariant v : variants) {
    ui.horizontal([&](Ui& row) {
      // Runs through the numeric sizes 0 to 4, which gives five "Play" buttons per variant before
      // the selected one and the one with a status dot.
      for (std::uint8_t size = 0; size <= 4; ++size) {
        icon_button::show(row, IconButton{.label = "Play", .icon = icon::kPlay, .variant = v, .size = size});
      }
      icon_button::show(row, IconButton{.label = "Loop", .icon = icon::kLoop, .variant = v, .selected = true});
      icon_button::show(row, IconButton{.label = "Metronome", .icon = icon::kMetronome, .status_dot = Intent::Warning, .variant = v});
    });
  }
  ui.horizontal([&](Ui& row) {
    row.disable();
    for (ButtonVariant v : variants) icon_button::show(row, IconButton{.label = "Record", .icon = icon::kRecord, .variant = v});
  });
  ui.horizontal([&](Ui& row) {
    // The order must match the numeric values of Intent, since badge i pairs names[i] with the
    // intent cast from i.
    constexpr std::array<const char*, 5> names{"Neutral", "Accent", "Success", "Warning", "Danger"};
    for (std::uint8_t i = 0; i < 5; ++i) badge::show(row, Badge{names[i], static_cast<Intent>(i)});
  });
}

// Takes its labels from kLanguageNames, so the text shown and the characters added to the fonts
// cannot drift apart.
constexpr std::array<SelectOption, 10> kLanguages{{
    {.label = kLanguageNames[0].text}, {.label = kLanguageNames[1].text}, {.label = kLanguageNames[2].text},
    {.label = kLanguageNames[3].text}, {.label = kLanguageNames[4].text}, {.label = kLanguageNames[5].text},
    {.label = kLanguageNames[6].text}, {.label = kLanguageNames[7].text}, {.label = kLanguageNames[8].text},
    {.label = kLanguageNames[9].text},
}};
// Must keep the order of kLanguages, because the select yields only an index: picking entry 3,
// 日本語, sets Japanese.
constexpr std::array<CatalogLanguage, 10> kLanguageCodes{
    CatalogLanguage::English, CatalogLanguage::SimplifiedChinese, CatalogLanguage::TraditionalChinese,
    CatalogLanguage::Japanese, CatalogLanguage::Korean, CatalogLanguage::German, CatalogLanguage::French,
    CatalogLanguage::Spanish, CatalogLanguage::Portuguese, CatalogLanguage::Russian};

// The entries differ on purpose: two have a detail and an icon, one is disabled and three are
// plain. In designated initializers the fields must follow their declaration order, which is why
// detail stands before label.
const std::array<SelectOption, 6> kPieces{{
    {.detail = "Bass drum, pedal", .label = "Kick", .icon = icon::kMusicNotes},
    {.detail = "Snare drum, centre", .label = "Snare", .icon = icon::kMusicNotes},
    {.label = "Closed hi-hat"},
    {.label = "Open hi-hat", .enabled = false},
    {.label = "Ride"},
    {.label = "Crash"},
}};

void selects(Ui& ui, PageState& s) {
  heading(ui, "Selects");
  ui.horizontal([&](Ui& row) {
    // The select changes the index in place, so the old value is kept to tell a new choice from an
    // idle frame; the language is set only when the two differ.
    const std::size_t before = s.language;
    Select{.width = 150.0f, .id_source = "language"}.show(row, s.language, kLanguages);
    if (s.language != before) i18n::window::set_language(row.ctx(), kLanguageCodes[s.language]);
    Select{.width = 170.0f, .id_source = "piece", .search = &s.query, .search_placeholder = "Filter pieces"}.show(row, s.piece, kPieces);
    Select{.width = 130.0f, .id_source = "placeholder", .default_icon = icon::kFolder}.show(row, s.placeholder,
                                                                                          std::span<const SelectOption>());
  });
  ui.horizontal([&](Ui& row) {
    // A local index starts again at 4, "Ride", in each frame, so a choice made here does not last.
    // The three selects share it to show one value in three sizes.
    std::size_t i = 4;
    Select{.width = 120.0f, .id_source = "small", .size = ControlSize::Small}.show(row, i, kPieces);
    Select{.width = 120.0f, .id_source = "medium", .size = ControlSize::Medium}.show(row, i, kPieces);
    Select{.width = 120.0f, .id_source = "large", .size = ControlSize::Large}.show(row, i, kPieces);
  });
  ui.horizontal([&](Ui& row) {
    row.disable();
    std::size_t i = 2;
    Select{.width = 150.0f, .id_source = "off"}.show(row, i, kPieces);
  });
}

void progress(Ui& ui) {
  heading(ui, "Progress bars");
  progress_bar::show(ProgressBar{.label = "Separating drums", .id_source = "p1", .progress = 0.456f, .show_value = true}, ui);
  progress_bar::show(ProgressBar{.label = "Downloading update", .value_text = "12.4 of 38 MB", .id_source = "p2",
                                 .progress = 0.33f, .intent = Intent::Success},
                     ui);
  progress_bar::show(ProgressBar{.label = "Detecting hits", .id_source = "p3", .progress = 0.0f, .indeterminate = true}
                         .height(6),
                     ui);
  // Steps width, fill and height together with the intent: i = 0 gives 90 wide, 20 % full and 3
  // high, and i = 4 gives 330 wide, full and 11 high.
  for (std::uint8_t i = 0; i < 5; ++i) {
    ui.scope([&](Ui& cell) {
      cell.set_max_width(90.0f + 60.0f * i);
      progress_bar::show(ProgressBar{.id_source = "intent", .progress = 0.2f * static_cast<float>(i + 1),
                                     .intent = static_cast<Intent>(i)}
                             .height(static_cast<float>(3 + 2 * i)),
                         cell);
    });
  }
}

void settings(Ui& ui) {
  heading(ui, "Settings rows");
  settings_row::show(ui, icon::kPalette, "Accent colour", "The colour of selections, focus rings and primary buttons",
                     [](Ui& c) { Button::secondary("Blue").show(c); });
  settings_row::show(ui, kNoIcon, "Follow playhead", std::nullopt, [](Ui& c) { Button::ghost("On").show(c); });
  ui.scope([&](Ui& narrow) {
    // Limits the width to 360 to show how a row with a long description and a button fits a tight
    // space.
    narrow.set_max_width(360);
    settings_row::show(narrow, icon::kClock, "Auto-save", "Save a recovery copy of the project every 30 seconds",
                       [](Ui& c) { Button::secondary("Every 30 s").show(c); });
  });
}

// Draws the modal while s.modal is set. The body and footer callbacks capture locals by reference,
// which holds because they are used during the show call and close is read after it.
void modal(Context& ctx, PageState& s) {
  if (!s.modal) return;
  Modal m;
  m.id = WidgetId::from_string("gallery-modal");
  m.title = "Settings";
  m.subtitle = "Appearance, language and playback";
  m.icon = icon::kGear;
  m.icon_tone = Intent::Accent;
  m.with_width(520);
  bool close = false;
  const ModalResponse r = modal::show(
      ctx, m,
      [&](Ui& body) {
        settings_row::show(body, icon::kPalette, "Theme", "Light, dark or as the system", [](Ui& c) { Button::secondary("Dark").show(c); });
        settings_row::show(body, icon::kMusicNotes, "Kit piece", std::nullopt,
                           [&](Ui& c) { Select{.width = 160.0f, .id_source = "modal-piece"}.show(c, s.modal_choice, kPieces); });
        progress_bar::show(ProgressBar{.label = "Rendering", .id_source = "modal-progress", .progress = 0.7f, .show_value = true}, body);
      },
      [&](Ui& footer) {
        kit_row_scope(Frame::none(), footer, [&](Ui& row, int) {
          // Pushes the two buttons to the right by leaving them 140 of the row: a row with 476
          // free gets a gap of 336. The lower bound keeps the gap from going negative in a narrow
          // row.
          row.add_space(std::max(row.available_width() - 140.0f, 0.0f));
          if (Button::ghost("Cancel").show(row).clicked()) close = true;
          if (Button::primary("Done").show(row).clicked()) close = true;
        }, 30.0f, 0);
      });
  // A dismissal by the modal itself and a click on either button end the same way. The flag is
  // cleared after drawing, so the modal is gone from the next frame.
  if (r.dismissed || close) s.modal = false;
}

// Draws one frame: fonts and language first, then the theme, the background, both columns and last
// the modal. The background has to precede the columns or it would cover them.
void controls_page(Ui& ui) {
  Context& ctx = ui.ctx();
  install_once(ctx);
  const Theme t = theme::apply_key_to_ui(page_key(), ui);
  PageState& s = page_state(ctx);
  const Rect screen = ui.max_rect();
  ui.painter().rect_filled(screen, CornerRadius{}, t.bg);
  const float gap = 28, left = 24, top = 20;
  // Two equal columns share what the side margins and the gap leave: a screen 1300 wide gives
  // (1300 - 48 - 28) / 2 = 612, so the second column starts at 664 and ends at 1276, 24 from the
  // edge.
  const float w = (screen.width() - 2 * left - gap) * 0.5f;
  column(ui, Rect::from_min_size({left, top}, {w, screen.height() - top}), [&](Ui& col) {
    buttons(col);
    icon_buttons(col);
    if (Button::primary("Show modal").show(col).clicked()) s.modal = true;
  });
  column(ui, Rect::from_min_size({left + w + gap, top}, {w, screen.height() - top}), [&](Ui& col) {
    selects(col, s);
    progress(col);
    settings(col);
  });
  // Runs after the columns, so a click on "Show modal" opens the modal in the same frame.
  modal(ctx, s);
}

// Constructing this object adds the page to gallery_pages(). The choices repeat the texts that
// page_key and install_once compare or look up, so a new value has to be added in both places.
const tolvane_dev::GalleryPage kControls("controls", controls_page,
                                         {{"--theme", false, {"dark", "light"}},
                                          {"--density", false, {"comfortable", "compact"}},
                                          {"--reduced-motion", true},
                                          {"--language", false, {"en", "zh-CN", "zh-Hant", "ja", "ko", "de", "fr", "es", "pt", "ru"}}});

}  // namespace
