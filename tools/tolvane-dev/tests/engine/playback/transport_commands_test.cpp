// tolvane-dev's demo-audio, render-offline and play, checked with independent readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dev_tool_output.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using tolvane_engine::testing::dev_tool;
using tolvane_engine::testing::number_after;
using tolvane_engine::testing::sox_stat;
using tolvane_testing::run;
using tolvane_testing::shell_quote;

// Reads a float WAV (argv[1]) and a raw float file or a second WAV (argv[2]); prints the frames
// of each after trimming silence at both ends, and whether those frames are bit for bit equal.
constexpr const char* kTrimmedEqual = R"(
import struct, sys
import numpy as np
def frames(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF":
        return np.frombuffer(data, dtype=np.float32).reshape(-1, 2)
    at = 12
    while data[at:at + 4] != b"data":
        at += 8 + struct.unpack("<I", data[at + 4:at + 8])[0]
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    return np.frombuffer(data[at + 8:at + 8 + size], dtype=np.float32).reshape(-1, 2)
def trimmed(x):
    loud = np.nonzero(np.any(x != 0, axis=1))[0]
    return x[loud[0]:loud[-1] + 1] if len(loud) else x[:0]
a, b = trimmed(frames(sys.argv[1])), trimmed(frames(sys.argv[2]))
print(len(a), len(b), len(a) == len(b) and bool(np.array_equal(a.view(np.uint32), b.view(np.uint32))))
)";

// Frames [from, from + n) of a float WAV against [0, n), bit for bit; prints the file's frames too.
constexpr const char* kRepeats = R"(
import struct, sys
import numpy as np
data = open(sys.argv[1], "rb").read()
at = 12
while data[at:at + 4] != b"data":
    at += 8 + struct.unpack("<I", data[at + 4:at + 8])[0]
size = struct.unpack("<I", data[at + 4:at + 8])[0]
x = np.frombuffer(data[at + 8:at + 8 + size], dtype=np.uint32).reshape(-1, 2)
start, n = int(sys.argv[2]), int(sys.argv[3])
print(len(x), bool(np.array_equal(x[start:start + n], x[:n])), bool(np.any(x[:n] != 0)))
)";

// Shares one temporary directory per test between the tool, the readers and an ALSA setup that
// records to a file.
class TransportCommands : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(dev_tool())) GTEST_SKIP() << "tolvane-dev is not built";
  }

  std::string tool() const { return shell_quote(dev_tool()); }
  // The result is already quoted for the shell. Use dir_ / name where a plain path is needed, as
  // for file system calls and for the arguments of a Python script, or the quotes become part of
  // the name.
  std::string at(const std::string& name) const { return shell_quote((dir_ / name).string()); }

  // "default" writes its raw samples to `raw`; "null" discards (the audio thread's audition).
  std::string alsa_to_file(const std::string& raw) const {
    const auto conf = dir_ / "asound.conf";
    tolvane_testing::write_file(conf, "pcm.!default {\n type file\n slave.pcm { type null }\n file \"" + raw +
                                          "\"\n format \"raw\"\n}\n"
                                          "pcm.null { type null hint { show on description \"Discard\" } }\n");
    // The trailing space lets callers put the tool directly after the setting, which then holds
    // for that one command.
    return "ALSA_CONFIG_PATH=" + shell_quote(conf.string()) + " ";
  }

  tolvane_testing::TempDir dir_;
};

