/*
 * Prepares a command tree before it runs or is described. With a context, a "::stage::" prefix is
 * cut from each category and becomes a translated label in front of the description. Every leaf
 * without a usage text gets a function that builds its usage line from the names of its enclosing
 * groups, and the top level is sorted by name. A usage line lists the visible flags with grouped
 * flags first, required next and the rest by name. Ungrouped flags appear as bracketed tokens, and
 * each exclusive group appears as one parenthesised token of alternatives.
 */
#include "plugin/commands/prep.h"

#include <algorithm>
#include <map>

#include "base/strings.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "plugin/models/names.h"
#include "sdk/terminal/colors.h"

namespace prep {

namespace {

bool isWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The stage word of a category "::word::rest" where the word is letters,
// digits and underscores and the rest holds no line feed; empty otherwise.
std::string_view stageWord(std::string_view category) {
  // Example: "::beta::Logging" stops the scan at index 6, finds "::" there and gives "beta";
  // "::::x" has no word and gives empty text.
  if (!strs::StartsWith(category, "::")) return {};
  size_t end = 2;
  while (end < category.size() && isWordChar(category[end])) ++end;
  if (end == 2 || category.substr(end, 2) != "::") return {};
  // A line feed anywhere after the closing "::" makes the whole category count as having no stage.
  if (category.find('\n', end + 2) != std::string_view::npos) return {};
  return category.substr(2, end - 2);
}

std::string stageLabel(const std::string& stage) {
  if (stage == "beta") return strs::Concat({"[", i18n::Translate("Beta"), "] "});
  if (stage == "experimental") return strs::Concat({"[", i18n::Translate("Experimental"), "] "});
  if (stage == "deprecated") {
    std::string label = strs::Concat({"[", i18n::Translate("Deprecated"), "] "});
    // Only the deprecated label is coloured, and only when the terminal allows colours; an unknown
    // stage gives an empty label, so the description is unchanged.
    return terminal::ColorsEnabled() ? terminal::Colorize(label, "33") : label;
  }
  return std::string();
}

void annotateTree(std::vector<cli::Command>& cmds) {
  for (cli::Command& c : cmds) {
    // Depth first, so every level of the tree gets its label, not just the top.
    annotateTree(c.Subcommands);
    annotateDescription(c);
  }
}

// Leaves get the maker of their usage line; the line itself is made only
// when a help page or the metadata shows it.
void decorateCommands(std::vector<cli::Command>& cmds, const std::vector<std::string>& groupPath) {
  for (cli::Command& c : cmds) {
    if (c.Subcommands.empty()) {
      if (c.Usage.empty())
        c.MakeUsage = [groupPath](const cli::Command& cmd) { return usageLine(cmd, groupPath); };
    } else {
      // Each group gets its own copy, so sibling groups never see each other's names in their
      // paths.
      std::vector<std::string> path = groupPath;
      path.push_back(c.Name);
      decorateCommands(c.Subcommands, path);
    }
  }
}

std::string flagToken(const cli::Flag& f) {
  std::string t = formatFlag(f);
  bool repeated = f.Repeat, required = f.Require;
  // Example: a required, repeatable flag "--tag TAG" gives "--tag TAG [--tag TAG ...]", so at
  // least one is shown as mandatory.
  if (repeated && required) return strs::Concat({t, " [", t, " ...]"});
  if (repeated) return strs::Concat({"[", t, " ...]"});
  if (required) return t;
  return strs::Concat({"[", t, "]"});
}

struct Groups {
  std::vector<std::string> keys;
  // group key -> alternative (full id) -> flag texts in list order
  std::map<std::string, std::map<std::string, std::vector<std::string>>> alternatives;
  // The number of flags that carry a group id; after sortFlags these are the first count entries.
  size_t count = 0;
};

Groups extractGroupedFlags(const std::vector<cli::FlagPtr>& sorted) {
  Groups g;
  for (const cli::FlagPtr& f : sorted) {
    const std::string& id = f->GroupID;
    if (id.empty()) continue;
    size_t blank = id.find(' ');
    // The key is the text before the first blank, for example "out" for "out json"; ids without a
    // blank all share the empty key.
    std::string key = blank == std::string::npos ? std::string() : id.substr(0, blank);
    // Keys are recorded on first sight and sorted afterwards, so group order depends on the key,
    // not on flag order.
    if (!g.alternatives.count(key)) g.keys.push_back(key);
    g.alternatives[key][id].push_back(formatFlag(*f));
    ++g.count;
  }
  std::sort(g.keys.begin(), g.keys.end());
  return g;
}

std::string groupToken(const std::map<std::string, std::vector<std::string>>& alternatives) {
  std::vector<std::string> alts;
  for (const auto& [id, texts] : alternatives) {
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    alts.push_back(strs::Join(sorted, " "));
  }
  std::sort(alts.begin(), alts.end());
  // Example: {"out json": ["--json"], "out yaml": ["--yaml"]} gives " (--json | --yaml)"; the
  // leading space lets usageLine append it directly.
  return strs::Concat({" (", strs::Join(alts, " | "), ")"});
}

}  // namespace

std::string StageOf(const cli::Command& cmd) {
  return std::string(stageWord(cmd.Category));
}

std::string removeStagePrefix(cli::Command& cmd) {
  std::string stage = StageOf(cmd);
  if (stage.empty()) return stage;
  // Four extra characters for the two "::" around the word: "::beta::Logging" loses 8 and becomes
  // "Logging".
  cmd.Category.erase(0, stage.size() + 4);
  return stage;
}

void annotateDescription(cli::Command& cmd) {
  cmd.Description = stageLabel(removeStagePrefix(cmd)) + cmd.Description;
}

std::string formatFlag(const cli::Flag& f) {
  // Only the first of the comma-separated names is shown, so "force, f" prints as "--force".
  std::string name = strs::Split(f.GetName(), ",").front();
  std::string prefix = name.size() == 1 ? "-" : "--";
  if (!f.TakesValue()) return prefix + name;
  if (!f.TargetName.empty()) return prefix + name + " " + f.TargetName;
  size_t dash = name.rfind('-');
  // Without a value name, the part after the last dash is upper-cased: "new-instance" gives
  // "--new-instance INSTANCE".
  return prefix + name + " " + strs::ToUpper(dash == std::string::npos ? name : name.substr(dash + 1));
}

void sortFlags(std::vector<cli::FlagPtr>& flags) {
  // Three stable sorts, the last one deciding first: grouped flags by id, then required before
  // optional, then by name.
  std::stable_sort(flags.begin(), flags.end(),
                   [](const cli::FlagPtr& a, const cli::FlagPtr& b) { return a->GetName() < b->GetName(); });
  std::stable_sort(flags.begin(), flags.end(),
                   [](const cli::FlagPtr& a, const cli::FlagPtr& b) { return a->Require && !b->Require; });
  std::stable_sort(flags.begin(), flags.end(), [](const cli::FlagPtr& a, const cli::FlagPtr& b) {
    const std::string &ga = a->GroupID, &gb = b->GroupID;
    // An empty id sorts after any non-empty one, and two empty ids count as equal, so the earlier
    // order survives.
    if (ga.empty() || gb.empty()) return !ga.empty() && gb.empty();
    return ga < gb;
  });
}

void usageDecorator(cli::Command& cmd, const std::vector<std::string>& groupPath) {
  if (!cmd.Usage.empty()) return;
  cmd.Usage = usageLine(cmd, groupPath);
}

std::string usageLine(const cli::Command& cmd, const std::vector<std::string>& groupPath) {
  std::string usage = std::string(plugin::kUsagePrefix);
  for (const std::string& group : groupPath) usage.append(" ").append(group);
  usage.append(" ").append(cmd.Name);
  std::vector<cli::FlagPtr> flags = cmd.VisibleFlags();
  sortFlags(flags);
  Groups groups = extractGroupedFlags(flags);
  // Skipping the first count flags leaves exactly the ungrouped ones, because sortFlags put
  // grouped flags first.
  for (size_t i = groups.count; i < flags.size(); ++i) usage.append(" ").append(flagToken(*flags[i]));
  for (const std::string& key : groups.keys) {
    const auto& alternatives = groups.alternatives[key];
    std::string token = groupToken(alternatives);
    // A group whose flags all share one id has a single alternative; the run stops and quotes the
    // token.
    if (alternatives.size() < 2) {
      throw base::Stop("Exclusive flag group must have at least two distinct groups: " + token);
    }
    usage += token;
  }
  return usage;
}

std::vector<cli::Command> CLICommands(plugin::PluginContext* ctx, std::vector<cli::Command> cmds) {
  // Without a context (the metadata path), categories keep their markers, so
  // convertToPluginCommand can still read the stage.
  if (ctx) annotateTree(cmds);
  decorateCommands(cmds, {});
  // Only the top level is sorted; subcommands keep their registered order.
  models::NameSorter(cmds);
  return cmds;
}

}  // namespace prep
