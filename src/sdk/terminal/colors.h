// The colour decision (made once per process) and the colour functions, which
// wrap a text in an escape sequence only when colours are on.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

bool ColorsEnabled();
// Overrides the decision; for tests. ResetColorsForTest returns to the
// decision taken from the environment.
void SetColorsEnabledForTest(bool on);
void ResetColorsForTest();

std::string HeaderColor(std::string_view text);
std::string CommandColor(std::string_view text);
std::string AdvisoryColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string PromptColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string WarningColor(std::string_view text);

// ESC [ attrs m + text + ESC [0m, whatever the decision.
std::string Colorize(std::string_view text, std::string_view attrs);

}  // namespace terminal
