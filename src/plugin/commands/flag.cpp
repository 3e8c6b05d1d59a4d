/*
 * Each query casts the flag to one extension interface and falls back to false or empty when the
 * cast fails, as it does for plain framework flags and for Target on flag::BoolFlag.
 */
#include "plugin/commands/flag.h"

namespace flag {

bool IsRequired(const cli::Flag& f) {
  auto* c = dynamic_cast<const Require*>(&f);
  return c && c->Required();
}

bool IsRepeated(const cli::Flag& f) {
  auto* c = dynamic_cast<const Repeatable*>(&f);
  return c && c->Repeated();
}

std::string GroupOf(const cli::Flag& f) {
  auto* c = dynamic_cast<const Grouped*>(&f);
  return c ? c->Group() : std::string();
}

std::string TargetOf(const cli::Flag& f) {
  auto* c = dynamic_cast<const Targeted*>(&f);
  return c ? c->Target() : std::string();
}

// flag::BoolFlag derives from cli::BoolFlag, so this cast finds extended boolean flags too.
bool IsBool(const cli::Flag& f) {
  return dynamic_cast<const cli::BoolFlag*>(&f) != nullptr;
}

}  // namespace flag