TEST_F(TransportCommands, DemoAudioWritesTheMixAndItsStems) {
  const auto r = run(tool() + " demo-audio " + at("demo"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* name : {"mix", "drums", "other"}) {
    const std::string file = at(std::string("demo/") + name + ".wav");
    // soxi prints the frames, the rate and the channels on separate lines, and tr joins them into
    // one line for the comparison. The exit code is that of tr, so a file that soxi cannot read
    // shows up in the output check instead.
    const auto probe = run("(soxi -s " + file + "; soxi -r " + file + "; soxi -c " + file + ") | tr '\\n' ' '");
    ASSERT_EQ(probe.exit_code, 0) << probe.err;
    // The mix and both stems share one length: 18.714 s at 44100 Hz are 825287.4 frames, rounded
    // up to 825288.
    EXPECT_EQ(probe.out, "825288 44100 2 ") << name;
  }
  EXPECT_NE(r.out.find("\"peak\""), std::string::npos);
}

TEST_F(TransportCommands, RenderOfflineEndsAtTheFinishAndLoopsBitForBit) {
  const auto full = run(tool() + " render-offline --demo --rate 44100 --out " + at("full.wav"));
  ASSERT_EQ(full.exit_code, 0) << full.err;
  // The ride at 17,264 ms rings 1,450 ms: the longest track ends at 18,714 ms.
  EXPECT_EQ(number_after(full.out, "\"frames\""), 825288.0) << full.out;
  EXPECT_NE(full.out.find("\"finished\": true"), std::string::npos) << full.out;
  // The tracks are matched as the report prints them, line breaks and indentation included, so
  // this fixes their order as well as their names.
  EXPECT_NE(full.out.find("\"drums\",\n    \"other\",\n    \"synth\",\n    \"click\""), std::string::npos) << full.out;
  const auto probe = run("soxi -s " + at("full.wav"));
  EXPECT_EQ(probe.out, "825288\n");

  const auto looped =
      run(tool() + " render-offline --demo --rate 44100 --loop 2000,4000 --seconds 6 --out " + at("loop.wav"));
  ASSERT_EQ(looped.exit_code, 0) << looped.err;
  EXPECT_EQ(number_after(looped.out, "\"startFrame\""), 88200.0) << "a playhead before the loop starts at its start";
  // The file starts at the loop's start, and one pass lasts 2 s, or 88200 frames. The script
  // therefore compares the second pass with the first, and its last answer makes sure that they
  // are not merely equal silence. Six seconds are three passes, or 264600 frames.
  const auto same = tolvane_testing::run_python(kRepeats, {(dir_ / "loop.wav").string(), "88200", "88200"});
  ASSERT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(same.out, "264600 True True\n");

  // A loop has no end of its own, so without --seconds the render could not stop, and the command
  // must refuse it.
  const auto bad = run(tool() + " render-offline --demo --loop 2000,4000 --out " + at("x.wav"));
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("a loop never ends: give --seconds"), std::string::npos) << bad.err;
}

// A disk that fills while the file is written (here a file-size limit) leaves no part of a WAV.
TEST_F(TransportCommands, RenderOfflineIntoAFullDiskLeavesNoPartialFile) {
  // The limit of 64 blocks is far below the 6.6 MB that 825288 stereo float frames need. Crossing
  // it normally kills the process with SIGXFSZ; ignoring that signal, which the tool inherits from
  // the shell, turns it into a failed write that the tool can report.
  const auto full = run("trap '' XFSZ; ulimit -f 64; " + tool() + " render-offline --demo --rate 44100 --out " +
                        at("full.wav"));
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "full.wav"));
}

