#pragma once
// Names of our temporary files: a fixed prefix and suffix around six random letters or digits,
// so a later run can tell the leftovers of a killed one from anybody else's files.
#include <string>
#include <string_view>

namespace base_core {

struct TempNaming {
  std::string_view prefix;
  std::string_view suffix;
};

// Six of A-Z, a-z and 0-9, drawn afresh on every call.
std::string random_name_part();
// prefix + random_name_part() + suffix.
std::string temp_name(TempNaming naming);
// Whether `name` has exactly the form temp_name gives.
bool is_temp_name(std::string_view name, TempNaming naming);

}  // namespace base_core
