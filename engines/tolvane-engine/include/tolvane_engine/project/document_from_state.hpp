#pragma once
// The project document the application saves, built afresh from the open project.
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_engine {

// Schema 2, product "tolvane", app version "0.1.12", blank times, no extensions or unknown members.
TolvaneProjectDocument project_document_from_state(const ProjectState& state);

}  // namespace tolvane_engine
