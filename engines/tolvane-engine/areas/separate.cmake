# Drum-stem separation driver, model status and the document's stem tracks.
tolvane_library(tolvane_engine_separate
                SRC_DIRS src/separate
                DEPS tolvane_engine_project tolvane_engine_audio tolvane_engine_domain codec_core demix_core onnx_core pcm_core
                     base_core)
tolvane_tests(tolvane_engine_separate_tests DIR tests/separate DEPS tolvane_engine_separate TIMEOUT 900)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_separate)
