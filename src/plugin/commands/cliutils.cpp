/*
 * Helpers that command actions share. They read a required flag, build an incorrect-usage error
 * carrying a printer for the current command's page, ask a yes/no question, and prepare a value
 * for display, with every user-facing message passed through i18n::Translate.
 */
#include "plugin/commands/cliutils.h"

#include "base/inert.h"
#include "base/strings.h"
#include "plugin/i18n/i18n.h"

namespace cliutils {

base::Result<std::string> GetRequiredFlagString(const cli::Context& ctx, const std::string& name,
                                                const std::string& description) {
  std::string value = ctx.String(name);
  // Only an empty value counts as missing. A value made only of blanks is trimmed and returned as
  // the empty text.
  if (!value.empty()) return strs::TrimSpace(value);
  std::string message = i18n::Translate("The '--{{.FlagName}} < {{.Description}} >' flag is required.",
                                        {{"FlagName", name}, {"Description", description}});
  return IncorrectUsageError(ctx, message);
}

base::Err IncorrectUsageError(const cli::Context& ctx, const std::string& detail) {
  std::string text = i18n::Translate("Incorrect usage.");
  if (!detail.empty()) text += " " + detail;
  std::function<base::Err()> usage;
  if (const cli::Command* cmd = ctx.CurrentCommand()) {
    usage = cli::CommandPagePrinter(ctx, *cmd);
  } else {
    // With no current command, the printer prints nothing and reports no error.
    usage = [] { return base::Err(); };
  }
  return base::Make<UsageError>(text, std::move(usage));
}

base::Err ConfirmOperation(terminal::UI& ui, const std::string& question) {
  bool yes = false;
  base::Err err = ui.Prompt(question, terminal::PromptOptions{}).Resolve(yes);
  if (err || !yes) return base::NewError(i18n::Translate("Operation cancelled"));
  return {};
}

std::string GetDisplayParameter(const std::string& value) {
  if (value.empty()) return "-";
  size_t b = value.find_first_not_of(' ');
  // A value of only blanks gives the empty text, not "-". For "  \tx  ", the blanks go first to
  // leave "\tx", then the tab, giving "x".
  if (b == std::string::npos) return std::string();
  size_t e = value.find_last_not_of(' ');
  std::string trimmed = value.substr(b, e - b + 1);
  return inert::OneLine(trimmed.substr(std::min(trimmed.find_first_not_of('\t'), trimmed.size())));
}

}  // namespace cliutils
