# Drum-stem separation driver, model status and the document's stem tracks.
tolvane_library(tolvane_engine_separate
                SRC_DIRS src/infra/audio/separate
                DEPS tolvane_engine_project tolvane_engine_audio codec_core demix_core onnx_core pcm_core base_core)
tolvane_tests(tolvane_engine_separate_tests DIR tests/separate DEPS tolvane_engine_separate TIMEOUT 900)
if(TARGET tolvane_engine_separate_tests)
  target_include_directories(tolvane_engine_separate_tests PRIVATE ${CMAKE_SOURCE_DIR}/cores/demix-core/tests)
  target_compile_definitions(tolvane_engine_separate_tests PRIVATE
                             TOLVANE_ORT_TEST_LIBRARY="${TOLVANE_DEPS_CACHE}/onnxruntime-1.30.0/libonnxruntime.so.1")
endif()
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_separate)
