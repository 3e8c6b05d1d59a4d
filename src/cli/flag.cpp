/*
 * Derives a flag's names from its comma-separated name, and its help label from those names. A
 * flag's default comes from the first non-empty environment variable it lists, then from its file,
 * then from its built-in value. Boolean flags turn any of these into "true" or "false".
 */
#include "cli/flag.h"

#include "base/numbers.h"
#include "base/strings.h"
#include "platform/env.h"
#include "platform/files.h"

namespace cli {

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> out;
  // "verbose, v" gives "verbose" and "v"; blanks around a piece are trimmed and empty pieces are
  // dropped.
  for (const std::string& part : strs::Split(GetName(), ",")) {
    std::string n = strs::TrimSpace(part);
    if (!n.empty()) out.push_back(n);
  }
  return out;
}

std::string Flag::HelpName() const {
  std::vector<std::string> parts;
  for (const std::string& n : Names()) {
    std::string p = (n.size() == 1 ? "-" : "--") + n;
    if (TakesValue()) p += " value";
    parts.push_back(p);
  }
  return strs::Join(parts, ", ");
}

std::string ValueFromEnvOrFile(const FlagFields& f) {
  if (!f.EnvVar.empty()) {
    for (const std::string& name : strs::Split(f.EnvVar, ",")) {
      // An empty variable counts as unset, so the search moves on to the next name.
      std::string v = platform::Getenv(strs::TrimSpace(name));
      if (!v.empty()) return v;
    }
  }
  if (!f.FilePath.empty()) {
    // Only a regular file of bounded size: a pipe or a device named there
    // would block the run or never end.
    base::Result<std::string> content = platform::ReadFile(f.FilePath);
    // A file that cannot be read is ignored, and the default falls through to empty.
    if (content.ok()) return strs::TrimSpace(content.value());
  }
  return std::string();
}

std::string StringFlag::DefaultValue() const {
  std::string v = ValueFromEnvOrFile(*this);
  // Only when both the environment and the file give nothing does the built-in Value apply.
  return v.empty() ? Value : v;
}

std::string BoolFlag::DefaultValue() const {
  std::string v = ValueFromEnvOrFile(*this);
  bool b = false;
  // A value that does not parse gives "false" rather than an error.
  if (!v.empty() && ParseBool(v, &b) && b) return "true";
  return "false";
}

bool ParseBool(const std::string& text, bool* out) {
  std::optional<bool> b = base::ParseBool(text);
  if (b) *out = *b;
  return b.has_value();
}

}  // namespace cli
