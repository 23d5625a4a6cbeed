# Named questions about the frame's input, the key presses they consume, and keyboard focus and
# modal layers as the widgets ask for them.
tolvane_library(wenlo_kit_input SRC_DIRS src/input DEPS wenlo_kit_ui wenlo_kit_core)
tolvane_tests(wenlo_kit_input_tests DIR tests/input DEPS wenlo_kit_input wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_input)
