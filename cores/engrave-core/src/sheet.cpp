/*
 * Turns a drum score and its finished layout into the bytes of a PDF. render_score_pdf normalizes
 * a copy of the score, checks the size limits, works out the page count, then paints and encodes
 * one page at a time before the pages are joined into a document. Each page is a list of content
 * operations: title and footer in page units, and between them the systems under a scaling
 * transform. Errors travel back as values, and running out of memory is turned into one as well.
 */
#include "engrave_core/sheet.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base_core/application_limits.hpp"
#include "engrave_core/glyphs.hpp"
#include "engrave_core/pdf_document.hpp"

namespace engrave_core {

namespace {

// The page's text margins; the systems' units map onto the same left edge and right edge.
constexpr float kStaffLeft = 42.0f;
constexpr float kPageRight = 559.0f;
constexpr float kStaffRight = kSheetSystemLeft + kSheetSystemWidth;
static_assert(kSheetStaffLeft == kStaffLeft);
// Ties the scale to the margins: if the system width or the scale changes alone, the staff would
// no longer end at the right margin and the build stops here.
static_assert(kStaffLeft + (kStaffRight - kStaffLeft) * kSheetScale == kPageRight);
// The first system's bottom line, and the distance between systems, in the systems' units.
constexpr float kFirstStaffY = 716.0f;
constexpr float kSystemPitch = 126.0f;

// Rounds up without adding to a first, so it can't overflow: 7 by 3 is 2 plus 1. The divisor must
// not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

void bar_line(ContentOps& ops, float x, float y, float width) {
  begin_marked_content(ops, "MeasureBar");
  pdf::push_gray_line(ops, x, y, x, y + 32.0f, 0.0f, width);
  end_marked_content(ops);
}

std::string tempo_text(float tempo) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(tempo));
  return "Tempo: quarter = " + std::string(buf) + " BPM";
}

}  // namespace

// The minimum of one for each count gives an empty layout a single page, with title and footer but
// no staff.
SheetPagination paginate_sheet(const score_core::DrumScore& score, const SheetLayout& layout) {
  SheetPagination p;
  p.measure_count = std::max<std::uint64_t>(layout.measure_count, 1);
  p.system_count = std::max<std::uint64_t>(layout.systems.size(), 1);
  p.page_count = ceil_div(p.system_count, kSheetSystemsPerPage);
  // Keeps the duration at 1 ms or more, so a zero or negative result never leaves here.
  p.measure_duration_ms = std::max(score.measure_ms(), 1.0);
  return p;
}

// Pages are independent of each other: everything is derived from the page index, which counts
// from zero.
ContentOps paint_sheet_page(const score_core::DrumScore& score, const SheetLayout& layout,
                            const SheetPagination& pagination, std::uint64_t page_index) {
  ContentOps ops;
  const std::string title = pdf_safe_text(score.title, kUntitledSheet);
  push_text_run(ops, title, kStaffLeft, 796.0f, "F2", page_index == 0 ? 21.0f : 12.0f);
  if (page_index == 0) {
    begin_marked_content(ops, "Tempo");
    push_text_run(ops, tempo_text(score.tempo_bpm), kStaffLeft, 774.0f, "F1", 10.0f);
    end_marked_content(ops);
  }
  const std::uint64_t first = page_index * kSheetSystemsPerPage;
  // Bounded by the real list of systems, not by the pagination's count, which is 1 even when the
  // list is empty.
  const std::uint64_t end = std::min<std::uint64_t>(first + kSheetSystemsPerPage, layout.systems.size());
  // The systems' units onto the page: the staff's left edge and the first system's bottom line stay put.
  ops.push_back(ContentOp{"q", {}});
  // Scales about the point (42, 716): x becomes scale * x + 42 * (1 - scale), so x = 42 stays at
  // 42, and likewise y = 716. Without the offsets the systems would shrink toward the page's lower
  // left corner.
  ops.push_back(ContentOp{"cm", {kSheetScale, 0.0f, 0.0f, kSheetScale, kStaffLeft * (1.0f - kSheetScale),
                                 kFirstStaffY * (1.0f - kSheetScale)}});
  for (std::uint64_t s = first; s < end; ++s) {
    // Counted from the page's first system, so each page starts at 716 again; the third system on
    // a page lies at 716 - 2 * 126 = 464.
    const float y = kFirstStaffY - kSystemPitch * static_cast<float>(s - first);
    const auto& measures = layout.systems[s].measures;
    // A short last system's staff ends at its closing bar line.
    const float right = measures.empty() ? kStaffRight : std::min(kStaffRight, kSheetSystemLeft + measures.back().x_end);
    for (int i = 0; i < 5; ++i) {
      begin_marked_content(ops, "StaffLine");
      pdf::push_gray_line(ops, kStaffLeft, y + 8.0f * i, right, y + 8.0f * i, 0.0f, 0.7f);
      end_marked_content(ops);
    }
    paint_percussion_clef(ops, y);
    if (s == 0) paint_time_signature(ops, score, y);
    bar_line(ops, kSheetSystemLeft, y, 0.9f);
    for (std::size_t i = 0; i < measures.size(); ++i) {
      const SheetPlacement& m = measures[i];
      const float x0 = kSheetSystemLeft + m.x_start;
      const float x1 = kSheetSystemLeft + m.x_end;
      // A number of zero means the measure goes unlabelled.
      if (m.number != 0) paint_measure_number(ops, m.number, x0, y);
      const float left = x0 + kSheetContentInset;
      // The frame is at least 8 units wide, even where the insets would use up a narrow measure
      // and turn its right edge past its left.
      const SheetMeasureFrame frame{m.index, left, std::max(x1 - kSheetContentEndInset, left + 8.0f)};
      // The speller supplies the notes for this frame; with none set, the measure keeps its staff
      // and bar lines but stays empty.
      if (layout.speller) paint_measure_notes(ops, layout.speller(frame), y);
      // True for the closing bar line of the whole score, not for the last one on a page.
      const bool last = s + 1 == layout.systems.size() && i + 1 == measures.size();
      bar_line(ops, x1, y, last ? 1.4f : 0.9f);
    }
  }
  // Ends the scaling opened by the q above, so that the footer is placed in page units.
  ops.push_back(ContentOp{"Q", {}});
  const std::string label = "Page " + std::to_string(page_index + 1) + " of " + std::to_string(pagination.page_count);
  begin_marked_content(ops, "Footer");
  push_text_run(ops, "Tolvane - Drum score", kStaffLeft, 24.0f, "F1", 8.0f);
  push_text_run(ops, label, kPageRight - estimate_text_width(label, 8.0f), 24.0f, "F1", 8.0f);
  end_marked_content(ops);
  return ops;
}

