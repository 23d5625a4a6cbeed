// tolvane-dev update-check, update-download and update-prefs against a loopback stand-in for
// the product's own hosts.
#include <gtest/gtest.h>

#include "base_core/sha256.hpp"
#include "json_core/parse.hpp"
#include "tolvane_app_shell/update_product.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "update_kit_testing/service.hpp"
#include "update_kit_testing/user_dirs.hpp"

namespace update_kit_release {
namespace {

namespace fs = std::filesystem;
using Answer = tolvane_testing::LoopbackServer::Answer;
using tolvane_testing::shell_quote;

// Unquoted, since the path is also given to fs::exists. The lambda below quotes it for the shell.
std::string dev_tool() { return (tolvane_testing::bin_dir() / "tolvane-dev").string(); }

TEST(UpdateDevTool, ChecksDownloadsOnceAndReusesTheVerifiedInstaller) {
  ASSERT_TRUE(fs::exists(dev_tool())) << "build tolvane-dev first";
  // The tool asks this build's hosts, so the server must answer for them.
  const ProductInfo& product = tolvane_app_shell::update_product();
  // Supplies the cache and config folders in which the results are looked for below, and stays in
  // scope for each run of the tool.
  testing::UserDirs dirs;
  tolvane_testing::LoopbackServer server{testing::maker_hosts(product)};
  ASSERT_TRUE(server.started());
  // The length has to equal the "size" in the feed below, and the hash there is taken from these
  // same bytes.
  const std::string installer(200'000, 'i');
  // The one name is used in the feed, in the address, as the server's route and for the file
  // expected in the cache, so they can't drift apart.
  const std::string file = "tolvane-0.1.13-linux-x64.AppImage";
  const std::string url = "https://" + product.download_host + "/downloads/tolvane/" + file;
  server.answer(testing::kFeedPath,
                Answer{.body = R"({"product":"tolvane","currentVersion":"0.1.12","latestVersion":"0.1.13",)"
                               R"("channel":"stable","updateAvailable":true,"download":{"version":"0.1.13",)"
                               R"("fileName":")" + file + R"(","size":200000,"sha256":")" +
                               base_core::sha256_hex(installer) + R"(","url":")" + url +
                               R"(","platform":"linux-x64","arch":"x86_64","kind":"appimage"}})"});
  server.answer("/downloads/tolvane/" + file, Answer{.body = installer});
  const UpdateNetSeam seam = testing::seam_for(server, product);
  // These flags carry the server's certificate file and the address mappings, and they are added
  // to each command, update-prefs included.
  std::string flags = " --ca-file " + shell_quote(seam.ca_file.string());
  for (const std::string& entry : seam.connect_to) flags += " --resolve " + shell_quote(entry);
  // Uses EXPECT because gtest's ASSERT macros return without a value and can't be used in a lambda
  // that returns one. Output that can't be parsed gives a default Value, so the callers check that
  // a key was found before they read it.
  auto tool = [&](const std::string& command) {
    const auto ran = tolvane_testing::run(shell_quote(dev_tool()) + " " + command + flags);
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    auto printed = json_core::parse(ran.out);
    EXPECT_TRUE(printed) << ran.out;
    return printed ? *printed : json_core::Value();
  };

  const auto checked = tool("update-check");
  ASSERT_NE(checked.find("outcome"), nullptr);
  EXPECT_EQ(checked.find("outcome")->as_string(), "available");
  EXPECT_EQ(checked.find("download")->find("url")->as_string(), url);

  // Both rounds must return the same path and content. Round 0 has to report progress and round 1
  // must have nothing to report.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto downloaded = tool("update-download");
    ASSERT_NE(downloaded.find("path"), nullptr);
    EXPECT_EQ(downloaded.find("path")->as_string(), (dirs.cache() / file).string());
    EXPECT_EQ(tolvane_testing::read_file(dirs.cache() / file), installer);
    // A reused installer makes no request and no report.
    EXPECT_EQ(downloaded.find("reports")->as_array().empty(), round == 1);
  }
  std::size_t installer_requests = 0;
  // Each comparison adds 0 or 1, so this counts the requests for the installer alone, whatever
  // else the tool asked the server for.
  for (const auto& r : server.requests()) installer_requests += r.target == "/downloads/tolvane/" + file;
  EXPECT_EQ(installer_requests, 1u);

  const auto recorded = tool("update-prefs record-check");
  EXPECT_TRUE(recorded.find("proceed")->as_bool());
  // The recorded check has to end up on disk in the config folder, not just in the printed answer.
  EXPECT_TRUE(fs::exists(dirs.config() / "updates.json"));
}

}  // namespace
}  // namespace update_kit_release
