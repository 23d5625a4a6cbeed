# The accessibility records the widgets leave in each frame.
tolvane_library(wenlo_kit_access SRC_DIRS src/access DEPS wenlo_kit_core)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_access)
