# Colours, geometry and widget ids: the values every other area passes around.
tolvane_library(wenlo_kit_core SRC_DIRS src/core)
tolvane_tests(wenlo_kit_core_tests DIR tests/core DEPS wenlo_kit_core)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_core)
