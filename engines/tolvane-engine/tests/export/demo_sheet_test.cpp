#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engrave_core/sheet.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_engine/export/sheet_speller.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_testing/fixtures.hpp"

using tolvane_testing::shell_quote;

namespace {

// Decodes two 8-bit non-interlaced PNGs (as pdftoppm writes them) to gray and counts the pixels
// that differ by more than a quarter of the range, so antialiasing noise passes while a lost
// beam, stem or staff line does not. Prints "W H differing dark" or an error.
constexpr const char* kCompare = R"PY(
import struct, sys, zlib
import numpy as np

def gray(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and interlace == 0 and ctype in (0, 2), 'unsupported PNG'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    bpp = 1 if ctype == 0 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    out = np.zeros((h, stride), dtype=np.int32)
    prev = np.zeros(stride, dtype=np.int32)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=y * (stride + 1) + 1).astype(np.int32)
        if f == 0:
            cur = line
        elif f == 2:
            cur = (line + prev) & 255
        else:
            cur = np.zeros(stride, dtype=np.int32)
            for x in range(stride):
                a = cur[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                if f == 1:
                    p = a
                elif f == 3:
                    p = (a + b) // 2
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                cur[x] = (line[x] + p) & 255
        out[y] = cur
        prev = cur
    img = out.reshape(h, w, bpp)
    return img.mean(axis=2)

a, b = gray(sys.argv[1]), gray(sys.argv[2])
if a.shape != b.shape:
    print('shape', a.shape, b.shape)
    sys.exit(1)
print(a.shape[1], a.shape[0], int((np.abs(a - b) > 64).sum()), int((a < 128).sum()))
)PY";

}  // namespace

TEST(DemoSheet, FirstPageMatchesTheReferencePicture) {
  const auto score = tolvane_engine::build_demo_score();
  auto bytes = engrave_core::render_score_pdf(score, tolvane_engine::sheet_layout(score, 3));
  ASSERT_TRUE(bytes);
  tolvane_testing::TempDir dir;
  const auto pdf = dir / "demo.pdf";
  tolvane_testing::write_file(pdf, *bytes);
  const auto render = tolvane_testing::run("pdftoppm -r 100 -png -f 1 -l 1 -singlefile " +
                                           shell_quote(pdf.string()) + " " + shell_quote((dir / "page").string()));
  ASSERT_EQ(render.exit_code, 0) << render.err;
  const auto reference = tolvane_testing::source_dir() / "engines/tolvane-engine/tests/export/data/demo_sheet_page1.png";
  const auto cmp = tolvane_testing::run_python(kCompare, {(dir / "page.png").string(), reference.string()});
  ASSERT_EQ(cmp.exit_code, 0) << cmp.out << cmp.err;
  unsigned width = 0, height = 0, differing = 0, dark = 0;
  ASSERT_EQ(std::sscanf(cmp.out.c_str(), "%u %u %u %u", &width, &height, &differing, &dark), 4) << cmp.out;
  EXPECT_EQ(width, 827u);   // A4 at 100 dpi
  EXPECT_EQ(height, 1170u);
  EXPECT_GT(dark, 5000u);   // the page is not blank
  EXPECT_LE(differing, 24u) << "of " << width * height << " pixels";
}

TEST(DemoSheet, SpellsEveryMeasureAsTheScoreViewDoes) {
  // The same heads on the same staff places with the same values, stems, flags, beams, rests and
  // signs: only the frame differs. The sheet's heights are in points, eight to a staff space.
  const auto score = tolvane_engine::build_demo_score();
  const auto layout = tolvane_engine::layout_score(score, {});
  const auto speller = tolvane_engine::sheet_layout(score, 3).speller;
  const float space = layout.metrics.staff_space;
  using Note = std::tuple<int, int, bool, bool>;  // staff place in half spaces, head, filled, ghost
  for (const auto& m : layout.measures) {
    const auto sheet = speller({m.index, 100.0f, 400.0f});
    std::vector<Note> view_notes, sheet_notes;
    for (const auto& n : m.notes) {
      const bool ghost = std::find(n.marks.begin(), n.marks.end(), 1) != n.marks.end();
      view_notes.emplace_back(n.staff_position, n.head, n.filled, ghost);
    }
    for (const auto& n : sheet.notes) {
      sheet_notes.emplace_back(static_cast<int>(std::lround(n.y / 4.0f)), n.head, n.filled, n.ghost);
    }
    std::sort(view_notes.begin(), view_notes.end());
    std::sort(sheet_notes.begin(), sheet_notes.end());
    EXPECT_EQ(sheet_notes, view_notes) << "measure " << m.number;

    const auto downs = [](const auto& stems) {
      return std::count_if(stems.begin(), stems.end(), [](const auto& st) { return st.stem_down; });
    };
    EXPECT_EQ(sheet.stems.size(), m.stems.size()) << "measure " << m.number;
    EXPECT_EQ(std::count_if(sheet.stems.begin(), sheet.stems.end(), [](const auto& st) { return st.down; }),
              downs(m.stems))
        << "measure " << m.number;
    std::vector<std::pair<int, bool>> view_flags, sheet_flags;
    for (const auto& f : m.flags) view_flags.emplace_back(f.count, f.stem_down);
    for (const auto& f : sheet.flags) sheet_flags.emplace_back(f.count, f.down);
    EXPECT_EQ(sheet_flags, view_flags) << "measure " << m.number;
    EXPECT_EQ(sheet.beams.size(), m.beams.size()) << "measure " << m.number;
    EXPECT_EQ(sheet.rests.size(), m.rests.size()) << "measure " << m.number;
    ASSERT_EQ(sheet.signs.size(), m.marks.size()) << "measure " << m.number;
    for (std::size_t i = 0; i < m.marks.size(); ++i) {
      EXPECT_EQ(sheet.signs[i].kind, m.marks[i].kind);
      // Beyond the stem's end on both: above the staff for the hands, below it for the feet.
      const float view_height = (m.staff_bottom - m.marks[i].y) / space * 8.0f;
      EXPECT_NEAR(sheet.signs[i].y, view_height, 0.01f) << "measure " << m.number;
    }
  }
}
