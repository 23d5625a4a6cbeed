# Menu bars, menu buttons and items with keyboard navigation, shortcut labels, the menus' popup
# host, and the kit popups that share its one open flag.
tolvane_library(wenlo_kit_menu SRC_DIRS src/menu
                DEPS wenlo_kit_look wenlo_kit_theme wenlo_kit_animation wenlo_kit_icons wenlo_kit_input wenlo_kit_memory
                     wenlo_kit_paint wenlo_kit_ui wenlo_kit_core base_core wenlo_imgui)
tolvane_tests(wenlo_kit_menu_tests DIR tests/menu DEPS wenlo_kit_menu wenlo_kit_components wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_menu)
