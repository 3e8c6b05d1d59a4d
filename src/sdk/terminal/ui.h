// The terminal UI: the only way the system talks to the person at the
// keyboard. Messages, prompts and tables go to Out; failures to ErrOut.
// Callers format their text before handing it over, so a percent sign in a
// message is never taken for a directive.
#pragma once

#include <ostream>
#include <string_view>

namespace terminal {

class UI {
 public:
  virtual ~UI() = default;
  virtual void Failed(std::string_view message) = 0;
  virtual void Ok() = 0;
  virtual void Say(std::string_view message) = 0;
  virtual void Warn(std::string_view message) = 0;
  virtual std::ostream& Writer() = 0;
};

class TerminalUI : public UI {
 public:
  TerminalUI(std::ostream& out, std::ostream& errOut) : out_(out), errOut_(errOut) {}

  void Failed(std::string_view message) override;
  void Ok() override;
  void Say(std::string_view message) override;
  void Warn(std::string_view message) override;
  std::ostream& Writer() override { return out_; }
  // Writes the message and a line feed to the error stream.
  void Error(std::string_view message);

 private:
  std::ostream& out_;
  std::ostream& errOut_;
};

// The process-wide writers on standard output and standard error. Every
// write reaches the stream at once, so output on the two stays in order.
std::ostream& ConsoleOut();
std::ostream& ConsoleErr();

}  // namespace terminal
