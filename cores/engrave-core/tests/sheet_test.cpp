/*
 * Checks drum sheets from title clean-up and pagination, through the operations painted on a page,
 * to finished PDF files. The helpers build a score with one kick a measure and a layout that
 * spells each measure as a single rest, so tag counts reflect the page's own parts. Page tests
 * read tags and operands straight from paint_sheet_page. File tests render the score, write it to
 * a temporary folder and question it with qpdf and the poppler tools, which must be installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engrave_core/sheet.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace engrave_core;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;
using tolvane_testing::run;
using tolvane_testing::shell_quote;

namespace {

// One kick at the start of every 4/4 measure.
DrumScore score_of_measures(std::uint64_t measures, std::string title = "Test Groove", float tempo = 120.0f) {
  DrumScore score;
  score.title = std::move(title);
  score.tempo_bpm = tempo;
  // Four beats of 60000 / tempo ms: 2000 ms at 120 BPM, about 2459.016 ms at 97.6.
  const double measure_ms = 240000.0 / tempo;
  // Cutting off the fraction keeps the duration from spilling into a further measure.
  score.duration_ms = static_cast<std::uint64_t>(static_cast<double>(measures) * measure_ms);
  for (std::uint64_t m = 0; m < measures; ++m) {
    DrumScoreEvent e;
    e.id = "k" + std::to_string(m);
    // Rounding up keeps a kick inside its own measure. At 97.6 BPM measure 1 starts at 2459.016
    // ms, so 2459 would still fall in measure 0, while 2460 falls in measure 1.
    e.timestamp_ms = static_cast<std::uint64_t>(std::ceil(static_cast<double>(m) * measure_ms));
    e.piece = DrumKitPiece::Kick;
    score.events.push_back(e);
  }
  return score;
}

// Spells every measure as one whole-measure rest in the middle of its frame: the page's own parts
// (bars, clefs, numbers, texts) are what these tests look at.
SheetMeasure rest_only(const SheetMeasureFrame& frame) {
  SheetMeasure m;
  // The final true marks the rest as standing for the whole measure; the page tests find it under
  // the tag MeasureRest.
  m.rests.push_back({(frame.content_left + frame.content_right) / 2.0f, 24.0f, 0, true});
  return m;
}

// Four measures a system, each a quarter of its width (a short last system shares it), numbered
// from 1.
SheetLayout four_a_system(std::uint64_t measures, SheetSpeller speller) {
  SheetLayout layout;
  // An empty score still gets one measure, so the loop below makes at least one system.
  layout.measure_count = std::max<std::uint64_t>(measures, 1);
  layout.speller = std::move(speller);
  for (std::uint64_t first = 0; first < layout.measure_count; first += 4) {
    const std::uint64_t count = std::min<std::uint64_t>(4, layout.measure_count - first);
    // The width is divided by the measures really present: with 41 measures the eleventh system
    // holds one, which takes the full width.
    const float w = kSheetSystemWidth / static_cast<float>(count);
    SheetSystem system;
    for (std::uint64_t i = 0; i < count; ++i) {
      // The values are the measure's index, its printed number and its left and right edges,
      // counted from the left end of the system.
      system.measures.push_back({first + i, first + i + 1, static_cast<float>(i) * w, static_cast<float>(i + 1) * w});
    }
    layout.systems.push_back(std::move(system));
  }
  return layout;
}

// Every measure a whole-measure rest, four a system.
SheetLayout uniform(const DrumScore& score) { return four_a_system(score.measure_count(), rest_only); }

// Writes the sheet of a score and runs a poppler or qpdf tool on it.
struct Sheet {
  tolvane_testing::TempDir dir;
  std::string path;
  // GoogleTest's fatal assertions cannot be used in a constructor, so a failed render is recorded
  // and an empty file is written. The tools then run on that file and the test's own checks report
  // the rest.
  explicit Sheet(const DrumScore& score) {
    auto bytes = render_score_pdf(score, uniform(score));
    EXPECT_TRUE(bytes) << (bytes ? "" : message(bytes.error()));
    path = (dir / "sheet.pdf").string();
    tolvane_testing::write_file(path, bytes ? *bytes : std::string());
  }
  tolvane_testing::CommandResult tool(const std::string& name, const std::string& args = "") const {
    // pdftotext needs "-" as its output name to print to standard output; otherwise it writes a
    // text file beside the PDF. The path is quoted for the shell, but args are passed as they are.
    return run(name + " " + args + " " + shell_quote(path) + (name == "pdftotext" ? " -" : ""));
  }
};

std::map<std::string, int> tag_counts(const ContentOps& ops) {
  std::map<std::string, int> out;
  for (const auto& o : ops) {
    if (o.op == "BMC") ++out[std::get<pdf::Name>(o.operands[0]).value];
  }
  return out;
}

std::vector<float> bar_widths(const ContentOps& ops) {
  std::vector<float> out;
  // Adding 3 to i, rather than subtracting it from the size, keeps the bound right for lists
  // shorter than three, where the unsigned subtraction would wrap.
  for (std::size_t i = 0; i + 3 < ops.size(); ++i) {
    if (ops[i].op == "BMC" && std::get<pdf::Name>(ops[i].operands[0]).value == "MeasureBar") {
      out.push_back(std::get<float>(ops[i + 3].operands[0]));  // BMC q G w
    }
  }
  return out;
}

}  // namespace

TEST(PdfSafeText, KeepsPrintableAsciiElseFallsBack) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Outer white space is trimmed, including the wide Unicode spaces around "Fill", and inner tabs
  // and newlines become spaces. A character outside ASCII becomes one question mark however many
  // bytes it has, as does a stray byte. Text left with nothing but punctuation falls back to the
  // default title. Some literals are split because a letter such as F or A would otherwise be read
  // as part of the hex escape before it.
  const Case cases[] = {
      {"Pocket Study", "Pocket Study"},
      {"  \t Groove (take 2)\n", "Groove (take 2)"},
      {"a\tb\nc", "a b c"},
      {"Caf\xC3\xA9 Tango", "Caf? Tango"},
      {"   ", "Untitled Drum Score"},
      {"\xC3\xA9\xC3\xA8", "Untitled Drum Score"},
      {"!!! ???", "Untitled Drum Score"},
      {"\xE2\x80\x83" "Fill\xE3\x80\x80", "Fill"},
      {"\xFF" "A", "?A"},
      {"", "Untitled Drum Score"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_safe_text(c.in, kUntitledSheet), c.out) << c.in;
}

TEST(SheetPagination, FourMeasuresASystemTenSystemsAPage) {
  struct Case {
    std::uint64_t measures, systems, pages;
  };
  // The cases sit on the edges: 4 measures fill one system and a fifth opens another, while 40
  // fill ten systems and the 41st needs an eleventh, which starts page 2. No measures at all count
  // as one.
  for (const Case& c : {Case{0, 1, 1}, Case{4, 1, 1}, Case{5, 2, 1}, Case{40, 10, 1}, Case{41, 11, 2}}) {
    const DrumScore score = score_of_measures(c.measures);
    const auto p = paginate_sheet(score, uniform(score));
    EXPECT_EQ(p.measure_count, std::max<std::uint64_t>(c.measures, 1));
    EXPECT_EQ(p.system_count, c.systems) << c.measures;
    EXPECT_EQ(p.page_count, c.pages) << c.measures;
    EXPECT_DOUBLE_EQ(p.measure_duration_ms, 2000.0);
  }
}

TEST(SheetPage, EmptyScoreIsOneFullWidthRestWithTheHeavyBar) {
  DrumScore score;
  score.normalize();
  const auto layout = uniform(score);
  const auto ops = paint_sheet_page(score, layout, paginate_sheet(score, layout), 0);
  const auto tags = tag_counts(ops);
  EXPECT_EQ(tags.at("MeasureRest"), 1);
  EXPECT_EQ(tags.at("StaffLine"), 5);
  EXPECT_EQ(tags.at("TimeSignature"), 1);
  // The opening bar line is 0.9 wide and the one that closes the piece 1.4.
  EXPECT_EQ(bar_widths(ops), (std::vector<float>{0.9f, 1.4f}));
  // The measure's frame spans the whole system, less the note area's insets.
  bool found = false;
  for (const auto& o : ops) {
    if (o.op == "re") {
      EXPECT_FLOAT_EQ(std::get<float>(o.operands[0]), (88.0f + 11.6f + 1076.0f - 9.2f) / 2.0f - 6.0f);
      found = true;
    }
  }
  // Without this check the loop would pass silently on a page that has no rectangle at all.
  EXPECT_TRUE(found);
}

TEST(SheetPage, FullFirstPageHasTimeSignatureOnceAndAClefPerSystem) {
  DrumScore score = score_of_measures(41);
  score.normalize();
  const auto layout = uniform(score);
  const auto ops = paint_sheet_page(score, layout, paginate_sheet(score, layout), 0);
  const auto tags = tag_counts(ops);
  EXPECT_EQ(tags.at("TimeSignature"), 1);
  // Page 1 holds ten full systems: one clef each, five staff lines each and four numbered measures
  // each, hence 10, 50 and 40.
  EXPECT_EQ(tags.at("PercussionClef"), 10);
  EXPECT_EQ(tags.at("StaffLine"), 50);
  EXPECT_EQ(tags.at("MeasureNumber"), 40);
  EXPECT_EQ(tags.at("Tempo"), 1);
  const auto widths = bar_widths(ops);
  EXPECT_EQ(std::count(widths.begin(), widths.end(), 1.4f), 0);  // the last measure is on page 2
  // The page opens with the title's text run, whose second operation sets the font; its second
  // operand is the size. The title is 21 here and shrinks to 12 on the next page.
  ASSERT_EQ(ops[1].op, "Tf");
  EXPECT_FLOAT_EQ(std::get<float>(ops[1].operands[1]), 21.0f);
}

TEST(SheetPage, SecondPageHasSmallTitleNoTempoAndOneMeasure) {
  DrumScore score = score_of_measures(41);
  score.normalize();
  const auto layout = uniform(score);
  // The last argument counts pages from 0, so 1 is the second page, where measure 41 stands alone
  // with the closing bar.
  const auto ops = paint_sheet_page(score, layout, paginate_sheet(score, layout), 1);
  const auto tags = tag_counts(ops);
  EXPECT_EQ(tags.count("Tempo"), 0u);
  EXPECT_EQ(tags.count("TimeSignature"), 0u);
  EXPECT_EQ(tags.at("PercussionClef"), 1);
  EXPECT_EQ(tags.at("MeasureNumber"), 1);
  EXPECT_EQ(bar_widths(ops), (std::vector<float>{0.9f, 1.4f}));
  ASSERT_EQ(ops[1].op, "Tf");
  EXPECT_FLOAT_EQ(std::get<float>(ops[1].operands[1]), 12.0f);
}

TEST(SheetPage, MeasuresStandWhereTheLayoutPutsThemAndAPickupHasNoNumber) {
  // A narrow pickup and a measure of 200 points: a short last system whose staff ends at its
  // closing bar line.
  DrumScore score = score_of_measures(2);
  score.normalize();
  SheetLayout layout;
  layout.measure_count = 2;
  layout.speller = rest_only;
  // The pickup has index 0 and number 0, and a number of 0 is not printed, so one MeasureNumber is
  // expected for two measures.
  layout.systems = {SheetSystem{{{0, 0, 0.0f, 60.0f}, {1, 1, 60.0f, 200.0f}}}};
  const auto ops = paint_sheet_page(score, layout, paginate_sheet(score, layout), 0);
  EXPECT_EQ(tag_counts(ops).at("MeasureNumber"), 1);
  std::vector<float> bars;
  for (std::size_t i = 0; i + 4 < ops.size(); ++i) {
    if (ops[i].op != "BMC") continue;
    const std::string& tag = std::get<pdf::Name>(ops[i].operands[0]).value;
    if (tag == "MeasureBar") bars.push_back(std::get<float>(ops[i + 4].operands[0]));  // BMC q G w m
    if (tag == "StaffLine") {
      EXPECT_FLOAT_EQ(std::get<float>(ops[i + 5].operands[0]), 288.0f);  // BMC q G w m l
    }
  }
  // Layout edges are shifted by the staff's left end at 88: 0, 60 and 200 become 88, 148 and 288.
  EXPECT_EQ(bars, (std::vector<float>{88.0f, 148.0f, 288.0f}));
  EXPECT_EQ(bar_widths(ops), (std::vector<float>{0.9f, 0.9f, 1.4f}));
}

TEST(SheetPdf, ReadersAcceptTheFileAndFindItsTexts) {
  // The fractional tempo exercises two roundings: measure starts that are not whole milliseconds,
  // and the printed tempo, where 97.6 appears as 98.
  const DrumScore score = score_of_measures(41, "Pocket Study", 97.6f);
  Sheet sheet(score);
  const auto check = sheet.tool("qpdf", "--check");
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;

  const auto info = sheet.tool("pdfinfo");
  EXPECT_NE(info.out.find("Title:           Pocket Study\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Creator:         viroz-evuv\n"), std::string::npos);
  EXPECT_NE(info.out.find("Producer:        viroz-evuv drum score renderer\n"), std::string::npos);
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos);
  EXPECT_NE(info.out.find("Page size:       595 x 842 pts (A4)"), std::string::npos);
  EXPECT_NE(info.out.find("PDF version:     1.5\n"), std::string::npos) << info.out;

  const auto fonts = sheet.tool("pdffonts");
  // The trailing space stops the search for the regular font from matching the start of
  // "Helvetica-Bold".
  for (const char* font : {"Helvetica ", "Helvetica-Bold "}) {
    const auto at = fonts.out.find(font);
    ASSERT_NE(at, std::string::npos) << fonts.out;
    const std::string line = fonts.out.substr(at, fonts.out.find('\n', at) - at);
    EXPECT_NE(line.find("Type 1"), std::string::npos) << line;
    // The fonts must not be embedded: these are standard PDF fonts that readers supply themselves.
    EXPECT_NE(line.find(" no  no  no "), std::string::npos) << line;  // emb sub uni
  }

  const auto text = sheet.tool("pdftotext");
  for (const char* expected : {"Pocket Study", "Tempo: quarter = 98 BPM", "Page 1 of 2", "Page 2 of 2",
                               "Tolvane - Drum score", "41"}) {
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
  }
}

TEST(SheetPdf, TitlesWithDelimitersStayValid) {
  // Inside a PDF string an unescaped parenthesis shifts where the string ends, and a final
  // backslash would swallow the closing one. pdfinfo reads the title from the document information
  // and pdftotext from the page, so both places are covered.
  for (const char* title : {"Groove (take 2)", "back\\slash", "((unbalanced", "end\\", "Caf\xC3\xA9 ) \\ ("}) {
    Sheet sheet(score_of_measures(1, title));
    const auto check = sheet.tool("qpdf", "--check");
    EXPECT_EQ(check.exit_code, 0) << title << "\n" << check.out << check.err;
    const auto info = sheet.tool("pdfinfo");
    // The expected text goes through pdf_safe_text too, since the accented letter reaches the file
    // as a question mark.
    EXPECT_NE(info.out.find("Title:           " + pdf_safe_text(title, kUntitledSheet) + "\n"), std::string::npos)
        << info.out;
    const auto text = sheet.tool("pdftotext");
    EXPECT_NE(text.out.find(pdf_safe_text(title, kUntitledSheet)), std::string::npos) << text.out;
  }
}

TEST(SheetPdf, RefusesScoresBeyondTheMeasureBound) {
  DrumScore score;
  DrumScoreEvent far;
  far.id = "stray";
  // That is 18,000,000,000 ms. At 2000 ms a measure the event opens the measure with index
  // 9,000,000, so the score spans 9,000,001.
  far.timestamp_ms = 3'600'000ull * 5000;  // five thousand hours in
  score.events.push_back(far);
  score.normalize();
  // This layout has no systems and no speller, so the refusal has to come from the measure count
  // before either is needed.
  SheetLayout refused;
  refused.measure_count = score.measure_count();
  auto bytes = render_score_pdf(score, refused);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(message(bytes.error()),
            "the score spans 9000001 measures; a drum sheet holds at most 10000 measures");

  // Exactly 10000 measures must still be accepted; they fill 2500 systems.
  auto at_bound = render_score_pdf(score_of_measures(kMaxSheetMeasures), four_a_system(kMaxSheetMeasures, rest_only));
  EXPECT_TRUE(at_bound);
}
