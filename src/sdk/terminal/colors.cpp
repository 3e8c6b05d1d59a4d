#include "sdk/terminal/colors.h"

#include <optional>

#include "platform/console.h"
#include "platform/env.h"
#include "sdk/configuration/environment.h"

namespace terminal {

namespace {

// The colour variable decides when it says "true" or "false" exactly (case
// matters: "FALSE" counts as unset); otherwise a non-empty NO_COLOR turns
// colours off, and else they follow the console.
bool decide() {
  std::string e = environment::Color.Get();
  if (e == "false") return false;
  if (e == "true") return true;
  if (!platform::Getenv("NO_COLOR").empty()) return false;
  return platform::StdoutIsConsole();
}

std::optional<bool>& override() {
  static std::optional<bool> o;
  return o;
}

std::string colorIf(std::string_view text, std::string_view attrs) {
  return ColorsEnabled() ? Colorize(text, attrs) : std::string(text);
}

}  // namespace

bool ColorsEnabled() {
  if (override()) return *override();
  // On a Windows console the standard streams show the escapes as the
  // console's colours (platform/process.h).
  static const bool decided = decide();
  return decided;
}

void SetColorsEnabledForTest(bool on) {
  override() = on;
}
void ResetColorsForTest() {
  override().reset();
}

std::string Colorize(std::string_view text, std::string_view attrs) {
  std::string out;
  out.reserve(text.size() + attrs.size() + 7);
  out += "\x1b[";
  out += attrs;
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

std::string HeaderColor(std::string_view text) {
  return colorIf(text, "1");
}
std::string CommandColor(std::string_view text) {
  return colorIf(text, "33;1");
}
std::string AdvisoryColor(std::string_view text) {
  return colorIf(text, "33;1");
}
std::string FailureColor(std::string_view text) {
  return colorIf(text, "31;1");
}
std::string SuccessColor(std::string_view text) {
  return colorIf(text, "32;1");
}
std::string EntityNameColor(std::string_view text) {
  return colorIf(text, "36;1");
}
std::string PromptColor(std::string_view text) {
  return colorIf(text, "36;1");
}
std::string TableContentHeaderColor(std::string_view text) {
  return colorIf(text, "36;1");
}
std::string WarningColor(std::string_view text) {
  return colorIf(text, "35;1");
}

}  // namespace terminal
