/*
 * Tests three functions from the outside: check_release on service answers, feed_url on the
 * request it builds, and the parsing and ordering of versions. The JSON bodies start from one
 * answer whose members agree with each other, and a case then replaces, drops or adds members, so
 * it shows only what differs. The body, the product, the current version and the platform go to
 * check_release together, because the answer is judged against what the client asked. The result
 * is an error, an empty value for no update, or a download.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "update_kit_release/release_check.hpp"
#include "update_kit_release/semver.hpp"
#include "update_kit_testing/test_product.hpp"

namespace update_kit_release {
namespace {

// Has the length and the lower-case form that the digest check accepts. The digest cases step just
// outside it with 63 digits, 65 digits, and 63 digits followed by a capital.
const std::string kSha = std::string(64, 'a');

// Adds the quotes and escapes nothing, so the text passed in must not hold a quote or a backslash.
std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Taken from the same product that check_release receives, so the expected URLs follow the test
// product if its host changes.
std::string host() { return testing::test_product().download_host; }

// A consistent answer offering 0.1.13 for linux-x64, with members replaced (a value text),
// removed (std::nullopt) or added by key.
using Members = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Applies the changes in order to a copy of the defaults and then writes what is left. With
// defaults a and b, changing b to nullopt and adding c with "1" gives {"a":...,"c":1}. Values go
// in as raw JSON text, so a string has to pass through quote first, while numbers, true, null and
// nested objects go in as they are.
std::string object(const Members& defaults, const Members& changes) {
  Members members = defaults;
  // A change whose key is already there overwrites it, even if an earlier change added it, so the
  // last one wins. A doubled key therefore can't come from the changes, and the case that needs
  // one glues it onto the finished text.
  for (const auto& [key, value] : changes) {
    bool found = false;
    for (auto& m : members) {
      if (m.first == key) {
        m.second = value;
        found = true;
      }
    }
    if (!found) members.emplace_back(key, value);
  }
  std::string out = "{";
  for (const auto& [key, value] : members) {
    // Leaves the key out altogether. A member that should be present with a JSON null needs the
    // text "null" instead.
    if (!value) continue;
    // Longer than the opening brace means that a member has been written already. Testing the
    // length and not the loop position keeps a stray comma out when the first member was dropped.
    if (out.size() > 1) out += ",";
    out += quote(key) + ":" + *value;
  }
  return out + "}";
}

// The version and suffix shape the version member, the file name and the end of the URL together,
// so these three agree without any changes. The platform and kind don't follow the suffix: a
// Windows download has to replace both as well.
std::string download_json(const Members& changes = {}, const std::string& version = "0.1.13",
                          const std::string& suffix = "linux-x64.AppImage") {
  const std::string file = "tolvane-" + version + "-" + suffix;
  return object({{"version", quote(version)},
                 {"fileName", quote(file)},
                 {"size", "1048576"},
                 {"sha256", quote(kSha)},
                 {"url", quote("https://" + host() + "/downloads/tolvane/" + file)},
                 {"platform", quote("linux-x64")},
                 {"arch", quote("x86_64")},
                 {"kind", quote("appimage")}},
                changes);
}

// The latest version isn't derived from the download, so a case that moves to another release has
// to change both. The current version given here also has to match the one passed to
// check_release, or the answer is refused for that alone.
std::string reply_json(const Members& changes = {}, const std::string& download = download_json()) {
  return object({{"product", quote("tolvane")},
                 {"currentVersion", quote("0.1.12")},
                 {"latestVersion", quote("0.1.13")},
                 {"channel", quote("stable")},
                 {"updateAvailable", "true"},
                 {"download", download}},
                changes);
}

std::string up_to_date_json(const Members& changes = {}) {
  Members base = {{"latestVersion", quote("0.1.12")}, {"updateAvailable", "false"}, {"download", "null"}};
  // The caller's changes come after the base ones and so win over them. Changing the download to
  // nullopt first sets it to null and then removes it.
  base.insert(base.end(), changes.begin(), changes.end());
  return reply_json(base);
}

// An update with its download, a valid answer without an update, and a refusal.
enum class Expect { Available, UpToDate, Inconsistent };

TEST(CheckRelease, ChecksEveryFieldOfTheAnswer) {
  const std::string windows_file = "tolvane-0.1.13-windows-x64-setup.exe";
  const std::string windows_download =
      download_json({{"platform", quote("windows-x64")}, {"kind", quote("nsis")}}, "0.1.13", "windows-x64-setup.exe");
  const std::string repairs =
      "https://" + host() + "/repairs/tolvane/0.1.13/" + kSha + "/tolvane-0.1.13-linux-x64.AppImage";
  // Has the same shape as the linux repairs URL above, which is accepted. This one is refused for
  // windows-x64 although its platform, kind and file name all fit.
  const std::string windows_repairs =
      "https://" + host() + "/repairs/tolvane/0.1.13/" + kSha + "/" + windows_file;
  struct Case {
    std::string label;
    std::string body;
    Expect expect;
    // The defaults from here on fit the unchanged answer, so most cases stop after the
    // expectation. A case that needs another platform or product has to spell out the fields
    // before it too.
    std::string current = "0.1.12";
    UpdatePlatform platform = UpdatePlatform::LinuxX64;
    std::string product = "tolvane";
  };
  // Some neighbouring cases mark a limit from both sides. A size of 4294967296 passes and
  // 4294967297 doesn't. An up-to-date object may lack its download key, but an array of five
  // values without the sixth is refused. A current version of 0.1.12+build5 sorts above 0.1.12 and
  // still counts as up to date. A pre-release or build version as the latest is refused even when
  // the download names the same version.
  const Case cases[] = {
      {"a newer release", reply_json(), Expect::Available},
      {"the same version, download null", up_to_date_json(), Expect::UpToDate},
      {"the same version, download absent", up_to_date_json({{"download", std::nullopt}}), Expect::UpToDate},
      {"the same version offered as an update", up_to_date_json({{"updateAvailable", "true"}}), Expect::Inconsistent},
      {"the same version with a download", up_to_date_json({{"download", download_json({}, "0.1.12")}}),
       Expect::Inconsistent},
      {"a newer release not offered", reply_json({{"updateAvailable", "false"}}), Expect::Inconsistent},
      {"a newer release without download", reply_json({{"download", std::nullopt}}), Expect::Inconsistent},
      {"a newer release with download null", reply_json({{"download", "null"}}), Expect::Inconsistent},
      {"an older latest version", reply_json({{"latestVersion", quote("0.1.11")}}), Expect::Inconsistent},
      {"latest is a pre-release",
       reply_json({{"latestVersion", quote("0.2.0-beta.1")}}, download_json({}, "0.2.0-beta.1")),
       Expect::Inconsistent},
      {"latest has build metadata",
       reply_json({{"latestVersion", quote("0.2.0+build.7")}}, download_json({}, "0.2.0+build.7")),
       Expect::Inconsistent},
      {"current pre-release below latest",
       reply_json({{"currentVersion", quote("0.1.12-rc.1")}, {"latestVersion", quote("0.1.12")}},
                  download_json({}, "0.1.12")),
       Expect::Available, "0.1.12-rc.1"},
      {"current build metadata above latest",
       up_to_date_json({{"currentVersion", quote("0.1.12+build5")}}), Expect::UpToDate, "0.1.12+build5"},
      {"channel with a capital", reply_json({{"channel", quote("Stable")}}), Expect::Inconsistent},
      {"another channel", reply_json({{"channel", quote("beta")}}), Expect::Inconsistent},
      {"product in another case", reply_json({{"product", quote("Tolvane")}}), Expect::Inconsistent},
      {"another current version", reply_json({{"currentVersion", quote("0.1.11")}}), Expect::Inconsistent},
      {"a latest version with a prefix", reply_json({{"latestVersion", quote("v0.1.13")}}), Expect::Inconsistent},
      {"a latest version with a leading zero", reply_json({{"latestVersion", quote("0.01.13")}}),
       Expect::Inconsistent},
      {"a product id the client may not send", reply_json(), Expect::Inconsistent, "0.1.12",
       UpdatePlatform::LinuxX64, "Tolvane"},
      {"an empty product id", reply_json({{"product", quote("")}}), Expect::Inconsistent, "0.1.12",
       UpdatePlatform::LinuxX64, ""},
      {"a current version that is no version", reply_json({{"currentVersion", quote("0.1")}}),
       Expect::Inconsistent, "0.1"},
      {"size 0", reply_json({}, download_json({{"size", "0"}})), Expect::Inconsistent},
      {"size 2^32", reply_json({}, download_json({{"size", "4294967296"}})), Expect::Available},
      {"size 2^32 + 1", reply_json({}, download_json({{"size", "4294967297"}})), Expect::Inconsistent},
      {"a negative size", reply_json({}, download_json({{"size", "-1"}})), Expect::Inconsistent},
      {"a size with a decimal point", reply_json({}, download_json({{"size", "1048576.0"}})), Expect::Inconsistent},
      {"a size with an exponent", reply_json({}, download_json({{"size", "1e6"}})), Expect::Inconsistent},
      {"an upper-case digest digit",
       reply_json({}, download_json({{"sha256", quote(std::string(63, 'a') + "A")}})), Expect::Inconsistent},
      {"a digest of 63 digits", reply_json({}, download_json({{"sha256", quote(std::string(63, 'a'))}})),
       Expect::Inconsistent},
      {"a digest of 65 digits", reply_json({}, download_json({{"sha256", quote(std::string(65, 'a'))}})),
       Expect::Inconsistent},
      {"another download version", reply_json({}, download_json({{"version", quote("0.1.14")}})),
       Expect::Inconsistent},
      {"another file name", reply_json({}, download_json({{"fileName", quote("setup.AppImage")}})),
       Expect::Inconsistent},
      {"a url on another host",
       reply_json({}, download_json({{"url", quote("https://elsewhere.test/downloads/tolvane/"
                                                    "tolvane-0.1.13-linux-x64.AppImage")}})),
       Expect::Inconsistent},
      {"a plain http url",
       reply_json({}, download_json({{"url", quote("http://" + host() + "/downloads/tolvane/"
                                                    "tolvane-0.1.13-linux-x64.AppImage")}})),
       Expect::Inconsistent},
      {"another platform", reply_json({}, download_json({{"platform", quote("windows-x64")}})),
       Expect::Inconsistent},
      {"another arch", reply_json({}, download_json({{"arch", quote("universal")}})), Expect::Inconsistent},
      {"another kind", reply_json({}, download_json({{"kind", quote("deb")}})), Expect::Inconsistent},
      {"a repairs url for linux-x64", reply_json({}, download_json({{"url", quote(repairs)}})), Expect::Available},
      {"the windows build's own answer", reply_json({}, windows_download), Expect::Available, "0.1.12",
       UpdatePlatform::WindowsX64},
      {"a repairs url for windows-x64",
       reply_json({}, download_json({{"platform", quote("windows-x64")}, {"kind", quote("nsis")},
                                     {"url", quote(windows_repairs)}},
                                    "0.1.13", "windows-x64-setup.exe")),
       Expect::Inconsistent, "0.1.12", UpdatePlatform::WindowsX64},
      {"a linux answer for the windows build", reply_json(), Expect::Inconsistent, "0.1.12",
       UpdatePlatform::WindowsX64},
      {"unknown keys", reply_json({{"notes", "[1,{\"x\":2}]"}}, download_json({{"mirror", "null"}})),
       Expect::Available},
      {"a key given twice", reply_json() .substr(0, reply_json().size() - 1) + ",\"channel\":\"stable\"}",
       Expect::Inconsistent},
      {"text after the value", reply_json() + " x", Expect::Inconsistent},
      {"white space after the value", reply_json() + " \n\t", Expect::Available},
      {"the answer as an array",
       "[\"tolvane\",\"0.1.12\",\"0.1.13\",\"stable\",true," + download_json() + "]", Expect::Available},
      {"the download as an array",
       reply_json({}, "[\"0.1.13\",\"tolvane-0.1.13-linux-x64.AppImage\",5,\"" + kSha + "\",\"https://" + host() +
                          "/downloads/tolvane/tolvane-0.1.13-linux-x64.AppImage\",\"linux-x64\",\"x86_64\","
                          "\"appimage\"]"),
       Expect::Available},
      {"a short array", "[\"tolvane\",\"0.1.12\",\"0.1.12\",\"stable\",false]", Expect::Inconsistent},
      {"a required key missing", reply_json({{"channel", std::nullopt}}), Expect::Inconsistent},
      {"a wrong type", reply_json({{"updateAvailable", "\"true\""}}), Expect::Inconsistent},
      {"not JSON", "<html>", Expect::Inconsistent},
      {"empty", "", Expect::Inconsistent},
  };
  for (const Case& c : cases) {
    // The cases share the same assertion lines, so the label is what tells them apart in a failure
    // message.
    SCOPED_TRACE(c.label);
    // A fresh copy for each case, so a changed product id doesn't carry over into the next one.
    ProductInfo product = testing::test_product();
    product.product_id = c.product;
    const auto outcome = check_release(c.body, product, c.current, c.platform);
    switch (c.expect) {
      case Expect::Available:
        // Has to stop the test, since the next line looks inside the outcome. The cases after a
        // failing one are then not run.
        ASSERT_TRUE(outcome) << outcome.error().to_string();
        EXPECT_TRUE(outcome->has_value());
        break;
      case Expect::UpToDate:
        ASSERT_TRUE(outcome) << outcome.error().to_string();
        EXPECT_FALSE(outcome->has_value());
        break;
      case Expect::Inconsistent:
        ASSERT_FALSE(outcome);
        // Refusals share one text, so this can't tell which check refused the answer. A new case
        // proves a particular rule only if nothing else in its answer is wrong.
        EXPECT_EQ(outcome.error().to_string(), "The update service returned inconsistent release information.");
        break;
    }
  }
}

// The table above looks only at whether there is a download. This one ties each field to its own
// JSON member, so two swapped fields would show up here.
TEST(CheckRelease, GivesTheDownloadAsRead) {
  const auto outcome = check_release(reply_json(), testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64);
  ASSERT_TRUE(outcome && outcome->has_value());
  // The first star opens the result and the second the optional inside it, both of which the line
  // above has checked.
  const Download& d = **outcome;
  EXPECT_EQ(d.version, "0.1.13");
  EXPECT_EQ(d.file_name, "tolvane-0.1.13-linux-x64.AppImage");
  EXPECT_EQ(d.size, 1048576u);
  EXPECT_EQ(d.sha256, kSha);
  EXPECT_EQ(d.url, "https://" + host() + "/downloads/tolvane/tolvane-0.1.13-linux-x64.AppImage");
  EXPECT_EQ(d.platform, "linux-x64");
  EXPECT_EQ(d.arch, "x86_64");
  EXPECT_EQ(d.kind, "appimage");
}

// Compares whole URLs, so the order of the query parameters is fixed along with their values. In
// the encoded version a space becomes +, a plus becomes %2B and a slash becomes %2F, while dots
// and hyphens stay as they are.
TEST(FeedUrl, CarriesTheQueryInItsOrder) {
  EXPECT_EQ(feed_url(testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64),
            "https://" + testing::test_product().update_host +
                "/api/products/tolvane/updates/latest?currentVersion=0.1.12&platform=linux-x64&arch=x86_64"
                "&channel=stable");
  EXPECT_EQ(feed_url(testing::test_product(), "0.1.12", UpdatePlatform::WindowsX64),
            "https://" + testing::test_product().update_host +
                "/api/products/tolvane/updates/latest?currentVersion=0.1.12&platform=windows-x64&arch=x86_64"
                "&channel=stable");
  // Form encoding of a version the service never sees from us, but might from a developer.
  EXPECT_NE(feed_url(testing::test_product(), "1.0.0-rc 1+b/2", UpdatePlatform::LinuxX64)
                .find("currentVersion=1.0.0-rc+1%2Bb%2F2&"),
            std::string::npos);
}

TEST(Semver, ParsesOnlyStrictVersions) {
  struct Case {
    std::string text;
    bool ok;
  };
  // A leading zero is refused in a number, as in 01.2.3 or the pre-release 01, but allowed in 0a,
  // which isn't a number, and in the build part 001. The long number is 2^64, one more than an
  // unsigned 64-bit integer can hold.
  const Case cases[] = {
      {"0.1.12", true},          {"1.2.3-rc.1+build.5", true}, {"1.2.3-0a.-x", true},
      {"1.2.3+001", true},       {"v1.2.3", false},            {"1.2", false},
      {"1.2.3.4", false},        {"01.2.3", false},            {"1.2.3-01", false},
      {"1.2.3-", false},         {"1.2.3+", false},            {"1.2.3-a..b", false},
      {"1.2.3 ", false},         {"1.2.3-a_b", false},         {"18446744073709551616.0.0", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_semver(c.text).has_value(), c.ok) << c.text;
  // Both the pre-release and the build part have to survive the way through the parsed form.
  EXPECT_EQ(parse_semver("1.2.3-rc.1+build.5")->to_string(), "1.2.3-rc.1+build.5");
}

TEST(Semver, OrdersByNumbersThenPreReleaseThenBuild) {
  // Each entry is strictly below the next. Numbers compare as numbers, so beta.2 comes before
  // beta.11 and 0.2.0 before 0.10.0, which plain text order would reverse. A pre-release is below
  // its release, and a build part lifts a version above the same one without it. A new entry has
  // to go in at its exact place.
  const std::vector<std::string> ascending = {
      "0.1.12-alpha", "0.1.12-alpha.1", "0.1.12-alpha.beta", "0.1.12-beta.2", "0.1.12-beta.11",
      "0.1.12-rc.1",  "0.1.12",         "0.1.12+build5",     "0.1.13",        "0.2.0",
      "0.10.0",       "1.0.0",
  };
  // Takes all 144 ordered pairs, including each version with itself.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const auto a = parse_semver(ascending[i]);
      const auto b = parse_semver(ascending[j]);
      ASSERT_TRUE(a && b);
      // The comparison answers whether the first version is at or below the second. Two different
      // entries are tried both ways round, so treating them as equal fails one of the two.
      EXPECT_EQ(compare_versions(*a, *b), i <= j) << ascending[i] << " <= " << ascending[j];
    }
  }
}

}  // namespace
}  // namespace update_kit_release
