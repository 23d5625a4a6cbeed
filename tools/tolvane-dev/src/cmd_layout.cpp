// layout-demo: the demo score's ScoreLayout as JSON. pdf-demo OUT.pdf and pdf SCORE.json OUT.pdf:
// the A4 drum sheet of the demo or of a score file (a score's JSON, or what `analyze` prints).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "command.hpp"
#include "layout_json.hpp"
#include "engrave_core/sheet.hpp"
#include "json_core/parse.hpp"
#include "json_core/write.hpp"
#include "score_core/score_json.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/domain/score_edits.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/export/sheet_speller.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace {

using json_core::Value;

// Shorthand for the many single-precision coordinates; times in milliseconds go through Value::f64
// instead.
Value f32(float x) { return Value::f32(x); }

// Articulation and piece are written as names, while marks and head are written as their numeric
// codes.
Value note_json(const tolvane_engine::LayoutNote& n) {
  Value marks = Value::array();
  for (auto m : n.marks) marks.push(Value::u64(m));
  Value v = Value::object();
  v.push("id", Value::string(n.id));
  v.push("marks", std::move(marks));
  v.push("x", f32(n.x));
  v.push("y", f32(n.y));
  v.push("confidence", f32(n.confidence));
  v.push("stemDown", Value::boolean(n.stem_down));
  v.push("filled", Value::boolean(n.filled));
  v.push("head", Value::u64(n.head));
  v.push("articulation", Value::string(std::string(score_core::to_string(n.articulation))));
  v.push("piece", Value::string(std::string(score_core::to_string(n.piece))));
  // Written as a signed integer, unlike the counts and codes around it, so a negative position
  // survives.
  v.push("staffPosition", Value::i64(n.staff_position));
  v.push("velocity", Value::u64(n.velocity));
  v.push("dots", Value::u64(n.dots));
  return v;
}