// Takes the page streams in reading order and returns the whole file. The contents are moved into
// the document, so they are not held twice.
base_core::expected<std::string, PdfError> assemble_sheet_document(std::vector<std::string> page_contents,
                                                                   std::string_view title) {
  using namespace pdf;
  try {
    Document doc("1.5");
    // Each page names the tree as its parent, but the tree's list of pages is complete only after
    // the loop, so its number is reserved first.
    const Ref tree = doc.reserve();
    auto font = [](const char* base) {
      return Object(Dict{{"Type", Name{"Font"}},
                         {"Subtype", Name{"Type1"}},
                         {"BaseFont", Name{base}},
                         {"Encoding", Name{"WinAnsiEncoding"}}});
    };
    const Ref f1 = doc.add(font("Helvetica"));
    const Ref f2 = doc.add(font("Helvetica-Bold"));
    const Ref resources = doc.add(Dict{{"Font", Dict{{"F1", f1}, {"F2", f2}}}});
    Array kids;
    for (std::string& page : page_contents) {
      // No extra entries means no filter is declared, so the bytes must be plain content
      // operators.
      const Ref contents = doc.add(Stream{nullptr, std::move(page)});
      kids.emplace_back(doc.add(Dict{{"Type", Name{"Page"}},
                                     {"Parent", tree},
                                     {"MediaBox", Array{0, 0, 595.0f, 842.0f}},
                                     {"Resources", resources},
                                     {"Contents", contents}}));
    }
    // Must be read before the next statement moves kids away.
    const auto count = static_cast<std::int64_t>(kids.size());
    TRY_VOID(doc.set(tree, Dict{{"Type", Name{"Pages"}}, {"Kids", std::move(kids)}, {"Count", count}}));
    const Ref catalog = doc.add(Dict{{"Type", Name{"Catalog"}}, {"Pages", tree}});
    const Ref info = doc.add(Dict{{"Title", LiteralString{pdf_safe_text(title, kUntitledSheet)}},
                                  {"Creator", LiteralString{"viroz-evuv"}},
                                  {"Producer", LiteralString{"viroz-evuv drum score renderer"}}});
    doc.set_trailer(Dict{{"Root", catalog}, {"Info", info}});
    return doc.serialize();
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(PdfError{PdfError::Kind::OutOfMemory, 0, {}});
  }
}

base_core::expected<std::string, PdfError> render_score_pdf(const score_core::DrumScore& score,
                                                            const SheetLayout& layout) {
  try {
    // The caller's score is const and normalize changes the score, so the work is done on a copy.
    // The layout is used as given and has to belong to the same score.
    score_core::DrumScore copy = score;
    copy.normalize();
    // Both limits are checked before any page is painted; the measures come from the layout, the
    // events from the normalized copy.
    if (layout.measure_count > kMaxSheetMeasures) {
      return base_core::unexpected(PdfError{PdfError::Kind::ScoreTooLong, layout.measure_count, {}});
    }
    if (copy.events.size() > base_core::kApplicationLimits.max_score_events) {
      return base_core::unexpected(PdfError{PdfError::Kind::TooManyEvents, copy.events.size(), {}});
    }
    const SheetPagination pagination = paginate_sheet(copy, layout);
    // Each page is encoded as soon as it is painted: its operations take several times the
    // bytes of the stream they become.
    std::vector<std::string> pages;
    pages.reserve(pagination.page_count);
    for (std::uint64_t p = 0; p < pagination.page_count; ++p) {
      auto bytes = encode_content(paint_sheet_page(copy, layout, pagination, p));
      // One page that can't be encoded fails the whole document; no partial file is returned.
      if (!bytes) return base_core::unexpected(bytes.error());
      pages.push_back(std::move(*bytes));
    }
    return assemble_sheet_document(std::move(pages), copy.title);
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(PdfError{PdfError::Kind::OutOfMemory, 0, {}});
  }
}

}  // namespace engrave_core
