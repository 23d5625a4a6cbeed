#pragma once
// The headless check of the command line: the demo score exported as groove.pdf and groove.mid,
// and a JSON report beside them.
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"

namespace tolvane_engine {

// Writes groove.pdf, groove.mid and report.json into an existing folder; returns the report text.
base_core::expected<std::string, std::string> run_acceptance_smoke(const std::filesystem::path& output_dir);

}  // namespace tolvane_engine
