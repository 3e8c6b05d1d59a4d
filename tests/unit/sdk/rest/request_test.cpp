#include "sdk/rest/request.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "sdk/rest/dump.h"

namespace {

// A record whose JSON form keeps its field order and leaves out empty fields.
struct BodyRecord {
  std::string Zeta;
  std::string Alpha;
  std::string Optional;
  double Number = 0;
};
void to_json(nlohmann::ordered_json& j, const BodyRecord& r) {
  j = nlohmann::ordered_json::object();
  j["zeta"] = r.Zeta;
  j["alpha"] = r.Alpha;
  if (!r.Optional.empty()) j["optional"] = r.Optional;
  j["number"] = r.Number;
}

struct Unwritable {};
void to_json(nlohmann::ordered_json&, const Unwritable&) {
  throw std::runtime_error("no JSON form");
}

rest::HTTPRequest build(rest::Request& r) {
  base::Result<rest::HTTPRequest> built = r.Build();
  EXPECT_TRUE(built.ok()) << built.error().Message();
  return built.ok() ? built.value() : rest::HTTPRequest{};
}

TEST(CanonicalHeaderKey, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"x-auth-refresh-token", "X-Auth-Refresh-Token"},
      {"X-Request-ID", "X-Request-Id"},
      {"CONTENT-TYPE", "Content-Type"},
      {"accept", "Accept"},
      {"-x", "-X"},
      {"bad name", "bad name"},  // not a token: left alone
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rest::CanonicalHeaderKey(c.in), c.out) << c.in;
}

TEST(RequestBuild, HeadersAddAndSetUnderTheCanonicalName) {
  rest::Request r = rest::NewRequest("http://h/p");
  r.Add("x-multi", "1").Add("X-MULTI", "2").Set("authorization", "").Set("accept", "a").Set("Accept", "b");
  rest::HTTPRequest out = build(r);
  rest::Header want = {{"Accept", {"b"}}, {"Authorization", {""}}, {"X-Multi", {"1", "2"}}};
  EXPECT_EQ(out.header, want);
  EXPECT_EQ(out.Method, "GET");
  EXPECT_FALSE(out.HasBody);
}

TEST(RequestBuild, QueryParametersMergeWithTheURLsOwn) {
  struct Case {
    const char* url;
    std::vector<std::pair<std::string, std::string>> add;
    const char* want;
  };
  const Case cases[] = {
      {"http://h/p?a=1", {{"b", "2"}}, "http://h/p?a=1&b=2"},
      {"http://h/p?b=1", {{"b", "2"}}, "http://h/p?b=1&b=2"},
      {"http://h/p?z=1&a=2", {{"m", "a b"}}, "http://h/p?a=2&m=a+b&z=1"},
      {"http://h/p#f", {{"q", "&"}}, "http://h/p?q=%26#f"},
      {"http://h/p?keep=%2f", {}, "http://h/p?keep=%2f"},  // no parameters: the URL as it is
  };
  for (const auto& c : cases) {
    rest::Request r = rest::GetRequest(c.url);
    for (const auto& [k, v] : c.add) r.Query(k, v);
    EXPECT_EQ(build(r).URL, c.want) << c.url;
  }
  rest::Request bad = rest::GetRequest("http://h/%zz");
  bad.Query("a", "1");
  EXPECT_FALSE(bad.Build().ok());
}

TEST(RequestBuild, FormFieldsAreSortedAndTyped) {
  rest::Request r = rest::PostRequest("http://h/token");
  r.Field("refresh_token", "r+1/2").Field("grant_type", "refresh_token").Field("a", "x").Field("a", "y");
  rest::HTTPRequest out = build(r);
  EXPECT_EQ(out.Body, "a=x&a=y&grant_type=refresh_token&refresh_token=r%2B1%2F2");
  EXPECT_EQ(out.header["Content-Type"], std::vector<std::string>{"application/x-www-form-urlencoded"});
  EXPECT_EQ(r.header().at("Content-Type").front(), "application/x-www-form-urlencoded");
  EXPECT_EQ(out.Method, "POST");
}

TEST(RequestBuild, MultipartCarriesFilesThenFields) {
  auto content = std::make_shared<std::istringstream>("file bytes");
  rest::Request r = rest::PostRequest("http://h/up");
  r.File("up\"load", {"a\\b.txt", content, ""}).Field("note", "hi");
  rest::HTTPRequest out = build(r);
  std::string type = out.header["Content-Type"].front();
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(type.rfind(prefix, 0), 0u);
  std::string b = type.substr(prefix.size());
  EXPECT_EQ(b.size(), 60u);
  std::string want = "--" + b +
                     "\r\n"
                     "Content-Disposition: form-data; name=\"up\\\"load\"; filename=\"a\\\\b.txt\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n"
                     "file bytes\r\n"
                     "--" +
                     b +
                     "\r\n"
                     "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
                     "hi\r\n"
                     "--" +
                     b + "--\r\n";
  EXPECT_EQ(out.Body, want);
  // A second build has a fresh boundary and the stream is spent.
  rest::HTTPRequest again = build(r);
  EXPECT_NE(again.header["Content-Type"].front(), type);
  EXPECT_EQ(again.Body.find("file bytes"), std::string::npos);
}

