# The painter and its shapes, canvases and recorder, colour operations, gradient meshes, the
# surface painters, and text: layout, the font sets and the library of font files they bake.
tolvane_library(wenlo_kit_paint SRC_DIRS src/paint DEPS wenlo_kit_core base_core wenlo_imgui)
tolvane_tests(wenlo_kit_paint_tests DIR tests/paint DEPS wenlo_kit_paint wenlo_kit_theme wenlo_kit_ui wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_paint)
