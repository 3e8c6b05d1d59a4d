#include "base/json_read.h"

#include <gtest/gtest.h>

#include "support/library_reason.h"

namespace {

TEST(JSONRead, NestingDepthCountsOutsideStrings) {
  struct Case {
    std::string text;
    size_t depth;
  };
  const Case cases[] = {
      {"1", 0},      {"[]", 1}, {R"({"a":[{"b":[]}]})", 4}, {R"(["[[[[", "\"[[[", {}])", 2},
      {"]]]][[", 2},  // not JSON; counted all the same, never below zero
  };
  for (const auto& c : cases) EXPECT_EQ(jsonread::NestingDepth(c.text), c.depth) << c.text;
}

TEST(JSONRead, HostileTextsEndInErrors) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += R"({"a":)";
    return s + "1" + std::string(100000, '}');
  }();
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The parser's own reason follows, without the tag of its exception.
  const std::string parser = "invalid JSON: ";
  const Case cases[] = {
      {"deep arrays", deep, "invalid JSON: nested deeper than 512 levels"},
      {"deep objects", deepObjects, "invalid JSON: nested deeper than 512 levels"},
      {"truncated", R"({"a":"b)", parser},
      {"empty", "", parser},
      {"invalid UTF-8", "[\"\xff\"]", parser},
  };
  for (const auto& c : cases) {
    base::Result<nlohmann::json> r = jsonread::Parse(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    const std::string message = r.error().Message();
    if (c.error == parser) {
      EXPECT_TRUE(testsupport::OursThenLibraryReason(message, parser)) << c.name << ": " << message;
      EXPECT_EQ(message.find("[json.exception"), std::string::npos) << c.name << ": " << message;
    } else {
      EXPECT_EQ(message, c.error) << c.name;
    }
  }
  EXPECT_TRUE(jsonread::Parse(std::string(512, '[') + std::string(512, ']')).ok());
}

}  // namespace
