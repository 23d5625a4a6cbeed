/*
 * Gathers what the views need to draw from the application's state into one ViewModel, without
 * changing that state. App::ui builds a new one for every pass that draws.
 */
#include "tolvane_app_core/app.hpp"

namespace tolvane_app_core {

ViewModel App::view_model(std::span<const float> stem_levels) const {
  ViewModel m;
  m.job_progress = jobs_.fraction();
  // This is a pointer into App, so the model must not outlive it.
  m.project = &project;
  m.recent_files = settings.recent_files;
  m.document_name = document_name;
  m.status_line = status_line;
  m.status_detail = status_detail;
  if (const auto& label = jobs_.label()) m.job_label = *label;
  m.busy = jobs_.overlay();
  // Without an error the field keeps its default value.
  if (error_text) m.error_text = *error_text;
  if (full_mix_notice) m.full_mix_notice = *full_mix_notice;
  m.theme_key = theme_key;
  m.output_sample_rate = audio->sample_rate();
  m.stem_levels = stem_levels;
  m.paper_style = settings.paper_style;
  m.auto_scroll = settings.auto_scroll;
  m.show_confidence = settings.show_confidence;
  m.dirty = dirty;
  m.can_undo = history.can_undo();
  m.can_redo = history.can_redo();
  m.clipboard_filled = !clipboard.empty();
  m.theme = settings.theme;
  m.accent = settings.accent;
  m.language = settings.locale;
  return m;
}

}  // namespace tolvane_app_core