TEST(RequestBuild, BodiesByKind) {
  BodyRecord rec{"z", "a", "", 1.5};
  struct Case {
    const char* name;
    std::function<void(rest::Request&)> set;
    std::string want;
  };
  const Case cases[] = {
      {"record in its own key order, empty field left out", [&](rest::Request& r) { r.Body(rec); },
       R"({"zeta":"z","alpha":"a","number":1.5})"},
      {"text", [](rest::Request& r) { r.Body("plain <text>"); }, "plain <text>"},
      {"bytes",
       [](rest::Request& r) {
         r.Body(rest::Bytes{'\x00', 'b'});
       },
       std::string("\0b", 2)},
      {"json value",
       [](rest::Request& r) {
         r.Body(nlohmann::json{{"b", 1}, {"a", "<&>"}});
       },
       R"({"a":"<&>","b":1})"},
      {"invalid UTF-8 is replaced, never thrown", [](rest::Request& r) { r.Body(nlohmann::json("\xff")); },
       "\"\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    rest::Request r = rest::PostRequest("http://h/p");
    c.set(r);
    rest::HTTPRequest first = build(r);
    EXPECT_TRUE(first.HasBody) << c.name;
    EXPECT_EQ(first.Body, c.want) << c.name;
    EXPECT_EQ(build(r).Body, first.Body) << c.name << ": every build carries the body";
  }
}

TEST(RequestBuild, StreamBodyOnlyOnTheFirstBuild) {
  rest::Request r = rest::PostRequest("http://h/p");
  r.Body(std::shared_ptr<std::istream>(std::make_shared<std::istringstream>("once")));
  EXPECT_EQ(build(r).Body, "once");
  EXPECT_EQ(build(r).Body, "");
}

TEST(RequestBuild, Failures) {
  struct Case {
    const char* name;
    std::function<void(rest::Request&)> set;
    const char* message;
  };
  const Case cases[] = {
      {"NaN in a JSON body",
       [](rest::Request& r) {
         r.Body(BodyRecord{"", "", "", std::nan("")});
       },
       "Invalid JSON request: unsupported value: nan"},
      {"record whose JSON form fails", [](rest::Request& r) { r.Body(Unwritable{}); },
       "Invalid JSON request: no JSON form"},
      {"method with a blank", [](rest::Request& r) { r.Method("GE T"); }, "invalid method \"GE T\""},
      {"empty method", [](rest::Request& r) { r.Method(""); }, "invalid method \"\""},
  };
  for (const auto& c : cases) {
    rest::Request r = rest::NewRequest("http://h/p");
    c.set(r);
    base::Result<rest::HTTPRequest> out = r.Build();
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error().Message(), c.message) << c.name;
  }
}

TEST(DumpRequestHead, RequestLineHostSortedHeadersNoBody) {
  rest::Request r = rest::PostRequest("https://api.example:8443/global/v2/x?cluster=c1");
  r.Set("x-region", "nb-south").Set("Authorization", "Bearer t").Add("accept", "application/json");
  r.Body("{\"secret\":1}");
  base::Result<std::string> dump = rest::DumpRequestHead(build(r));
  ASSERT_TRUE(dump.ok());
  EXPECT_EQ(dump.value(),
            "POST /global/v2/x?cluster=c1 HTTP/1.1\r\n"
            "Host: api.example:8443\r\n"
            "Accept: application/json\r\n"
            "Authorization: Bearer t\r\n"
            "X-Region: nb-south\r\n"
            "\r\n");
  rest::HTTPRequest noPath{"GET", "http://h", {}, "", false};
  EXPECT_EQ(rest::DumpRequestHead(noPath).value(), "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  rest::HTTPRequest noHost{"GET", "", {}, "", false};
  EXPECT_FALSE(rest::DumpRequestHead(noHost).ok());
}

TEST(HeaderQuote, EscapesBackslashAndQuoteInOnePass) {
  EXPECT_EQ(rest::HeaderQuote(R"(a\"b)"), R"(a\\\"b)");
  EXPECT_EQ(rest::HeaderQuote("plain"), "plain");
}

}  // namespace