// Writes one measure with everything drawn in it, each kind of element in its own array. An empty
// kind gives an empty array, not a missing key. Several JSON names differ from the fields they
// come from, for instance content_left becomes "contentStart" and base_y becomes "startY", so
// renaming a field here does not rename the output.
Value measure_json(const tolvane_engine::MeasureLayout& m) {
  Value v = Value::object();
  v.push("index", Value::u64(m.index));
  v.push("number", Value::u64(m.number));
  // The measure number 0 marks a pickup. The index cannot tell: a score without a pickup also has
  // a measure at index 0, but its number is not 0.
  v.push("pickup", Value::boolean(m.number == 0));
  v.push("system", Value::u64(m.system));
  v.push("startMs", Value::f64(m.start_ms));
  v.push("endMs", Value::f64(m.end_ms));
  v.push("top", f32(m.top));
  v.push("bottom", f32(m.bottom));
  v.push("staffTop", f32(m.staff_top));
  v.push("staffBottom", f32(m.staff_bottom));
  v.push("xStart", f32(m.x_start));
  v.push("xEnd", f32(m.x_end));
  v.push("contentStart", f32(m.content_left));
  v.push("contentEnd", f32(m.content_right));
  v.push("firstInSystem", Value::boolean(m.first_in_system));
  v.push("firstOfScore", Value::boolean(m.first_of_score));
  Value notes = Value::array();
  for (const auto& n : m.notes) notes.push(note_json(n));
  v.push("notes", std::move(notes));
  Value stems = Value::array();
  for (const auto& s : m.stems) {
    // A stem refers to its hits by id; the notes themselves are not repeated here.
    Value ids = Value::array();
    for (const auto& id : s.hit_ids) ids.push(Value::string(id));
    Value o = Value::object();
    o.push("members", std::move(ids));
    o.push("x", f32(s.x));
    o.push("startY", f32(s.base_y));
    o.push("endY", f32(s.end_y));
    o.push("voice", Value::u64(s.voice));
    o.push("stemDown", Value::boolean(s.stem_down));
    o.push("beamed", Value::boolean(s.beamed));
    o.push("flagCount", Value::u64(s.flag_count));
    stems.push(std::move(o));
  }
  v.push("stems", std::move(stems));
  Value beams = Value::array();
  for (const auto& b : m.beams) {
    Value o = Value::object();
    o.push("x1", f32(b.x1));
    o.push("y1", f32(b.y1));
    o.push("x2", f32(b.x2));
    o.push("y2", f32(b.y2));
    o.push("level", Value::u64(b.level));
    o.push("stemDown", Value::boolean(b.stem_down));
    beams.push(std::move(o));
  }
  v.push("beams", std::move(beams));
  Value flags = Value::array();
  for (const auto& f : m.flags) {
    Value o = Value::object();
    o.push("x", f32(f.x));
    o.push("y", f32(f.y));
    o.push("count", Value::u64(f.count));
    o.push("stemDown", Value::boolean(f.stem_down));
    flags.push(std::move(o));
  }
  v.push("flags", std::move(flags));
  Value rests = Value::array();
  for (const auto& r : m.rests) {
    Value o = Value::object();
    o.push("x", f32(r.x));
    o.push("y", f32(r.y));
    // The numeric code of the rest's value, not a length in milliseconds, although the key says
    // duration.
    o.push("duration", Value::u64(r.value));
    o.push("dots", Value::u64(r.dots));
    o.push("wholeMeasure", Value::boolean(r.whole_measure));
    rests.push(std::move(o));
  }
  v.push("rests", std::move(rests));
  // The measure's own marks appear as "signs", which keeps them apart from the "marks" array
  // inside each note.
  Value signs = Value::array();
  for (const auto& k : m.marks) {
    Value o = Value::object();
    o.push("kind", Value::u64(k.kind));
    o.push("x", f32(k.x));
    o.push("y", f32(k.y));
    o.push("stemDown", Value::boolean(k.stem_down));
    signs.push(std::move(o));
  }
  v.push("signs", std::move(signs));
  Value tuplets = Value::array();
  for (const auto& t : m.tuplets) {
    Value o = Value::object();
    o.push("number", Value::u64(t.number));
    o.push("x1", f32(t.x1));
    o.push("x2", f32(t.x2));
    o.push("y", f32(t.y));
    o.push("bracket", Value::boolean(t.bracket));
    o.push("below", Value::boolean(t.below));
    tuplets.push(std::move(o));
  }
  v.push("tuplets", std::move(tuplets));
  // Only the presence of the swing mark is reported, not its contents.
  v.push("swingMark", Value::boolean(m.swing_mark.has_value()));
  return v;
}

}  // namespace

namespace tolvane_dev {

// Stands outside the unnamed namespace so that other source files can link to it. It returns the
// tree without printing it. Systems and measures are two flat arrays: measures are not nested in
// their system but name it through their "system" value.
Value layout_json(const tolvane_engine::ScoreLayout& layout) {
  Value systems = Value::array();
  for (const auto& s : layout.systems) {
    Value o = Value::object();
    o.push("index", Value::u64(s.index));
    o.push("firstMeasure", Value::u64(s.first_measure));
    o.push("endMeasure", Value::u64(s.end_measure));
    o.push("top", f32(s.top));
    o.push("bottom", f32(s.bottom));
    o.push("staffTop", f32(s.staff_top));
    o.push("staffBottom", f32(s.staff_bottom));
    o.push("left", f32(s.left));
    o.push("right", f32(s.right));
    systems.push(std::move(o));
  }
  Value measures = Value::array();
  for (const auto& m : layout.measures) measures.push(measure_json(m));
  Value v = Value::object();
  v.push("title", Value::string(layout.title));
  v.push("pageWidth", f32(layout.page_width));
  v.push("totalHeight", f32(layout.total_height));
  v.push("tempo", f32(layout.tempo));
  v.push("numerator", Value::u64(layout.numerator));
  v.push("denominator", Value::u64(layout.denominator));
  v.push("subdivisions", Value::u64(layout.subdivisions));
  v.push("measureDurationMs", Value::f64(layout.measure_duration_ms));
  v.push("gridDurationMs", Value::f64(layout.grid_duration_ms));
  v.push("barOneMs", Value::u64(layout.bar_one_ms));
  // Computed from the layout at this point rather than read from a field, so it describes exactly
  // the layout being written.
  v.push("collisions", Value::u64(tolvane_engine::layout_collisions(layout)));
  const auto notice = tolvane_engine::layout_truncation_notice(layout);
  // Without a notice the key is still there and holds null, so readers need not test for its
  // absence.
  v.push("notice", notice ? Value::string(*notice) : Value::null());
  v.push("systems", std::move(systems));
  v.push("measures", std::move(measures));
  return v;
}

}  // namespace tolvane_dev

