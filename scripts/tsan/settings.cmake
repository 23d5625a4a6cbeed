# ThreadSanitizer build of scripts/test-tsan, included after the top-level project().
add_compile_options(-fsanitize=thread)
add_link_options(-fsanitize=thread)

# resample-core's multi-versioned kernels choose their variant while the program loads, before
# the sanitizer's runtime has started; instrumented function entries there crash at start-up.
# That library goes without entry and exit hooks: its races are still seen, with shorter stacks.
function(tolvane_tsan_without_entry_hooks)
  if(TARGET resample_core)
    target_compile_options(resample_core PRIVATE --param=tsan-instrument-func-entry-exit=0)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tolvane_tsan_without_entry_hooks)
