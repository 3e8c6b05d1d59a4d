// The trace: diagnostic lines of the API client, the commands and the update
// check, off unless the trace setting names the error stream or a file. Every
// line goes through the one process-wide printer, TraceLogger().
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/render.h"

namespace trace {

// Print renders its values in their default form (a blank between two
// neighbours when neither is a text), Printf renders a format (%s, %d, %v,
// %#v, %.0f ...; see base/render.h), Println puts a blank between every two
// values and ends the line. One call is one entry.
//
// Values are what a line quotes (arguments, settings, replies, file names)
// and each is made inert before it goes into the line (ShownValue): only a
// format, which is this program's own text, can colour a line.
class Printer {
 public:
  virtual ~Printer() = default;

  template <class... A>
  void Print(const A&... values) {
    if (Discards()) return;
    const std::array<render::Value, sizeof...(A)> v{render::Value(values)...};
    Output(render::Sprint(v, &ShownValue));
  }
  template <class... A>
  void Printf(std::string_view format, const A&... values) {
    if (Discards()) return;
    const std::array<render::Value, sizeof...(A)> v{render::Value(values)...};
    Output(render::Sprintf(format, v, &ShownValue));
  }
  template <class... A>
  void Println(const A&... values) {
    if (Discards()) return;
    const std::array<render::Value, sizeof...(A)> v{render::Value(values)...};
    Output(render::Sprintln(v, &ShownValue));
  }

  // A value's rendering as a trace line shows it: every control, colour
  // escapes included, as an escape; its line breaks and tabs stay.
  static std::string ShownValue(std::string_view rendering);

  // Writes one entry that is already rendered.
  virtual void Output(std::string_view entry) = 0;
  // True when every entry is thrown away, so that nothing is rendered.
  virtual bool Discards() const { return false; }
};

class Closer {
 public:
  virtual ~Closer() = default;
  virtual base::Err Close() = 0;
};

class PrinterCloser : public Printer, public Closer {};

// A printer that discards everything.
class NullLogger : public Printer {
 public:
  void Output(std::string_view) override {}
  bool Discards() const override { return true; }
};

// Where a line logger writes.
class Stream {
 public:
  virtual ~Stream() = default;
  // Write failures are ignored: tracing never fails a command.
  virtual void Write(std::string_view bytes) = 0;
};

// Writes every entry to its stream in one write, under its own lock, adding
// a line feed when the entry does not end in one. No prefix, no time stamp.
class LineLogger : public PrinterCloser {
 public:
  // closer: the stream's own closer, or null when the stream is not closed
  // with the logger.
  LineLogger(std::shared_ptr<Stream> out, std::shared_ptr<Closer> closer)
      : out_(std::move(out)), closer_(std::move(closer)) {}

  void Output(std::string_view entry) override;
  // Closes the stream when it has a closer; otherwise nothing to do.
  base::Err Close() override;

 private:
  std::mutex mu_;
  std::shared_ptr<Stream> out_;
  std::shared_ptr<Closer> closer_;
};

// The text that stands in for a credential.
inline constexpr std::string_view MaskText = "[PRIVATE DATA HIDDEN]";

// A printer on an output stream that stays open (Close does nothing).
std::shared_ptr<PrinterCloser> NewStreamLogger(std::ostream& out);
// A printer on the terminal's error stream.
std::shared_ptr<PrinterCloser> NewStdLogger();
// A printer that appends to the file at path (created 0600 when missing;
// its directory is not created). When the file cannot be opened, the failure
// is reported on errStream and the printer writes to errStream instead.
std::shared_ptr<PrinterCloser> NewFileLogger(const std::string& path, std::ostream& errStream);
std::shared_ptr<PrinterCloser> NewFileLogger(const std::string& path);

// The printer a trace setting names: empty or "false" (any letter case)
// discards, "true" (any letter case) writes to errStream, anything else is
// the path of a file to append to, used with its letters unchanged.
std::shared_ptr<Printer> NewLogger(const std::string& setting, std::ostream& errStream);
std::shared_ptr<Printer> NewLogger(const std::string& setting);

// The process-wide printer; discards until the run installs another one.
Printer& TraceLogger();
// The slot that holds it. Replaced only at the start of a run, before any
// other thread exists.
std::shared_ptr<Printer>& TraceLoggerSlot();
// Puts a discarding printer back in the slot, as at process start (tests).
void ResetTraceLoggerForTests();

}  // namespace trace
