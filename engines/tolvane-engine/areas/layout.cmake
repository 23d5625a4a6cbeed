# The score view's layout: measures packed into systems with their spelled rhythm, and the
# time-to-x lookup.
tolvane_library(tolvane_engine_layout
                SRC_DIRS src/layout
                DEPS tolvane_engine_domain score_core base_core)
tolvane_tests(tolvane_engine_layout_tests DIR tests/layout DEPS tolvane_engine_layout engrave_core json_core)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_layout)
