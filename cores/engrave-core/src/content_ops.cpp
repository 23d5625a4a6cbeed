/*
 * Builds PDF page content as a list of operators and turns that list into stream bytes. The
 * drawing functions only append and accept any number; encode_content is where a value that PDF
 * cannot express is found. Shapes set colour and line width between q and Q, so neither leaks into
 * what is drawn next.
 */
#include "engrave_core/content_ops.hpp"

#include <cmath>

#include "engrave_core/pdf_document.hpp"

namespace engrave_core {

namespace {

void op(ContentOps& ops, std::string name, std::vector<Operand> operands = {}) {
  ops.push_back(ContentOp{std::move(name), std::move(operands)});
}

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx), so a two-byte letter counts
// once.
std::size_t utf8_chars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

// A Td with 10 and 20.5 becomes "10 20.5 Td" and a newline. The first non-finite operand ends the
// encoding with the operator's name, and the partial text is dropped.
base_core::expected<std::string, PdfError> encode_content(const ContentOps& ops) {
  try {
    std::string out;
    out.reserve(ops.size() * 16);
    for (const ContentOp& o : ops) {
      for (const Operand& operand : o.operands) {
        if (const float* x = std::get_if<float>(&operand)) {
          if (!std::isfinite(*x)) return base_core::unexpected(PdfError{PdfError::Kind::NonFiniteOperand, 0, o.op});
          pdf::write_real(out, *x);
        } else if (const auto* n = std::get_if<pdf::Name>(&operand)) {
          pdf::write_object(out, pdf::Object(*n));
        } else {
          // Takes whatever is neither number nor name. A new alternative in Operand needs its own
          // branch, or std::get throws an exception that the handler below does not catch.
          pdf::write_literal_string(out, std::get<pdf::LiteralString>(operand).bytes);
        }
        out += ' ';
      }
      out += o.op;
      out += '\n';
    }
    return out;
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(PdfError{PdfError::Kind::OutOfMemory, 0, {}});
  }
}

void begin_marked_content(ContentOps& ops, std::string_view tag) { op(ops, "BMC", {pdf::Name{std::string(tag)}}); }

void end_marked_content(ContentOps& ops) { op(ops, "EMC"); }

void push_text_run(ContentOps& ops, std::string_view text, float x, float y, std::string_view font, float size) {
  op(ops, "BT");
  op(ops, "Tf", {pdf::Name{std::string(font)}, size});
  // BT resets the text position, so x and y count from the origin of the current coordinates and
  // not from an earlier run.
  op(ops, "Td", {x, y});
  op(ops, "Tj", {pdf::LiteralString{std::string(text)}});
  op(ops, "ET");
}

void push_filled_rect(ContentOps& ops, float x, float y, float width, float height) {
  op(ops, "q");
  op(ops, "rg", {0.0f, 0.0f, 0.0f});
  op(ops, "re", {x, y, width, height});
  op(ops, "f");
  op(ops, "Q");
}

float estimate_text_width(std::string_view text, float size) {
  return static_cast<float>(utf8_chars(text)) * size * 0.52f;
}

namespace pdf {

void push_gray_line(ContentOps& ops, float x1, float y1, float x2, float y2, float gray, float line_width) {
  op(ops, "q");
  op(ops, "G", {gray});
  op(ops, "w", {line_width});
  op(ops, "m", {x1, y1});
  op(ops, "l", {x2, y2});
  op(ops, "S");
  op(ops, "Q");
}

void push_ellipse(ContentOps& ops, float cx, float cy, float rx, float ry, bool filled, float line_width) {
  // Control-point distance, as a share of the radius, at which a cubic Bezier closely follows a
  // quarter circle; a radius of 10 gives about 5.52.
  constexpr float k = 0.5522848f;
  op(ops, "q");
  if (filled) {
    op(ops, "rg", {0.0f, 0.0f, 0.0f});
  } else {
    op(ops, "G", {0.0f});
    op(ops, "w", {line_width});
  }
  // Starts at the rightmost point and runs through top, left and bottom back to it; each quarter
  // begins where the last one ended.
  op(ops, "m", {cx + rx, cy});
  op(ops, "c", {cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry});
  op(ops, "c", {cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy});
  op(ops, "c", {cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry});
  op(ops, "c", {cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy});
  op(ops, filled ? "f" : "S");
  op(ops, "Q");
}

}  // namespace pdf

}  // namespace engrave_core
