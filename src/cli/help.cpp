/*
 * Builds the framework's help pages as text and writes each one whole to a stream through
 * AlignColumns. One process-wide HelpStyle supplies the heading translation and the category and
 * command orders, and each member left empty falls back to the framework's default. groupPage lays
 * out the command listing that both the group page and the application page use, ShowCommandPage
 * lays out a single command, and ShowCommandHelp chooses between them by name. Every page reads
 * the style while it is being built, so a style installed later affects only pages built
 * afterwards.
 */
#include "cli/help.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "base/template.h"
#include "cli/columns.h"

namespace cli {

namespace {

// A function-local static is created on first use, so the style exists before any page reads it,
// whatever order static objects are initialised in.
HelpStyle& style() {
  static HelpStyle s;
  return s;
}

// With no text function installed, the id is itself the template: the closing hint has its
// {{.CmdHelp}} placeholder filled from data.
std::string tr(std::string_view id, const base::TemplateData& data = {}) {
  return style().text ? style().text(id, data) : base::FillTemplate(id, data);
}

std::vector<std::string> sortedCategories(std::vector<std::string> names) {
  return style().sortCategories ? style().sortCategories(std::move(names))
                                : DefaultSortCategories(std::move(names));
}

void sortedCommands(std::vector<const Command*>& cmds) {
  if (style().sortCommands) {
    style().sortCommands(cmds);
  } else {
    DefaultSortCommands(cmds);
  }
}

// The flush comes before the state check so that a failed write shows up in the stream state and
// is returned as an error instead of being lost.
base::Err emit(std::ostream& out, const std::string& page) {
  out << AlignColumns(page);
  out.flush();
  if (!out) return base::NewError("the help page could not be written");
  return {};
}

// A command "get" with alias "g" and description "Show it" gives "    get, g\t Show it\n"; the tab
// marks the column the aligner lines up.
std::string commandLine(const Command& c) {
  std::string line = "    " + c.Name;
  for (const std::string& a : c.Aliases) line += ", " + a;
  return line + "\t " + c.Description + "\n";
}

std::string groupPage(const App& app) {
  std::string p;
  p += tr("NAME:") + "\n";
  p += "        " + app.Name + " - " + app.Description + "\n";
  p += tr("USAGE:") + "\n";
  p += "        " + app.Name + " command [arguments...] [command options]\n";
  p += "\n";
  p += tr("COMMANDS:") + "\n";

  // Visible commands by category, in order of first appearance.
  std::vector<std::string> order;
  // std::map keeps its keys sorted, so `order` separately records first-appearance order and is
  // what sortedCategories receives; hidden commands create no category.
  std::map<std::string, std::vector<const Command*>> byCategory;
  for (const Command& c : app.Commands) {
    if (c.Hidden) continue;
    if (!byCategory.count(c.Category)) order.push_back(c.Category);
    byCategory[c.Category].push_back(&c);
  }
  // Two or more categories each get a heading, with the empty category headed "Other Commands";
  // zero or one category gives one flat listing without a heading.
  if (byCategory.size() > 1) {
    for (const std::string& cat : sortedCategories(order)) {
      // Each name in `order` was inserted into byCategory in the loop above, so this lookup finds
      // the commands collected for it.
      std::vector<const Command*>& cmds = byCategory[cat];
      sortedCommands(cmds);
      p += "\n";
      p += (cat.empty() ? tr("Other Commands") : cat) + ":\n";
      for (const Command* c : cmds) p += commandLine(*c);
    }
    p += "\n";
  } else {
    std::vector<const Command*> cmds;
    // In this branch the map holds at most one entry, so this loop runs once or, when every
    // command is hidden, not at all, leaving only the blank lines.
    for (auto& [cat, list] : byCategory) cmds.insert(cmds.end(), list.begin(), list.end());
    sortedCommands(cmds);
    for (const Command* c : cmds) p += commandLine(*c);
    p += "\n\n";
  }
  // The command text is passed as data, not pasted into the id, so a text function receives the
  // untranslated id and places the value itself.
  p += tr("Enter '{{.CmdHelp}}' for more information about a command.",
          {{"CmdHelp", app.Name + " help [command]"}});
  p += "\n";
  return p;
}

}  // namespace

// Replaces the whole style; members left empty in s return to the defaults the next time a page is
// built.
void InstallHelpStyle(HelpStyle s) {
  style() = std::move(s);
}
void ResetHelpStyleForTest() {
  style() = HelpStyle{};
}

// stable_sort keeps first-appearance order among names that CommandLess does not order against
// each other.
std::vector<std::string> DefaultSortCategories(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), CommandLess);
  return names;
}

// Commands are ordered by name alone.
void DefaultSortCommands(std::vector<const Command*>& cmds) {
  std::stable_sort(cmds.begin(), cmds.end(),
                   [](const Command* a, const Command* b) { return CommandLess(a->Name, b->Name); });
}

base::Err ShowGroupPage(const App& app, std::ostream& out) {
  return emit(out, groupPage(app));
}

// The application page is the group page with one more trailing newline.
base::Err ShowAppPage(const App& app, std::ostream& out) {
  return emit(out, groupPage(app) + "\n");
}

base::Err ShowCommandPage(const Command& cmd, std::ostream& out) {
  std::string p;
  p += tr("NAME:") + "\n";
  p += "        " + cmd.Name + " - " + cmd.Description + "\n";
  if (!cmd.ArgsUsage.empty()) p += "\n" + cmd.ArgsUsage + "\n";
  if (!cmd.ShortName.empty()) p += "    " + tr("ALIAS:") + "\n    " + cmd.ShortName + "\n";
  p += "\n";
  p += tr("USAGE:") + "\n";
  p += "        " + cmd.UsageLine() + "\n";
  p += "    \n";
  // The heading depends on cmd.Flags, while the lines come from VisibleFlags(), so a command whose
  // flags are all hidden shows the heading with no lines under it.
  if (!cmd.Flags.empty()) {
    p += tr("PARAMETERS:") + "\n";
    // Each line reads "    --force, -f\t" followed by the usage; the tab puts the usage texts in
    // one aligned column.
    for (const FlagPtr& f : cmd.VisibleFlags()) p += "    " + f->HelpName() + "\t" + f->GetUsage() + "\n";
    p += "\n";
  }
  return emit(out, p);
}

// Tried in order: an empty name gives the group page, a known command its page, then the app's
// CommandNotFound handler if one is set; otherwise an ExitError with status 3. Pages go to
// app.Out().
base::Err ShowCommandHelp(Context& ctx, const std::string& name) {
  const App& app = ctx.Application();
  if (name.empty()) return ShowGroupPage(app, app.Out());
  if (const Command* c = app.FindCommand(name)) return ShowCommandPage(*c, app.Out());
  if (app.CommandNotFound) return app.CommandNotFound(ctx, name);
  return base::Make<ExitError>(3, "No help topic for '" + name + "'");
}

}  // namespace cli
