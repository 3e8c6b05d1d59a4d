#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/flag.h"
#include "support/test_support.h"

namespace {

// A flag's value file is read only when it is a regular file: a pipe would
// block the run, a device never end.
TEST(FlagValueFile, OnlyARegularFileGivesTheValue) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp.Join("value"), "  from file \n");
  ASSERT_EQ(::mkfifo(tmp.Join("fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {tmp.Join("value"), "from file"},
      {tmp.Join("fifo"), ""},
      {"/dev/zero", ""},
      {tmp.Join("missing"), ""},
  };
  for (const auto& [path, want] : cases) {
    cli::FlagFields f;
    f.FilePath = path;
    EXPECT_EQ(cli::ValueFromEnvOrFile(f), want) << path;
  }
}

}  // namespace
