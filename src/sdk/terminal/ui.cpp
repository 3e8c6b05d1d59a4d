#include "sdk/terminal/ui.h"

#include <iostream>

#include "base/inert.h"
#include "sdk/i18n/shared_i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/inert_stream.h"

namespace terminal {

void TerminalUI::Say(std::string_view message) {
  *messages_ << message << '\n';
}

void TerminalUI::Warn(std::string_view message) {
  *messages_ << WarningColor(message) << '\n';
}

void TerminalUI::Ok() {
  *messages_ << SuccessColor(sdki18n::SharedTranslate("OK")) << '\n';
}

void TerminalUI::Error(std::string_view message) {
  errOut_ << message << '\n';
}

void TerminalUI::Failed(std::string_view message) {
  errOut_ << FailureColor(sdki18n::SharedTranslate("FAILED")) << '\n';
  // An error's text is plain and quotes what came from outside (a path, a
  // URL, a reply): nothing in it may colour or steer the terminal.
  Error(inert::Lines(message));
  errOut_ << '\n';
}

terminal::Prompt TerminalUI::Prompt(std::string_view message, const PromptOptions& options) {
  return terminal::Prompt(std::string(message), {}, options, in_, out_);
}

terminal::Prompt TerminalUI::ChoicesPrompt(std::string_view message, std::vector<std::string> choices,
                                           const PromptOptions& options) {
  return terminal::Prompt(std::string(message), std::move(choices), options, in_, out_);
}

std::unique_ptr<terminal::Table> TerminalUI::Table(std::vector<std::string> headers) {
  return std::make_unique<PrintableTable>(out_, std::move(headers));
}

base::Result<std::string> TerminalUI::askText(std::string_view question, bool hidden) {
  PromptOptions options;
  options.HideInput = hidden;
  options.HideDefault = true;
  options.NoLoop = true;
  std::string answer;
  if (base::Err e = Prompt(question, options).Resolve(answer)) return e;
  return answer;
}

base::Result<std::string> TerminalUI::Ask(std::string_view question) {
  return askText(question, false);
}

base::Result<std::string> TerminalUI::AskForPassword(std::string_view question) {
  return askText(question, true);
}

base::Result<bool> TerminalUI::confirm(bool byDefault, std::string_view question) {
  PromptOptions options;
  options.HideDefault = true;
  options.NoLoop = true;
  bool answer = byDefault;
  if (base::Err e = Prompt(question, options).Resolve(answer)) return e;
  return answer;
}

base::Result<bool> TerminalUI::Confirm(std::string_view question) {
  return confirm(false, question);
}

base::Result<bool> TerminalUI::ConfirmWithDefault(bool byDefault, std::string_view question) {
  return confirm(byDefault, question);
}

base::Result<int> TerminalUI::SelectOne(const std::vector<std::string>& choices, std::string_view question) {
  PromptOptions options;
  options.HideDefault = true;
  std::string chosen;
  if (base::Err e = ChoicesPrompt(question, choices, options).Resolve(chosen)) return e;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == chosen) return static_cast<int>(i);
  }
  return -1;
}

// Both writers make what passes through them inert: tables, messages,
// failures, prompts, help pages and the trace on standard error all end
// here. The buffers are never destroyed, so late writes at exit still work.
std::ostream& ConsoleOut() {
  static std::ostream out(new InertStreamBuf(std::cout.rdbuf()));
  static const bool once = (out.setf(std::ios::unitbuf), true);
  (void)once;
  return out;
}

std::ostream& ConsoleErr() {
  static std::ostream err(new InertStreamBuf(std::cerr.rdbuf()));
  static const bool once = (err.setf(std::ios::unitbuf), true);
  (void)once;
  return err;
}

}  // namespace terminal
