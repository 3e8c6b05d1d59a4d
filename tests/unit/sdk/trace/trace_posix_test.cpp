// The trace file's permission bits, which only POSIX has.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "sdk/trace/trace.h"
#include "support/file_mode.h"
#include "support/test_support.h"

namespace {

TEST(TraceLogger, FileIsCreatedOwnerOnlyAndKeepsItsMode) {
  testsupport::TempDir dir;
  std::string path = dir.Join("trace.log");
  mode_t old = ::umask(0);  // the mode must not depend on a tight umask
  auto first = trace::NewFileLogger(path);
  ::umask(old);
  EXPECT_EQ(testsupport::ModeOf(path), 0600u);
  first->Print("one");
  EXPECT_FALSE(first->Close());
  auto second = trace::NewFileLogger(path);
  second->Print("two");
  EXPECT_FALSE(second->Close());
  EXPECT_EQ(testsupport::ModeOf(path), 0600u);
}

// Opening a directory fails in POSIX's words (Windows says its access is
// denied).
TEST(TraceLogger, ADirectoryAsTheFileFallsBackToTheErrorStream) {
  testsupport::TempDir dir;
  std::ostringstream err;
  std::shared_ptr<trace::Printer> p = trace::NewLogger(dir.Path(), err);
  p->Print("entry");
  EXPECT_EQ(err.str(), "An error occurred when creating log file '" + dir.Path() + "':\nopen " + dir.Path() +
                           ": is a directory\n\nentry\n");
}

}  // namespace
