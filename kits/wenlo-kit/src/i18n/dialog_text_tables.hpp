#pragma once
// The ten tables behind dialog_texts(), one file each.
#include "wenlo_kit/i18n/dialog_texts.hpp"

namespace wenlo_kit::dialog_tables {

extern const DialogTexts kEnglish;
extern const DialogTexts kSimplifiedChinese;
extern const DialogTexts kTraditionalChinese;
extern const DialogTexts kJapanese;
extern const DialogTexts kKorean;
extern const DialogTexts kGerman;
extern const DialogTexts kFrench;
extern const DialogTexts kSpanish;
extern const DialogTexts kPortuguese;
extern const DialogTexts kRussian;

}  // namespace wenlo_kit::dialog_tables
