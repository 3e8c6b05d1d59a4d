#include "base/json_scan.h"

#include <gtest/gtest.h>

namespace {

using jsonscan::Scope;

std::string nested(int depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

// The text read: the repaired copy, or the original up to the end.
std::string scanned(const std::string& text, Scope scope) {
  jsonscan::Scanned s = jsonscan::Scan(text, scope);
  if (s.tooDeep) return "too deep";
  return s.repaired ? *s.repaired : text.substr(0, s.end);
}

// One bound for every reader: a whole file and a reply's first value alike.
// Brackets inside strings are text, however the string escapes its quotes
// and backslashes.
TEST(JSONScan, NestingIsBoundedOutsideStrings) {
  const std::string objects999 = [] {
    std::string s;
    for (int i = 0; i < 999; ++i) s += R"({"a":)";
    return s + "[]" + std::string(999, '}');
  }();
  struct Case {
    const char* name;
    std::string text;
    bool tooDeep;
  };
  const Case cases[] = {
      {"at the bound", nested(jsonscan::kMaxDepth), false},
      {"one past the bound", nested(jsonscan::kMaxDepth + 1), true},
      {"far past the bound", std::string(200000, '['), true},
      {"objects at the bound", objects999, false},
      {"objects past the bound", "[" + objects999 + "]", true},
      {"brackets in a string", nested(999, "\"" + std::string(5000, '[') + "\""), false},
      {"after an escaped quote", nested(999, R"("\"[[[")"), false},
      {"after an escaped backslash the string ends", nested(999, R"("\\", [[)"), true},
      {"a backslash at the very end", std::string(999, '[') + "\"[\\", false},
  };
  for (const auto& c : cases) {
    for (Scope scope : {Scope::WholeText, Scope::FirstValue}) {
      jsonscan::Scanned s = jsonscan::Scan(c.text, scope);
      EXPECT_EQ(s.tooDeep, c.tooDeep) << c.name << (scope == Scope::FirstValue ? " (first value)" : "");
    }
  }
}

// Most texts need no repair: they are read where they lie.
TEST(JSONScan, ATextThatNeedsNoRepairIsNotCopied) {
  const std::string clean =
      "{\"a\": [1, -2.5e3, 0, -0.0, \"x\\\"y\\\\\", \"\\ud83d\\ude00\", \"\xC3\xA9\xE4\xB8\xAD\"], \"b\": "
      "null}";
  for (Scope scope : {Scope::WholeText, Scope::FirstValue}) {
    jsonscan::Scanned s = jsonscan::Scan(clean, scope);
    EXPECT_FALSE(s.tooDeep);
    EXPECT_FALSE(s.repaired.has_value()) << *s.repaired;
    EXPECT_EQ(s.end, clean.size());
  }
}

TEST(JSONScan, RepairsOnlyWhatNeedsIt) {
  struct Case {
    const char* name;
    std::string text;
    Scope scope;
    std::string read;
  };
  const Case cases[] = {
      {"bytes before and after a repair stay",
       "[\"ab\xff"
       "cd\", 1]",
       Scope::WholeText,
       "[\"ab\xEF\xBF\xBD"
       "cd\", 1]"},
      {"several repairs", R"({"a":"\ud800","b":1e400,"c":-0,"d":"\udc00"})", Scope::WholeText,
       R"({"a":"\ufffd","b":null,"c":-0.0,"d":"\ufffd"})"},
      {"a reply's -0 stays an integer", R"({"c":-0,"b":1e400})", Scope::FirstValue, R"({"c":-0,"b":null})"},
      // Too large or too small is decided by the value's magnitude, not by
      // its digits before the point.
      {"too large, digits after the point", R"([0.5e309,-0.9e309,0.00001e400,1e400,-2E+999,12.5e308])",
       Scope::WholeText, R"([null,null,null,null,null,null])"},
      {"too small reads as zero", R"([1e-400,0.5e-330,-1e-400,123e-400,0.0e999,1.5e308])", Scope::WholeText,
       R"([1e-400,0.5e-330,-1e-400,123e-400,0.0e999,1.5e308])"},
      {"only the first value", "{\"a\":1} {\"b\":\"\xff\"}", Scope::FirstValue, R"({"a":1})"},
      {"only the first value, repaired", "[\"\xff\"] \xff", Scope::FirstValue, "[\"\xEF\xBF\xBD\"]"},
      {"a string alone", "\"x\" [[[", Scope::FirstValue, "\"x\""},
      {"a number alone is left to the parser", "42 ]", Scope::FirstValue, "42 ]"},
      {"text that is not JSON is left to the parser", "<html>\xff</html>", Scope::WholeText,
       "<html>\xff</html>"},
  };
  for (const auto& c : cases) EXPECT_EQ(scanned(c.text, c.scope), c.read) << c.name;
}

// One pass over the text, whatever it holds: long runs of what a scanner
// treats specially end without recursion or quadratic work.
TEST(JSONScan, HostileTextsEndInOnePass) {
  const size_t n = size_t{4} << 20;
  EXPECT_TRUE(jsonscan::Scan(std::string(n, '['), Scope::WholeText).tooDeep);
  EXPECT_EQ(scanned("\"" + std::string(n, '\\') + "\"", Scope::WholeText).size(), n + 2);
  std::string invalid = scanned("\"" + std::string(n, '\xff') + "\"", Scope::WholeText);
  EXPECT_EQ(invalid.size(), 3 * n + 2);
  std::string surrogates;
  for (size_t i = 0; i < n / 6; ++i) surrogates += "\\ud800";
  EXPECT_EQ(scanned("[\"" + surrogates + "\"]", Scope::WholeText).size(), surrogates.size() + 4);
}

}  // namespace
