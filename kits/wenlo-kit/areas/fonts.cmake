# The fonts: the files built into the kit, the CJK fallback, registering them with the
# toolkit, the kit's text styles and the characters the catalogs need baked.
# Built in: Debian's Inter instances and the pinned Bravura (scripts/setup-deps).
set(WENLO_INTER_DIR /usr/share/fonts/opentype/inter CACHE PATH "Folder of Debian's fonts-inter OTF files")
set(wenlo_inter_regular ${WENLO_INTER_DIR}/Inter-Regular.otf)
set(wenlo_inter_medium ${WENLO_INTER_DIR}/Inter-Medium.otf)
set(wenlo_inter_semibold ${WENLO_INTER_DIR}/Inter-SemiBold.otf)
set(wenlo_bravura ${TOLVANE_DEPS_CACHE}/bravura-1.392/bravura.otf)
# Their digests go into the compile line so that a compiler cache never serves a stale object.
set(wenlo_font_digests "")
foreach(font IN ITEMS ${wenlo_inter_regular} ${wenlo_inter_medium} ${wenlo_inter_semibold} ${wenlo_bravura})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing (run scripts/setup-deps)")
  endif()
  file(SHA256 ${font} digest)
  string(SUBSTRING ${digest} 0 16 digest)
  string(APPEND wenlo_font_digests ${digest})
endforeach()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/fonts/font_data.cpp PROPERTIES
  COMPILE_DEFINITIONS "WENLO_INTER_REGULAR_OTF=\"${wenlo_inter_regular}\";WENLO_INTER_MEDIUM_OTF=\"${wenlo_inter_medium}\";WENLO_INTER_SEMIBOLD_OTF=\"${wenlo_inter_semibold}\";WENLO_BRAVURA_OTF=\"${wenlo_bravura}\";WENLO_FONT_DIGESTS=${wenlo_font_digests}"
  OBJECT_DEPENDS "${wenlo_inter_regular};${wenlo_inter_medium};${wenlo_inter_semibold};${wenlo_bravura}")
set(WENLO_DEFAULT_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the toolkit's default fonts (fonts-dejavu-core)")
tolvane_library(wenlo_kit_fonts SRC_DIRS src/fonts
                DEPS wenlo_kit_i18n wenlo_kit_paint wenlo_kit_ui font_core wenlo_imgui
                PRIVATE_DEPS PkgConfig::FREETYPE2)
target_compile_definitions(wenlo_kit_fonts PRIVATE WENLO_DEFAULT_FONT_DIR="${WENLO_DEFAULT_FONT_DIR}")
tolvane_tests(wenlo_kit_fonts_tests DIR tests/fonts DEPS wenlo_kit_fonts wenlo_kit_components wenlo_kit_testing)
list(APPEND WENLO_KIT_AREA_LIBS wenlo_kit_fonts)
