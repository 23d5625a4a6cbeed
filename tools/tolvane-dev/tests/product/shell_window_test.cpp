// The real window under Xvfb: tolvane-dev shell-shot's pictures and records, the main road
// through build/bin/tolvane driven by xdotool, and the window answering without more input.
#include <gtest/gtest.h>

#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/host/png.hpp"
#include "wenlo_kit_testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using tolvane_testing::shell_quote;

std::string bin(const char* name) { return shell_quote((tolvane_testing::bin_dir() / name).string()); }

// Returns an array so that gtest can compare and print the colour. The cast comes first so that
// the whole offset is worked out in size_t, and x and y must lie inside the picture.
std::array<int, 3> pixel(const wenlo_kit::PngImage& png, int x, int y) {
  const auto* p = png.rgba.data() + (static_cast<std::size_t>(y) * png.width + x) * 4;
  return {p[0], p[1], p[2]};
}

TEST(ShellWindow, StartPictureInDarkLightAndGerman) {
  struct Case {
    const char* args;
    std::array<int, 3> bar;     // title bar fill (the theme's background)
    std::array<int, 3> status;  // status strip fill (the raised background)
    const char* menu;           // the first menu heading
  };
  const Case cases[] = {
      {"--theme dark", {14, 15, 20}, {21, 23, 30}, "File"},
      {"--theme light", {248, 249, 252}, {240, 242, 247}, "File"},
      {"--theme dark --language de", {14, 15, 20}, {21, 23, 30}, "Datei"},
  };
  // The startup sheet, 588 px wide in the middle of the 1420 px window, over the scrim.
  {
    tolvane_testing::TempDir dir;
    const fs::path shot = dir / "sheet.png";
    // HOME points into the temporary folder, so the settings of whoever runs the test can't change
    // the picture.
    const auto r = wenlo_kit_testing::xvfb_run("env HOME=" + shell_quote(dir.path().string()) + " " + bin("tolvane-dev") +
                                               " shell-shot --frames 30 --theme dark --out " + shell_quote(shot.string()));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"label\": \"Try Demo Groove\""), std::string::npos);
    EXPECT_NE(r.out.find("\"label\": \"Transcribe Song Audio\""), std::string::npos);
    auto png = wenlo_kit::read_png(shot);
    ASSERT_TRUE(png) << png.error();
    // The sheet spans x from (1420 - 588) / 2 = 416 to 416 + 588 = 1004. The points at 408 and 424
    // lie 8 px on either side of its left edge. On the right, 996 is 8 px inside, and 1020 is 16
    // px outside to get clear of the shadow. Each is compared with a point far out on the same
    // row, so the scrim's own colour need not be known.
    EXPECT_EQ(pixel(*png, 408, 440), pixel(*png, 200, 440)) << "scrim left of the sheet";
    EXPECT_EQ(pixel(*png, 1020, 440), pixel(*png, 1200, 440)) << "scrim right of the sheet (past its shadow)";
    EXPECT_NE(pixel(*png, 424, 440), pixel(*png, 200, 440)) << "the sheet's left part";
    EXPECT_NE(pixel(*png, 996, 440), pixel(*png, 1200, 440)) << "the sheet's right part";
    // This is the bar colour of the dark theme, as in the first case above. Seeing it unchanged
    // here would mean that the scrim does not cover the title bar.
    EXPECT_NE(pixel(*png, 700, 22), (std::array<int, 3>{14, 15, 20})) << "the title bar under the scrim";
  }
  // Escape closes the sheet; the bars in each theme and language.
  for (const auto& c : cases) {
    tolvane_testing::TempDir dir;
    const fs::path shot = dir / "start.png";
    const fs::path events = dir / "escape.json";
    // The 20 frames after Escape give the window time to draw itself without the sheet before the
    // picture is taken.
    tolvane_testing::write_file(events, R"([{"key": "Escape"}, {"frames": 20}])");
    const auto r = wenlo_kit_testing::xvfb_run("env HOME=" + shell_quote(dir.path().string()) + " " + bin("tolvane-dev") +
                                               " shell-shot --frames 30 " + c.args + " --events " +
                                               shell_quote(events.string()) + " --out " + shell_quote(shot.string()));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\"title\": \"Tolvane\""), std::string::npos);
    EXPECT_NE(r.out.find("\"settled\": true"), std::string::npos) << "an idle window asks for no frames";
    // The heading is looked up in the printed record, since the picture alone can't tell "File"
    // from "Datei" in a pixel check.
    EXPECT_NE(r.out.find("\"label\": \"" + std::string(c.menu) + "\""), std::string::npos) << c.args;
    auto png = wenlo_kit::read_png(shot);
    ASSERT_TRUE(png) << png.error();
    // The points below are fixed coordinates, so the size is asserted before they are read.
    ASSERT_EQ(png->width, 1420);
    ASSERT_EQ(png->height, 880);
    EXPECT_EQ(pixel(*png, 700, 22), c.bar) << c.args;
    EXPECT_EQ(pixel(*png, 700, 866), c.status) << c.args;
    // The bar takes rows 0 to 43, so row 43 is its last one and holds the line, while row 22 is
    // plain fill.
    EXPECT_NE(pixel(*png, 700, 43), pixel(*png, 700, 22)) << "a line under the 44 px bar";
    // The strip starts at row 880 - 29 = 851, which holds its line. Row 866 is in the middle of
    // the fill.
    EXPECT_NE(pixel(*png, 700, 851), pixel(*png, 700, 866)) << "a line over the 29 px strip";
  }
}

