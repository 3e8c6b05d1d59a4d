#include "base/json_text.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(JSONText, ObjectsAreIndentedWithKeysInByteOrder) {
  json v = json::parse(R"({"b": 1, "B": [true, null, "x"], "a": {}, "_": [], "\u00e4": {"z": 1, "y": 2}})");
  EXPECT_EQ(jsontext::Marshal(v),
            "{\n"
            "  \"B\": [\n"
            "    true,\n"
            "    null,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"_\": [],\n"
            "  \"a\": {},\n"
            "  \"b\": 1,\n"
            "  \"\xc3\xa4\": {\n"
            "    \"y\": 2,\n"
            "    \"z\": 1\n"
            "  }\n"
            "}");
  EXPECT_EQ(jsontext::Marshal(json::object()), "{}");
}

TEST(JSONText, OrderedRecordsKeepTheirFieldOrder) {
  ordered_json v = ordered_json::object();
  v["Zeta"] = "";
  v["Alpha"] = false;
  EXPECT_EQ(jsontext::Marshal(v), "{\n  \"Zeta\": \"\",\n  \"Alpha\": false\n}");
  v["List"] = ordered_json::array({1, "<&>", ordered_json::array(), nullptr});
  EXPECT_EQ(jsontext::MarshalCompact(v),
            R"({"Zeta":"","Alpha":false,"List":[1,"\u003c\u0026\u003e",[],null]})");
}

TEST(JSONText, StringsAreEscapedLikeTheHost) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x01\x1f\b\f", 4), R"("\u0001\u001f\u0008\u000c")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      // Invalid UTF-8: a lone continuation byte, a truncated sequence, an
      // overlong form and an encoded surrogate each become U+FFFD per byte.
      {"a\x80z", R"("a\ufffdz")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsontext::Quote(c.in), c.out) << c.in;
}

TEST(JSONText, NumbersAreShortestRoundTrip) {
  struct Case {
    double in;
    const char* json;
    const char* plain;
  };
  const Case cases[] = {
      {3, "3", "3"},
      {2.5, "2.5", "2.5"},
      {0.1, "0.1", "0.1"},
      {-0.0, "-0", "-0"},
      {1.0 / 3, "0.3333333333333333", "0.3333333333333333"},
      {123456789012, "123456789012", "123456789012"},
      {1e20, "100000000000000000000", "100000000000000000000"},
      {1e21, "1e+21", "1000000000000000000000"},
      {1.5e300, "1.5e+300", nullptr},
      {0.000001, "0.000001", "0.000001"},
      {1e-7, "1e-7", "0.0000001"},
      {1.25e-10, "1.25e-10", "0.000000000125"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsontext::FormatJSONFloat(c.in), c.json);
    if (c.plain) {
      EXPECT_EQ(jsontext::FormatPlainFloat(c.in), c.plain);
    }
  }
  // Whole numbers read from a file stay exact, however large.
  EXPECT_EQ(jsontext::Marshal(json::parse("[21600000000000, -7, 18446744073709551615, 2.50]")),
            "[\n  21600000000000,\n  -7,\n  18446744073709551615,\n  2.5\n]");
}

TEST(JSONText, ParseRejectsWhatIsNotJSON) {
  EXPECT_TRUE(jsontext::Parse(R"({"a": [1, 2]})").has_value());
  EXPECT_TRUE(jsontext::Parse("[]").has_value());
  for (const char* bad : {"", "{", "not json", "{\"a\": 1} trailing", "{'a': 1}"}) {
    EXPECT_FALSE(jsontext::Parse(bad).has_value()) << bad;
  }
}

}  // namespace
