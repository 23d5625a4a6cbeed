# The typed entries the kit's widgets, menus and dialogs keep in the toolkit memory, and the
# remembered motion (entrances, smoothing, hover fades) built on them.
tolvane_library(wenlo_kit_memory SRC_DIRS src/memory DEPS wenlo_kit_ui wenlo_kit_core)
tolvane_tests(wenlo_kit_memory_tests DIR tests/memory DEPS wenlo_kit_memory wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_memory)
