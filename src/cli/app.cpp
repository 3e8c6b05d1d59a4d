/*
 * Runs a command line one level at a time. Each level drops its first word, handles completion,
 * help switches and unknown names, and then either descends into a group through a nested App that
 * points at its parent and shares its handlers and writers, or parses a leaf's flags into the
 * Context and calls the leaf's action. Usage errors carry a printer of the matching help page,
 * built from copies so that it still works after the level has returned.
 */
#include "cli/app.h"

#include <iostream>

#include "base/inert.h"
#include "base/strings.h"
#include "cli/help.h"

namespace cli {

std::ostream& App::Out() const {
  return Writer ? *Writer : std::cout;
}
std::ostream& App::Err() const {
  return ErrWriter ? *ErrWriter : std::cerr;
}

const Command* App::FindCommand(const std::string& name) const {
  for (const Command& c : Commands) {
    if (c.HasName(name)) return &c;
  }
  return nullptr;
}

std::string Context::String(const std::string& name) const {
  // A value given on the command line wins; otherwise the flag's DefaultValue is used, and an
  // unknown name or a level without a leaf command gives empty.
  if (auto it = parsed_.values.find(name); it != parsed_.values.end()) return it->second;
  if (command_) {
    if (FlagPtr f = command_->FindFlag(name)) return f->DefaultValue();
  }
  return std::string();
}

bool Context::Bool(const std::string& name) const {
  // Only the exact text "true" counts as set.
  return String(name) == "true";
}

bool Context::IsSet(const std::string& name) const {
  // Only values given on the command line count; a default does not.
  return parsed_.values.count(name) > 0;
}

namespace {

bool isHelpSwitch(const std::string& a) {
  return a == "-h" || a == "--h" || a == "-help" || a == "--help";
}

void completeCommands(const App& app) {
  for (const Command& c : app.Commands) {
    if (c.Hidden) continue;
    for (const std::string& n : c.Names()) app.Out() << n << '\n';
  }
}

// Suggests the visible flags whose names begin with what was typed and that
// are not on the command line yet.
void completeFlags(const App& app, const Command& cmd, const std::string& typed,
                   const std::vector<std::string>& given) {
  size_t start = typed.find_first_not_of('-');
  // A typed "-" or "--" leaves cur empty, so every unused visible flag is offered.
  std::string cur = start == std::string::npos ? std::string() : typed.substr(start);
  for (const FlagPtr& f : cmd.VisibleFlags()) {
    bool used = false;
    for (const std::string& n : f->Names()) {
      for (const std::string& g : given) {
        if (g == "-" + n || g == "--" + n || strs::StartsWith(g, "-" + n + "=") ||
            strs::StartsWith(g, "--" + n + "="))
          used = true;
      }
    }
    if (used) continue;
    for (const std::string& n : f->Names()) {
      // One-letter names are offered only after a single dash.
      if (n.size() == 1 && strs::StartsWith(typed, "--")) continue;
      // A name typed in full is not offered again; e.g. "--ver" with names "verbose" and "v"
      // prints only "--verbose".
      if (strs::StartsWith(n, cur) && n != cur) app.Out() << (n.size() == 1 ? "-" : "--") << n << '\n';
    }
  }
}

// The printers outlive the level that made them, so they hold copies.
base::Err levelUsageError(const App& app, const std::string& message) {
  std::ostream* out = &app.Out();
  bool topLevel = app.Parent == nullptr;
  // The copy drops Parent and Group because both point into the stack frames of levels that end
  // before the printer runs.
  auto page = std::make_shared<App>(app);
  page->Parent = nullptr;
  page->Group = nullptr;
  return base::Make<UsageError>(message, [out, page, topLevel] {
    return topLevel ? ShowAppPage(*page, *out) : ShowGroupPage(*page, *out);
  });
}

base::Err runLeaf(Context& ctx, const Command& cmd, std::vector<std::string> args, bool completing) {
  const App& app = ctx.Application();
  if (completing) {
    // Flags are completed only when the last word starts with "-"; all earlier words count as
    // already given.
    if (!args.empty() && strs::StartsWith(args.back(), "-")) {
      std::vector<std::string> given(args.begin(), args.end() - 1);
      completeFlags(app, cmd, args.back(), given);
    }
    return {};
  }
  auto usage = CommandPagePrinter(ctx, cmd);
  base::Result<ParsedFlags> parsed = ParseFlags(cmd.Flags, args);
  if (!parsed.ok()) return base::Make<UsageError>(parsed.error().Message(), usage);
  // Help is honoured only after a successful parse, so a bad flag next to "--help" reports the
  // error.
  if (parsed.value().help) return ShowCommandPage(cmd, app.Out());
  ctx.SetCommand(&cmd, std::move(parsed.value()));
  // A command without an action succeeds without doing anything.
  if (!cmd.Action) return {};
  return cmd.Action(ctx);
}

base::Err runLevel(const App& app, const Context* parent, const std::vector<std::string>& args) {
  Context ctx(app, parent);
  // args[0] is the program name at the top and the group's name at nested levels, so it is always
  // dropped.
  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  // The completion switch counts only as the last word.
  bool completing = app.EnableBashCompletion && !rest.empty() && rest.back() == kCompletionFlag;
  if (completing) rest.pop_back();

  if (rest.empty()) {
    if (completing) {
      completeCommands(app);
      return {};
    }
    return app.Parent ? ShowGroupPage(app, app.Out()) : ShowAppPage(app, app.Out());
  }
  const std::string& first = rest.front();
  // A lone "-" is looked up as a command name, not treated as a flag.
  if (strs::StartsWith(first, "-") && first != "-") {
    if (completing) return {};
    if (isHelpSwitch(first)) return app.Parent ? ShowGroupPage(app, app.Out()) : ShowAppPage(app, app.Out());
    // Leading dashes and any "=value" are stripped, so "--foo=1" is reported as "-foo".
    std::string name = first.substr(
        first.find_first_not_of('-') == std::string::npos ? first.size() : first.find_first_not_of('-'));
    name = name.substr(0, name.find('='));
    return levelUsageError(app, "flag provided but not defined: -" + name);
  }
  const Command* cmd = app.FindCommand(first);
  if (!cmd) {
    if (completing) return {};
    if (app.CommandNotFound) return app.CommandNotFound(ctx, first);
    // The unknown name passes through inert::OneLine before it is echoed; the run ends with status
    // 3.
    const std::string shown = inert::OneLine(first);
    app.Err() << "No help topic for '" << shown << "'\n";
    return base::Make<ExitError>(3, "No help topic for '" + shown + "'");
  }
  if (!cmd->Subcommands.empty()) {
    App sub;
    sub.Name = app.Name + " " + cmd->Name;
    sub.Description = cmd->Description;
    sub.Commands = cmd->Subcommands;
    sub.CommandNotFound = app.CommandNotFound;
    sub.EnableBashCompletion = app.EnableBashCompletion;
    sub.Writer = app.Writer;
    sub.ErrWriter = app.ErrWriter;
    sub.Parent = &app;
    sub.Group = cmd;
    // The completion switch is put back so the nested level again finds it as its last word.
    if (completing) rest.push_back(kCompletionFlag);
    return runLevel(sub, &ctx, rest);
  }
  return runLeaf(ctx, *cmd, std::vector<std::string>(rest.begin() + 1, rest.end()), completing);
}

}  // namespace

std::function<base::Err()> CommandPagePrinter(const Context& ctx, const Command& cmd) {
  std::ostream* out = &ctx.Application().Out();
  // The command is captured by value, so the printer does not depend on the level's objects.
  return [out, cmd] { return ShowCommandPage(cmd, *out); };
}

base::Err App::Run(const std::vector<std::string>& args) const {
  return runLevel(*this, nullptr, args);
}

}  // namespace cli
