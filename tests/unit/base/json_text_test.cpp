/*
 * Tests for jsontext's writers and parsers. Marshal indents by two spaces per level and writes a
 * plain json object's keys in byte order, while ordered_json keeps insertion order; MarshalCompact
 * writes everything on one line. Quote escapes HTML-sensitive characters and line separators, and
 * writes each byte of invalid UTF-8 as U+FFFD. Parse is strict. ParseLenient repairs bad bytes,
 * lone surrogates and out-of-range numbers, and refuses nesting past kMaxDepth before parsing.
 * ParseFirstLenient reads only a reply's first value.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(JSONText, ObjectsAreIndentedWithKeysInByteOrder) {
  // Byte order puts 'B' (0x42) before '_' (0x5F), then 'a' and 'b', and the two-byte ä (0xC3 0xA4)
  // last. Empty containers stay on one line as [] and {}.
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
  // An empty object at the top level is also written without a line break.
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
  // FormatJSONFloat writes plain digits below 1e21 and from 0.000001 upward, and an exponent
  // outside that range. FormatPlainFloat never uses an exponent. The 1.5e300 case has no plain
  // form to check.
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
  // Empty input, truncated input, non-JSON text, trailing text and single-quoted keys are all
  // rejected.
  for (const char* bad : {"", "{", "not json", "{\"a\": 1} trailing", "{'a': 1}"}) {
    EXPECT_FALSE(jsontext::Parse(bad).has_value()) << bad;
  }
}

}  // namespace

namespace {

// Text the host (or a damaged disk) may leave: every readable value is kept.
TEST(JSONText, LenientParseKeepsEveryReadableValue) {
  // The results are converted to ordered_json from json, whose keys are already byte-sorted, so
  // "l" is written before "n".
  struct Case {
    const char* name;
    std::string in;
    std::string written;  // the value written back compactly
  };
  // Numbers below a double's range read as zero and keep their sign (-1e-400 becomes -0).
  // 123456789012345678901 exceeds uint64 and becomes a double written with its shortest digits,
  // while 18446744073709551615 stays an exact integer.
  const Case cases[] = {
      {"invalid byte",
       "{\"n\": \"a\xff"
       "b\", \"l\": \"fr_FR\"}",
       "{\"l\":\"fr_FR\",\"n\":\"a\xEF\xBF\xBD"
       "b\"}"},
      {"truncated sequence", "[\"\xE2\x82\"]", "[\"\xEF\xBF\xBD\xEF\xBF\xBD\"]"},
      {"lone high surrogate", R"(["\ud800"])", "[\"\xEF\xBF\xBD\"]"},
      {"high then no low", R"(["\ud800\u0041"])",
       "[\"\xEF\xBF\xBD"
       "A\"]"},
      {"lone low surrogate", R"(["\udc00x"])", "[\"\xEF\xBF\xBDx\"]"},
      {"pair", R"(["\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\"]"},
      {"escaped backslash before u", R"(["\\ud800"])", R"(["\\ud800"])"},
      {"number beyond a double", R"({"a": 1e400, "b": -2E+999, "c": 2})", R"({"a":null,"b":null,"c":2})"},
      {"beyond a double with its digits after the point",
       R"({"a": 0.5e309, "b": -0.9e309, "c": 0.00001e400, "d": 2})", R"({"a":null,"b":null,"c":null,"d":2})"},
      {"number below a double", R"([1e-400, 0.0e999, 123e-400, 0.5e-330, -1e-400])", "[0,0,0,0,-0]"},
      {"negative zero", R"([-0, -0.0, 0])", "[-0,-0,0]"},
      {"large numbers", R"([1e23, 123456789012345678901, 18446744073709551615])",
       "[1e+23,123456789012345680000,18446744073709551615]"},
      {"strings are not scanned as values", R"({"s": "-0 1e400 [[[ {"})", R"({"s":"-0 1e400 [[[ {"})"},
  };
  for (const Case& c : cases) {
    base::Result<json> v = jsontext::ParseLenient(c.in);
    ASSERT_TRUE(v.ok()) << c.name << ": " << v.error().Message();
    EXPECT_EQ(jsontext::MarshalCompact(nlohmann::ordered_json(v.value())), c.written) << c.name;
  }
}

TEST(JSONText, NestingBeyondTheBoundIsRefusedBeforeParsing) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Exactly kMaxDepth levels parse. Both one more level and 200000 levels fail with a NestingError
  // whose message names 1000 levels.
  EXPECT_TRUE(jsontext::ParseLenient(nested(jsontext::kMaxDepth)).ok());
  for (int depth : {jsontext::kMaxDepth + 1, 200000}) {
    base::Result<json> v = jsontext::ParseLenient(nested(depth));
    ASSERT_FALSE(v.ok()) << depth;
    EXPECT_NE(v.error().As<jsontext::NestingError>(), nullptr) << v.error().Message();
    EXPECT_EQ(v.error().Message(), "nested deeper than 1000 levels");
  }
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(jsontext::ParseLenient("[\"" + std::string(5000, '[') + "\"]").ok());
}

// A reply is read like a file, but only its first value, and -0 stays the
// integer a record's integer field reads.
TEST(JSONText, FirstValueOfAReplyKeepsEveryReadableValue) {
  struct Case {
    const char* name;
    std::string in;
    // An empty expectation marks a case that must fail with a SyntaxError.
    std::string written;  // the value written back compactly; empty: an error
  };
  // Text after the first value is never read, even when it holds invalid bytes and deep nesting. A
  // reply's -0 stays integer 0 rather than becoming the double -0.
  const Case cases[] = {
      {"invalid byte in one record", "[{\"n\":\"a\xff\"},{\"n\":\"b\"}]",
       "[{\"n\":\"a\xEF\xBF\xBD\"},{\"n\":\"b\"}]"},
      {"lone surrogate in one record", R"([{"n":"\ud800"},{"n":"b"}])",
       "[{\"n\":\"\xEF\xBF\xBD\"},{\"n\":\"b\"}]"},
      {"number beyond a double", R"({"n":"a","x":1e400})", R"({"n":"a","x":null})"},
      {"beyond a double, first digit after the point", R"({"a":0.5e309,"b":2})", R"({"a":null,"b":2})"},
      {"negative zero stays an integer", R"({"exp":-0})", R"({"exp":0})"},
      {"what follows is not read", "{\"a\":1} {\"b\":\"\xff\" " + std::string(5000, '['), R"({"a":1})"},
      {"a string alone", "\"x\xffy\" trailing", "\"x\xEF\xBF\xBDy\""},
      {"a number alone", "42 ]", "42"},
      {"not JSON", "<html>", ""},
      {"cut short", "[{\"n\":\"a", ""},
  };
  for (const Case& c : cases) {
    base::Result<json> v = jsontext::ParseFirstLenient(c.in);
    if (c.written.empty()) {
      ASSERT_FALSE(v.ok()) << c.name;
      EXPECT_NE(v.error().As<jsontext::SyntaxError>(), nullptr) << c.name << ": " << v.error().Message();
      continue;
    }
    ASSERT_TRUE(v.ok()) << c.name << ": " << v.error().Message();
    EXPECT_EQ(jsontext::MarshalCompact(ordered_json(v.value())), c.written) << c.name;
  }
  // is_number_integer confirms that the reply's -0 stays an integer, which is what an Int64 field
  // can take.
  EXPECT_TRUE(jsontext::ParseFirstLenient(R"({"exp":-0})").value()["exp"].is_number_integer());
  // The byte position in the message counts from 1, so a bad first byte is "byte 1".
  EXPECT_EQ(jsontext::ParseFirstLenient("<").error().Message(), "not valid JSON at byte 1");
}

TEST(JSONText, PlainNumbersUseTheShortestDigits) {
  const std::pair<double, const char*> cases[] = {
      {1e23, "100000000000000000000000"},
      {1.2345678901234567e20, "123456789012345670000"},
      {-1.5, "-1.5"},
      {123.456, "123.456"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(jsontext::FormatPlainFloat(in), want) << in;
  // 5e-324 is the smallest double; its plain form has 323 zeros after the point and then 5.
  EXPECT_EQ(jsontext::FormatPlainFloat(5e-324), "0." + std::string(323, '0') + "5");
  // 1.2345678901234567e20 is below 1e21, so the JSON form is plain digits padded with zeros.
  EXPECT_EQ(jsontext::FormatJSONFloat(1.2345678901234567e20), "123456789012345670000");
}

}  // namespace

namespace {

// The writer keeps open containers on a stack of its own: a value nested
// deeper than any call stack still comes out whole.
TEST(JSONText, WriterFollowsAnyNestingDepth) {
  // 200000 levels, far past the reading bound, to check that the writer does not recurse.
  constexpr int kDepth = 200000;
  ordered_json v = ordered_json::array();
  // Each pass moves the value built so far into a new object under "k", so v ends as kDepth
  // objects wrapped around one empty array.
  for (int i = 0; i < kDepth; ++i) {
    ordered_json outer = ordered_json::object();
    outer["k"] = std::move(v);
    v = std::move(outer);
  }
  std::string want;
  for (int i = 0; i < kDepth; ++i) want += "{\"k\":";
  want += "[]" + std::string(kDepth, '}');
  EXPECT_EQ(jsontext::MarshalCompact(v), want);
  EXPECT_EQ(jsontext::Marshal(json::parse(R"({"a": [1, {"b": []}, {}], "c": {"d": null}})")), R"({
  "a": [
    1,
    {
      "b": []
    },
    {}
  ],
  "c": {
    "d": null
  }
})");
}

}  // namespace
