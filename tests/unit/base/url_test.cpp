#include "base/url.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace {

TEST(QueryEscape, KeepsUnreservedAndEscapesTheRest) {
  EXPECT_EQ(url::QueryEscape("aZ09-_.~"), "aZ09-_.~");
  EXPECT_EQ(url::QueryEscape("a b&c=d/e?f+g%"), "a+b%26c%3Dd%2Fe%3Ff%2Bg%25");
  EXPECT_EQ(url::QueryEscape("\xc3\xa9\x01"), "%C3%A9%01");
}

TEST(PathEscape, KeepsWhatAPathHoldsAndEscapesTheRest) {
  EXPECT_EQ(url::PathEscape("v2/a-b_c.d~e!$&'()*+,;=:@"), "v2/a-b_c.d~e!$&'()*+,;=:@");
  EXPECT_EQ(url::PathEscape("a b?c#d%e\xc3\xa9\x7f"), "a%20b%3Fc%23d%25e%C3%A9%7F");
}

TEST(PercentDecode, DecodesWellFormedEscapesOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"p%40ss%2fw", "p@ss/w"}, {"a+b", "a+b"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz%41", "%zzA"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url::PercentDecode(c.in), c.want) << c.in;
}

TEST(ParseQuery, DecodesAndDropsMalformedPairs) {
  url::Values v = url::ParseQuery("b=1&a=x+y&b=2&bad=%zz&semi=1;2&&empty=&novalue");
  url::Values want = {{"a", {"x y"}}, {"b", {"1", "2"}}, {"empty", {""}}, {"novalue", {""}}};
  EXPECT_EQ(v, want);
}

TEST(Encode, SortsNamesAndKeepsValueOrder) {
  url::Values v = {{"refresh_token", {"r/1"}}, {"grant_type", {"refresh_token"}}, {"b", {"2", "1"}}};
  EXPECT_EQ(url::Encode(v), "b=2&b=1&grant_type=refresh_token&refresh_token=r%2F1");
}

TEST(Redacted, MasksThePasswordOfTheUserInformationOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"http://user:secret@host/p?password=x#f", "http://user:***@host/p?password=x#f"},
      {"https://u:p%40ss:w@127.0.0.1:8443", "https://u:***@127.0.0.1:8443"},
      {"http://:secret@host/", "http://:***@host/"},
      {"http://user@host/a:b@c", "http://user@host/a:b@c"},
      {"http://user:@host/", "http://user:@host/"},
      {"http://host:80/x", "http://host:80/x"},
      {"no url at all: a:b@c", "no url at all: a:b@c"},
      // Not a URL the parser takes, still masked.
      {"http://user:se cret\x01@host/", "http://user:***@host/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url::Redacted(c.in, "***"), c.want) << c.in;
  }
  EXPECT_EQ(url::Password("http://u:p%40ss:w@h/"), "p%40ss:w");
}

TEST(ParseURL, SplitsAndReassembles) {
  struct Case {
    const char* in;
    const char* host;
    const char* requestURI;
  };
  const Case cases[] = {
      {"https://h.example:8443/a/b?x=1#frag", "h.example:8443", "/a/b?x=1"},
      {"http://127.0.0.1:80", "127.0.0.1:80", "/"},
      {"http://[::1]:9/p?", "[::1]:9", "/p?"},
      {"http://user:pw@h/p", "h", "/p"},
      {"/relative?q=1", "", "/relative?q=1"},
  };
  for (const auto& c : cases) {
    base::Result<url::URL> u = url::Parse(c.in);
    ASSERT_TRUE(u.ok()) << c.in << ": " << u.error().Message();
    EXPECT_EQ(u.value().Host, c.host) << c.in;
    EXPECT_EQ(u.value().RequestURI(), c.requestURI) << c.in;
    EXPECT_EQ(u.value().String(), c.in) << c.in;
  }
  EXPECT_EQ(url::Parse("http://[::1]:9/").value().Hostname(), "::1");
  EXPECT_EQ(url::Parse("http://[::1]:9/").value().Port(), "9");
  EXPECT_EQ(url::Parse("http://h:65535/").value().PortNumber(80), 65535);
  EXPECT_EQ(url::Parse("http://h:00443/").value().PortNumber(80), 443);
  EXPECT_EQ(url::Parse("http://h:/").value().PortNumber(80), 80);
  EXPECT_EQ(url::Parse("http://h/").value().PortNumber(443), 443);
}

TEST(ParseURL, RejectsMalformedText) {
  struct Case {
    const char* in;
    const char* why;
  };
  const Case cases[] = {
      {"http://h/a\nb", "invalid control character in URL"},
      {"://h", "missing protocol scheme"},
      {"http://h:8x/", "invalid port"},
      {"http://h:0/", "port out of range (1 to 65535)"},
      {"http://h:65536/", "port out of range (1 to 65535)"},
      {"http://h:70000/", "port out of range (1 to 65535)"},
      {"https://[::1]:99999999999999999999999/", "port out of range (1 to 65535)"},
      {"http://h/%zz", "invalid URL escape in path"},
      {"http://[::1/", "missing ']' in host"},
  };
  for (const auto& c : cases) {
    base::Result<url::URL> u = url::Parse(c.in);
    ASSERT_FALSE(u.ok()) << c.in;
    EXPECT_EQ(u.error().Message(),
              "cannot parse URL (" + std::to_string(std::string_view(c.in).size()) + " bytes): " + c.why);
  }
}

TEST(Base64, StandardAlphabetWithPadding) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"nimbra:nimbra", "bmltYnJhOm5pbWJyYQ=="},
                        {"\xff\xfe", "//4="}};
  for (const auto& c : cases) EXPECT_EQ(base64::StdEncode(c.in), c.out) << c.in;
}

TEST(Base64, URLAlphabetRoundTripsWithoutFill) {
  for (std::string data : {"", "f", "fo", "foo", "\xff\xfe\xfd\xfc"}) {
    EXPECT_EQ(base64::URLDecode(base64::URLEncode(data)), data);
  }
  EXPECT_EQ(base64::URLDecode("_-8"), "\xff\xef");
  EXPECT_EQ(base64::URLDecode("Zg=="), std::nullopt);   // fill is the caller's to strip
  EXPECT_EQ(base64::URLDecode("Zm9v/"), std::nullopt);  // "/" is not in the alphabet, and 5 chars
  EXPECT_EQ(base64::URLDecode("Z"), std::nullopt);      // no encoding is one character long
  EXPECT_EQ(base64::URLDecode("ab+c"), std::nullopt);
}

}  // namespace
