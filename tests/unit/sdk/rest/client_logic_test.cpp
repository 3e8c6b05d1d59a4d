// The REST client's own logic on a scripted transport, so that it runs on
// every platform: decoding into the two destinations, the nesting bound,
// body limits and how statuses and failures map to outcomes. What goes over
// the wire is tested with real servers in client_test.cpp.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/json_read.h"
#include "sdk/rest/client.h"
#include "support/fake_transport.h"

// The records the client decodes into, in a namespace of their own: their
// FromJSON decoders are found by argument-dependent lookup, and client_test's
// decoders of the same name must not join their overload set in one unity unit.
namespace clientlogic {

// The service error body the configuration API sends.
struct ScriptedServiceError {
  std::string IncidentID, Code, Description, Type;
};
base::Err FromJSON(const nlohmann::json& j, ScriptedServiceError& e) {
  return jsonread::ReadRecord(j, "an error body", [&e](jsonread::Fields& f) {
    f.Text("incidentID", e.IncidentID);
    f.Text("code", e.Code);
    f.Text("description", e.Description);
    f.Text("type", e.Type);
  });
}

struct ScriptedItem {
  int64_t A = 0;
};
base::Err FromJSON(const nlohmann::json& j, ScriptedItem& i) {
  return jsonread::ReadRecord(j, "an item", [&i](jsonread::Fields& f) { f.Int64("a", i.A); });
}

}  // namespace clientlogic

namespace {

using clientlogic::ScriptedItem;
using clientlogic::ScriptedServiceError;

constexpr const char* kURL = "http://127.0.0.1:9/thing";

TEST(RestClientLogic, Outcomes) {
  const std::string incident =
      R"({"incidentID":"i-1","code":"C1","description":"no such config","type":"General"})";
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool bodyTooLarge;  // the transport gave up on the body at its limit
    bool successDest;
    bool errorDest;
    const char* err;  // "" for none
    int64_t item = 0;
    const char* incidentID = "";
    const char* description = "";
  };
  const Case cases[] = {
      {"404 JSON", 404, incident, false, true, true, "", 0, "i-1", "no such config"},
      {"404 empty", 404, "", false, true, true, "Error response from server. Status code: 404; message: "},
      {"500 text", 500, "internal trouble", false, true, true,
       "Error response from server. Status code: 500; message: internal trouble"},
      {"404 JSON without destination", 404, incident, false, true, false,
       "Error response from server. Status code: 404; message: "
       R"({"incidentID":"i-1","code":"C1","description":"no such config","type":"General"})"},
      {"200 empty", 200, "", false, true, false, "empty response body"},
      {"200 blanks", 200, " \r\n\t", false, true, false, "empty response body"},
      {"200 empty, not read", 200, "", false, false, false, ""},
      {"two values", 200, R"({"a":1} {"a":2})", false, true, false, "", 1},
      {"not JSON", 200, "<html>token=abc</html>", false, true, false,
       "invalid JSON in response body at byte 1"},
      // An odd byte or a lone surrogate in a text costs that character only.
      {"bad UTF-8", 200, "{\"a\":5,\"b\":\"\xff\",\"c\":\"\\ud800\"}", false, true, false, "", 5},
      {"404 bad UTF-8", 404, "{\"incidentID\":\"i-2\",\"description\":\"no\xff\\udc00 such\"}", false, true,
       true, "", 0, "i-2", "no\xEF\xBF\xBD\xEF\xBF\xBD such"},
      // Replies nest as deep as the host file may (1000 levels), and no
      // deeper; brackets in a string, after an escaped quote, are text.
      {"1000 levels", 200,
       "{\"a\":3,\"b\":" + std::string(999, '[') + "\"\\\"[[\"" + std::string(999, ']') + "}", false, true,
       false, "", 3},
      {"1001 levels", 200, std::string(1001, '[') + std::string(1001, ']'), false, true, false,
       "invalid JSON in response body: nesting too deep"},
      {"unclosed", 200, std::string(100000, '['), false, true, false,
       "invalid JSON in response body: nesting too deep"},
      {"wrong type", 200, R"({"a":"1"})", false, true, false,
       "cannot decode response: cannot read JSON string as integer field \"a\" of an item"},
      {"body too large", 200, "[", true, true, false, "response body larger than 16 MiB"},
      {"body too large, not read", 200, "[", true, false, false, ""},
      {"error body too large", 500, "x", true, false, true,
       "Error reading response: response body larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto transport = std::make_shared<testsupport::FakeTransport>();
    rest::Response reply;
    reply.StatusCode = c.status;
    reply.Proto = "HTTP/1.1";
    reply.header["Content-Type"] = {"application/json"};
    reply.Body = c.body;
    if (c.bodyTooLarge) reply.BodyError = base::NewError(rest::BodyTooLargeText());
    transport->Reply("GET", kURL, reply);
    ScriptedItem item;
    ScriptedServiceError svc;
    rest::Request r = rest::GetRequest(kURL);
    auto [resp, err] =
        rest::Client(transport).Do(r, c.successDest ? rest::Destination::Into(item) : rest::Destination(),
                                   c.errorDest ? rest::Destination::Into(svc) : rest::Destination());
    EXPECT_EQ(err.Message(), c.err);
    ASSERT_TRUE(resp.has_value());
    EXPECT_EQ(resp->StatusCode, c.status);
    EXPECT_EQ(item.A, c.item);
    EXPECT_EQ(svc.IncidentID, c.incidentID);
    EXPECT_EQ(svc.Description, c.description);
  }
}

// A request that could not be sent comes back as the transport's error,
// with no response.
TEST(RestClientLogic, ASendingFailureHasNoResponse) {
  auto transport = std::make_shared<testsupport::FakeTransport>();
  transport->Fail("GET", kURL, base::NewError("connection refused"));
  rest::Request r = rest::GetRequest(kURL);
  auto [resp, err] = rest::Client(transport).Do(r);
  EXPECT_FALSE(resp.has_value());
  EXPECT_EQ(err.Message(), "connection refused");
}

}  // namespace
