#pragma once
// Drives whole frames the way the GUI shell does: the logic, then the ui passes, of which all
// but the last are discarded by the toolkit.
#include <cstdint>

#include "tolvane_app_core/app.hpp"

namespace tolvane_app_core {

// One frame with `passes` ui passes (at least one) around the root view.
void run_frame(App& app, const RootView& view, std::uint32_t passes = 2);

}  // namespace tolvane_app_core
