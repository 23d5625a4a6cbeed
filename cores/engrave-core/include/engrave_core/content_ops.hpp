#pragma once
// Page content as a list of operations, and the drawing primitives that append to it.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base_core/expected.hpp"
#include "engrave_core/pdf_error.hpp"
#include "engrave_core/pdf_object.hpp"

namespace engrave_core {

using Operand = std::variant<float, pdf::Name, pdf::LiteralString>;

struct ContentOp {
  std::string op;
  std::vector<Operand> operands;
};
using ContentOps = std::vector<ContentOp>;

// The content stream bytes: operands then the operator, one operation a line.
base_core::expected<std::string, PdfError> encode_content(const ContentOps& ops);

// BMC /tag.
void begin_marked_content(ContentOps& ops, std::string_view tag);
// EMC.
void end_marked_content(ContentOps& ops);
// BT; Tf /font size; Td x y; Tj (text); ET.
void push_text_run(ContentOps& ops, std::string_view text, float x, float y, std::string_view font, float size);
// A black filled rectangle inside q/Q.
void push_filled_rect(ContentOps& ops, float x, float y, float width, float height);
// Characters × size × 0.52.
float estimate_text_width(std::string_view text, float size);

namespace pdf {
// A stroked line in gray inside q/Q.
void push_gray_line(ContentOps& ops, float x1, float y1, float x2, float y2, float gray, float line_width);
// An ellipse of four Bezier quarters, black filled (no outline) or outlined.
void push_ellipse(ContentOps& ops, float cx, float cy, float rx, float ry, bool filled, float line_width);
}  // namespace pdf

}  // namespace engrave_core
