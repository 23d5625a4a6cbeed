# Translation catalogs for the ten languages (the kit's and its dialogs' texts), their checks,
# the active language, locale detection and localized numbers.
tolvane_library(wenlo_kit_i18n SRC_DIRS src/i18n DEPS wenlo_kit_ui wenlo_kit_core base_core)
tolvane_tests(wenlo_kit_i18n_tests DIR tests/i18n DEPS wenlo_kit_i18n wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_i18n)