// A render that cannot be finished keeps the WAV that was there, leaves nothing beside it, and
// says when the disk is full (a small file system of its own, where the system lets a test
// mount one).
TEST_F(TransportCommands, RenderOfflineThatCannotFinishKeepsTheOldFile) {
  // The content is not a WAV at all, so a changed header or a truncated file would show at once in
  // the comparison below.
  tolvane_testing::write_file(dir_ / "kept.wav", "an older render");
  const auto limited = run("trap '' XFSZ; ulimit -f 64; " + tool() + " render-offline --demo --rate 44100 --out " +
                           at("kept.wav"));
  EXPECT_EQ(limited.exit_code, 1);
  EXPECT_NE(limited.err.find("cannot write " + (dir_ / "kept.wav").string() + ": "), std::string::npos) << limited.err;
  EXPECT_EQ(tolvane_testing::read_file(dir_ / "kept.wav"), "an older render");
  std::vector<std::string> names;
  // Lists the whole directory, so a temporary file left behind under any name fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"kept.wav"});

  const auto small = dir_ / "small";
  std::filesystem::create_directories(small);
  // A trial mount finds out whether this system allows it. unshare gives the shell its own user
  // and mount namespaces, so no real root rights are needed and the mount goes away with the
  // shell. A skip here does not undo the checks above, which have already run.
  if (run("unshare -rm sh -c " + shell_quote("mount -t tmpfs -o size=1m tmpfs " + shell_quote(small.string()))).exit_code != 0)
    GTEST_SKIP() << "no file system of its own may be mounted here";
  const std::string out = (small / "full.wav").string();
  // Everything happens in one shell because the mount can be seen only inside its namespace: from
  // the test itself the directory stays empty. The paths are quoted once for the inner shell and
  // the whole script again for the outer one.
  const auto full = run("unshare -rm sh -c " +
                        shell_quote("mount -t tmpfs -o size=1m tmpfs " + shell_quote(small.string()) + " && printf old > " +
                                    shell_quote(out) + " && " + tool() + " render-offline --demo --rate 44100 --out " +
                                    shell_quote(out) + "; echo \"exit $?\"; cat " + shell_quote(out) + "; ls -A " +
                                    shell_quote(small.string())));
  EXPECT_NE(full.err.find("cannot write " + out + ": the disk is full"), std::string::npos) << full.err;
  // The old content is written without a line break, so cat's "old" and the name listed by ls run
  // together as "oldfull.wav". That one string shows the exit code, the kept content and that no
  // other file is left.
  EXPECT_EQ(full.out.substr(full.out.find("exit ")), "exit 1\noldfull.wav\n") << full.out;
}

TEST_F(TransportCommands, PlayRecordsWhatRenderOfflineRenders) {
  // Starting at 15000 ms leaves only the last 3.714 s of the demo to play, which keeps the test
  // short because playback runs in real time.
  const auto rendered = run(tool() + " render-offline --demo --from 15000 --out " + at("offline.wav"));
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  const std::string raw = (dir_ / "played.raw").string();
  const auto played = run(alsa_to_file(raw) + tool() + " play --demo --from 15000");
  ASSERT_EQ(played.exit_code, 0) << played.out << played.err;
  EXPECT_EQ(played.err, "");
  // The progress lines are compact JSON, with no space after the colon, unlike the indented
  // reports of the render commands.
  EXPECT_NE(played.out.find("\"playing\":true"), std::string::npos) << played.out.substr(0, 400);
  const auto compared = tolvane_testing::run_python(kTrimmedEqual, {(dir_ / "offline.wav").string(), raw});
  ASSERT_EQ(compared.exit_code, 0) << compared.err;
  double offline = 0, recorded = 0;
  // Room for seven characters and the terminator, which is what the width in %7s allows. The
  // script prints True or False, so both fit.
  char equal[8] = {};
  ASSERT_EQ(std::sscanf(compared.out.c_str(), "%lf %lf %7s", &offline, &recorded, equal), 3) << compared.out;
  // 3.714 s at 48 kHz, less the silence trimmed at the ends.
  EXPECT_GT(offline, 170000.0);
  // Frame counts are whole numbers far below the limit of a double's exact range, so comparing
  // them for equality is sound.
  EXPECT_EQ(recorded, offline);
  // The samples are compared as 32-bit patterns, so even a change in the last bit of one float
  // fails.
  EXPECT_STREQ(equal, "True");
}

TEST_F(TransportCommands, PlayWithoutADeviceFailsWithOneLine) {
  const auto conf = dir_ / "empty.conf";
  // With this configuration ALSA knows a device but no default one, which is the device that play
  // asks for.
  tolvane_testing::write_file(conf, "pcm.quiet { type null }\n");
  const auto r = run("ALSA_CONFIG_PATH=" + shell_quote(conf.string()) + " " + tool() + " play --demo");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Audio output device error: no default output device available\n");
}

