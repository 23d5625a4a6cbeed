# Opening songs and drum stems: decoding, the facts the project stores, the waveform overview.
tolvane_library(tolvane_engine_audio
                SRC_DIRS src/audio
                DEPS tolvane_engine_domain codec_core pcm_core base_core)
tolvane_tests(tolvane_engine_audio_tests DIR tests/audio DEPS tolvane_engine_audio)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_audio)
