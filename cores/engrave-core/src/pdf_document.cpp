/*
 * Builds a PDF in memory: objects are collected in a numbered table, then written out one after
 * another with a cross-reference table of their byte positions. An object's number is its place in
 * the table plus one, so references can be handed out before the target has content. The write
 * functions turn values into PDF syntax by appending to one string, and serialize relies on that
 * string's length for its offsets. Every reserved number has to be set before serialize, which
 * otherwise returns an error.
 */
#include "engrave_core/pdf_document.hpp"

#include <cmath>
#include <cstdio>

namespace engrave_core::pdf {

// Takes a number now and leaves the slot empty, for objects that others must point to before their
// own content is known, as the page tree is by its pages.
Ref Document::reserve() {
  objects_.emplace_back(std::nullopt);
  return Ref{static_cast<std::uint32_t>(objects_.size())};
}

Ref Document::add(Object object) {
  objects_.emplace_back(std::move(object));
  return Ref{static_cast<std::uint32_t>(objects_.size())};
}

base_core::expected<void, PdfError> Document::set(Ref ref, Object object) {
  // Zero is no valid number here, and the check also keeps the index below from wrapping around.
  if (ref.id == 0 || ref.id > objects_.size()) {
    return base_core::unexpected(PdfError{PdfError::Kind::UnknownObject, ref.id, {}});
  }
  // Setting the same number again replaces the earlier object.
  objects_[ref.id - 1] = std::move(object);
  return {};
}

void write_real(std::string& out, float value) {
  if (!std::isfinite(value)) value = 0.0f;  // callers reject these earlier; never write "nan"
  // The largest float prints as 39 digits, with sign, point and four decimals 45 characters, so 64
  // hold any value.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(value));
  std::string text(buf);
  // Trailing zeros go only after a point: 12.5000 becomes 12.5, and 100.0000 stops at "100." and
  // then loses the point.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.00001 rounds to -0.0000 and is stripped to "-0".
  if (text == "-0") text = "0";
  out += text;
}

void write_literal_string(std::string& out, std::string_view bytes) {
  out += '(';
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c <= 126) {
      out += static_cast<char>(c);
    } else {
      // Three octal digits are needed even for small values: a newline before a 7 becomes \0127,
      // where a shorter escape would swallow the 7.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  out += ')';
}

namespace {

void write_name(std::string& out, std::string_view name) {
  out += '/';
  for (unsigned char c : name) {
    // Delimiters, '#', and anything outside the visible ASCII range go as #xx.
    bool plain = c > 32 && c < 127 && c != '#' && c != '/' && c != '(' && c != ')' && c != '<' && c != '>' &&
                 c != '[' && c != ']' && c != '{' && c != '}' && c != '%';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "#%02X", c);
      out += buf;
    }
  }
}

void write_dict(std::string& out, const Dict& dict) {
  out += "<<";
  for (const auto& [key, value] : dict) {
    write_name(out, key);
    out += ' ';
    write_object(out, value);
  }
  out += ">>";
}

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

// Arrays and dictionaries recurse through here, so nesting depth is call depth. Their pointers
// must not be null, while a stream's extra entries may be.
void write_object(std::string& out, const Object& object) {
  std::visit(Overload{
                 [&](std::monostate) { out += "null"; },
                 [&](bool b) { out += b ? "true" : "false"; },
                 [&](std::int64_t n) { out += std::to_string(n); },
                 [&](float x) { write_real(out, x); },
                 [&](Ref r) { out += std::to_string(r.id) + " 0 R"; },
                 [&](const Name& n) { write_name(out, n.value); },
                 [&](const LiteralString& s) { write_literal_string(out, s.bytes); },
                 [&](const std::shared_ptr<Array>& a) {
                   out += '[';
                   for (std::size_t i = 0; i < a->size(); ++i) {
                     if (i) out += ' ';
                     write_object(out, (*a)[i]);
                   }
                   out += ']';
                 },
                 [&](const std::shared_ptr<Dict>& d) { write_dict(out, *d); },
                 [&](const Stream& s) {
                   Dict dict;
                   // Length counts the data alone; the line break before endstream is not part of
                   // it.
                   dict.emplace_back("Length", Object(static_cast<std::int64_t>(s.data.size())));
                   if (s.extra) dict.insert(dict.end(), s.extra->begin(), s.extra->end());
                   write_dict(out, dict);
                   out += "\nstream\n";
                   out += s.data;
                   out += "\nendstream";
                 },
             },
             object.storage());
}

base_core::expected<std::string, PdfError> Document::serialize() const {
  try {
    std::string out = "%PDF-" + version_ + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    offsets.reserve(objects_.size());
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (!objects_[i]) return base_core::unexpected(PdfError{PdfError::Kind::UnsetObject, i + 1, {}});
      // Recorded before the object's header is appended. With version 1.5 the file header takes 15
      // bytes, so object 1 starts at offset 15.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n";
      write_object(out, *objects_[i]);
      out += "\nendobj\n";
    }
    const std::size_t xref_at = out.size();
    out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n";
    out += "0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets) {
      // Each entry must be exactly 20 bytes, space and newline included, because readers find
      // entry n by multiplication.
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      out += entry;
    }
    Dict trailer;
    // Size includes the free entry zero: five objects give 6.
    trailer.emplace_back("Size", Object(static_cast<std::int64_t>(objects_.size() + 1)));
    trailer.insert(trailer.end(), trailer_.begin(), trailer_.end());
    out += "trailer\n";
    write_dict(out, trailer);
    out += "\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
    return out;
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(PdfError{PdfError::Kind::OutOfMemory, 0, {}});
  }
}

}  // namespace engrave_core::pdf
