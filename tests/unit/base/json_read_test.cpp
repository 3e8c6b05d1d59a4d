#include "base/json_read.h"

#include <gtest/gtest.h>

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
  const Case cases[] = {
      {"deep arrays", deep, "invalid JSON: nested deeper than 512 levels"},
      {"deep objects", deepObjects, "invalid JSON: nested deeper than 512 levels"},
      {"truncated", R"({"a":"b)",
       "invalid JSON: parse error at line 1, column 8: syntax error while parsing value - invalid string: "
       "missing "
       "closing quote; last read: '\"b'"},
      {"empty", "",
       "invalid JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; "
       "expected '[', '{', or a literal"},
      {"invalid UTF-8", "[\"\xff\"]",
       "invalid JSON: parse error at line 1, column 3: syntax error while parsing value - invalid string: "
       "ill-formed "
       "UTF-8 byte; last read: '\"\xff'"},
  };
  for (const auto& c : cases) {
    base::Result<nlohmann::json> r = jsonread::Parse(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().Message(), c.error) << c.name;
  }
  EXPECT_TRUE(jsonread::Parse(std::string(512, '[') + std::string(512, ']')).ok());
}

}  // namespace
