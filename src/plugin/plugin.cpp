#include "plugin/plugin.h"

#include <charconv>
#include <climits>
#include <ostream>

#include "base/semver.h"
#include "base/strings.h"
#include "cli/help.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/prep.h"
#include "plugin/i18n/i18n.h"
#include "plugin/metadata.h"
#include "plugin/models/models.h"
#include "plugin/setup_logger.h"
#include "plugin/update_check.h"
#include "plugin/version.h"
#include "sdk/trace/trace.h"

namespace plugin {

namespace {

constexpr const char* kPluginName = "scrutor-service";

// A stop whose text reads as a whole decimal number (optional sign, digits)
// ends the process with that number as status.
std::optional<int> wholeNumber(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  long long n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  if (n < INT_MIN || n > INT_MAX) return static_cast<int>(n & 0xFF);
  return static_cast<int>(n);
}

std::vector<std::string> applicationArgs(PluginContext& ctx, const std::vector<std::string>& args) {
  std::vector<std::string> out = strs::Split(ctx.CommandNamespace(), " ");
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

}  // namespace

void CsPlugin::init(PluginContext* ctx) {
  std::shared_ptr<PluginContext> own;
  if (!ctx) {
    own = InitPluginContext(kPluginName);
    ctx = own.get();
  }
  // The translation for the host's locale, falling back to the system's.
  i18n::Init(ctx);
  models::Reload();
  trace::TraceLogger().Printf("running sv plugin version %s \n", PluginVersion());
}

PluginMetadata CsPlugin::GetMetadata() {
  init(nullptr);
  VersionType version = PluginVersionType();
  auto [namespaces, commands] = metadata::GetPluginCommandDefinition(registration::CLICommands());
  PluginMetadata md;
  md.Name = kPluginName;
  md.Aliases = std::vector<std::string>{"sv"};
  md.Version = version;
  md.MinCliVersion = {0, 18, 2};
  md.Namespaces = std::move(namespaces);
  md.Commands = std::move(commands);
  md.DelegateBashCompletion = true;
  return md;
}

int CsPlugin::Run(PluginContext& ctx, const std::vector<std::string>& args) {
  try {
    AtExit closeLogger(setupLogger(trace::TraceLoggerSlot(), ctx));
    return run(ctx, args);
  } catch (const base::Stop& stop) {
    std::string text = stop.Text();
    if (std::optional<int> n = wholeNumber(text)) return *n;
    terminal::ConsoleOut() << text << "\n";
    return 1;
  }
}

int CsPlugin::run(PluginContext& ctx, const std::vector<std::string>& args) {
  init(&ctx);
  if (!ui_)
    ui_ = std::make_unique<terminal::TerminalUI>(terminal::StdinInput(), terminal::ConsoleOut(),
                                                 terminal::ConsoleErr());
  CheckPluginVersion(ctx, *ui_);

  cli::App app;
  app.Name = ctx.CLIName() + " sv";
  app.Description = models::SharedTexts().AppDescription;
  app.EnableBashCompletion = true;
  app.Commands = prep::CLICommands(&ctx, registration::CLICommands());
  (*app.Meta)["ui"] = ui_.get();
  (*app.Meta)["pluginContext"] = &ctx;
  app.CommandNotFound = commandNotFound;
  app.Writer = &ui_->Writer();
  app.ErrWriter = &terminal::ConsoleErr();

  base::Err err = app.Run(applicationArgs(ctx, args));
  if (!err) return 0;
  if (const auto* exit = err.As<cli::ExitError>()) return exit->Code();
  ui_->Failed(err.Message());
  if (const auto* usage = err.As<cli::UsageError>()) {
    if (usage->Usage) {
      if (base::Err printErr = usage->Usage()) ui_->Failed("Error generating usage: " + printErr.Message());
    }
    return 2;
  }
  return 1;
}

base::Err commandNotFound(cli::Context& ctx, const std::string& name) {
  const cli::App& app = ctx.Application();
  app.Err() << "Command not found: '" << strs::TrimSpace(app.Name + " " + name) << "'\n\n";
  if (cli::ShowCommandHelp(ctx, "")) {
    app.Err() << "No help topic for '" << name << "'\n";
    return base::Make<cli::ExitError>(3, "No help topic for '" + name + "'");
  }
  return {};
}

}  // namespace plugin
