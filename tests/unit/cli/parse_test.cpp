#include "cli/parse.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::vector<cli::FlagPtr> flags() {
  return {std::make_shared<cli::StringFlag>("cluster", ""), std::make_shared<cli::BoolFlag>("force, f", ""),
          std::make_shared<cli::StringFlag>("new-instance", "")};
}

struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string, std::less<>> values;
  std::vector<std::string> rest;
};

TEST(ParseFlags, AcceptsTheUsualSpellings) {
  const ParseCase cases[] = {
      {"double dash, separate value", {"--cluster", "c1"}, {{"cluster", "c1"}}, {}},
      {"single dash is the same flag", {"-cluster", "c1"}, {{"cluster", "c1"}}, {}},
      {"value after =", {"--cluster=c1"}, {{"cluster", "c1"}}, {}},
      {"value with = inside", {"--cluster=a=b"}, {{"cluster", "a=b"}}, {}},
      {"empty value given explicitly", {"--cluster", ""}, {{"cluster", ""}}, {}},
      {"boolean alone is true", {"--force"}, {{"force", "true"}, {"f", "true"}}, {}},
      {"short boolean name", {"-f"}, {{"force", "true"}, {"f", "true"}}, {}},
      {"boolean takes no separate value",
       {"--force", "false"},
       {{"force", "true"}, {"f", "true"}},
       {"false"}},
      {"boolean with =false", {"--force=false"}, {{"force", "false"}, {"f", "false"}}, {}},
      {"boolean with =TRUE", {"-f=TRUE"}, {{"force", "true"}, {"f", "true"}}, {}},
      {"flags and arguments interleaved", {"a", "--cluster", "c", "b"}, {{"cluster", "c"}}, {"a", "b"}},
      {"a value that looks like a flag", {"--cluster", "--force"}, {{"cluster", "--force"}}, {}},
      {"-- ends the flags", {"--cluster", "c", "--", "--force", "-x"}, {{"cluster", "c"}}, {"--force", "-x"}},
      {"a lone dash is an argument", {"-"}, {}, {"-"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = cli::ParseFlags(flags(), c.args);
    ASSERT_TRUE(r.ok()) << r.error().Message();
    EXPECT_EQ(r.value().values, c.values);
    EXPECT_EQ(r.value().args, c.rest);
    EXPECT_FALSE(r.value().help);
  }
}

TEST(ParseFlags, ErrorsNameTheFlag) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--logdna-ingestion-key", "k"}, "flag provided but not defined: -logdna-ingestion-key"},
      {{"-x=1"}, "flag provided but not defined: -x"},
      {{"--cluster"}, "flag needs an argument: -cluster"},
      {{"--force=maybe"}, "invalid boolean value \"maybe\" for -force: parse error"},
      {{"---cluster", "c"}, "bad flag syntax: ---cluster"},
      {{"--=c"}, "bad flag syntax: --=c"},
  };
  for (const auto& [args, message] : cases) {
    auto r = cli::ParseFlags(flags(), args);
    ASSERT_FALSE(r.ok()) << message;
    EXPECT_EQ(r.error().Message(), message);
  }
}

TEST(ParseFlags, HelpStopsParsingUnlessAnEarlierFlagFailed) {
  for (const char* h : {"-h", "--h", "-help", "--help"}) {
    auto r = cli::ParseFlags(flags(), {"--cluster", "c", h, "--undefined"});
    ASSERT_TRUE(r.ok()) << h;
    EXPECT_TRUE(r.value().help);
  }
  EXPECT_FALSE(cli::ParseFlags(flags(), {"--undefined", "--help"}).ok());
}

TEST(ParseBool, AcceptsTheKnownSpellingsOnly) {
  for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) {
    bool b = false;
    EXPECT_TRUE(cli::ParseBool(t, &b) && b) << t;
  }
  for (const char* f : {"0", "f", "F", "false", "FALSE", "False"}) {
    bool b = true;
    EXPECT_TRUE(cli::ParseBool(f, &b) && !b) << f;
  }
  bool b;
  for (const char* bad : {"", "yes", "tRUE", "2"}) EXPECT_FALSE(cli::ParseBool(bad, &b)) << bad;
}

}  // namespace
