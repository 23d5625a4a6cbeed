#pragma once
// The A4 vector PDF drum sheet: the measures on the systems its layout gives, five systems a page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/expected.hpp"
#include "engrave_core/content_ops.hpp"
#include "engrave_core/pdf_error.hpp"
#include "engrave_core/sheet_content.hpp"
#include "engrave_core/sheet_limits.hpp"
#include "score_core/drum_score.hpp"

namespace engrave_core {

struct SheetPagination {
  std::uint64_t measure_count = 1;
  std::uint64_t system_count = 1;
  std::uint64_t page_count = 1;
  double measure_duration_ms = 1.0;
};

inline constexpr std::string_view kUntitledSheet = "Untitled Drum Score";

// The PDF file's bytes, or the writer's error (also for a layout of more than kMaxSheetMeasures
// measures or a score with more events than the application's limit). The score is normalized;
// the layout's speller spells each measure into the frame its placement gives it, so the sheet
// shows what the score view shows.
base_core::expected<std::string, PdfError> render_score_pdf(const score_core::DrumScore& score,
                                                            const SheetLayout& layout);

// Measure, system and page counts of a layout of a normalized score.
SheetPagination paginate_sheet(const score_core::DrumScore& score, const SheetLayout& layout);
// The content of one page.
ContentOps paint_sheet_page(const score_core::DrumScore& score, const SheetLayout& layout,
                            const SheetPagination& pagination, std::uint64_t page_index);
// The document around the pages' encoded content streams: fonts, resources, page tree,
// catalog, information.
base_core::expected<std::string, PdfError> assemble_sheet_document(std::vector<std::string> page_contents,
                                                                   std::string_view title);
// Printable ASCII form of a text ("?" for other characters), or the fallback when nothing
// readable is left.
std::string pdf_safe_text(std::string_view text, std::string_view fallback);

}  // namespace engrave_core
