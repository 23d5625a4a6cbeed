/*
 * Holds three music glyphs as constant step lists and hands one out by its code point. Every list
 * is a single closed contour: one Move, then lines and curves that lead back to the starting
 * point. The painter in glyphs.cpp walks the steps in order, scales each coordinate by em/1000,
 * adds the glyph's position, closes the path and fills it, so the order of steps is the shape
 * itself. Moves and lines use the first two numbers of a step, and the four zeros after them are
 * padding.
 */
#include "music_outlines.hpp"

namespace engrave_core {
namespace {

// Outlines of Bravura's glyphs (SIL Open Font License 1.1), in em/1000 with y up.
// U+E1D5 noteQuarterUp
constexpr OutlineStep kNoteQuarterUp[] = {
    {OutlineStep::Move, {302, 115, 0, 0, 0, 0}},
    {OutlineStep::Curve, {283, 132, 255, 141, 222, 141}},
    {OutlineStep::Curve, {99, 141, 0, 50, 0, -47}},
    {OutlineStep::Curve, {0, -106, 48, -141, 109, -141}},
    {OutlineStep::Curve, {209, -141, 332, -48, 332, 47}},
    {OutlineStep::Line, {332, 875, 0, 0, 0, 0}},
    {OutlineStep::Line, {302, 875, 0, 0, 0, 0}},
    {OutlineStep::Line, {302, 115, 0, 0, 0, 0}},
};

// U+E1D7 note8thUp
constexpr OutlineStep kNote8thUp[] = {
    {OutlineStep::Move, {451, 594, 0, 0, 0, 0}},
    {OutlineStep::Curve, {400, 673, 358, 755, 342, 851}},
    {OutlineStep::Curve, {339, 867, 331, 873, 312, 873}},
    {OutlineStep::Curve, {307, 873, 303, 871, 302, 864}},
    {OutlineStep::Line, {302, 118, 0, 0, 0, 0}},
    {OutlineStep::Curve, {283, 135, 255, 144, 222, 144}},
    {OutlineStep::Curve, {99, 144, 0, 53, 0, -44}},
    {OutlineStep::Curve, {0, -103, 48, -138, 109, -138}},
    {OutlineStep::Curve, {209, -138, 332, -45, 332, 50}},
    {OutlineStep::Line, {332, 611, 0, 0, 0, 0}},
    {OutlineStep::Curve, {394, 573, 468, 463, 499, 390}},
    {OutlineStep::Curve, {514, 356, 523, 299, 523, 240}},
    {OutlineStep::Curve, {523, 195, 516, 148, 499, 103}},
    {OutlineStep::Curve, {497, 97, 496, 92, 496, 88}},
    {OutlineStep::Curve, {496, 72, 506, 63, 512, 59}},
    {OutlineStep::Line, {514, 58, 0, 0, 0, 0}},
    {OutlineStep::Curve, {523, 57, 535, 61, 540, 78}},
    {OutlineStep::Curve, {540, 78, 566, 173, 566, 251}},
    {OutlineStep::Curve, {566, 376, 514, 494, 451, 594}},
};

// U+E083 timeSig3
constexpr OutlineStep kTimeSig3[] = {
    {OutlineStep::Move, {213, 248, 0, 0, 0, 0}},
    {OutlineStep::Curve, {212, 248, 211, 248, 209, 248}},
    {OutlineStep::Line, {202, 249, 0, 0, 0, 0}},
    {OutlineStep::Curve, {201, 249, 199, 249, 198, 249}},
    {OutlineStep::Curve, {112, 249, 26, 192, 26, 139}},
    {OutlineStep::Curve, {26, 106, 45, 62, 107, 58}},
    {OutlineStep::Line, {112, 58, 0, 0, 0, 0}},
    {OutlineStep::Curve, {156, 58, 178, 90, 178, 123}},
    {OutlineStep::Line, {178, 131, 0, 0, 0, 0}},
    {OutlineStep::Curve, {175, 168, 150, 170, 145, 172}},
    {OutlineStep::Curve, {140, 174, 125, 172, 125, 186}},
    {OutlineStep::Line, {125, 190, 0, 0, 0, 0}},
    {OutlineStep::Curve, {127, 207, 158, 215, 167, 215}},
    {OutlineStep::Curve, {252, 215, 260, 162, 260, 138}},
    {OutlineStep::Line, {260, 131, 0, 0, 0, 0}},
    {OutlineStep::Curve, {260, 57, 201, 28, 138, 25}},
    {OutlineStep::Curve, {128, 24, 114, 19, 114, 8}},
    {OutlineStep::Curve, {114, -4, 131, -4, 139, -4}},
    {OutlineStep::Curve, {254, -4, 263, -82, 263, -95}},
    {OutlineStep::Curve, {263, -201, 209, -213, 187, -213}},
    {OutlineStep::Curve, {183, -213, 179, -212, 178, -212}},
    {OutlineStep::Curve, {170, -211, 151, -211, 150, -196}},
    {OutlineStep::Line, {150, -191, 0, 0, 0, 0}},
    {OutlineStep::Curve, {150, -169, 172, -154, 173, -125}},
    {OutlineStep::Curve, {173, -83, 144, -53, 101, -53}},
    {OutlineStep::Curve, {97, -53, 94, -53, 90, -54}},
    {OutlineStep::Curve, {73, -57, 54, -67, 42, -80}},
    {OutlineStep::Curve, {25, -95, 20, -119, 20, -141}},
    {OutlineStep::Curve, {22, -219, 93, -249, 191, -251}},
    {OutlineStep::Line, {200, -251, 0, 0, 0, 0}},
    {OutlineStep::Curve, {299, -251, 401, -200, 401, -112}},
    {OutlineStep::Line, {401, -105, 0, 0, 0, 0}},
    {OutlineStep::Curve, {399, -76, 392, -57, 373, -35}},
    {OutlineStep::Curve, {367, -27, 359, -20, 349, -14}},
    {OutlineStep::Line, {328, -2, 0, 0, 0, 0}},
    {OutlineStep::Line, {295, 7, 0, 0, 0, 0}},
    {OutlineStep::Curve, {290, 8, 287, 8, 285, 12}},
    {OutlineStep::Curve, {284, 14, 284, 15, 284, 17}},
    {OutlineStep::Curve, {284, 21, 285, 25, 288, 26}},
    {OutlineStep::Curve, {299, 29, 310, 30, 319, 35}},
    {OutlineStep::Curve, {359, 54, 380, 80, 380, 126}},
    {OutlineStep::Curve, {380, 218, 255, 245, 213, 248}},
};

}  // namespace

// Returns a view of a constant array, not a copy. The arrays have static storage, so the span
// stays valid for the whole run and the caller has nothing to free. Its length comes from the
// array type, so steps can be added to a list without updating a count here.
std::span<const OutlineStep> music_outline(char32_t code) {
  switch (code) {
    // Scaling example: at an em of 20 the factor is 0.02, so the stem's top at 875 lands 17.5
    // units above the origin and its width, 302 to 332, becomes 0.6.
    case 0xE1D5: return kNoteQuarterUp;
    // Flag, stem and head are one contour that starts and ends on the flag at (451, 594). The stem
    // keeps the quarter's edges at 302 and 332, so both notes line up when placed at the same x.
    case 0xE1D7: return kNote8thUp;
    // This outline runs from -251 to 249, so the origin sits at about half its height and a
    // caller's y places the figure's middle, not its foot.
    case 0xE083: return kTimeSig3;
    // An unknown code is no error: paint_glyph sees the empty span and returns before it opens any
    // marked content.
    default: return {};
  }
}

}  // namespace engrave_core
