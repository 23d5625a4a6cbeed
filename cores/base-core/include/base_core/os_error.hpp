#pragma once
// The system's text for an errno value, as every file error of ours shows it.
#include <string>

namespace base_core {

// "No such file or directory (os error 2)"
std::string os_error_text(int error_number);

}  // namespace base_core
