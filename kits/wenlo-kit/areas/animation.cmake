# Easing curves, and transitions and loops kept per widget id.
tolvane_library(wenlo_kit_animation SRC_DIRS src/animation DEPS wenlo_kit_ui base_core)
tolvane_tests(wenlo_kit_animation_tests DIR tests/animation DEPS wenlo_kit_animation wenlo_kit_theme wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_animation)
