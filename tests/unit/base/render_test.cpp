/*
 * Tests for render, which formats a span of render::Value with verbs such as %s, %d, %v and %#v.
 * format wraps its arguments as Values for Sprintf. A type with a RenderValue(const T&, bool)
 * overload, such as point, prints its short form for %v and its detailed form for %#v. Errors
 * print their Message, and an empty Err prints <nil>. Mismatched verbs and arguments come out as
 * %!-marked text. Sprint, Sprintln, FormatFloat and Quote are checked as well.
 */
#include "base/render.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using render::Value;

struct point {
  int x, y;
};
// detailed is true for %#v, as the "{1 2} / main.point{x:1, y:2}" case shows.
std::string RenderValue(const point& p, bool detailed) {
  return detailed ? "main.point{x:" + std::to_string(p.x) + ", y:" + std::to_string(p.y) + "}"
                  : "{" + std::to_string(p.x) + " " + std::to_string(p.y) + "}";
}

// An error with a fixed message, used for the %v, %s and %#v cases on errors.
class fixedError : public base::Error {
 public:
  std::string Message() const override { return "it broke"; }
};

template <class... A>
std::string format(std::string_view fmtText, const A&... a) {
  // With no arguments, as in format("100%%"), this is an empty array.
  const std::array<Value, sizeof...(A)> v{Value(a)...};
  return render::Sprintf(fmtText, v);
}

TEST(Render, FormatVerbs) {
  base::Err err = base::Make<fixedError>();
  base::Err none;
  std::string percent = "100%d %s";
  point p{1, 2};
  struct Case {
    std::string got, want;
  };
  // %.0f rounds halves to even, so 2.5 gives 2 and 3.5 gives 4. 1.005 is stored as a double just
  // below 1.005, so %.2f gives 1.00. Unused arguments are listed after EXTRA as type=value pairs.
  const Case cases[] = {
      {format("serviceType=%s, cluster=%s \n", "logging", std::string("c1")),
       "serviceType=logging, cluster=c1 \n"},
      {format("%d|%d|%d", 42, -7, 18446744073709551615ull), "42|-7|18446744073709551615"},
      {format("%v %v %v %v", true, 3, 2.5, "x"), "true 3 2.5 x"},
      {format("%v|%s|%v", err, err, none), "it broke|it broke|<nil>"},
      {format("%#v|%#v|%#v", "a\"b\n", 5, false), "\"a\\\"b\\n\"|5|false"},
      {format("%#v", err), "&(anonymous namespace)::fixedError{\"it broke\"}"},
      {format("%v / %#v", p, p), "{1 2} / main.point{x:1, y:2}"},
      // Rounded to a whole number, halves to even as printf does.
      {format("%.0fms %.0f %.0f %.0f", 1234.567, 2.5, 3.5, 0.49), "1235ms 2 4 0"},
      {format("%.2f|%f", 1.005, 1.0), "1.00|1.000000"},
      {format("%.0f", std::numeric_limits<double>::infinity()), "+Inf"},
      // A value is never taken for a format.
      {format("%s", percent), "100%d %s"},
      {format("100%%"), "100%"},
      {format("%5d|%-5s|%05d|%.2s", 42, "ab", -42, "xyz"), "   42|ab   |-0042|xy"},
      // Mismatches are shown, never skipped or crashed on.
      {format("%s %s", "one"), "one %!s(MISSING)"},
      {format("%s", "one", 2, "three"), "one%!(EXTRA int=2, string=three)"},
      {format("%d", "abc"), "%!d(string=abc)"},
      {format("%s", 5), "%!s(int=5)"},
      {format("%z", 1.5), "%!z(float64=1.5)"},
      {format("%s", nullptr), "%!s(<nil>)"},
      {format("trailing %"), "trailing %!(NOVERB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Render, PrintSpacesOnlyBetweenNonTexts) {
  const std::array<Value, 6> v{Value("a"), Value("b"), Value(1), Value(2), Value("c"), Value(true)};
  // Sprint adds a space only between two adjacent operands that are both non-strings, which gives
  // "b1" and "2c" but "1 2". Sprintln separates every operand and ends with a newline, so an empty
  // span gives "\n".
  EXPECT_EQ(render::Sprint(v), "ab1 2ctrue");
  EXPECT_EQ(render::Sprintln(v), "a b 1 2 c true\n");
  EXPECT_EQ(render::Sprint(std::span<const Value>()), "");
  EXPECT_EQ(render::Sprintln(std::span<const Value>()), "\n");
}

TEST(Render, FloatsInTheirShortestForm) {
  struct Case {
    double in;
    const char* out;
  };
  // 123456 stays plain while 1e6 and 1234567 switch to an exponent with at least two digits.
  // 0.0001 stays plain, but 0.00001 is written 1e-05.
  const Case cases[] = {
      {0, "0"},           {2.5, "2.5"},          {0.1, "0.1"},
      {123456, "123456"}, {1e6, "1e+06"},        {1234567, "1.234567e+06"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"},    {-3.25, "-3.25"},
      {1e21, "1e+21"},    {std::nan(""), "NaN"}, {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(render::FormatFloat(c.in), c.out) << c.in;
}

TEST(Render, QuoteEscapesControlsAndInvalidBytes) {
  struct Case {
    std::string in, out;
  };
  // Controls, 0x7f and each byte of invalid UTF-8, including an encoded surrogate, are written as
  // separate \x escapes. Valid multi-byte characters pass through.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"tab\there\r\n", "\"tab\\there\\r\\n\""},
      {std::string("\x00\x1f\x7f", 3), "\"\\x00\\x1f\\x7f\""},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"a\xff"
       "b\xc3",
       "\"a\\xffb\\xc3\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(render::Quote(c.in), c.out);
}

}  // namespace
