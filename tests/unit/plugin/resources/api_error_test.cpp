/*
 * Checks how an error reply's JSON body becomes a resources::APIError. decodeInto parses the
 * body's first JSON value and fills a record. decode wraps that record in a base::Err, so a test
 * can check both the error's type and its message. The cases cover the message with and without a
 * recovery hint, a round trip through the eight flat keys, and bodies that must come back as plain
 * errors rather than as an APIError.
 */
#include "plugin/resources/api_error.h"

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "sdk/rest/client.h"

namespace {

// Reads an error reply's body into an APIError, as a request's error
// destination does.
base::Err decodeInto(const std::string& body, resources::APIError& e) {
  // Only the first JSON value of the body is parsed. A parse failure is returned unchanged, so
  // FromJSON never sees a body that did not parse.
  base::Result<nlohmann::json> j = rest::ParseFirstJSONValue(body);
  return j.ok() ? resources::FromJSON(j.value(), e) : j.error();
}

// Returns either the decode failure or a base::Err wrapping the shared APIError; callers tell the
// two apart with As<resources::APIError>().
base::Err decode(const std::string& body) {
  auto e = std::make_shared<resources::APIError>();
  // A failed decode is passed through, and the record built above is dropped.
  if (base::Err err = decodeInto(body, *e)) return err;
  return base::Err(e);
}

// The message is the description, the code in parentheses, a blank line, the recovery CLI hint on
// its own line when it is not empty, then the incident ID. The type and the other keys never
// appear. Keys inside a nested object are not read, so that case gives the all-empty form.
TEST(APIError, TextFormsFollowTheRecoveryHint) {
  struct Case {
    const char* name;
    std::string body, text;
  };
  const Case cases[] = {
      {"four keys", R"({"incidentID":"I","code":"C","description":"D","type":"T"})",
       "D (C)\n\nIncident ID: I"},
      {"empty hint", R"({"incidentID":"I","code":"C","description":"D","type":"T","recoveryCLI":""})",
       "D (C)\n\nIncident ID: I"},
      {"hint", R"({"incidentID":"I","code":"C","description":"D","recoveryCLI":"Run 'nimbracloud login'."})",
       "D (C)\n\nRun 'nimbracloud login'.\nIncident ID: I"},
      {"only other fields", R"({"incidentID":"I","recoveryUI":"U","terseDescription":"T","data":"x"})",
       " ()\n\nIncident ID: I"},
      {"all empty", R"({"incidentID":"","code":"","description":"","type":""})", " ()\n\nIncident ID: "},
      {"keys in a nested object", R"({"error":{"incidentID":"I","code":"C","description":"D"}})",
       " ()\n\nIncident ID: "},
  };
  for (const auto& c : cases) {
    base::Err err = decode(c.body);
    // Stops at the first case that decoded to something other than an APIError and prints that
    // error's message.
    ASSERT_TRUE(err.As<resources::APIError>()) << c.name << ": " << err.Message();
    EXPECT_EQ(err.Message(), c.text) << c.name;
  }
}

TEST(APIError, ReadsAndWritesTheEightFlatKeys) {
  const std::string body =
      R"({"incidentID":"I","code":"C","description":"D","type":"T","recoveryCLI":"R","recoveryUI":"U",)"
      R"("terseDescription":"S","data":"X"})";
  resources::APIError e;
  ASSERT_FALSE(decodeInto(body, e));
  // Re-encoding must reproduce the body byte for byte, which fixes the written key order.
  EXPECT_EQ(jsontext::MarshalCompact(resources::ToJSON(e)), body);
  // Joining the fields in member order checks that each key landed in its own field: incidentID in
  // ReqID, code in ID, description in Err and terseDescription in TerseErr.
  EXPECT_EQ(e.ReqID + e.ID + e.Err + e.Type + e.RecoveryCLI + e.RecoveryUI + e.TerseErr + e.Data, "ICDTRUSX");

  resources::APIError sparse;
  ASSERT_FALSE(decodeInto(R"({"code":"C"})", sparse));
  // A sparse record still writes five keys, with empty values, but leaves out recoveryCLI,
  // recoveryUI and terseDescription when they are empty.
  EXPECT_EQ(jsontext::MarshalCompact(resources::ToJSON(sparse)),
            R"({"incidentID":"","code":"C","description":"","type":"","data":""})");
  // DetailedText prints the record's nested structure with every field, including the empty ones.
  EXPECT_EQ(
      sparse.DetailedText(),
      R"(&resources.APIError{ErrorResponse:errors.ErrorResponse{ReqID:"", userError:errors.userError{ID:"C", )"
      R"(Err:"", Type:"", RecoveryCLI:"", RecoveryUI:"", TerseErr:""}}, Data:""})");
}

// A wrong JSON type for a field, a body that is not an object, text that is not JSON, and nesting
// 100000 levels deep must each give an ordinary error with exactly this message.
TEST(APIError, HostileBodiesGiveErrorsNotAPIErrors) {
  struct Case {
    std::string body, error;
  };
  const Case cases[] = {
      {R"({"incidentID":7})", "cannot read JSON number as text field \"incidentID\" of ErrorResponse"},
      {R"({"data":[]})", "cannot read JSON array as text field \"data\" of APIError"},
      {R"(["incidentID"])", "cannot read JSON array as ErrorResponse"},
      {"Internal Server Error", "invalid JSON in response body at byte 1"},
      {std::string(100000, '{'), "invalid JSON in response body: nesting too deep"},
  };
  for (const auto& c : cases) {
    base::Err err = decode(c.body);
    EXPECT_FALSE(err.As<resources::APIError>()) << c.body;
    EXPECT_EQ(err.Message(), c.error);
  }
}

}  // namespace
