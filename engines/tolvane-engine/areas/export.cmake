# Exports of a score (PDF drum sheet, General MIDI file) written atomically, and the headless
# acceptance smoke run.
tolvane_library(tolvane_engine_export
                SRC_DIRS src/export
                DEPS tolvane_engine_project tolvane_engine_layout tolvane_engine_domain engrave_core midi_core score_core json_core base_core)
tolvane_tests(tolvane_engine_export_tests DIR tests/export DEPS tolvane_engine_export)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_export)
