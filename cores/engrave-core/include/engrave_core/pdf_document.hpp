#pragma once
// A document of numbered objects (generation 0) serialized with header, xref table and trailer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "engrave_core/pdf_error.hpp"
#include "engrave_core/pdf_object.hpp"

namespace engrave_core::pdf {

class Document {
public:
  explicit Document(std::string version) : version_(std::move(version)) {}

  // The next object number, to be filled later with set().
  Ref reserve();
  // Adds an object under the next number.
  Ref add(Object object);
  // Fills a reserved number.
  base_core::expected<void, PdfError> set(Ref ref, Object object);
  // Keys of the trailer besides /Size (e.g. Root, Info).
  void set_trailer(Dict trailer) { trailer_ = std::move(trailer); }

  // The whole file; fails when a reserved object was never filled.
  base_core::expected<std::string, PdfError> serialize() const;

private:
  std::string version_;
  std::vector<std::optional<Object>> objects_;  // object n at n - 1
  Dict trailer_;
};

// Appends the PDF form of one object (a real never uses an exponent).
void write_object(std::string& out, const Object& object);
// A literal string "(...)" with "(", ")", "\" escaped and bytes outside printable ASCII as octal.
void write_literal_string(std::string& out, std::string_view bytes);
// A real in plain decimal, at most four decimals, no trailing zeros.
void write_real(std::string& out, float value);

}  // namespace engrave_core::pdf
