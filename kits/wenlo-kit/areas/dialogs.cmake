# The dialogs and what they are made of: sheet, frame and footer rows, motion and marks, texts
# and paths, the inline callout, and the about, decision, progress, shortcuts and startup dialogs.
tolvane_library(wenlo_kit_dialogs
                SRC_DIRS src/dialogs/surface src/dialogs/motion src/dialogs/parts src/dialogs/callout
                         src/dialogs/about src/dialogs/decision src/dialogs/progress src/dialogs/shortcuts
                         src/dialogs/startup
                DEPS wenlo_kit_components wenlo_kit_menu wenlo_kit_theme wenlo_kit_i18n wenlo_kit_icons wenlo_kit_input
                     wenlo_kit_memory wenlo_kit_paint wenlo_kit_ui base_core)
tolvane_tests(wenlo_kit_dialogs_tests DIR tests/dialogs DEPS wenlo_kit_dialogs wenlo_kit_host wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_dialogs)
