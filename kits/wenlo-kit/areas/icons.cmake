# The vector icons: their one-byte codes and the painter that draws them on the 20 x 20 grid.
tolvane_library(wenlo_kit_icons SRC_DIRS src/icons DEPS wenlo_kit_paint wenlo_kit_core)
tolvane_tests(wenlo_kit_icons_tests DIR tests/icons DEPS wenlo_kit_icons wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_icons)
