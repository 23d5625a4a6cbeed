# The "tolvane-audio" thread: its command mailbox, its handle, track preparation and command
# handling over the playback and audition outputs.
tolvane_library(tolvane_engine_playback_control
                SRC_DIRS src/playback_control
                DEPS tolvane_engine_playback tolvane_engine_synthesis tolvane_engine_domain playback_core audio_out_core
                     score_core pcm_core base_core
                PRIVATE_DEPS Threads::Threads)
tolvane_tests(tolvane_engine_playback_control_tests DIR tests/playback_control DEPS tolvane_engine_playback_control
              LABELS handover)
if(TARGET tolvane_engine_playback_control_tests)
  # The audio thread's tests play through the playback tests' fake output device.
  target_include_directories(tolvane_engine_playback_control_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/playback)
endif()
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_playback_control)
