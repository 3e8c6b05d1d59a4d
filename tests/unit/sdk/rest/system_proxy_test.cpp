// The system's proxy settings (Windows' forms) turned into what libcurl is
// told for one request.
#include "sdk/rest/system_proxy.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemProxy, ChoosesTheSchemesProxyAndHonoursTheBypassList) {
  struct Case {
    const char* name;
    const char* proxies;
    const char* bypass;
    const char* scheme;
    const char* host;
    const char* proxy;  // nullptr: connect directly
    const char* noProxy;
  };
  const Case cases[] = {
      {"one for every scheme", "proxy.corp:8080", "", "https", "api.example", "proxy.corp:8080", ""},
      {"per scheme", "http=web.corp:80;https=tls.corp:443", "", "https", "api.example", "tls.corp:443", ""},
      {"per scheme, http", "http=web.corp:80;https=tls.corp:443", "", "http", "api.example", "web.corp:80",
       ""},
      {"scheme named in capitals", "HTTPS=tls.corp:443", "", "https", "api.example", "tls.corp:443", ""},
      {"no entry for the scheme", "http=web.corp:80", "", "https", "api.example", nullptr, ""},
      {"per scheme beside a general one", "any.corp:1;https=tls.corp:443", "", "https", "a.example",
       "tls.corp:443", ""},
      {"a list: the first", "first.corp:1 second.corp:2", "", "https", "a.example", "first.corp:1", ""},
      {"no proxy at all", "", "", "https", "a.example", nullptr, ""},
      {"bypassed by name", "p:1", "api.example;other", "https", "API.example", nullptr, ""},
      {"bypassed by pattern", "p:1", "*.example", "https", "api.example", nullptr, ""},
      {"bypassed by address pattern", "p:1", "10.*", "https", "10.1.2.3", nullptr, ""},
      {"bypassed by all", "p:1", "*", "https", "api.example", nullptr, ""},
      {"<local>: a name without a dot", "p:1", "<local>", "https", "intranet", nullptr, ""},
      {"<local>: a name with one", "p:1", "<local>", "https", "api.example", "p:1", ""},
      {"<local>: an IPv6 address", "p:1", "<local>", "https", "[::1]", "p:1", ""},
      {"not bypassed: what libcurl can say goes on", "p:1", "*.corp; other.example\t10.* <local>", "https",
       "api.example", "p:1", ".corp,other.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<rest::ProxyChoice> got = rest::ChooseSystemProxy({c.proxies, c.bypass}, c.scheme, c.host);
    if (!c.proxy) {
      EXPECT_FALSE(got.has_value()) << got->Proxy;
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Proxy, c.proxy);
    EXPECT_EQ(got->NoProxy, c.noProxy);
  }
}

}  // namespace
