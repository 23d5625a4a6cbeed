/*
 * Runs check_for_updates against a loopback HTTPS server and checks the request it sends, the
 * replies it accepts and the error it gives when a reply is bad, late or cut off by a stop. The
 * fixture starts the server and derives from it an UpdateNetSeam, which tells the client which CA
 * to trust and where to connect. A fixture test first scripts an answer for kFeedPath, then runs
 * the check, then looks at the outcome and often at what the server recorded. The last test needs
 * no server, because its connect entries must be refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "update_kit_release/release_check.hpp"
#include "update_kit_testing/service.hpp"

namespace update_kit_release {
namespace {

using Answer = tolvane_testing::LoopbackServer::Answer;
using testing::kFeedPath;

const std::string kUpToDate =
    R"({"product":"tolvane","currentVersion":"0.1.12","latestVersion":"0.1.12","channel":"stable",)"
    R"("updateAvailable":false,"download":null})";
const std::string kInconsistent = "The update service returned inconsistent release information.";

class FeedRequest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.started()) << "loopback HTTPS server did not start"; }
  // Reads seam when called, so a test can change a field such as feed_timeout first.
  CheckOutcome check() {
    return check_for_updates(testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64, seam);
  }
  // "up to date", "available" or the failure's text.
  std::string result_of(const CheckOutcome& outcome) {
    // An outcome has two layers: an error, or an optional that is empty when the check worked and
    // found nothing newer.
    if (!outcome) return outcome.error().to_string();
    return outcome->has_value() ? "available" : "up to date";
  }

  // Must stay above seam: members are initialised in declaration order, and seam_for needs a
  // constructed server.
  tolvane_testing::LoopbackServer server{testing::maker_hosts()};
  UpdateNetSeam seam = testing::seam_for(server);
};

TEST_F(FeedRequest, AsksWithTheQueryAndNoHeaderOfItsOwn) {
  server.answer(kFeedPath, Answer{.body = kUpToDate});
  EXPECT_EQ(result_of(check()), "up to date");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The one LinuxX64 argument gives both platform=linux-x64 and arch=x86_64.
  EXPECT_EQ(requests[0].target,
            "/api/products/tolvane/updates/latest?currentVersion=0.1.12&platform=linux-x64&arch=x86_64&channel=stable");
  EXPECT_EQ(requests[0].header("User-Agent"), nullptr);
  EXPECT_EQ(requests[0].header("Accept-Encoding"), nullptr);
  ASSERT_NE(requests[0].header("Host"), nullptr);
  // The connection goes to loopback, yet Host must still name the product's own host.
  EXPECT_EQ(*requests[0].header("Host"), testing::test_product().update_host);
}

TEST_F(FeedRequest, ReadsAtMost131072Bytes) {
  struct Case {
    std::size_t size;
    bool states_length;
    std::string result;
  };
  // The limit is inclusive: 131072 bytes pass and 131073 fail. Without a stated length the client
  // can't refuse up front, so it has to count bytes as they arrive.
  const Case cases[] = {
      {kMaxReplyBytes, true, "up to date"},
      {kMaxReplyBytes, false, "up to date"},
      {kMaxReplyBytes + 1, true, "Update information exceeds the size limit."},
      {kMaxReplyBytes + 1, false, "Update information exceeds the size limit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.states_length ? " stated" : " chunked"));
    // Valid JSON padded with white space: only the size decides.
    server.answer(kFeedPath, Answer{.body = kUpToDate + std::string(c.size - kUpToDate.size(), ' '),
                                    .states_length = c.states_length});
    EXPECT_EQ(result_of(check()), c.result);
  }
}

TEST_F(FeedRequest, FailedStatusGivesTheClientsTextAndRedirectsAreNotFollowed) {
  // Built with the same arguments as check(), because the status errors quote the whole URL, query
  // included.
  const std::string url = feed_url(testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64);
  struct Case {
    Answer answer;
    std::string result;
  };
  // A 404 fails even with a valid body. A 302 or 204 is no error status, so the body decides:
  // empty gives kInconsistent, while kUpToDate gives "up to date".
  const Case cases[] = {
      {Answer{.status = 404, .body = kUpToDate}, "HTTP status client error (404 Not Found) for url (" + url + ")"},
      {Answer{.status = 503}, "HTTP status server error (503 Service Unavailable) for url (" + url + ")"},
      {Answer{.status = 302, .headers = {{"Location", "/moved"}}}, kInconsistent},
      {Answer{.status = 302, .body = kUpToDate, .headers = {{"Location", "/moved"}}}, "up to date"},
      {Answer{.status = 204}, kInconsistent},
  };
  server.answer("/moved", Answer{.body = kUpToDate});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.status);
    server.answer(kFeedPath, c.answer);
    EXPECT_EQ(result_of(check()), c.result);
  }
  // The 302 with a valid body would give "up to date" even if the redirect were followed, so only
  // the log can show that /moved was not requested.
  EXPECT_EQ(server.log().find("/moved"), std::string::npos) << server.log();
}

TEST_F(FeedRequest, TrustsOnlyItsCaForItsHost) {
  server.answer(kFeedPath, Answer{.body = kUpToDate});
  // This seam reaches the right server but names no CA file. The second, other_name, trusts the CA
  // of the server it reaches, but that server was set up for elsewhere.test and not for the
  // product's host.
  UpdateNetSeam system_store = seam;
  system_store.ca_file.clear();
  tolvane_testing::LoopbackServer elsewhere{{"elsewhere.test"}};
  ASSERT_TRUE(elsewhere.started());
  elsewhere.answer(kFeedPath, Answer{.body = kUpToDate});
  UpdateNetSeam other_name;
  other_name.ca_file = elsewhere.ca_file();
  other_name.connect_to = {elsewhere.connect_to(testing::test_product().update_host)};
  const UpdateNetSeam refused[] = {system_store, other_name};
  for (const UpdateNetSeam& s : refused) {
    const auto outcome = check_for_updates(testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64, s);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ReleaseError::Kind::Client);
    EXPECT_TRUE(outcome.error().to_string().starts_with("error sending request for url (https://"))
        << outcome.error().to_string();
  }
  // The connection is refused before any HTTP is sent, so neither server records a request.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(FeedRequest, GivesUpOnASlowAnswer) {
  server.answer(kFeedPath, Answer{.body = kUpToDate, .hold_after = 10});
  seam.feed_timeout = std::chrono::milliseconds(1500);
  const auto outcome = check();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ReleaseError::Kind::Client);
  // A refused certificate has the same Client kind, so the text is what identifies a timeout.
  EXPECT_NE(outcome.error().to_string().find("timed out"), std::string::npos) << outcome.error().to_string();
}

TEST_F(FeedRequest, AStopEndsACheckTheServiceHoldsOpen) {
  server.answer(kFeedPath, Answer{.body = kUpToDate, .hold_after = 10});
  base_core::CancelToken stop;
  // check_for_updates blocks this thread, so the stop has to come from another one.
  std::thread quit([&] {
    // Waits for the request to reach the server, then quits.
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.cancel();
  });
  const auto outcome = check_for_updates(testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64, seam, &stop);
  // Joined before the assertions: a failing ASSERT returns at once, and destroying a joinable
  // thread ends the process.
  quit.join();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().to_string(), "operation cancelled");
}

TEST(UpdateClient, TakesOnlyLoopbackResolveEntries) {
  // The first entry leads to an address outside loopback, the second has no target port, and the
  // third lacks the host and port to be replaced.
  for (const std::string entry : {"updates.test:443:10.0.0.1:8443", "updates.test:443:127.0.0.1", "127.0.0.1:443"}) {
    UpdateNetSeam seam;
    seam.connect_to = {entry};
    const auto outcome = check_for_updates(testing::test_product(), "0.1.12", UpdatePlatform::LinuxX64, seam);
    ASSERT_FALSE(outcome) << entry;
    EXPECT_NE(outcome.error().to_string().find("loopback"), std::string::npos) << outcome.error().to_string();
  }
}

}  // namespace
}  // namespace update_kit_release
