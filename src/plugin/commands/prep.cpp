#include "plugin/commands/prep.h"

#include <re2/re2.h>

#include <algorithm>
#include <map>

#include "base/strings.h"
#include "plugin/commands/flag.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "sdk/terminal/colors.h"

namespace prep {

namespace {

const RE2& stagePattern() {
  static const RE2 re(R"(^::(\w+)::.*)");
  return re;
}

std::string stageLabel(const std::string& stage) {
  if (stage == "beta") return "[" + i18n::Translate("Beta") + "] ";
  if (stage == "experimental") return "[" + i18n::Translate("Experimental") + "] ";
  if (stage == "deprecated") {
    std::string label = "[" + i18n::Translate("Deprecated") + "] ";
    return terminal::ColorsEnabled() ? terminal::Colorize(label, "33") : label;
  }
  return std::string();
}

void annotateTree(std::vector<cli::Command>& cmds) {
  for (cli::Command& c : cmds) {
    annotateTree(c.Subcommands);
    annotateDescription(c);
  }
}

void decorateCommands(std::vector<cli::Command>& cmds, const std::vector<std::string>& groupPath) {
  for (cli::Command& c : cmds) {
    if (c.Subcommands.empty()) {
      usageDecorator(c, groupPath);
    } else {
      std::vector<std::string> path = groupPath;
      path.push_back(c.Name);
      decorateCommands(c.Subcommands, path);
    }
  }
}

std::string flagToken(const cli::Flag& f) {
  std::string t = formatFlag(f);
  bool repeated = flag::IsRepeated(f), required = flag::IsRequired(f);
  if (repeated && required) return t + " [" + t + " ...]";
  if (repeated) return "[" + t + " ...]";
  if (required) return t;
  return "[" + t + "]";
}

struct Groups {
  std::vector<std::string> keys;
  // group key -> alternative (full id) -> flag texts in list order
  std::map<std::string, std::map<std::string, std::vector<std::string>>> alternatives;
  size_t count = 0;
};

Groups extractGroupedFlags(const std::vector<cli::FlagPtr>& sorted) {
  Groups g;
  for (const cli::FlagPtr& f : sorted) {
    std::string id = flag::GroupOf(*f);
    if (id.empty()) continue;
    size_t blank = id.find(' ');
    std::string key = blank == std::string::npos ? std::string() : id.substr(0, blank);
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
  return " (" + strs::Join(alts, " | ") + ")";
}

}  // namespace

std::string removeStagePrefix(cli::Command& cmd) {
  std::string stage;
  if (!RE2::FullMatch(cmd.Category, stagePattern(), &stage)) return std::string();
  std::string prefix = "::" + stage + "::";
  if (strs::StartsWith(cmd.Category, prefix)) cmd.Category.erase(0, prefix.size());
  return stage;
}

void annotateDescription(cli::Command& cmd) {
  cmd.Description = stageLabel(removeStagePrefix(cmd)) + cmd.Description;
}

std::string formatFlag(const cli::Flag& f) {
  std::string name = strs::Split(f.GetName(), ",").front();
  std::string prefix = name.size() == 1 ? "-" : "--";
  if (flag::IsBool(f)) return prefix + name;
  std::string target = flag::TargetOf(f);
  if (!target.empty()) return prefix + name + " " + target;
  size_t dash = name.rfind('-');
  return prefix + name + " " + strs::ToUpper(dash == std::string::npos ? name : name.substr(dash + 1));
}

void sortFlags(std::vector<cli::FlagPtr>& flags) {
  std::stable_sort(flags.begin(), flags.end(),
                   [](const cli::FlagPtr& a, const cli::FlagPtr& b) { return a->GetName() < b->GetName(); });
  std::stable_sort(flags.begin(), flags.end(), [](const cli::FlagPtr& a, const cli::FlagPtr& b) {
    return flag::IsRequired(*a) && !flag::IsRequired(*b);
  });
  std::stable_sort(flags.begin(), flags.end(), [](const cli::FlagPtr& a, const cli::FlagPtr& b) {
    std::string ga = flag::GroupOf(*a), gb = flag::GroupOf(*b);
    if (ga.empty() || gb.empty()) return !ga.empty() && gb.empty();
    return ga < gb;
  });
}

void usageDecorator(cli::Command& cmd, const std::vector<std::string>& groupPath) {
  if (!cmd.Usage.empty()) return;
  std::string usage = "nimbracloud sv";
  if (!groupPath.empty()) usage += " " + strs::Join(groupPath, " ");
  usage += " " + cmd.Name;
  std::vector<cli::FlagPtr> flags = cmd.VisibleFlags();
  sortFlags(flags);
  Groups groups = extractGroupedFlags(flags);
  for (size_t i = groups.count; i < flags.size(); ++i) usage += " " + flagToken(*flags[i]);
  for (const std::string& key : groups.keys) {
    const auto& alternatives = groups.alternatives[key];
    std::string token = groupToken(alternatives);
    if (alternatives.size() < 2) {
      throw base::Stop("Exclusive flag group must have at least two distinct groups: " + token);
    }
    usage += token;
  }
  cmd.Usage = usage;
}

std::vector<cli::Command> CLICommands(plugin::PluginContext* ctx, std::vector<cli::Command> cmds) {
  if (ctx) annotateTree(cmds);
  decorateCommands(cmds, {});
  models::NameSorter(cmds);
  return cmds;
}

}  // namespace prep
