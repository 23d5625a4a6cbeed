/*
 * Composes the two status texts from the current document, jobs, settings and selection. A running
 * job's label wins over everything else, then comes the ready text when there is no score, even if
 * audio is loaded, and last the score summary. App::ui calls this after dispatching actions, so
 * the texts reflect what those actions did.
 */
#include <cmath>
#include <cstdio>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/project_accessors.hpp"

namespace tolvane_app_core {
namespace {

constexpr const char* kReadyEnglish = "Ready \xC2\xB7 Open audio file or .tolv project \xE2\x80\x94 100% offline";
constexpr const char* kReadyChinese =
    "\xE5\xB0\xB1\xE7\xBB\xAA \xC2\xB7 \xE6\x89\x93\xE5\xBC\x80\xE9\x9F\xB3\xE9\xA2\x91\xE6\x96\x87\xE4\xBB\xB6"
    "\xE6\x88\x96 .tolv \xE5\xB7\xA5\xE7\xA8\x8B \xE2\x80\x94 \xE5\x85\xA8\xE7\xA8\x8B\xE6\x9C\xAC\xE5\x9C\xB0"
    "\xE7\xA6\xBB\xE7\xBA\xBF";

std::string fixed(double value, int decimals) {
  char buffer[64];
  // snprintf cuts a number too long for the buffer and still ends it with a null.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace

void App::refresh_status() {
  const ProjectState& project = document_.project();
  if (const auto& label = jobs_.label()) {
    status_line_ = *label;
  } else if (!project.score) {
    status_line_ = (settings_.values().locale == 1 || settings_.values().locale == 2) ? kReadyChinese : kReadyEnglish;
  } else {
    const auto& score = *project.score;
    // A pickup counts as a bar here, as charted_bar_count includes it.
    const std::uint64_t bars = charted_bar_count(project);
    status_line_ = display_title(project) + " \xC2\xB7 " + std::to_string(score.events.size()) + " hits \xC2\xB7 " +
                  std::to_string(bars) + " bars \xC2\xB7 " + fixed(score.tempo_bpm, 0) + " BPM";
  }
  // The zoom is held in thousandths, so 1250 shows as 125%.
  const auto zoom = base_core::round_saturating<std::uint64_t>(static_cast<double>(ui_state().score_zoom) / 1000.0 * 100.0);
  const std::string grid(grid_label(grid_index(project.analysis_options)));
  // The practice speed gives way to the count of selected items while anything is selected.
  const std::string middle = ui_state().selection.empty() ? fixed(project.practice.speed, 2) + "\xC3\x97"
                                                       : std::to_string(ui_state().selection.size()) + " sel";
  status_detail_ = "Grid " + grid + " \xC2\xB7 " + middle + " \xC2\xB7 " + std::to_string(zoom) + "%";
}

}  // namespace tolvane_app_core
