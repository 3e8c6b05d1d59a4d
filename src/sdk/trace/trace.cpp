/*
 * Turns a trace setting into a printer that discards, writes to an output stream, or appends to a
 * file, falling back to the error stream when the file cannot be opened. A LineLogger makes each
 * entry inert, ends it with a line feed and writes it through a Stream under its lock. The
 * process-wide printer sits in one slot that starts as a discarding printer and is read through
 * TraceLogger.
 */
#include "sdk/trace/trace.h"

#include "base/inert.h"
#include "base/strings.h"
#include "platform/append_file.h"
#include "sdk/i18n/shared_i18n.h"
#include "sdk/terminal/ui.h"

namespace trace {

namespace {

// Flushes every write so a trace line reaches the stream at once; clear resets the stream's error
// flags, so one failed write does not make the stream drop every later one.
class ostreamStream : public Stream {
 public:
  explicit ostreamStream(std::ostream& out) : out_(out) {}
  void Write(std::string_view bytes) override {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out_.flush();
    out_.clear();
  }

 private:
  std::ostream& out_;
};

class fileStream : public Stream, public Closer {
 public:
  // Handed to LineLogger as both its stream and its closer, so closing the logger closes the file
  // it writes to.
  explicit fileStream(std::shared_ptr<platform::AppendFile> file) : file_(std::move(file)) {}
  void Write(std::string_view bytes) override { (void)file_->Write(bytes); }
  base::Err Close() override { return file_->Close(); }

 private:
  std::shared_ptr<platform::AppendFile> file_;
};

}  // namespace

std::string Printer::ShownValue(std::string_view rendering) {
  return inert::Lines(rendering);
}

void LineLogger::Output(std::string_view entry) {
  // Entries quote replies and settings; a trace file is read on a terminal
  // too, so it gets what the terminal gets.
  std::string line = inert::Text(entry, inert::Layout::Output);
  // An empty entry becomes a lone line feed.
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  // Only the write is locked, after rendering, so two threads' entries go out one after the other.
  std::lock_guard<std::mutex> lock(mu_);
  out_->Write(line);
}

base::Err LineLogger::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  return closer_ ? closer_->Close() : base::Err();
}

std::shared_ptr<PrinterCloser> NewStreamLogger(std::ostream& out) {
  return std::make_shared<LineLogger>(std::make_shared<ostreamStream>(out), nullptr);
}

std::shared_ptr<PrinterCloser> NewStdLogger() {
  return NewStreamLogger(terminal::ConsoleErr());
}

std::shared_ptr<PrinterCloser> NewFileLogger(const std::string& path, std::ostream& errStream) {
  base::Result<std::shared_ptr<platform::AppendFile>> file = platform::AppendFile::Open(path);
  if (file.ok()) {
    auto stream = std::make_shared<fileStream>(file.value());
    return std::make_shared<LineLogger>(stream, stream);
  }
  std::shared_ptr<PrinterCloser> fallback = NewStreamLogger(errStream);
  // The report is passed to Print as a value, so the path and the error text in it are made inert.
  fallback->Print(
      sdki18n::SharedTranslate("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                               {{"Path", path}, {"Error", file.error().Message()}}));
  return fallback;
}

std::shared_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
  return NewFileLogger(path, terminal::ConsoleErr());
}

std::shared_ptr<Printer> NewLogger(const std::string& setting, std::ostream& errStream) {
  // Lowered only for the comparisons: "TRUE" writes to errStream, while "Trace.LOG" opens a file
  // of exactly that name.
  std::string lower = strs::ToLower(setting);
  if (lower.empty() || lower == "false") return std::make_shared<NullLogger>();
  if (lower == "true") return NewStreamLogger(errStream);
  return NewFileLogger(setting, errStream);
}

std::shared_ptr<Printer> NewLogger(const std::string& setting) {
  return NewLogger(setting, terminal::ConsoleErr());
}

std::shared_ptr<Printer>& TraceLoggerSlot() {
  static std::shared_ptr<Printer> slot = std::make_shared<NullLogger>();
  return slot;
}

Printer& TraceLogger() {
  static NullLogger discard;
  Printer* p = TraceLoggerSlot().get();
  // A slot set to null falls back to the local discarding printer.
  return p ? *p : discard;
}

void ResetTraceLoggerForTests() {
  TraceLoggerSlot() = std::make_shared<NullLogger>();
}

}  // namespace trace
