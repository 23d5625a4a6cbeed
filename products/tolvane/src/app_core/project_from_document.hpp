#pragma once
// An opened project document as the App's project state.
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_app_core {

// Over a fresh project state: the document's session record, options, playhead and practice
// values, settled as a save settles them (the score normalized, volumes 0..2, options in range)
// and the practice values fitted (volumes 0..2, speed 0.5..1.5, the loop within the document).
tolvane_engine::ProjectState project_from_document(const tolvane_engine::TolvaneProjectDocument& document);

}  // namespace tolvane_app_core
