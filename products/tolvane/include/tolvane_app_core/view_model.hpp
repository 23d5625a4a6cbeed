#pragma once
// What the root view reads of the application each pass: views of App fields, valid for the
// pass they were built for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/busy_stage.hpp"
#include "tolvane_engine/domain/project_state.hpp"

namespace tolvane_app_core {

struct ViewModel {
  std::optional<float> job_progress;
  const tolvane_engine::ProjectState* project = nullptr;
  std::span<const std::string> recent_files;
  std::string_view document_name;
  std::string_view status_line;
  std::string_view status_detail;
  std::optional<std::string_view> job_label;
  const BusyOverlay* busy = nullptr;
  std::optional<std::string_view> error_text;
  std::optional<std::string_view> full_mix_notice;  // where the model file goes
  ThemeKey theme_key = 0;
  std::uint32_t output_sample_rate = 44100;
  std::span<const float> stem_levels;
  PaperStyle paper_style = PaperStyle::MatchTheme;
  bool auto_scroll = true;
  bool show_confidence = true;
  bool dirty = false;
  bool can_undo = false;
  bool can_redo = false;
  bool clipboard_filled = false;
  ThemePreference theme = ThemePreference::Dark;
  SettingsAccent accent = SettingsAccent::Orange;
  std::uint8_t language = 0;
};

}  // namespace tolvane_app_core
