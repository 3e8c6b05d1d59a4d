#include "errors/errors.h"

#include <gtest/gtest.h>

#include "base/json_text.h"

namespace {

TEST(ErrorResponse, WritesRequiredKeysAndOptionalOnesWhenSet) {
  errors::ErrorResponse e;
  e.ReqID = "I";
  e.ID = "C";
  EXPECT_EQ(jsontext::MarshalCompact(errors::ToJSON(e)),
            R"({"incidentID":"I","code":"C","description":"","type":""})");
  e.TerseErr = "t";
  e.RecoveryCLI = "r";
  EXPECT_EQ(
      jsontext::MarshalCompact(errors::ToJSON(e)),
      R"({"incidentID":"I","code":"C","description":"","type":"","recoveryCLI":"r","terseDescription":"t"})");

  errors::ErrorResponse back;
  ASSERT_FALSE(errors::FromJSON(nlohmann::json::parse(jsontext::MarshalCompact(errors::ToJSON(e))), back));
  EXPECT_EQ(jsontext::MarshalCompact(errors::ToJSON(back)), jsontext::MarshalCompact(errors::ToJSON(e)));
}

}  // namespace