TEST(ShellWindow, MainRoadOpenSelectSaveExportQuit) {
  tolvane_testing::TempDir dir;
  // The space in the name is deliberate: it has to survive the shell quoting, and the files
  // checked below are named take_1, with an underscore.
  const fs::path song = dir / "take 1.wav";
  ASSERT_EQ(tolvane_testing::run("sox -R -n -r 44100 -c 1 " + shell_quote((dir / "hit.wav").string()) +
                                 " synth 0.03 pinknoise fade 0 0.03 0.025 pad 0 0.47 && sox " +
                                 shell_quote((dir / "hit.wav").string()) + " " + shell_quote(song.string()) + " repeat 7")
                .exit_code,
            0);
  const std::string script = shell_quote((tolvane_testing::source_dir() / "tools/tolvane-dev/tests/product/main_road.sh").string());
  // The script receives the working folder and the quoted application. The checks after it read
  // what it leaves there: take_1.tolv, take_1.pdf and a home folder with the settings.
  const auto r = wenlo_kit_testing::xvfb_run("bash " + script + " " + shell_quote(dir.path().string()) + " " + bin("tolvane"));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  // Shift+Up on every hit gave them one velocity.
  const auto velocities = tolvane_testing::run_python(
      "import sys, json, zipfile\n"
      "d = json.loads(zipfile.ZipFile(sys.argv[1]).read('project.json'))\n"
      "ev = d['project']['session']['score']['events']\n"
      "print(len(ev) > 0, sorted({e['velocity'] for e in ev}))\n",
      {(dir / "take_1.tolv").string()});
  // With one shared velocity Python prints something like "True [90]", which has no comma, while
  // two would print "True [90, 100]". A score without events prints "False []" and fails on the
  // first five characters, so an empty score can't pass as uniform.
  EXPECT_EQ(velocities.out.substr(0, 5), "True ") << velocities.err;
  EXPECT_EQ(std::count(velocities.out.begin(), velocities.out.end(), ','), 0) << velocities.out;
  EXPECT_EQ(tolvane_testing::run("qpdf --check " + shell_quote((dir / "take_1.pdf").string())).exit_code, 0);
  const std::string settings = tolvane_testing::read_file(dir / "home/.config/ostrel-software/tolvane/settings.json");
  const auto recent = settings.find("\"recentFiles\": [");
  ASSERT_NE(recent, std::string::npos) << settings;
  // The first quote after the opening bracket must be the one that starts the saved project's
  // path. That makes the project the first entry, not just one somewhere in the list.
  EXPECT_EQ(settings.find('"', settings.find('[', recent)), settings.find("\"" + (dir / "take_1.tolv").string() + "\"", recent));
}

// The look a shot asks for and the file it opens stay out of the user's settings file.
TEST(ShellWindow, AShotLeavesTheSettingsFileAlone) {
  tolvane_testing::TempDir dir;
  const fs::path settings = dir / ".config/ostrel-software/tolvane/settings.json";
  fs::create_directories(settings.parent_path());
  // The stored theme is dark and the shot asks for light, so writing the shot's look back would
  // change the file.
  tolvane_testing::write_file(settings, "{\"theme\": \"dark\"}");
  ASSERT_EQ(tolvane_testing::run(bin("tolvane-dev") + " midi-export-demo " + shell_quote((dir / "groove").string())).exit_code, 0);
  // The extra frames leave time for the file to open, which the title check below relies on.
  tolvane_testing::write_file(dir / "wait.json", R"([{"frames": 40}])");
  const auto r = wenlo_kit_testing::xvfb_run(
      "env HOME=" + shell_quote(dir.path().string()) + " " + bin("tolvane-dev") +
      " shell-shot --frames 30 --theme light --language de --file " + shell_quote((dir / "groove.mid").string()) +
      " --events " + shell_quote((dir / "wait.json").string()) + " --out " + shell_quote((dir / "shot.png").string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"title\": \"Tolvane \u00b7 groove.mid\""), std::string::npos) << "the file was opened";
  // The whole text is compared, so even a rewrite with the same theme but other spacing or added
  // keys fails.
  EXPECT_EQ(tolvane_testing::read_file(settings), "{\"theme\": \"dark\"}");
}

// Escape on the startup sheet, Done in the settings, typing into the shortcuts search, a toast's
// expiry and Ctrl+Q with unsaved edits each show in the window with no further input.
TEST(ShellWindow, EachNewStateShowsWithoutFurtherInput) {
  tolvane_testing::TempDir dir;
  const std::string script = shell_quote((tolvane_testing::source_dir() / "tools/tolvane-dev/tests/product/window_answers.py").string());
  // The Python script makes the checks itself and reports through its exit code. Its output is
  // printed on failure to show which state did not appear.
  const auto r = wenlo_kit_testing::xvfb_run(shell_quote(tolvane_testing::python()) + " " + script + " " +
                                             shell_quote(dir.path().string()) + " " + bin("tolvane"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

}  // namespace
