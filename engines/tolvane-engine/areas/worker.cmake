# The background worker thread with its two bounded queues, the job runner and the analysis
# pipeline (separation or the stem as given, onset detection, tempo, phase-aligned quantizing).
tolvane_library(tolvane_engine_worker
                SRC_DIRS src/worker
                DEPS tolvane_engine_export tolvane_engine_audio tolvane_engine_separate tolvane_engine_project tolvane_engine_domain
                     onset_core bpm_core midi_core resample_core demix_core onnx_core pcm_core score_core base_core
                PRIVATE_DEPS Threads::Threads)
tolvane_tests(tolvane_engine_worker_tests DIR tests/worker DEPS tolvane_engine_worker TIMEOUT 900)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_worker)
if(TARGET tolvane_engine_worker_tests)
  # The cancellable detection is internal; its tests reach it directly.
  target_include_directories(tolvane_engine_worker_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/worker)
endif()
