#include "sdk/trace/sanitize.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "sdk/trace/trace.h"

namespace {

const std::string M(trace::MaskText);

TEST(Sanitize, MasksCredentials) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"authorization header", "GET /p HTTP/1.1\r\nAuthorization: Bearer eyJ.a.b\r\nAccept: */*\r\n\r\n",
       "GET /p HTTP/1.1\r\nAuthorization: " + M + "\nAccept: */*\r\n\r\n"},
      {"x-auth headers", "X-Auth-Refresh-Token: rt\nX-Auth-Resource-Account: acc\nX-Region: nb-south",
       "X-Auth-Refresh-Token: " + M + "\nX-Auth-Resource-Account: " + M + "\nX-Region: nb-south"},
      {"lower-case names stay", "authorization: Bearer t\nx-auth-refresh-token: rt",
       "authorization: Bearer t\nx-auth-refresh-token: rt"},
      {"name not at a line start", "Via: Authorization: x", "Via: Authorization: x"},
      {"form body", "grant_type=refresh_token&refresh_token=abc.def&response_type=cloud_iam",
       "grant_type=refresh_token&refresh_token=" + M + "&response_type=cloud_iam"},
      {"query, any letter case", "/p?PassCode=1234&APIKEY=k&x=1",
       "/p?PassCode=" + M + "&APIKEY=" + M + "&x=1"},
      {"cookie masks to the end of the text", "Cookie: token=abc\r\nAccept: */*\r\n\r\n",
       "Cookie: token=" + M},
      {"json keys",
       R"({"access_token":"a.b.c","refresh_token": "r","ims_token":"i","tokenExpiry":"1","token_type":"Bearer"})",
       R"({"access_token":")" + M + R"(","refresh_token":")" + M + R"(","ims_token":")" + M +
           R"(","tokenExpiry":")" + M + R"(","token_type":"Bearer"})"},
      {"json value runs to the last quote before a comma", R"({"Password":"a"b"c","n":"v"})",
       R"({"Password":")" + M + R"(","n":"v"})"},
      {"json value holding a comma", R"({"password":"a,b","n":"v"})",
       R"({"password":")" + M + R"(","n":"v"})"},
      {"json value holding an escaped quote and a comma", R"({"apikey":"k\",x","n":"v"})",
       R"({"apikey":")" + M + R"(","n":"v"})"},
      {"json key with blanks before its colon", "{\"access_token\" : \"s3cret\", \"n\":1}",
       R"({"access_token":")" + M + R"(", "n":1})"},
      {"json without a comma after the value", R"({"apikey":"k"})", R"({"apikey":")" + M + R"("})"},
      {"a stray quote before a key", R"("a token, "access_token": "s3cret"})",
       R"("a token, "access_token":")" + M + R"("})"},
      {"a key after a key", R"({"token": "access_token": "s3cret"})", R"({"token":")" + M + R"("})"},
      {"non-string json value stays", R"({"token": 5, "x": "y"})", R"({"token": 5, "x": "y"})"},
      {"invalid UTF-8 inside a value is masked too",
       "token=ab\xff\xfe"
       "cd&x=1",
       "token=" + M + "&x=1"},
      {"nothing to mask", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", "GET / HTTP/1.1\r\nHost: h\r\n\r\n"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trace::Sanitize(c.in), c.out) << c.name;
}

TEST(Sanitize, LargeInputsAreHandledWhole) {
  // 1 MiB in the shapes the patterns scan furthest: one long header value,
  // many short form values, and a JSON value without a comma after it.
  std::string header = "Authorization: Bearer " + std::string(1 << 20, 'a') + "\nX: y";
  EXPECT_EQ(trace::Sanitize(header), "Authorization: " + std::string(trace::MaskText) + "\nX: y");

  std::string form, masked;
  for (int i = 0; form.size() < (1 << 20); ++i) {
    form += "token=secret&";
    masked += "token=" + std::string(trace::MaskText) + "&";
  }
  EXPECT_EQ(trace::Sanitize(form), masked);

  std::string json = R"({"token":")" + std::string(1 << 20, '"') + "\"}";
  EXPECT_EQ(trace::Sanitize(json), R"({"token":")" + std::string(trace::MaskText) + "\"}");

  std::string quotes(1 << 20, '"');
  EXPECT_EQ(trace::Sanitize(quotes), quotes);
}

