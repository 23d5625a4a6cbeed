#pragma once
// view-shot's update dialog, which needs no project: the workspace views' command hands over
// to it when asked for --view update-dialog.
#include <span>
#include <string>

namespace tolvane_dev {

bool wants_update_dialog(std::span<const std::string> args);
// view-shot --view update-dialog --state S [--theme dark|light] [--language TAG] --out OUT.png
int update_dialog_shot(std::span<const std::string> args);

}  // namespace tolvane_dev
