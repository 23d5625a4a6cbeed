# Playback outputs: the playback start and its output worker's start-up, the audition output and
# its one-shot renderer, the project snapshot it plays and the mixer's level meters.
tolvane_library(tolvane_engine_playback
                SRC_DIRS src/playback
                DEPS tolvane_engine_domain audio_out_core playback_core fx_core sync_core score_core pcm_core base_core)
tolvane_tests(tolvane_engine_playback_tests DIR tests/playback DEPS tolvane_engine_playback LABELS handover)
# Counts allocations, frees and locks on the rendering thread; its own program, since it
# replaces the global allocation operators and interposes pthread_mutex_lock.
tolvane_tests(tolvane_engine_playback_hook_tests DIR tests/playback/hooks
              DEPS tolvane_engine_playback playback_core audio_out_core ${CMAKE_DL_LIBS} LABELS handover)
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_playback)
