# Project documents and portable .tolv bundles, in two folders: document/ reads, checks and
# writes the project JSON; bundle/ packs it with its audio as ZIP over libzip (zstd entries read
# by us) and publishes files atomically.
pkg_check_modules(TOLVANE_LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
pkg_check_modules(TOLVANE_ZSTD REQUIRED IMPORTED_TARGET GLOBAL libzstd)
pkg_check_modules(TOLVANE_ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
tolvane_library(tolvane_engine_project
                SRC_DIRS src/project/document src/project/bundle
                DEPS tolvane_engine_wav tolvane_engine_domain codec_core json_core pcm_core score_core base_core
                PRIVATE_DEPS PkgConfig::TOLVANE_LIBZIP PkgConfig::TOLVANE_ZSTD PkgConfig::TOLVANE_ZLIB)
tolvane_tests(tolvane_engine_project_tests DIR tests/project DEPS tolvane_engine_project)
if(TARGET tolvane_engine_project_tests)
  # The ZIP and atomic-file layers are internal; their tests reach them directly.
  target_include_directories(tolvane_engine_project_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/project/bundle)
  target_link_libraries(tolvane_engine_project_tests PRIVATE PkgConfig::TOLVANE_LIBZIP PkgConfig::TOLVANE_ZSTD)
endif()
list(APPEND TOLVANE_ENGINE_AREA_LIBS tolvane_engine_project)
# The bundle fixtures, for the developer tool's tests of the project commands (our own suite
# compiles them from tests/project itself).
add_library(tolvane_engine_project_testing STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/project/bundle_fixtures.cpp)
target_include_directories(tolvane_engine_project_testing PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/project)
target_link_libraries(tolvane_engine_project_testing PUBLIC tolvane_engine_project tolvane_testing)
tolvane_warnings(tolvane_engine_project_testing)
