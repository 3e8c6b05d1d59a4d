/*
 * Exercises the trace loggers. LineLogger turns each Print, Printf or Println call into exactly
 * one Write on its Stream. NewLogger picks a discarding, error-stream or file printer from a
 * setting. File printers append, fall back to the error stream when the file cannot be opened, and
 * keep entries from many threads whole. The last test covers the process-wide slot that
 * TraceLogger reads, which ResetTraceLoggerForTests returns to a discarding printer.
 */
#include "sdk/trace/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "base/strings.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Records every write the logger makes.
class recordingStream : public trace::Stream {
 public:
  // Keeps each write as its own string, so the test can see exactly where one write ends and the
  // next begins.
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

TEST(TraceLogger, EachEntryIsOneWriteEndingInALineFeed) {
  auto stream = std::make_shared<recordingStream>();
  trace::LineLogger logger(stream, nullptr);
  logger.Printf("Entering doRequest()\n");
  logger.Printf("Request URL %s %s%s", "GET", "https://h", "/p?a=1%20b");
  logger.Print("host-value");
  logger.Print("a", 1, 2, "b");
  logger.Println("Err", 3);
  logger.Printf("");
  logger.Printf("\n\n%s [%s]\n", "REQUEST:", "t");
  // A line feed is added only when an entry lacks one, so the first and last Printf keep theirs
  // and an empty Printf yields a lone "\n". Print joins "a",1,2,"b" into "a1 2b", with a space
  // between 1 and 2 but none beside the strings. Println puts a space between every operand.
  EXPECT_EQ(stream->writes,
            (std::vector<std::string>{"Entering doRequest()\n", "Request URL GET https://h/p?a=1%20b\n",
                                      "host-value\n", "a1 2b\n", "Err 3\n", "\n", "\n\nREQUEST: [t]\n"}));
  EXPECT_FALSE(logger.Close());
}

TEST(TraceLogger, SettingChoosesThePrinter) {
  TempDir dir;
  struct Case {
    std::string setting;
    enum { kNothing, kErrStream, kFile } where;
  };
  // The letter case of true and false does not matter, an empty setting discards, and any other
  // text is taken as a file path.
  const Case cases[] = {
      {"", Case::kNothing},       {"false", Case::kNothing},
      {"False", Case::kNothing},  {"FALSE", Case::kNothing},
      {"true", Case::kErrStream}, {"TRUE", Case::kErrStream},
      {"True", Case::kErrStream}, {dir.Join("Trace.LOG"), Case::kFile},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    std::shared_ptr<trace::Printer> p = trace::NewLogger(c.setting, err);
    p->Printf("line %d", 1);
    // Closer is checked at run time because the test does not assume every printer has it; a false
    // Close result means no error.
    if (auto* closer = dynamic_cast<trace::Closer*>(p.get())) {
      EXPECT_FALSE(closer->Close()) << c.setting;
    }
    EXPECT_EQ(err.str(), c.where == Case::kErrStream ? "line 1\n" : "") << c.setting;
    // Discards must be true for the empty and false settings and false for both the error stream
    // and the file.
    EXPECT_EQ(p->Discards(), c.where == Case::kNothing) << c.setting;
    if (c.where == Case::kFile) {
      // The path keeps its letters, and no lower-case twin appears.
      EXPECT_EQ(ReadFile(c.setting), "line 1\n");
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"Trace.LOG"});
    }
  }
}

TEST(TraceLogger, FilePrintersAppend) {
  TempDir dir;
  std::string path = dir.Join("trace.log");
  auto first = trace::NewFileLogger(path);
  first->Printf("running sv plugin version %s \n", "1.0.61");
  EXPECT_FALSE(first->Close());
  // A second Close returns an error, while a Print after closing is dropped without one.
  EXPECT_TRUE(first->Close()) << "a second close reports the closed file";
  first->Print("after close");  // ignored, never a failure

  auto second = trace::NewFileLogger(path);
  second->Println("second", "run");
  EXPECT_FALSE(second->Close());
  // The second logger appends after the first one's entry instead of truncating the file, and the
  // Print after close left nothing.
  EXPECT_EQ(ReadFile(path), "running sv plugin version 1.0.61 \nsecond run\n");
}

TEST(TraceLogger, UnusableFileFallsBackToTheErrorStream) {
  TempDir dir;
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {
      {dir.Join("missing/trace.log"), "no such file or directory"},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    std::shared_ptr<trace::Printer> p = trace::NewLogger(c.path, err);
    p->Print("entry");
    // The fallback message quotes the path, gives the open failure and a blank line, and the entry
    // itself still reaches the error stream.
    EXPECT_EQ(err.str(), "An error occurred when creating log file '" + c.path + "':\nopen " + c.path + ": " +
                             c.reason + "\n\nentry\n");
  }
  // Opening the log file does not create missing parent directories.
  EXPECT_FALSE(std::filesystem::exists(dir.Join("missing"))) << "the directory is not created";
}

TEST(TraceLogger, EntriesFromManyThreadsNeverInterleave) {
  TempDir dir;
  std::string path = dir.Join("trace.log");
  auto logger = trace::NewFileLogger(path);
  const std::string payload(5000, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each entry is 5002 characters: a one-digit thread number, a space and the 5000-character
      // payload.
      for (int i = 0; i < 200; ++i) logger->Printf("%d %s", t, payload);
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_FALSE(logger->Close());
  std::vector<std::string> lines = strs::Split(ReadFile(path), "\n");
  // 4 threads times 200 entries give 800 lines, plus one empty piece after the final line feed;
  // any interleaving would change a line's length or content.
  ASSERT_EQ(lines.size(), 801u);
  EXPECT_EQ(lines.back(), "");
  lines.pop_back();
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), payload.size() + 2);
    EXPECT_EQ(line.substr(1), " " + payload);
  }
}

TEST(TraceLogger, ProcessWidePrinterDiscardsUntilReplaced) {
  trace::ResetTraceLoggerForTests();
  EXPECT_TRUE(trace::TraceLogger().Discards());
  std::ostringstream out;
  // TraceLoggerSlot yields an assignable reference to the process-wide printer, so assigning to it
  // changes what TraceLogger returns.
  trace::TraceLoggerSlot() = trace::NewStreamLogger(out);
  trace::TraceLogger().Printf("running sv plugin version %s \n", "1.0.61");
  EXPECT_EQ(out.str(), "running sv plugin version 1.0.61 \n");
  trace::TraceLoggerSlot() = nullptr;
  // With a null slot, TraceLogger still returns a usable printer that drops the entry.
  trace::TraceLogger().Print("dropped");  // an empty slot discards as well
  trace::ResetTraceLoggerForTests();
  EXPECT_TRUE(trace::TraceLogger().Discards());
}

}  // namespace