// Saves the demo without naming a source, then looks inside the bundle and renders from it.
TEST_F(TransportCommands, ASavedDemoWithoutASourceKeepsItsMixAndBothStems) {
  const auto saved = run(tool() + " project-save-demo " + at("demo.tolv"));
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  const auto listing = run("unzip -Z1 " + at("demo.tolv") + " | sort | tr '\\n' ' '");
  // unzip lists one name per line, and after sorting the two stems stand next to each other. The
  // search text therefore also fails if another entry were to sort between them.
  EXPECT_NE(listing.out.find("assets/stems/drums.wav assets/stems/other.wav"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("assets/source"), std::string::npos) << listing.out;
  const auto rendered = run(tool() + " render-offline " + at("demo.tolv") + " --rate 44100 --out " + at("saved.wav"));
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  // The same frame count as the render straight from --demo, so the saved project keeps its full
  // length.
  EXPECT_EQ(number_after(rendered.out, "\"frames\""), 825288.0) << rendered.out;
}

// A project saved with a speed beyond 1.5 plays at 1.5, tempo and pitch alike: a 440 Hz source
// keeps its pitch (it fell to 327 Hz when only the tempo was clamped).
TEST_F(TransportCommands, ASavedSpeedBeyondTheRangePlaysAtTheRangesEdgeAndKeepsThePitch) {
  ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 16 " + at("tone.wav") + " synth 2 sine 440 gain -6").exit_code, 0);
  // The tone becomes the bundle's source. The script below works on a saved bundle because it only
  // needs to change a few fields of a complete document.
  ASSERT_EQ(run(tool() + " project-save-demo " + at("demo.tolv") + " --source " + at("tone.wav")).exit_code, 0);
  // The source alone, no score, the saved speed 2.0; the manifest follows the new document.
  const auto rewritten = tolvane_testing::run_python(R"(
import sys, zipfile, json, hashlib
zin = zipfile.ZipFile(sys.argv[1])
doc = json.loads(zin.read('project.json'))
session = doc['project']['session']
session['score'] = None
session['mixerState']['stems'] = [s for s in session['mixerState']['stems'] if s['id'] not in ('drums', 'other')]
practice = doc['project']['workspace']['practice']
practice.update(speed=2.0, synthMuted=True, synthSolo=False)
data = json.dumps(doc, indent=2).encode()
m = json.loads(zin.read('manifest.json'))
m['stems'] = {}
m['projectSizeBytes'] = len(data)
m['projectSha256'] = hashlib.sha256(data).hexdigest()
with zipfile.ZipFile(sys.argv[2], 'w') as zout:
    for i in zin.infolist():
        if i.filename.startswith('assets/stems/'):
            continue
        body = {'manifest.json': json.dumps(m, indent=2).encode(), 'project.json': data}.get(i.filename) or zin.read(i)
        zout.writestr(i, body, compress_type=i.compress_type)
)", {(dir_ / "demo.tolv").string(), (dir_ / "fast.tolv").string()});
  // The script writes a second bundle and leaves the first alone. The size and the hash in its
  // manifest are taken from the very bytes stored as project.json; serialising the document again
  // with other spacing would make them disagree.
  ASSERT_EQ(rewritten.exit_code, 0) << rewritten.err;
  const auto rendered = run(tool() + " render-offline " + at("fast.tolv") + " --rate 44100 --out " + at("fast.wav"));
  ASSERT_EQ(rendered.exit_code, 0) << rendered.out << rendered.err;
  // Two seconds at speed 1.5 last 1.333 s. At the saved speed of 2.0 the file would be 1.0 s long,
  // well outside the tolerance.
  EXPECT_NEAR(sox_stat((dir_ / "fast.wav").string(), "Length (seconds)"), 2.0 / 1.5, 0.02);
  // The slice runs from 0.25 s to 1.25 s, inside the 1.333 s file and away from its edges. It
  // holds 44100 samples, so a bin is 1 Hz wide, and the script still scales by the real length in
  // case the slice comes out shorter.
  const auto peak = tolvane_testing::run_python(R"(
import subprocess, sys
import numpy as np
raw = subprocess.run(["sox", sys.argv[1], "-t", "f32", "-"], capture_output=True, check=True).stdout
left = np.frombuffer(raw, dtype=np.float32).reshape(-1, 2)[11025:55125, 0]
spectrum = np.abs(np.fft.rfft(left * np.hanning(len(left))))
print(float(np.argmax(spectrum)) * 44100.0 / len(left))
)", {(dir_ / "fast.wav").string()});
  ASSERT_EQ(peak.exit_code, 0) << peak.err;
  EXPECT_NEAR(std::stod(peak.out), 440.0, 3.0);
}

}  // namespace
