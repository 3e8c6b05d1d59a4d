// The command-line application: a name, a description and a list of
// commands. A group command runs as a nested application whose name is the
// parent's name followed by the group's; every level shares the handlers.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/command.h"
#include "cli/parse.h"

namespace cli {

class Context;

using CommandNotFoundFunc = std::function<base::Err(Context&, const std::string&)>;

// The hidden switch that asks for completion candidates instead of a run.
inline constexpr const char* kCompletionFlag = "--generate-bash-completion";

struct App {
  std::string Name;
  std::string Description;
  std::vector<Command> Commands;
  CommandNotFoundFunc CommandNotFound;
  bool EnableBashCompletion = false;
  std::ostream* Writer = nullptr;     // help pages and completion; standard output when null
  std::ostream* ErrWriter = nullptr;  // standard error when null

  // Set on nested levels: the enclosing level and the group command.
  const App* Parent = nullptr;
  const Command* Group = nullptr;

  std::ostream& Out() const;
  std::ostream& Err() const;
  const Command* FindCommand(const std::string& name) const;

  // Runs the command line; args[0] stands in the program name's place.
  base::Err Run(const std::vector<std::string>& args) const;
};

class Context {
 public:
  Context(const App& app, const Context* parent) : app_(app), parent_(parent) {}

  const App& Application() const { return app_; }
  const Context* Parent() const { return parent_; }
  // The leaf command being run, or null at a command level.
  const Command* CurrentCommand() const { return command_; }
  const std::vector<std::string>& Args() const { return parsed_.args; }

  // A string flag's value: as given on the command line, else its default.
  std::string String(const std::string& name) const;
  bool Bool(const std::string& name) const;
  bool IsSet(const std::string& name) const;

  void SetCommand(const Command* c, ParsedFlags parsed) {
    command_ = c;
    parsed_ = std::move(parsed);
  }

 private:
  const App& app_;
  const Context* parent_;
  const Command* command_ = nullptr;
  ParsedFlags parsed_;
};

// An error that ends the run with a status and prints nothing more.
class ExitError : public base::Error {
 public:
  ExitError(int code, std::string message) : code_(code), message_(std::move(message)) {}
  std::string Message() const override { return message_; }
  int Code() const { return code_; }

 private:
  int code_;
  std::string message_;
};

// A usage error: its text, and the printer of the help of the command
// concerned, which the run calls after reporting the failure.
class UsageError : public base::Error {
 public:
  UsageError(std::string message, std::function<base::Err()> usage)
      : message_(std::move(message)), Usage(std::move(usage)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;

 public:
  std::function<base::Err()> Usage;
};

// A printer of the command's page on the application's output, usable after
// the run has left the command's level.
std::function<base::Err()> CommandPagePrinter(const Context& ctx, const Command& cmd);

}  // namespace cli
