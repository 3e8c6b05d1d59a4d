/*
 * Tests for base::ParseInteger and base::ParseBool. ParseInteger takes at most one sign followed
 * by ASCII digits that fit in int64, and gives nullopt for anything else. ParseBool accepts
 * exactly six spellings for each value.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseInteger, OptionalSignThenDigitsOnly) {
  // Leading zeros are allowed and "-0" is 0. The accepted range is exactly INT64_MIN to INT64_MAX.
  // Whitespace, hex prefixes, exponents and non-ASCII digits all fail.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-1", -1},
      {"-0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},  // one beyond 64 bits
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"-+5", std::nullopt},
      {"--5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5x", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"١", std::nullopt},  // a digit of another script
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(base::ParseInteger(text), want) << '"' << text << '"';
}

TEST(ParseBool, TheSixWordsOfEachValue) {
  // Only lower-case, upper-case and capitalized forms count, so "tRUE" fails. Surrounding spaces
  // and other digits also fail.
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"1", true},
      {"t", true},
      {"T", true},
      {"true", true},
      {"TRUE", true},
      {"True", true},
      {"0", false},
      {"f", false},
      {"F", false},
      {"false", false},
      {"FALSE", false},
      {"False", false},
      {"", std::nullopt},
      {"tRUE", std::nullopt},
      {"yes", std::nullopt},
      {"2", std::nullopt},
      {" true", std::nullopt},
      {"true ", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(base::ParseBool(text), want) << '"' << text << '"';
}

}  // namespace
