#pragma once
// The heading of a titled block in a form or dialog: an optional upper-case overline, an optional
// icon, the title, optional trailing content, an optional description and an optional rule.
#include <functional>
#include <optional>
#include <string_view>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct SectionSpec {
  std::optional<std::string_view> overline = std::nullopt;
  std::optional<std::string_view> description = std::nullopt;
  std::string_view title = {};
  IconCode icon = kNoIcon;
  bool divider = false;
  bool hero = false;  // a 22 px title with wider spacing
};

Response titled_section(Ui& ui, const SectionSpec& spec, const std::function<void(Ui&)>& trailing = {});

}  // namespace wenlo_kit
