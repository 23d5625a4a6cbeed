# The controls: buttons, icon buttons, chips, selects, segmented controls, toggles, number
# fields, sliders, split panes, modals, progress bars, settings rows, search fields, tooltips
# and the text helpers they share.
tolvane_library(wenlo_kit_components SRC_DIRS src/components
                DEPS wenlo_kit_menu wenlo_kit_look wenlo_kit_theme wenlo_kit_animation wenlo_kit_i18n wenlo_kit_icons
                     wenlo_kit_input wenlo_kit_memory wenlo_kit_paint wenlo_kit_ui wenlo_kit_core base_core wenlo_imgui)
tolvane_tests(wenlo_kit_components_tests DIR tests/components DEPS wenlo_kit_components wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_components)
