/*
 * Collects what the window draws into one value, from the document, the running job, the settings
 * and the audio output. The project goes in as a pointer into the document, not as a copy, so the
 * result must not outlive it.
 */
#include "tolvane_app_core/app.hpp"

namespace tolvane_app_core {

ViewModel App::view_model(std::span<const float> stem_levels) const {
  ViewModel m;
  m.job_progress = jobs_.fraction();
  m.project = &document_.project();
  const AppSettings& settings = settings_.values();
  m.recent_files = settings.recent_files;
  m.document_name = document_.name();
  m.status_line = status_line_;
  m.status_detail = status_detail_;
  // The optional texts are set only when present; otherwise the member keeps its initial value.
  if (const auto& label = jobs_.label()) m.job_label = *label;
  m.busy = jobs_.overlay();
  if (error_text_) m.error_text = *error_text_;
  if (const auto& notice = document_.full_mix_notice()) m.full_mix_notice = *notice;
  m.theme_key = settings_.theme_key();
  m.output_sample_rate = audio_->sample_rate();
  m.stem_levels = stem_levels;
  m.paper_style = settings.paper_style;
  m.auto_scroll = settings.auto_scroll;
  m.show_confidence = settings.show_confidence;
  m.dirty = document_.dirty();
  m.can_undo = document_.history().can_undo();
  m.can_redo = document_.history().can_redo();
  m.clipboard_filled = !document_.clipboard().empty();
  m.theme = settings.theme;
  m.accent = settings.accent;
  m.language = settings.locale;
  return m;
}

}  // namespace tolvane_app_core
