#pragma once
// The product information sheet: badge, name, version and platform, descriptions, a copy button,
// the fact rows and a footer with the copyright line, links and optional buttons.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct AboutFact {
  std::string_view label;
  std::string_view value;
  bool monospace = false;
};

// 0 nothing, 1 closed, 2 notices, 3 shortcuts, 4 open folder, 5 info copied.
enum class AboutChoice : std::uint8_t { None = 0, Closed = 1, Notices = 2, Shortcuts = 3, OpenFolder = 4, Copied = 5 };

// The maker's addresses the footer links to.
inline constexpr std::string_view kMakerWebsite = "https://www.ostrel-software.com";
inline constexpr std::string_view kMakerPrivacy = "https://www.ostrel-software.com/privacy";

struct AboutDialog {
  WidgetId id;
  std::string_view id_text;
  std::string_view name;
  std::string_view version;
  std::string_view subtitle;
  std::optional<std::string_view> tagline;
  std::optional<std::string_view> note;
  std::optional<std::pair<std::string_view, std::string_view>> path_fact;  // label, path
  std::span<const AboutFact> facts;
  IconCode badge = 132;
  float width = 424.0f;
  bool show_notices = false;
  bool show_shortcuts = false;
  std::string_view website = kMakerWebsite;  // the product's page
  std::string_view privacy = kMakerPrivacy;

  static AboutDialog make(std::string_view id_text, std::string_view name, std::string_view version,
                          std::string_view subtitle);
  AboutDialog with_tagline(std::string_view text) const;
  // A finite width, at least 320; anything else changes nothing.
  AboutDialog with_width(float w) const;

  struct BodyFlags {
    bool copied = false;
    bool open_folder = false;
  };
  using Body = std::function<BodyFlags(Ui&, const Theme&, const AboutDialog&, const DialogTexts&)>;
  // The body is the caller's; without one, the product block and then the fact list.
  AboutChoice show(Context& ctx, const Body& body = {}) const;
};

// "Linux · " and the machine's architecture.
std::string platform_text();
std::string about_copy_text(const AboutDialog& dialog, const DialogTexts& texts);

namespace about {

// The product block; true when "Copy Info" was pressed.
bool info_block(Ui& ui, const Theme& theme, const AboutDialog& dialog, const DialogTexts& texts);
// The fact list; true when "Open Folder" was pressed.
bool spec_facts(Ui& ui, const Theme& theme, const AboutDialog& dialog, const DialogTexts& texts);
void footer(Ui& ui, const Theme& theme, const AboutDialog& dialog, const DialogTexts& texts, AboutChoice& choice);
void links_row(Ui& ui, const Theme& theme, const DialogTexts& texts, std::string_view website,
               std::string_view privacy, WidgetId dialog_id);
// A text link; asks the window to open the address when clicked.
bool link_button(Ui& ui, const Theme& theme, WidgetId id, std::string_view label, std::string_view address);

}  // namespace about
}  // namespace wenlo_kit
