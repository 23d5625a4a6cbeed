# cmake -DIN=<table> -DOUT=<source> -P embed_hit_net_table.cmake
# Writes a C++ source whose built_in_hit_net_table() returns the bytes of IN, so the analysis never
# reads the weights from a file.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}"
  "// Generated from ${IN} by embed_hit_net_table.cmake.\n"
  "#include \"percussion/net/built_in_table.hpp\"\n\n"
  "namespace onset_core {\n\n"
  "namespace {\nconstexpr std::uint8_t kTable[] = {${bytes}};\n}  // namespace\n\n"
  "std::span<const std::uint8_t> built_in_hit_net_table() { return kTable; }\n\n"
  "}  // namespace onset_core\n")
