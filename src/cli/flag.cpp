#include "cli/flag.h"

#include "base/strings.h"
#include "platform/env.h"
#include "platform/files.h"

namespace cli {

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> out;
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
      std::string v = platform::Getenv(strs::TrimSpace(name));
      if (!v.empty()) return v;
    }
  }
  if (!f.FilePath.empty()) {
    // Only a regular file of bounded size: a pipe or a device named there
    // would block the run or never end.
    base::Result<std::string> content = platform::ReadFile(f.FilePath);
    if (content.ok()) return strs::TrimSpace(content.value());
  }
  return std::string();
}

std::string StringFlag::DefaultValue() const {
  std::string v = ValueFromEnvOrFile(*this);
  return v.empty() ? Value : v;
}

std::string BoolFlag::DefaultValue() const {
  std::string v = ValueFromEnvOrFile(*this);
  bool b = false;
  if (!v.empty() && ParseBool(v, &b) && b) return "true";
  return "false";
}

bool ParseBool(const std::string& text, bool* out) {
  static const char* const kTrue[] = {"1", "t", "T", "true", "TRUE", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "false", "FALSE", "False"};
  for (const char* t : kTrue) {
    if (text == t) return *out = true, true;
  }
  for (const char* f : kFalse) {
    if (text == f) return *out = false, true;
  }
  return false;
}

}  // namespace cli
