# The drum synthesizer (score, metronome, audition hits) and the demo's stems.
tolvane_library(tolvane_engine_synthesis
                SRC_DIRS src/synthesis
                DEPS tolvane_engine_domain score_core pcm_core base_core)
tolvane_tests(tolvane_engine_synthesis_tests DIR tests/synthesis DEPS tolvane_engine_synthesis)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_synthesis)
