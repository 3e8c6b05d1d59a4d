#include "sdk/terminal/ui.h"

#include <iostream>

#include "sdk/i18n/shared_i18n.h"
#include "sdk/terminal/colors.h"

namespace terminal {

void TerminalUI::Say(std::string_view message) { out_ << message << '\n'; }

void TerminalUI::Warn(std::string_view message) { out_ << WarningColor(message) << '\n'; }

void TerminalUI::Ok() { out_ << SuccessColor(sdki18n::SharedTranslate("OK")) << '\n'; }

void TerminalUI::Error(std::string_view message) { errOut_ << message << '\n'; }

void TerminalUI::Failed(std::string_view message) {
  errOut_ << FailureColor(sdki18n::SharedTranslate("FAILED")) << '\n';
  Error(message);
  errOut_ << '\n';
}

std::ostream& ConsoleOut() {
  static std::ostream out(std::cout.rdbuf());
  static const bool once = (out.setf(std::ios::unitbuf), true);
  (void)once;
  return out;
}

std::ostream& ConsoleErr() {
  static std::ostream err(std::cerr.rdbuf());
  static const bool once = (err.setf(std::ios::unitbuf), true);
  (void)once;
  return err;
}

}  // namespace terminal
