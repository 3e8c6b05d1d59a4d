/*
 * Looks up commands and flags by any of their names with linear scans, lists the flags not marked
 * hidden, and orders command names case-insensitively, with the characters themselves breaking
 * ties.
 */
#include "cli/command.h"

#include <algorithm>
#include <cctype>

namespace cli {

std::string Command::UsageLine() const {
  // An explicit Usage always wins; MakeUsage is called only when Usage is empty.
  if (Usage.empty() && MakeUsage) return MakeUsage(*this);
  return Usage;
}

std::vector<std::string> Command::Names() const {
  std::vector<std::string> out{Name};
  if (!ShortName.empty()) out.push_back(ShortName);
  out.insert(out.end(), Aliases.begin(), Aliases.end());
  return out;
}

bool Command::HasName(const std::string& name) const {
  for (const std::string& n : Names()) {
    if (n == name) return true;
  }
  return false;
}

std::vector<FlagPtr> Command::VisibleFlags() const {
  std::vector<FlagPtr> out;
  for (const FlagPtr& f : Flags) {
    if (!f->IsHidden()) out.push_back(f);
  }
  return out;
}

FlagPtr Command::FindFlag(const std::string& name) const {
  for (const FlagPtr& f : Flags) {
    for (const std::string& n : f->Names()) {
      if (n == name) return f;
    }
  }
  return nullptr;
}

bool CommandLess(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    // Example: "apply" sorts before "Build" because 'a' < 'b' once lowered, and "Build" before
    // "build" because 'B' is below 'b'.
    int la = std::tolower(ca), lb = std::tolower(cb);
    if (la != lb) return la < lb;
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

}  // namespace cli
