/*
 * Tests prepare_model against a local HTTPS server, from fetching the manifest to the verified
 * file in the cache, and then the client builder, the registry and the cache folder without a
 * server. The fixture gives each test its own server and an empty cache, and points XDG_CACHE_HOME
 * at that cache so that prepare_model writes where cache_dir() looks. Request counts from the
 * server's log tell a cache hit from a download. The environment variables are process-wide and
 * stay changed after a test, so a new test that depends on them must set them itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "base_core/sha256.hpp"
#include "loopback_seam.hpp"
#include "sunder_core/model_manager.hpp"

namespace sunder_core {
namespace {

using testing::LoopbackServer;
namespace fs = std::filesystem;

// Only the bytes and their digest matter here, not a real model format. The length is 21 bytes,
// which the size case below relies on.
const std::string kModel = "stand-in model bytes\n";

// Builds a manifest with one artifact. The arguments go into the JSON unescaped, so they must not
// contain quotes or backslashes. The tests pass size 0 where no size limit should apply: a 21-byte
// body is still accepted then.
std::string manifest_json(const std::string& name, const std::string& url, const std::string& sha,
                          std::uint64_t size) {
  return R"({"name": ")" + name + R"(", "sample_rate": 44100, "window": 343980, "hop": 171990,
    "stems": ["drums", "bass", "other", "vocals"],
    "artifacts": [{"file": "htdemucs.ort", "sha256": ")" + sha + R"(", "size_bytes": )" + std::to_string(size) +
         R"(, "url": ")" + url + R"("}]})";
}

class PrepareModel : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against port
    // 0.
    ASSERT_TRUE(server.started()) << "loopback HTTPS server did not start";
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  }
  // Must match the folder that prepare_model derives from XDG_CACHE_HOME; otherwise the checks
  // that a file is absent would pass without testing anything.
  fs::path cache_dir() const { return cache.path() / "sunder-core" / "models"; }
  // Counts log lines that end in the given text. The added newline keeps "/model.ort" from
  // matching a longer name, but the start is not anchored, so "/truncate/model.ort" would count as
  // well.
  std::size_t log_count(const std::string& line) const {
    const std::string log = server.log();
    std::size_t count = 0;
    for (std::size_t at = log.find(line + "\n"); at != std::string::npos; at = log.find(line + "\n", at + 1)) ++count;
    return count;
  }
  // The explicit manifest address is what gets fetched; the model name does not lead to a registry
  // lookup here.
  base_core::expected<PreparedModel, SunderError> prepare(const std::string& manifest_path) {
    return prepare_model("htdemucs_ort_v1", server.url(manifest_path), testing::seam_of(server));
  }

  LoopbackServer server;
  tolvane_testing::TempDir cache;
};

// Three calls with one manifest: an empty cache, a good cached file and a damaged one. The model
// is downloaded in the first and third calls only, so its count goes 1, 1, 2.
TEST_F(PrepareModel, DownloadsOnceThenUsesTheCacheAndReplacesATamperedCopy) {
  const std::string sha = base_core::sha256_hex(kModel);
  server.put("model.ort", kModel);
  server.put("manifest.json", manifest_json("HTDemucs-ORT", server.url("model.ort"), sha, kModel.size()));

  auto first = prepare("manifest.json");
  ASSERT_TRUE(first) << to_string(first.error());
  // The cached name is built from the manifest's name and the first 8 digest characters, not from
  // the artifact's "file" entry, htdemucs.ort.
  const fs::path expected_path = cache_dir() / ("HTDemucs-ORT-" + sha.substr(0, 8) + ".ort");
  EXPECT_EQ(first->local_path, expected_path);
  EXPECT_EQ(first->manifest.window, 343980u);
  EXPECT_EQ(tolvane_testing::read_file(expected_path), kModel);
  EXPECT_EQ(log_count("/model.ort"), 1u);

  auto second = prepare("manifest.json");
  ASSERT_TRUE(second) << to_string(second.error());
  // The manifest is fetched on every call, even when the model comes from the cache.
  EXPECT_EQ(log_count("/manifest.json"), 2u);
  EXPECT_EQ(log_count("/model.ort"), 1u) << "a verified cached file must not be fetched again";

  // The file keeps its name but no longer matches the digest, so finding the name in the cache is
  // not enough to skip the download.
  tolvane_testing::write_file(expected_path, "tampered");
  auto third = prepare("manifest.json");
  ASSERT_TRUE(third) << to_string(third.error());
  EXPECT_EQ(log_count("/model.ort"), 2u);
  EXPECT_EQ(tolvane_testing::read_file(expected_path), kModel);
  // The .part name belongs to an unfinished download and must be gone after success.
  EXPECT_FALSE(fs::exists(cache_dir() / ("HTDemucs-ORT-" + sha.substr(0, 8) + ".part")));
}

// The manifest gives the digest in capitals. A case-sensitive comparison would either reject the
// first download or fetch the model again on the second call.
TEST_F(PrepareModel, CachedDigestIsComparedIgnoringLetterCase) {
  std::string upper = base_core::sha256_hex(kModel);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server.put("model.ort", kModel);
  server.put("manifest.json", manifest_json("Upper", server.url("model.ort"), upper, 0));
  ASSERT_TRUE(prepare("manifest.json"));
  ASSERT_TRUE(prepare("manifest.json"));
  EXPECT_EQ(log_count("/model.ort"), 1u);
}

// Each case must produce its exact error text and leave neither a final nor a .part file. All
// cases share one cache folder, so a file left by one would also show up in later ones.
TEST_F(PrepareModel, FailuresGiveTheirTextAndLeaveNoFileUnderTheFinalName) {
  const std::string sha = base_core::sha256_hex(kModel);
  server.put("model.ort", kModel);
  server.put("big.ort", kModel + kModel);
  const std::string final_name = "Bad-" + sha.substr(0, 8) + ".ort";
  struct Case {
    std::string label;
    std::string manifest;     // served as /m.json; empty: the manifest address itself is `address`
    std::string address;      // manifest address when manifest is empty
    std::string expected;     // the whole text, or its start when prefix is set
    bool prefix = false;
  };
  // Well formed but not the model's digest; its first 8 characters give the name Bad-aaaaaaaa.ort.
  const std::string wrong_sha(64, 'a');
  // Size 0 keeps the size limit out of cases about something else; big.ort is 42 bytes against a
  // declared 21. Column 50 is the closing quote of "sample_rate_hz", which counts as a second
  // sample_rate, and column 47 is the closing brace, where the missing window is noticed. The
  // plain http cases expect a refusal of the scheme, not a connection error. The truncated body is
  // matched by prefix, leaving the end of its text open.
  const std::vector<Case> cases = {
      {"manifest 404", "", server.url("status/404"),
       "HTTP status client error (404 Not Found) for url (" + server.url("status/404") + ")"},
      {"manifest 500", "", server.url("status/500"),
       "HTTP status server error (500 Internal Server Error) for url (" + server.url("status/500") + ")"},
      {"model 404", manifest_json("Bad", server.url("status/404"), sha, 0), "",
       "HTTP status client error (404 Not Found) for url (" + server.url("status/404") + ")"},
      {"model 500", manifest_json("Bad", server.url("status/500"), sha, 0), "",
       "HTTP status server error (500 Internal Server Error) for url (" + server.url("status/500") + ")"},
      {"wrong digest", manifest_json("Bad", server.url("model.ort"), wrong_sha, 0), "",
       "Checksum mismatch for " + (cache_dir() / ("Bad-aaaaaaaa.ort")).string()},
      {"truncated body", manifest_json("Bad", server.url("truncate/model.ort"), sha, 0), "",
       "error sending request for url (" + server.url("truncate/model.ort") + "): ", true},
      {"body past declared size", manifest_json("Bad", server.url("big.ort"), sha, kModel.size()), "",
       "download from " + server.url("big.ort") + " exceeds its declared size of " + std::to_string(kModel.size()) +
           " bytes"},
      {"plain http model", manifest_json("Bad", "http://127.0.0.1:1/model.ort", sha, 0), "",
       "refusing to fetch http://127.0.0.1:1/model.ort: only https addresses are allowed"},
      {"plain http manifest", "", "http://127.0.0.1:1/m.json",
       "refusing to fetch http://127.0.0.1:1/m.json: only https addresses are allowed"},
      {"duplicate key", R"({"name": "Bad", "sample_rate": 1, "sample_rate_hz": 2, "window": 1, "hop": 1})", "",
       "duplicate field `sample_rate` at line 1 column 50"},
      {"missing field", R"({"name": "Bad", "sample_rate": 44100, "hop": 1})", "", "missing field `window` at line 1 column 47"},
      {"two artifacts, no entry",
       R"({"name": "Bad", "sample_rate": 1, "window": 1, "hop": 1, "artifacts": [
          {"file": "a.ort", "sha256": "00000000", "size_bytes": 0, "url": "https://x/a"},
          {"file": "b.ort", "sha256": "00000000", "size_bytes": 0, "url": "https://x/b"}]})",
       "", "manifest error: multiple artifacts present but no 'entry' specified"},
      {"name with a separator", manifest_json("../Bad", server.url("model.ort"), sha, 0), "",
       "manifest error: cache file name '../Bad-" + sha.substr(0, 8) + ".ort' is not a plain file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // m.json is overwritten for each case that has a manifest; the others pass their own address
    // directly.
    if (!c.manifest.empty()) server.put("m.json", c.manifest);
    const auto result = prepare_model("htdemucs_ort_v1", c.manifest.empty() ? c.address : server.url("m.json"),
                                      testing::seam_of(server));
    ASSERT_FALSE(result);
    const std::string text = to_string(result.error());
    if (c.prefix) EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << text;
    else EXPECT_EQ(text, c.expected);
    EXPECT_FALSE(fs::exists(cache_dir() / final_name));
    EXPECT_FALSE(fs::exists(cache_dir() / ("Bad-" + sha.substr(0, 8) + ".part")));
    // The name the wrong digest case would have used.
    EXPECT_FALSE(fs::exists(cache_dir() / "Bad-aaaaaaaa.ort"));
    // One folder up is where "../Bad-..." would land if the separator in the name were followed.
    EXPECT_FALSE(fs::exists(cache_dir().parent_path() / ("Bad-" + sha.substr(0, 8) + ".ort")));
  }
}

// The old bytes do not match the digest, so a download is tried and gets a 404. The cached file
// may be replaced only once a good download is there.
TEST_F(PrepareModel, FailedModelReplyLeavesAnOlderCachedFileInPlace) {
  const std::string sha = base_core::sha256_hex(kModel);
  const fs::path cached = cache_dir() / ("Keep-" + sha.substr(0, 8) + ".ort");
  // The cache starts empty and prepare_model has not run yet, so the folder must be made first.
  fs::create_directories(cache_dir());
  tolvane_testing::write_file(cached, "older bytes");
  server.put("m.json", manifest_json("Keep", server.url("status/404"), sha, 0));
  ASSERT_FALSE(prepare("m.json"));
  EXPECT_EQ(tolvane_testing::read_file(cached), "older bytes");
}

TEST_F(PrepareModel, StalledServersFailWithinTheirTimeLimits) {
  struct Case {
    std::string label;
    std::string address;
    ModelNetSeam seam;
    std::chrono::seconds limit;
  };
  // Shortens only the limit on the whole request; the handshake case keeps the default settings.
  ModelNetSeam short_request = testing::seam_of(server);
  short_request.request_timeout = std::chrono::seconds(2);
  // The manifest itself arrives normally and it is the model download that stalls.
  server.put("m.json", manifest_json("Slow", server.url("stall-body"), std::string(64, '0'), 0));
  const Case cases[] = {
      // Accepts the connection but never answers the handshake: the real 10 s connect limit.
      {"handshake never completes", server.stall_url(), testing::seam_of(server), std::chrono::seconds(10)},
      {"body stops after one byte", server.url("m.json"), short_request, std::chrono::seconds(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto start = std::chrono::steady_clock::now();
    const auto result = prepare_model("", c.address, c.seam);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_NE(to_string(result.error()).find("error sending request for url"), std::string::npos)
        << to_string(result.error());
    // The lower bound, 9.8 s and 1.8 s with the slack, shows that the limit ended the call and not
    // some earlier error.
    EXPECT_GE(took, c.limit - std::chrono::milliseconds(200));
    // The body stalls for 60 s and the handshake for good: a limit that did not apply runs on
    // past half a minute, however loaded the machine.
    EXPECT_LT(took, std::chrono::seconds(30));
  }
  EXPECT_FALSE(fs::exists(cache_dir() / ("Slow-00000000.part")));
}

TEST(HttpClient, ResolveEntriesMustNameLoopbackAddresses) {
  struct Case {
    std::string entry;
    bool accepted;
  };
  const Case cases[] = {{"models.test:443:127.0.0.1", true}, {"models.test:443:127.1.2.3", true},
                        {"models.test:443:[::1]", true},     {"models.test:443:8.8.8.8", false},
                        {"models.test:443:127.0.0.1.evil", false}, {"models.test", false}};
  for (const Case& c : cases) {
    ModelNetSeam seam;
    seam.resolve = {c.entry};
    EXPECT_EQ(static_cast<bool>(build_http_client(seam)), c.accepted) << c.entry;
  }
}

// An empty name selects the default model, and names are case-sensitive.
TEST(Registry, ResolvesNamesOfTheBuiltInRegistry) {
  struct Case {
    std::string name;
    std::string expected;  // manifest address, or the error text
    bool found;
  };
  const std::string url = "https://huggingface.co/sunder/htdemucs-ort/resolve/main/manifest.json";
  const Case cases[] = {{"", url, true},
                        {"htdemucs_ort_v1", url, true},
                        {"HTDEMUCS_ORT_V1", "Registry error: Model `HTDEMUCS_ORT_V1` not found in registry", false},
                        {"nope", "Registry error: Model `nope` not found in registry", false}};
  for (const Case& c : cases) {
    const auto result = resolve_manifest_url(c.name);
    ASSERT_EQ(static_cast<bool>(result), c.found) << c.name;
    // The ASSERT above must come first: reading the value or the error is valid only when the
    // result is in that state.
    EXPECT_EQ(c.found ? *result : to_string(result.error()), c.expected);
  }
  // Without an address the name has to go through the registry, and its error comes back
  // unchanged.
  const auto unknown = prepare_model("nope", std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(to_string(unknown.error()), "Registry error: Model `nope` not found in registry");
}

// A relative XDG_CACHE_HOME is treated like an unset one, so the path falls back to .cache under
// HOME.
TEST(ModelCacheDir, FollowsXdgCacheHomeElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;  // empty: unavailable
  };
  const Case cases[] = {{"/x/cache", "/home/u", "/x/cache/sunder-core/models"},
                        {"relative/cache", "/home/u", "/home/u/.cache/sunder-core/models"},
                        {nullptr, "/home/u", "/home/u/.cache/sunder-core/models"}};
  for (const Case& c : cases) {
    if (c.xdg) setenv("XDG_CACHE_HOME", c.xdg, 1);
    else unsetenv("XDG_CACHE_HOME");
    setenv("HOME", c.home, 1);
    const auto dir = model_cache_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->string(), c.expected);
  }
}

}  // namespace
}  // namespace sunder_core
