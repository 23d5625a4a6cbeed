// The same audio gets the same tempo, meter and bar 1 from `analyze` as from opening it in the
// window (`layout` drives the application and its worker), as a drum stem and as a mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tolvane_testing/fixtures.hpp"

namespace {

using nlohmann::json;
using tolvane_testing::shell_quote;

std::string dev() {
  // No separation model can be found: a mix is analysed as it is, as `analyze` reads it.
  return "env TOLVANE_HTDEMUCS_ORT_MODEL_PATH=/nonexistent/htdemucs_ft_drums.onnx LSAN_OPTIONS=suppressions=" +
         shell_quote((tolvane_testing::source_dir() / "scripts/lsan.supp").string()) + " " +
         shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string());
}

json run_json(const std::string& args) {
  const auto result = tolvane_testing::run(dev() + " " + args);
  EXPECT_EQ(result.exit_code, 0) << args << "\n" << result.err;
  return result.exit_code == 0 ? json::parse(result.out) : json::object();
}

TEST(SameTiming, AnalyzeAndTheWindowsOpenPathAgreeOnTempoMeterAndBarOne) {
  const auto data = tolvane_testing::source_dir() / "cores/onset-core/tests/data";
  for (const char* name : {"kit_fill.ForzeeStereo.flac", "kit_hits.Millo_MultiLayered2.flac"}) {
    for (const char* stem : {"", " --stem"}) {
      SCOPED_TRACE(std::string(name) + stem);
      const std::string file = shell_quote((data / name).string());
      const json analysed = run_json("analyze " + file + stem);
      const json opened = run_json("layout " + file + stem);
      ASSERT_TRUE(analysed.contains("tempoBpm") && opened.contains("tempo"));
      ASSERT_TRUE(analysed["tempoDetected"].get<bool>());
      EXPECT_FLOAT_EQ(analysed["tempoBpm"].get<float>(), opened["tempo"].get<float>());
      EXPECT_EQ(analysed["timeSignature"].get<std::string>(),
                std::to_string(opened["numerator"].get<int>()) + "/" + std::to_string(opened["denominator"].get<int>()));
      EXPECT_EQ(analysed["barOneMs"], opened["barOneMs"]);
    }
  }
}

}  // namespace
