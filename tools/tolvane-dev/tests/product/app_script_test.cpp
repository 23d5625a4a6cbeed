// tolvane-dev app-script: the main road of the application without a window, on a song made by
// sox, with the real worker and the settings file in a folder of the test's own.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tolvane_testing/fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tolvane_testing::run;
using tolvane_testing::shell_quote;

// Expects one JSON document per line. json::parse throws on anything else, a blank line included,
// so stray output from the tool fails the test.
std::vector<json> lines_of(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

TEST(AppScript, RunsTheMainRoadOnASong) {
  tolvane_testing::TempDir dir;
  const fs::path hit = dir / "hit.wav";
  const fs::path song = dir / "song.wav";
  // Eight noise bursts half a second apart: 4 s of something to hear as drums.
  ASSERT_EQ(run("sox -R -n -r 44100 -c 1 " + shell_quote(hit.string()) +
                " synth 0.03 pinknoise fade 0 0.03 0.025 pad 0 0.47 && sox " + shell_quote(hit.string()) + " " +
                shell_quote(song.string()) + " repeat 7")
                .exit_code,
            0);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // The inner braces become objects because they hold pairs that start with a string, while
  // "wait-job" stays a plain string in the steps array. A wait follows each action that starts a
  // job, and the outcome is read from the wait's line. Save and ExportMidi get a name without an
  // extension, and the checks expect song.tolv and song.mid.
  const json script = {
      {"steps",
       {{{"action", "OpenAudio"}, {"dialog", song.string()}},
        "wait-job",
        {{"action", "AddHit"}, {"time_ms", 250}, {"piece", 0}},
        {{"action", "Undo"}},
        {{"action", "Save"}, {"dialog", (out / "song").string()}},
        "wait-job",
        {{"action", "ExportPdf"}, {"dialog", (out / "song.pdf").string()}},
        "wait-job",
        {{"action", "ExportMidi"}, {"dialog", (out / "song").string()}},
        "wait-job",
        {{"action", "SetThemePreference"}, {"theme", 1}},
        {{"action", "NewBlank"}},
        {{"action", "OpenPath"}, {"path", (out / "song.tolv").string()}},
        "wait-job"}}};
  tolvane_testing::write_file(dir / "script.json", script.dump());
  // XDG_CONFIG_HOME sends the settings to the test's folder, where they are read back at the end.
  // The model path names a file that does not exist, so the run does not depend on a model
  // installed on the machine.
  const std::string dev = "env XDG_CONFIG_HOME=" + shell_quote((dir / "config").string()) +
                          " TOLVANE_HTDEMUCS_ORT_MODEL_PATH=/nonexistent/htdemucs_ft_drums.onnx LSAN_OPTIONS=suppressions=" +
                          shell_quote((tolvane_testing::source_dir() / "scripts/lsan.supp").string()) + " " +
                          shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string());
  const auto ran = run(dev + " app-script " + shell_quote((dir / "script.json").string()));
  ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  const auto lines = lines_of(ran.out);
  // There is one line per step, counted from 0: 1 is the wait after OpenAudio, 5 after Save, 7
  // after the PDF, 9 after the MIDI file and 13 after OpenPath. A step put in the middle of the
  // script shifts each later index.
  ASSERT_EQ(lines.size(), 14u) << ran.out;
  // A line without toasts gives an empty string, so the comparison fails with a readable message
  // instead of calling back() on an empty array.
  auto last_toast = [](const json& line) { return line["toasts"].empty() ? std::string() : line["toasts"].back().get<std::string>(); };

  EXPECT_EQ(lines[1]["error"], nullptr) << lines[1];
  EXPECT_EQ(last_toast(lines[1]), "Drum transcription ready");
  // The escapes are the UTF-8 bytes of a middle dot and a bullet. The bullet goes with unsaved
  // changes: it is here while dirty is true and gone from the title after the save.
  EXPECT_EQ(lines[1]["title"], "Tolvane \xC2\xB7 song.wav \xE2\x80\xA2");
  EXPECT_EQ(lines[1]["dirty"], true);
  EXPECT_EQ(lines[1]["recents"], json::array({song.string()}));
  EXPECT_NE(lines[2]["status"].get<std::string>().find(" hits"), std::string::npos);
  EXPECT_EQ(last_toast(lines[5]), "Saved song.tolv") << lines[5];
  EXPECT_EQ(lines[5]["dirty"], false);
  EXPECT_EQ(lines[5]["title"], "Tolvane \xC2\xB7 song.tolv");
  // The newest entry comes first, so the saved project stands ahead of the audio it was made from.
  EXPECT_EQ(lines[5]["recents"], json::array({(out / "song.tolv").string(), song.string()}));
  EXPECT_EQ(last_toast(lines[7]), "Exported PDF: song.pdf") << lines[7];
  EXPECT_EQ(last_toast(lines[9]), "Exported MIDI: song.mid") << lines[9];
  EXPECT_EQ(lines[11]["title"], "Tolvane \xC2\xB7 New Groove");
  EXPECT_EQ(last_toast(lines[13]), "Opened song.tolv") << lines[13];
  EXPECT_EQ(lines[13]["error"], nullptr) << lines[13];

  EXPECT_EQ(run("qpdf --check " + shell_quote((out / "song.pdf").string())).exit_code, 0);
  // The project file is a zip archive, so unzip can test it without the application.
  EXPECT_EQ(run("unzip -tq " + shell_quote((out / "song.tolv").string())).exit_code, 0);
  // Read after the tool has exited. The script's theme 1 is stored by name, as "light".
  const std::string settings = tolvane_testing::read_file(dir / "config/ostrel-software/tolvane/settings.json");
  EXPECT_NE(settings.find("\"theme\": \"light\""), std::string::npos) << settings;
}

}  // namespace
