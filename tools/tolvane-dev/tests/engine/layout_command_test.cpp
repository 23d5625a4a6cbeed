// tolvane-dev layout FILE: the layout the window would draw for a project, as JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tolvane_testing/fixtures.hpp"

namespace {

using nlohmann::json;
using tolvane_testing::run;
using tolvane_testing::shell_quote;

std::string dev_tool() { return shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string()); }

TEST(LayoutCommand, ShowsThePickupBarTheTupletsAndWhereBarOneBegins) {
  tolvane_testing::TempDir dir;
  const auto demo = run(dev_tool() + " demo-project");
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  tolvane_testing::write_file(dir / "demo.json", demo.out);
  // The demo's document around a groove of 120 BPM whose bar 1 begins at 1500 ms: two snares
  // before it, a triplet on its first beat, a quarter on its third, and a long silent tail.
  const auto made = tolvane_testing::run_python(R"(
import json, sys
d = json.load(open(sys.argv[1]))
d['schemaVersion'] = 1
s = d['project']['session']
s['inputKind'] = 'rhythm_events'
s['waveform'] = []
hits = [1000, 1250, 1500, 1667, 1833, 2500]
s['score'] = {'title': 'Pickup', 'tempoBpm': 120.0, 'timeSignature': {'numerator': 4, 'denominator': 4},
              'durationMs': 20000, 'barOneMs': 1500,
              'events': [{'id': 'h%d' % i, 'timestampMs': t, 'durationMs': 90, 'piece': 'snare',
                          'articulation': 'normal', 'velocity': 100, 'confidence': 1.0, 'source': 'manual'}
                         for i, t in enumerate(hits)]}
json.dump(d, open(sys.argv[2], 'w'))
)", {(dir / "demo.json").string(), (dir / "groove.json").string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;

  const auto printed = run(dev_tool() + " layout " + shell_quote((dir / "groove.json").string()));
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  const json layout = json::parse(printed.out);
  EXPECT_EQ(layout["barOneMs"], 1500);
  EXPECT_EQ(layout["collisions"], 0);
  const json& measures = layout["measures"];
  ASSERT_EQ(measures.size(), 2u);  // the tail gives no bars
  EXPECT_EQ(measures[0]["number"], 0);
  EXPECT_EQ(measures[0]["pickup"], true);
  EXPECT_EQ(measures[0]["startMs"], 1000.0);
  EXPECT_EQ(measures[0]["endMs"], 1500.0);
  EXPECT_EQ(measures[1]["number"], 1);
  EXPECT_EQ(measures[1]["pickup"], false);
  ASSERT_EQ(measures[1]["tuplets"].size(), 1u);
  EXPECT_EQ(measures[1]["tuplets"][0]["number"], 3);
  EXPECT_EQ(measures[1]["tuplets"][0]["bracket"], false);
}

TEST(PdfCommand, TakesTheScoreThatAnalyzePrints) {
  // What `analyze` prints: the meter as "N/D", bar 1 and the grid beside the hits, and no title.
  tolvane_testing::TempDir dir;
  const auto made = tolvane_testing::run_python(R"(
import json, sys
hits = [{'id': 'h%d' % i, 'timestampMs': 4 + 250 * i, 'durationMs': 90, 'piece': 'closed_hat',
         'articulation': 'normal', 'velocity': 90, 'confidence': 0.9, 'source': 'audio'} for i in range(32)]
json.dump({'durationMs': 8100, 'tempoDetected': True, 'tempoBpm': 120.0, 'timeSignature': '4/4', 'barOneMs': 4,
           'grid': '1/16', 'events': hits}, open(sys.argv[1], 'w'))
)", {(dir / "take.json").string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const auto written = run(dev_tool() + " pdf " + shell_quote((dir / "take.json").string()) + " " +
                           shell_quote((dir / "take.pdf").string()));
  ASSERT_EQ(written.exit_code, 0) << written.out << written.err;
  const json out = json::parse(written.out);
  EXPECT_EQ(out["measures"], 4);
  EXPECT_EQ(out["pages"], 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "take.pdf"));

  // An analysis that found no tempo has no bars to write.
  tolvane_testing::write_file(dir / "silent.json",
                              R"({"durationMs": 100, "tempoDetected": false, "tempoBpm": null, "events": []})");
  const auto refused = run(dev_tool() + " pdf " + shell_quote((dir / "silent.json").string()) + " " +
                           shell_quote((dir / "silent.pdf").string()));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("invalid analysis JSON: the analysis found no tempo"), std::string::npos) << refused.err;
}

}  // namespace
