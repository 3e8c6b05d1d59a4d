// The terminal UI: the only way the system talks to the person at the
// keyboard. Messages, prompts and tables go to Out; failures to ErrOut;
// answers come from In. A run whose standard output is data for a script
// sends the messages (Say, Warn, Ok) to ErrOut instead. Callers format their text before handing it over,
// so a percent sign in a message is never taken for a directive.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sdk/terminal/input.h"
#include "sdk/terminal/prompt.h"
#include "sdk/terminal/table.h"

namespace terminal {

class UI {
 public:
  virtual ~UI() = default;
  // Asks for a text; an empty answer is accepted, a failed read is an error.
  virtual base::Result<std::string> Ask(std::string_view question) = 0;
  // As Ask, without echoing the answer on a console.
  virtual base::Result<std::string> AskForPassword(std::string_view question) = 0;
  virtual terminal::Prompt ChoicesPrompt(std::string_view message, std::vector<std::string> choices,
                                         const PromptOptions& options) = 0;
  // Asks a yes/no question whose answer defaults to no; any other word is
  // an error (ErrNotYesNo), not asked again.
  virtual base::Result<bool> Confirm(std::string_view question) = 0;
  virtual base::Result<bool> ConfirmWithDefault(bool byDefault, std::string_view question) = 0;
  virtual void Failed(std::string_view message) = 0;
  virtual void Ok() = 0;
  virtual terminal::Prompt Prompt(std::string_view message, const PromptOptions& options) = 0;
  virtual void Say(std::string_view message) = 0;
  // The position of the chosen text in `choices`, or -1 after an empty answer.
  virtual base::Result<int> SelectOne(const std::vector<std::string>& choices, std::string_view question) = 0;
  virtual std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) = 0;
  virtual void Warn(std::string_view message) = 0;
  virtual std::ostream& Writer() = 0;
  // The error stream, for text a framework writes there itself.
  virtual std::ostream& ErrWriter() = 0;
  // Where answers and other input lines are read from.
  virtual Input& Reader() = 0;
  // With on, Say, Warn and Ok write to the error stream until switched back,
  // leaving Writer and the tables to the data alone.
  virtual void SetMessagesToErrorStream(bool on) = 0;
};

class TerminalUI : public UI {
 public:
  TerminalUI(Input& in, std::ostream& out, std::ostream& errOut)
      : in_(in), out_(out), errOut_(errOut), messages_(&out) {}

  base::Result<std::string> Ask(std::string_view question) override;
  base::Result<std::string> AskForPassword(std::string_view question) override;
  terminal::Prompt ChoicesPrompt(std::string_view message, std::vector<std::string> choices,
                                 const PromptOptions& options) override;
  base::Result<bool> Confirm(std::string_view question) override;
  base::Result<bool> ConfirmWithDefault(bool byDefault, std::string_view question) override;
  void Failed(std::string_view message) override;
  void Ok() override;
  terminal::Prompt Prompt(std::string_view message, const PromptOptions& options) override;
  void Say(std::string_view message) override;
  base::Result<int> SelectOne(const std::vector<std::string>& choices, std::string_view question) override;
  std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) override;
  void Warn(std::string_view message) override;
  std::ostream& Writer() override { return out_; }
  std::ostream& ErrWriter() override { return errOut_; }
  Input& Reader() override { return in_; }
  void SetMessagesToErrorStream(bool on) override { messages_ = on ? &errOut_ : &out_; }
  // Writes the message and a line feed to the error stream.
  void Error(std::string_view message);

 private:
  base::Result<std::string> askText(std::string_view question, bool hidden);
  base::Result<bool> confirm(bool byDefault, std::string_view question);

  Input& in_;
  std::ostream& out_;
  std::ostream& errOut_;
  std::ostream* messages_;
};

// The process-wide writers on standard output and standard error. Every
// write reaches the stream at once, so output on the two stays in order.
std::ostream& ConsoleOut();
std::ostream& ConsoleErr();

}  // namespace terminal
