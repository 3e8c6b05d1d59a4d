#include "sdk/rest/shown_url.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

TEST(ShownURL, ThePasswordIsMaskedInTheURLAndInTextsAboutIt) {
  EXPECT_EQ(rest::DisplayURL("http://user:secret@127.0.0.1:9/global"),
            "http://user:[PRIVATE DATA HIDDEN]@127.0.0.1:9/global");
  const std::string url = "http://user:s3cr%2Ft@127.0.0.1:9/p";
  EXPECT_EQ(rest::HideURLPassword("Failed to connect to " + url + " as user:s3cr/t (s3cr%2Ft)", url),
            "Failed to connect to http://user:[PRIVATE DATA HIDDEN]@127.0.0.1:9/p as "
            "user:[PRIVATE DATA HIDDEN] ([PRIVATE DATA HIDDEN])");
  // A short password is masked inside the URL only.
  EXPECT_EQ(rest::HideURLPassword("at http://u:pw@h/ a pw b", "http://u:pw@h/"),
            "at http://u:[PRIVATE DATA HIDDEN]@h/ a pw b");
  EXPECT_EQ(rest::HideURLPassword("no password here", "http://u@h/"), "no password here");
}

// A proxy setting may name no scheme, another one, or not parse at all.
TEST(ShownURL, AProxySettingsPasswordIsMaskedWhateverItsForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"ftp://user:secret@host:1", "ftp://user:[PRIVATE DATA HIDDEN]@host:1"},
      {"http://user:secret@host:1:2", "http://user:[PRIVATE DATA HIDDEN]@host:1:2"},
      {"user:secret@host:3128", "user:[PRIVATE DATA HIDDEN]@host:3128"},
      {"host:3128", "host:3128"},
  };
  for (const auto& [proxy, shown] : cases) {
    SCOPED_TRACE(proxy);
    EXPECT_EQ(rest::DisplayProxy(proxy), shown);
    EXPECT_EQ(rest::HideProxyPassword("Unsupported proxy scheme for '" + proxy + "' (secret)", proxy),
              "Unsupported proxy scheme for '" + shown + "' (" +
                  (shown == proxy ? "secret" : "[PRIVATE DATA HIDDEN]") + ")");
  }
}

}  // namespace