// The masking as four global replacements with RE2's own rewriting of the
// bracketed groups: what Sanitize must produce, however it gets there.
std::string reference(std::string text) {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  const std::pair<const char*, std::string> rules[] = {
      {R"re((?m)^(Authorization|X-Auth\S*): .*)re", "\\1: " + M},
      {R"re((?i)(password|token|apikey|passcode)=[^&]*(&|$))re", "\\1=" + M + "\\2"},
      {R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"(?:[^"\\]|\\.)*")re", "\"\\1\":\"" + M + "\""},
      {R"re((?i)"([^"]*(password|token|apikey)[^"_]*)":\s*"[^\,]*")re", "\"\\1\":\"" + M + "\""},
  };
  for (const auto& [pattern, rewrite] : rules) RE2::GlobalReplace(&text, RE2(pattern, o), rewrite);
  return text;
}

std::string repeated(const std::string& head, const std::string& unit, size_t size) {
  std::string s = head;
  while (s.size() < size) s += unit;
  return s;
}

// Texts built from partial and overlapping matches of every pattern, each
// large enough to hold many thousands of them: the result is exactly that of
// the plain global replacements.
TEST(Sanitize, PathologicalTextsComeOutAsTheGlobalReplacementsMakeThem) {
  const size_t size = 256 << 10;
  const std::string texts[] = {
      repeated("", "Authorization: ", size),
      repeated("", "Authorization: Bearer x\r\n", size),
      repeated("", "\nAuthorizatio\nX-Aut\nX-Auth-A:: b\nX-Auth-B:c d\n", size),
      repeated("", "tokenpasswordapikeypasscode", size),
      repeated("", "token=a", size),
      repeated("", "TOKEN=a&passCODE=&", size),
      repeated("", "\"", size),
      repeated("", "\"token", size),
      repeated("", "\"token\":", size),
      repeated("\"token\"", " ", size) + ":\"v\"",
      repeated("{\"password\": \"", "\\\"", size) + "\"}",
      repeated("{\"password\": \"", "a\\\\", size),
      repeated("", "\"token\":\"v\" ", size),
      repeated("{", "\"access_token\":\"v\",\"token_type\":\"t\",", size) + "\"x\":1}",
      repeated("", "{\"token\":\"{\\\"token\\\":\\\"", size),
      repeated("", "\"apiKey\" :\t\"a,b\\\\\",\"x\":\"y\"\n", size),
      repeated("Authorization: Bearer ", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
               size),
  };
  for (const std::string& text : texts) {
    std::string want = reference(text);
    ASSERT_EQ(trace::Sanitize(text), want) << text.substr(0, 80);
  }
}

// Long runs of values that are, or name, keys: each value that is itself a
// key is passed over once, and the text around them comes out whole.
TEST(Sanitize, ChainsOfValuesThatAreKeys) {
  const int n = 20000;
  std::string keys, named, namedMasked, stray, strayMasked = "\"";
  for (int i = 0; i < n; ++i) {
    keys += R"("token":"token":)";
    named += R"("token": "token", )";
    namedMasked += R"("token":")" + M + R"(", )";
    stray += R"("a token, "access_token": "x")";
    strayMasked += R"(a token, "access_token":")" + M + "\"";
  }
  // Every value but the last is a key; the last is masked, and the JSON
  // rule's value then runs to the last quote of the text.
  EXPECT_EQ(trace::Sanitize(keys), R"("token":")" + M + R"(":)");
  EXPECT_EQ(trace::Sanitize(named), namedMasked);
  EXPECT_EQ(trace::Sanitize(stray), strayMasked);
}

}  // namespace
