/*
 * Turns values into short display strings and picks icons and labels for display: signed numbers,
 * elapsed times, filled templates, an icon code for a file ending and the window menu's texts. The
 * functions keep no state and do not depend on one another.
 */
#include "wenlo_kit/components/display_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base_core/ascii_text.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"

namespace wenlo_kit {

namespace numeric {

std::string format_signed(double value, unsigned decimals, std::string_view suffix, bool show_plus,
                          const std::function<std::string(double)>& custom) {
  // A custom formatter replaces the whole result, so sign, decimals and suffix are then ignored.
  if (custom) return custom(value);
  const int digits = static_cast<int>(std::min(decimals, 65535u));
  // The first call only measures. The second writes one byte more than the string's size, since
  // snprintf ends with a null, which lands on the string's own terminator.
  const int n = std::snprintf(nullptr, 0, "%.*f", digits, value);
  std::string number(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(number.data(), number.size() + 1, "%.*f", digits, value);
  // Values up to 0.0005 get no plus, so 0.0004 at three decimals reads "0.000". Negative numbers
  // bring their own minus.
  std::string out = show_plus && value > 0.0005 ? "+" : "";
  out += number;
  if (!suffix.empty()) {
    out += ' ';
    out += suffix;
  }
  return out;
}

}  // namespace numeric

std::string format_elapsed(float seconds) {
  // NaN, infinities and negative times all count as 0.
  const double rounded = std::isfinite(seconds) ? std::round(std::max(static_cast<double>(seconds), 0.0)) : 0.0;
  // Converting a double beyond the 32-bit range would be undefined, so it is capped before the
  // cast.
  const std::uint32_t whole = rounded >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(rounded);
  if (whole < 60) return std::to_string(whole) + "s";
  const std::uint32_t rest = whole % 60;
  // Rounding came first, so 59.6 becomes 60 and reads "1:00", and 125.4 reads "2:05". Minutes run
  // on past an hour: 3600 gives "60:00".
  return std::to_string(whole / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

std::string fill_placeholder(std::string_view templ, std::string_view name, std::string_view value) {
  const std::string pattern = "{" + std::string(name) + "}";
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = templ.find(pattern, at);
    if (hit == std::string_view::npos) break;
    out.append(templ.substr(at, hit - at));
    out.append(value);
    // The search goes on behind the match in the template, so a placeholder inside the inserted
    // value is not expanded and cannot make the loop endless.
    at = hit + pattern.size();
  }
  out.append(templ.substr(at));
  return out;
}

IconCode supported_extension_badge(std::string_view path) {
  const std::string lower = base_core::ascii_lower(path);
  // In this order: the first ending that matches wins (".mid" is tried before ".midi").
  static constexpr std::pair<std::string_view, IconCode> kEndings[] = {
      {".wav", 57},  {".mp3", 57},      {".flac", 57},     {".m4a", 57},    {".ogg", 57},  {".aiff", 57},
      {".mid", 115}, {".midi", 115},    {".mxl", 115},     {".musicxml", 115}, {".tolv", 115},
      {".pcap", 56}, {".pcapng", 56},   {".vexdat", 56},   {".json", 56},
      {".pdf", 54},  {".md", 54},       {".txt", 54},
  };
  for (const auto& [e, icon] : kEndings) {
    // The size test comes first because the subtraction would wrap around for a path shorter than
    // the ending.
    if (lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return icon;
  }
  return 197;
}

std::array<std::string_view, 4> window_menu_labels(CatalogLanguage language) {
  return {i18n::kit_translate(language, "window.close"), i18n::kit_translate(language, "window.minimize"),
          i18n::kit_translate(language, "window.maximize"), i18n::kit_translate(language, "window.restore")};
}

}  // namespace wenlo_kit
