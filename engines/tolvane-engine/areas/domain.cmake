# The score's edits and undo history, rhythm spelling, the demo project, the session records with
# their JSON, the in-memory project state and the mixer presets.
tolvane_library(tolvane_engine_domain
                SRC_DIRS src/domain
                DEPS score_core pcm_core json_core base_core)
tolvane_tests(tolvane_engine_domain_tests DIR tests/domain DEPS tolvane_engine_domain)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_domain)
