/*
 * Runs https_get against a local HTTPS server and checks the text and deadline helpers from
 * tables. get collects the status, body and end of one request in an Outcome, which the redirect
 * and size cases compare field by field. The refusal test needs no server, because a wrong scheme
 * is turned away before a client is created.
 */
#include <gtest/gtest.h>

#include <string>

#include "net_core/https_get.hpp"
#include "tolvane_testing/loopback_server.hpp"

namespace {

using net_core::GetEnd;
using net_core::HttpsPolicy;

struct Outcome {
  long status = 0;
  std::string body;
  GetEnd end = GetEnd::Complete;
};

// For requests expected to end without an error. If one fails, the check below records it and end
// keeps its default, Complete. The callbacks hold out by reference, which works because https_get
// returns before out goes away.
Outcome get(const HttpsPolicy& policy, const std::string& url) {
  Outcome out;
  net_core::HttpsRequest request;
  request.url = url;
  request.on_head = [&](long status, std::optional<std::uint64_t>) {
    out.status = status;
    return true;
  };
  request.on_piece = [&](std::string_view piece) {
    out.body.append(piece);
    return true;
  };
  auto ended = net_core::https_get(policy, request);
  EXPECT_TRUE(ended) << (ended ? "" : ended.error().detail);
  if (ended) out.end = *ended;
  return out;
}

TEST(HttpsGet, FollowsRedirectsAndCapsBodiesAsThePolicySays) {
  tolvane_testing::LoopbackServer server;
  ASSERT_TRUE(server.started());
  server.put("ten.bin", "0123456789");
  // The path redirects to ten.bin, so one server covers both the direct and the redirected cases.
  server.answer("/moved", {302, "", true, 0, -1, {{"Location", server.url("ten.bin")}}});
  struct Case {
    std::string path;
    long max_redirects;
    std::uint64_t max_body_bytes;
    Outcome expected;
  };
  // A cap of 10 lets the ten bytes through, a cap of 9 does not. The refused cases still expect
  // status 200, since the head is delivered before the size is checked, and an empty body. Without
  // redirects allowed, the 302 itself is the answer.
  const Case cases[] = {
      {"moved", 0, 0, {302, "", GetEnd::Complete}},
      {"moved", 3, 0, {200, "0123456789", GetEnd::Complete}},
      {"ten.bin", 0, 10, {200, "0123456789", GetEnd::Complete}},
      {"ten.bin", 0, 9, {200, "", GetEnd::TooLarge}},
      {"moved", 3, 9, {200, "", GetEnd::TooLarge}},
  };
  for (const Case& c : cases) {
    HttpsPolicy policy;
    // Trusting the server's CA file lets certificate checks stay on during the test; the resolve
    // entries say where its host name leads.
    policy.ca_file = server.ca_file();
    policy.resolve = server.resolve_entries();
    policy.max_redirects = c.max_redirects;
    policy.max_body_bytes = c.max_body_bytes;
    const Outcome out = get(policy, server.url(c.path));
    EXPECT_EQ(out.status, c.expected.status) << c.path << " " << c.max_redirects;
    EXPECT_EQ(out.body, c.expected.body) << c.path << " " << c.max_redirects;
    EXPECT_EQ(out.end, c.expected.end) << c.path << " " << c.max_redirects;
  }
}

TEST(HttpsGet, RefusesAnythingButHttps) {
  // The last URL has no scheme at all and must be refused in the same way.
  for (const char* url : {"http://models.test/x", "ftp://models.test/x", "file:///etc/passwd", "models.test/x"}) {
    auto ended = net_core::https_get({}, {url, nullptr, nullptr, nullptr});
    ASSERT_FALSE(ended) << url;
    EXPECT_EQ(ended.error().kind, net_core::HttpsError::Kind::NotHttps) << url;
  }
}

TEST(StatusErrorText, NamesTheClassCodeAndReason) {
  struct Case {
    long status;
    std::string expected;
  };
  // 418 and 599 have no known phrase, so the number stands alone.
  const Case cases[] = {
      {404, "HTTP status client error (404 Not Found) for url (https://h/p)"},
      {418, "HTTP status client error (418) for url (https://h/p)"},
      {500, "HTTP status server error (500 Internal Server Error) for url (https://h/p)"},
      {599, "HTTP status server error (599) for url (https://h/p)"},
  };
  for (const Case& c : cases) EXPECT_EQ(net_core::status_error_text(c.status, "https://h/p"), c.expected);
}

TEST(TransferDeadline, IsTheGracePlusTheSizeAtTheLeastRateAndSaturates) {
  using std::chrono::milliseconds;
  struct Case {
    std::uint64_t bytes, rate;
    milliseconds grace, expected;
  };
  // 1536 bytes at 1024 take 1500 ms, plus 10 of grace. A rate of 0 counts as 1, so 100 bytes take
  // 100 seconds. In the fifth case the negative grace counts as 0 and the seconds are capped at
  // 1,099,511,627, so the result is 776 ms below 2^40; the large grace in the last case fills that
  // gap and the total stops at 2^40.
  const Case cases[] = {
      {0, 1024, milliseconds(60'000), milliseconds(60'000)},
      {16 * 1024, 16 * 1024, milliseconds(0), milliseconds(1000)},
      {1536, 1024, milliseconds(10), milliseconds(1510)},
      {100, 0, milliseconds(0), milliseconds(100'000)},
      {UINT64_MAX, 1, milliseconds(-5), milliseconds(1'099'511'627'000)},
      {UINT64_MAX, 1, milliseconds(std::int64_t{1} << 40), milliseconds(std::int64_t{1} << 40)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(net_core::transfer_deadline(c.bytes, c.rate, c.grace), c.expected) << c.bytes << "/" << c.rate;
}

}  // namespace
