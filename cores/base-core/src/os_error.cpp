/*
 * Joins strerror's text and the number, so that 2 ends in "(os error 2)".
 */
#include "base_core/os_error.hpp"

#include <cstring>

namespace base_core {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace base_core
