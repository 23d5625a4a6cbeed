# 16-bit PCM WAV files and the audio-buffer export the bundles store stems with. It stands on
# cores alone, so writing a stem does not pull in the bundle code.
tolvane_library(tolvane_engine_wav
                SRC_DIRS src/wav
                DEPS codec_core pcm_core base_core)
tolvane_tests(tolvane_engine_wav_tests DIR tests/wav DEPS tolvane_engine_wav)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_wav)
