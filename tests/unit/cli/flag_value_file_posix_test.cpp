#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/flag.h"
#include "support/test_support.h"

namespace {

// A pipe would block the run, a device never end: neither gives a value.
TEST(FlagValueFile, PipesAndDevicesGiveNoValue) {
  testsupport::TempDir tmp;
  ASSERT_EQ(::mkfifo(tmp.Join("fifo").c_str(), 0600), 0);
  for (const std::string& path : {tmp.Join("fifo"), std::string("/dev/zero")}) {
    cli::FlagFields f;
    f.FilePath = path;
    EXPECT_EQ(cli::ValueFromEnvOrFile(f), "") << path;
  }
}

}  // namespace
