/*
 * Opening a shared library with extra environment variables sets them only while the library
 * loads. An unset variable is gone again afterwards, and a value the user already set is kept. A
 * failed open leaves the environment as it was and names the missing file in its error.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;

TEST(SharedLibrary, LoadEnvironmentLastsOnlyWhileLoadingAndNeverOverridesTheUser) {
  // The C library's platform file name is built here, so looking up strlen proves the handle
  // really works.
  const std::string libc = platform::SharedLibraryFileName("c", 6);
  {
    ScopedEnv unset("SV_TEST_LOAD_VARIABLE", nullptr);
    auto lib = platform::OpenSharedLibrary(libc, {{"SV_TEST_LOAD_VARIABLE", "1"}});
    ASSERT_TRUE(lib.ok()) << lib.error().Message();
    EXPECT_NE(lib.value()->Symbol("strlen"), nullptr);
    EXPECT_EQ(platform::LookupEnv("SV_TEST_LOAD_VARIABLE"), std::nullopt);
  }
  {
    ScopedEnv user("SV_TEST_LOAD_VARIABLE", "mine");
    ASSERT_TRUE(platform::OpenSharedLibrary(libc, {{"SV_TEST_LOAD_VARIABLE", "1"}}).ok());
    EXPECT_EQ(platform::LookupEnv("SV_TEST_LOAD_VARIABLE"), "mine");
  }
  auto missing = platform::OpenSharedLibrary("libsv-no-such-library.so.9", {{"SV_TEST_LOAD_VARIABLE", "1"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().Message().find("libsv-no-such-library.so.9"), std::string::npos);
  EXPECT_EQ(platform::LookupEnv("SV_TEST_LOAD_VARIABLE"), std::nullopt);
}

}  // namespace
