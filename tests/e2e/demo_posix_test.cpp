// The demonstration as a newcomer runs it: the stand-in cloud, the minimal
// host and the plug-in, over HTTP and over HTTPS. It must succeed, show each
// step and leave nothing behind.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Demo, RunsTheWholeWorkflowOverHTTPAndHTTPS) {
  for (const char* mode : {"", "--https"}) {
    SCOPED_TRACE(mode);
    testsupport::TempDir tmp;
    testsupport::RunOptions o;
    o.env = {{"SV_BUILD_DIR", testsupport::BesideTests(SV_BUILD_DIR)}, {"TMPDIR", tmp.Path()}};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) o.env[name] = v;
    }
    std::vector<std::string> args = {std::string(testsupport::BesideTests(SV_SOURCE_DIR)) + "/scripts/demo",
                                     "--no-build"};
    if (*mode) args.push_back(mode);
    testsupport::ProcessResult r = testsupport::RunProcess("/bin/bash", args, o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::string scheme = *mode ? "https://127.0.0.1:" : "http://127.0.0.1:";
    EXPECT_NE(r.out.find("stand-in cloud at " + scheme), std::string::npos) << r.out;
    // Both halves: create, replace, switch and delete each end in OK.
    EXPECT_EQ(count(r.out, "$ nimbracloud sv logging config delete"), 1u);
    EXPECT_EQ(count(r.out, "$ nimbracloud sv monitoring config delete"), 1u);
    EXPECT_EQ(count(r.out, "FAILED"), 0u) << r.out;
    EXPECT_EQ(count(r.out, "Private Endpoint:   true"), 2u);
    EXPECT_NE(r.out.find("(the host configuration now holds the renewed tokens)"), std::string::npos);
    EXPECT_NE(r.out.find("(attempts made: 3;"), std::string::npos);
    // The temporary directory and the stand-in are gone: no process names
    // a path under the directory the demonstration worked in.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::string cmdline = testsupport::ReadFile((entry.path() / "cmdline").string());
      EXPECT_EQ(cmdline.find(tmp.Path()), std::string::npos) << cmdline;
    }
  }
}

}  // namespace
