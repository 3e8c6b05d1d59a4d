// The scripted transport is strict: an unexpected request and an unused
// reply both fail the test that made them.
#include "support/fake_transport.h"

#include <gtest/gtest-spi.h>

#include "sdk/rest/client.h"

namespace {

TEST(FakeTransport, EachReplyAnswersOnce) {
  auto fake = std::make_shared<testsupport::FakeTransport>();
  fake->Reply("GET", "https://api.test/a", 200, R"({"n":1})").Reply("GET", "https://api.test/a", 500, "late");
  rest::Client client(fake);
  rest::Request first = rest::GetRequest("https://api.test/a");
  EXPECT_EQ(client.Do(first).first->StatusCode, 200);
  rest::Request second = rest::GetRequest("https://api.test/a");
  auto [resp, err] = client.Do(second);
  EXPECT_EQ(resp->StatusCode, 500);
  EXPECT_EQ(err.Message(), "Error response from server. Status code: 500; message: late");
  ASSERT_EQ(fake->requests.size(), 2u);
  EXPECT_EQ(fake->requests[0].header.at("Accept").front(), "application/json");
}

void askForNothingScripted() {
  auto fake = std::make_shared<testsupport::FakeTransport>();
  rest::Request r = rest::GetRequest("https://api.test/none");
  base::Err err = rest::Client(fake).Do(r).second;
  EXPECT_EQ(err.Message(), "no scripted reply for GET https://api.test/none");
}

TEST(FakeTransport, UnexpectedRequestFails) {
  EXPECT_NONFATAL_FAILURE(askForNothingScripted(), "unexpected request: GET https://api.test/none");
}

TEST(FakeTransport, UnusedReplyFails) {
  EXPECT_NONFATAL_FAILURE({ testsupport::FakeTransport().Reply("POST", "https://api.test/b", 200, "{}"); },
                          "scripted reply never asked for: POST https://api.test/b");
}

}  // namespace
