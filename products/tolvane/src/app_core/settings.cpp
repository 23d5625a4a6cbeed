/*
 * The setters raise theme_changed_ even for an unchanged value, while replace raises it only when
 * the theme key differs and never clears it.
 */
#include "tolvane_app_core/settings.hpp"

namespace tolvane_app_core {

void Settings::set_theme(ThemePreference theme) {
  values_.theme = theme;
  theme_changed_ = true;
}

void Settings::set_accent(SettingsAccent accent) {
  values_.accent = accent;
  theme_changed_ = true;
}

void Settings::replace(AppSettings values) {
  const ThemeKey before = theme_key();
  values_ = std::move(values);
  if (theme_key() != before) theme_changed_ = true;
}

}  // namespace tolvane_app_core