namespace {

using tolvane_dev::layout_json;

int layout_demo(std::span<const std::string> args) {
  if (!args.empty()) {
    std::cerr << "usage: tolvane-dev layout-demo\n";
    return 2;
  }
  // The empty braces select the default layout options, so the output depends only on the demo
  // score and the layout code.
  const auto layout = tolvane_engine::layout_score(tolvane_engine::build_demo_score(), {});
  std::cout << json_core::write_pretty(layout_json(layout)) << "\n";
  return std::cout ? 0 : 1;
}

// `analyze` prints the detected hits with the tempo, a meter "N/D", bar 1 and the grid it would
// snap to, and no title: as a score named after its file, spelled on that grid.
base_core::expected<Value, std::string> score_of_analysis(const Value& analysis, const std::filesystem::path& file,
                                                          std::uint8_t& grid_index) {
  // The tempo is the one value that must be there as a number; the meter and grid have fallbacks,
  // and the other keys may be absent.
  const Value* tempo = analysis.find("tempoBpm");
  if (tempo == nullptr || !tempo->is_number()) return base_core::unexpected(std::string("the analysis found no tempo"));
  // 4/4 holds when the analysis has no time signature or has one that is not a string. A string
  // that cannot be read is an error instead.
  unsigned numerator = 4;
  unsigned denominator = 4;
  if (const Value* meter = analysis.find("timeSignature"); meter != nullptr && meter->is_string()) {
    // Catches text after the meter. "7/8" converts two values and passes, "7/8x" converts three
    // and "7" only one, so both of those are rejected. The bound of 255 also turns away larger
    // values such as "300/4".
    char tail = 0;
    if (std::sscanf(meter->as_string().c_str(), "%u/%u%c", &numerator, &denominator, &tail) != 2 || numerator > 255 ||
        denominator > 255) {
      return base_core::unexpected("invalid time signature " + meter->as_string());
    }
  }
  // Without a grid label the caller's index is left as it was, so the caller must set it
  // beforehand.
  if (const Value* grid = analysis.find("grid"); grid != nullptr && grid->is_string()) {
    grid_index = static_cast<std::uint8_t>(tolvane_engine::grid_index_for_label(grid->as_string()));
  }
  Value score = Value::object();
  // The stem drops the folder and the last extension: "takes/groove.json" gives the title
  // "groove".
  score.push("title", Value::string(file.stem().string()));
  score.push("tempoBpm", Value::f64(tempo->as_f64()));
  Value meter = Value::object();
  meter.push("numerator", Value::u64(numerator));
  meter.push("denominator", Value::u64(denominator));
  score.push("timeSignature", std::move(meter));
  // These keys have the same name on both sides and are copied unchanged. A null is treated like a
  // missing key and left out, so the score reader never meets it.
  for (const char* key : {"durationMs", "barOneMs", "events"}) {
    const Value* v = analysis.find(key);
    if (v != nullptr && !v->is_null()) score.push(key, *v);
  }
  return score;
}

// Writes the sheet through the export service, as the application exports it, and prints what
// was written.
int write_sheet(const score_core::DrumScore& score, const std::string& out_path, std::uint8_t grid_index = 3) {
  // On success this holds the path of the written file; the size and the printed path come from
  // it, not from out_path.
  auto written = tolvane_engine::export_pdf(score, out_path, grid_index);
  if (!written) {
    std::cerr << written.error() << "\n";
    return 1;
  }
  // With an error_code, file_size reports a failure here instead of throwing, so the command can
  // print a message and return 1.
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(*written, error);
  if (error) {
    std::cerr << "cannot read the size of " << written->string() << ": " << error.message() << "\n";
    return 1;
  }
  // Normalizing changes the score, so it works on a copy of the const argument.
  score_core::DrumScore normalized = score;
  normalized.normalize();
  // The measure and page counts come from paginating again, not from reading the PDF. The grid
  // index must be the one given to export_pdf, or the counts could describe a different spelling.
  const auto pagination = engrave_core::paginate_sheet(normalized, tolvane_engine::sheet_layout(normalized, grid_index));
  Value v = Value::object();
  v.push("path", Value::string(written->string()));
  v.push("bytes", Value::u64(bytes));
  v.push("measures", Value::u64(pagination.measure_count));
  v.push("pages", Value::u64(pagination.page_count));
  std::cout << json_core::write_pretty(v) << "\n";
  return std::cout ? 0 : 1;
}

// Passes no grid index, so the demo is spelled on write_sheet's default of 3.
int pdf_demo(std::span<const std::string> args) {
  if (args.size() != 1) {
    std::cerr << "usage: tolvane-dev pdf-demo OUT.pdf\n";
    return 2;
  }
  return write_sheet(tolvane_engine::build_demo_score(), args[0]);
}

// Reads and parses the file, turns an analysis into a score if needed, decodes the score and hands
// it to write_sheet. Each step stops with its own message and status 1, before any output file is
// written.
int pdf_from_score(std::span<const std::string> args) {
  if (args.size() != 2) {
    std::cerr << "usage: tolvane-dev pdf SCORE.json OUT.pdf\n";
    return 2;
  }
  // Binary mode hands the bytes to the parser as they are, without newline translation.
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << args[0] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto tree = json_core::parse(text.str());
  if (!tree) {
    std::cerr << "invalid score JSON: " << tree.error().to_string() << "\n";
    return 1;
  }
  // The same value as write_sheet's default. It stays for a plain score file and changes only if
  // an analysis names a grid.
  std::uint8_t grid_index = 3;
  // The presence of this key alone tells an analysis from a score; its value is not looked at. A
  // score carrying such a key would be converted too.
  if (tree->find("tempoDetected") != nullptr) {
    auto converted = score_of_analysis(*tree, args[0], grid_index);
    if (!converted) {
      std::cerr << "invalid analysis JSON: " << converted.error() << "\n";
      return 1;
    }
    *tree = std::move(*converted);
  }
  // From here both kinds of input are the same: a converted analysis has replaced the tree and
  // goes through the same decoding and checks as a score file.
  auto score = score_core::drum_score_from_json(*tree);
  if (!score) {
    std::cerr << "invalid score JSON: " << score.error().to_string() << "\n";
    return 1;
  }
  return write_sheet(*score, args[1], grid_index);
}

// The usage strings here are separate from those the handlers print, so a change to a command's
// arguments has to be made in both places.
const tolvane_dev::Registration reg_layout{"layout-demo", "layout-demo", &layout_demo};
const tolvane_dev::Registration reg_pdf_demo{"pdf-demo", "pdf-demo OUT.pdf", &pdf_demo};
const tolvane_dev::Registration reg_pdf{"pdf", "pdf SCORE.json OUT.pdf", &pdf_from_score};

}  // namespace
