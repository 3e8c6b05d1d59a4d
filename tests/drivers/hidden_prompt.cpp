// Asks for a password on the real standard streams, the way a command does,
// so that tests can drive it from a pseudo-terminal.
#include "platform/process.h"
#include "sdk/terminal/ui.h"

int main() {
  platform::PrepareStandardStreams();
  terminal::TerminalUI ui(terminal::StdinInput(), terminal::ConsoleOut(), terminal::ConsoleErr());
  base::Result<std::string> answer = ui.AskForPassword("Password");
  if (!answer.ok()) {
    ui.Failed(answer.error().Message());
    return 1;
  }
  ui.Say("got [" + answer.value() + "]");
  return 0;
}
