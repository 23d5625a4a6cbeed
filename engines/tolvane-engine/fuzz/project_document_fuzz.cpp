// libFuzzer entry: any bytes read as a project document or fail with a text, never crash, hang or
// exhaust memory; a document that reads is written, and what is written reads back to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvane_engine/project/project_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane_engine;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto document = parse_project_document(bytes);
  if (!document) {
    (void)document.error().message();
    return 0;
  }
  sanitize_project_document(*document);
  for (const bool compact : {false, true}) {
    const std::string written = compact ? write_project_document_compact(*document) : write_project_document(*document);
    auto again = parse_project_document(written);
    // A document we wrote that we cannot read, or that reads as another, would be a save that
    // never opens again.
    if (!again) __builtin_trap();
    if ((compact ? write_project_document_compact(*again) : write_project_document(*again)) != written) __builtin_trap();
  }
  return 0;
}
