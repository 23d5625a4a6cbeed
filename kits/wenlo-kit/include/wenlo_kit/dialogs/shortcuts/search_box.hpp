#pragma once
// The shortcuts dialog's filter field over its query; true when the query changed.
#include <string>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::dialogs {

bool shortcuts_search_box(Ui& ui, WidgetId dialog, const DialogTexts& texts, std::string& query);

}  // namespace wenlo_kit::dialogs
