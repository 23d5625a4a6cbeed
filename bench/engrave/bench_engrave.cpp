// Times the score view's layout plus the PDF drum sheet of a 500-measure groove, against LilyPond
// engraving the same groove in \drummode to PDF (when lilypond is installed).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engrave_core/sheet.hpp"
#include "tolvane_engine/export/sheet_speller.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace {

constexpr int kRounds = 5;
constexpr std::uint64_t kMeasures = 500;
// Four beats of 500 ms each.
constexpr std::uint64_t kMeasureMs = 2000;  // 4/4 at 120 BPM

using score_core::DrumKitPiece;

// Eighth hats (a crash opening every eighth measure), snare on 2 and 4, kick on 1, 3 and the and of 3.
score_core::DrumScore groove() {
  score_core::DrumScore score;
  score.title = "Benchmark Groove";
  // Ids come from the number of events so far, giving e0, e1 and so on without repeats.
  auto add = [&](std::uint64_t ms, DrumKitPiece piece) {
    score_core::DrumScoreEvent e;
    e.id = "e" + std::to_string(score.events.size());
    e.timestamp_ms = ms;
    e.duration_ms = 200;
    e.piece = piece;
    score.events.push_back(e);
  };
  // Each measure adds 8 + 2 + 3 = 13 hits, 6500 over the whole score.
  for (std::uint64_t m = 0; m < kMeasures; ++m) {
    const std::uint64_t t = m * kMeasureMs;
    for (std::uint64_t i = 0; i < 8; ++i) {
      // An eighth lasts 250 ms. The crash takes the place of the first hat in measures 0, 8, 16
      // and so on, rather than sounding with it.
      add(t + i * 250, i == 0 && m % 8 == 0 ? DrumKitPiece::Crash : DrumKitPiece::ClosedHat);
    }
    add(t + 500, DrumKitPiece::Snare);
    add(t + 1500, DrumKitPiece::Snare);
    add(t, DrumKitPiece::Kick);
    add(t + 1000, DrumKitPiece::Kick);
    add(t + 1250, DrumKitPiece::Kick);
  }
  score.duration_ms = kMeasures * kMeasureMs;
  // Hits were appended piece by piece, so a measure's kick at t comes after its snare at t + 1500;
  // normalize runs once all of them are in.
  score.normalize();
  return score;
}

// Has to spell the same hits as groove(), or the two times no longer describe the same work. Hats,
// crash and snare go in the upper voice, kicks in the lower.
std::string lilypond_source() {
  std::string up, down;
  for (std::uint64_t m = 0; m < kMeasures; ++m) {
    // The 8 sets the eighth-note length, which LilyPond carries over to the seven entries added
    // next. The third and seventh eighths hold the snare, at 500 and 1500 ms.
    up += m % 8 == 0 ? "cymc8 " : "hh8 ";
    up += "hh <hh sn> hh hh hh <hh sn> hh |\n";
    // Kicks at 0, 1000 and 1250 ms, with rests filling beats two and four.
    down += "bd4 r4 bd8 bd r4 |\n";
  }
  return "\\version \"2.24.0\"\n\\paper { #(set-paper-size \"a4\") }\n"
         "\\header { title = \"Benchmark Groove\" tagline = ##f }\n"
         "\\score { \\new DrumStaff \\with { drumStyleTable = #drums-style } {\n"
         "\\time 4/4 \\tempo 4 = 120\n"
         "<< \\new DrumVoice { \\voiceOne \\drummode {\n" + up + "} }\n"
         "\\new DrumVoice { \\voiceTwo \\drummode {\n" + down + "} } >> } }\n";
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const score_core::DrumScore score = groove();
  double best = 1e9;
  std::size_t bytes = 0;
  std::size_t measures = 0;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    // Screen layout and PDF are timed together, and the clock is read before the result is
    // checked.
    const auto layout = tolvane_engine::layout_score(score, {});
    auto pdf = engrave_core::render_score_pdf(score, tolvane_engine::sheet_layout(score, 3));
    const double s = seconds_since(t0);
    if (!pdf) {
      std::printf("render failed: %s\n", engrave_core::message(pdf.error()).c_str());
      return 1;
    }
    bytes = pdf->size();
    measures = layout.measures.size();
    best = std::min(best, s);
  }
  std::printf("layout + PDF of %zu measures (%zu hits): %.2f ms best of %d, %zu bytes\n", measures,
              score.events.size(), best * 1000.0, kRounds, bytes);

  // A missing LilyPond only drops the comparison; the program still exits 0 with its own figure
  // printed.
  if (std::system("command -v lilypond >/dev/null 2>&1") != 0) {
    std::printf("lilypond not installed (apt-get install -y lilypond): no reference figure\n");
    return 0;
  }
  // The process id keeps simultaneous runs out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("bench-engrave-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LilyPond reads the file.
    std::ofstream(dir / "groove.ly") << lilypond_source();
  }
  const std::string command = "cd '" + dir.string() + "' && lilypond -s groove.ly >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  // Run once, with process start included, whereas our figure is the best of several rounds inside
  // this process.
  const int rc = std::system(command.c_str());
  const double lily = seconds_since(t0);
  // The file is checked as well as the exit status because file_size below throws when there is no
  // PDF.
  const bool ok = rc == 0 && std::filesystem::exists(dir / "groove.pdf");
  if (ok) {
    std::printf("lilypond \\drummode of the same groove: %.0f ms, %ju bytes\n", lily * 1000.0,
                static_cast<std::uintmax_t>(std::filesystem::file_size(dir / "groove.pdf")));
    // Both values are in seconds: 10 s against 0.02 s prints 500x.
    std::printf("ratio lilypond / ours: %.0fx\n", lily / best);
  } else {
    std::printf("lilypond failed (exit %d)\n", rc);
  }
  // Reached on success and failure alike, so the directory goes either way before the exit code
  // reports which it was.
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
