#include <gtest/gtest.h>

#include "cli/flag.h"
#include "support/test_support.h"

namespace {

// A flag's value file is read only when it is a regular file; a missing one
// or a directory gives no value.
TEST(FlagValueFile, ARegularFileGivesTheValue) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp.Join("value"), "  from file \n");
  const std::pair<std::string, std::string> cases[] = {
      {tmp.Join("value"), "from file"},
      {tmp.Join("missing"), ""},
      {tmp.Path(), ""},
  };
  for (const auto& [path, want] : cases) {
    cli::FlagFields f;
    f.FilePath = path;
    EXPECT_EQ(cli::ValueFromEnvOrFile(f), want) << path;
  }
}

}  // namespace
