# The kit's look at start-up (fonts, then the theme), and the two small services widgets share:
# an activation that consumes its key, and text laid out once.
tolvane_library(wenlo_kit_look SRC_DIRS src/look DEPS wenlo_kit_fonts wenlo_kit_input wenlo_kit_theme wenlo_kit_ui)
tolvane_tests(wenlo_kit_look_tests DIR tests/look DEPS wenlo_kit_look wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_look)
