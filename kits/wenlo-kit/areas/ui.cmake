# The toolkit context over Dear ImGui and what it holds: the frame's input and its events and
# keys, focus, the per-id memory, passes, layers and styles; the Ui with its areas, frames,
# scroll areas and viewport.
tolvane_library(wenlo_kit_ui SRC_DIRS src/ui DEPS wenlo_kit_access wenlo_kit_paint wenlo_kit_core wenlo_imgui base_core)
tolvane_tests(wenlo_kit_ui_tests DIR tests/ui DEPS wenlo_kit_ui wenlo_kit_input wenlo_kit_components wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_ui)
