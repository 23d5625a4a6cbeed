# The desktop window around a context (GLFW, OpenGL 3, X11 window moves and drag hovering),
# PNG files and opening links in the browser.
tolvane_library(wenlo_kit_host SRC_DIRS src/host
                DEPS wenlo_kit_theme wenlo_kit_ui wenlo_kit_core base_core wenlo_imgui
                PRIVATE_DEPS PkgConfig::LIBPNG PkgConfig::X11)
tolvane_tests(wenlo_kit_host_tests DIR tests/host DEPS wenlo_kit_host wenlo_kit_input wenlo_kit_testing PkgConfig::X11)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_host)
