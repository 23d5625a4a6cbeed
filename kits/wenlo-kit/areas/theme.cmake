# The colour theme and its key, writing it into the toolkit style, the theme in effect, and the
# desktop's light or dark report.
tolvane_library(wenlo_kit_theme SRC_DIRS src/theme
                DEPS wenlo_kit_animation wenlo_kit_paint wenlo_kit_ui wenlo_kit_core wenlo_imgui)
tolvane_tests(wenlo_kit_theme_tests DIR tests/theme DEPS wenlo_kit_theme wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_theme)
