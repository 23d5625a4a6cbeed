#pragma once
// The JSON reader's errors as a user reads them: what is wrong with the document, without the
// reader's type names, backticks and line and column.
#include <string>

#include "json_core/error.hpp"

namespace tolvane_engine {

std::string json_fault_words(const json_core::Error& error);

}  // namespace tolvane_engine
