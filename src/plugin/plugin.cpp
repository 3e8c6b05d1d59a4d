#include "plugin/plugin.h"

#include <climits>
#include <optional>
#include <ostream>

#include "base/inert.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "cli/help.h"
#include "plugin/commands/cmdhelp.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/prep.h"
#include "plugin/i18n/i18n.h"
#include "plugin/metadata.h"
#include "plugin/models/models.h"
#include "plugin/models/names.h"
#include "plugin/resources/endpoint.h"
#include "plugin/settings/settings.h"
#include "plugin/setup_logger.h"
#include "plugin/update_check.h"
#include "plugin/version.h"
#include "sdk/trace/trace.h"

namespace plugin {

namespace {

// A stop whose text reads as a whole decimal number (optional sign, digits)
// ends the process with that number as status; beyond an int, the low eight
// bits are what the operating system would keep anyway.
std::optional<int> wholeNumber(const std::string& text) {
  std::optional<int64_t> n = base::ParseInteger(text);
  if (!n) return std::nullopt;
  if (*n < INT_MIN || *n > INT_MAX) return static_cast<int>(*n & 0xFF);
  return static_cast<int>(*n);
}

std::vector<std::string> applicationArgs(PluginContext& ctx, const std::vector<std::string>& args) {
  std::vector<std::string> out = strs::Split(ctx.CommandNamespace(), " ");
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

}  // namespace

void CsPlugin::init(PluginContext* ctx) {
  if (initialised_) return;
  initialised_ = true;
  if (!ctx) {
    ownContext_ = InitPluginContext(std::string(kPluginName));
    ctx = ownContext_.get();
  }
  // The translation for the host's locale, falling back to the system's.
  i18n::Init(ctx);
  models::Reload();
  trace::TraceLogger().Printf("running sv plugin version %s \n", PluginVersion());
  cmdhelp::InstallStyle();
}

std::string CsPlugin::PluginName() {
  return std::string(kPluginName);
}

PluginMetadata CsPlugin::GetMetadata() {
  init(nullptr);
  VersionType version = PluginVersionType();
  // The tree is made for this alone and handed over whole, not copied.
  auto [namespaces, commands] = metadata::GetPluginCommandDefinition(registration::CLICommands(deps_));
  PluginMetadata md;
  md.Name = kPluginName;
  md.Aliases = std::vector<std::string>{std::string(kNamespace)};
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
    ui().Writer() << inert::Lines(text) << "\n";
    return 1;
  } catch (const std::exception& e) {
    // A library's failure (memory, a conversion) ends the run like a stop,
    // never with a core dump.
    ui().Writer() << inert::Lines(e.what()) << "\n";
    return 1;
  }
}

terminal::UI& CsPlugin::ui() {
  if (!ui_)
    ui_ = std::make_unique<terminal::TerminalUI>(terminal::StdinInput(), terminal::ConsoleOut(),
                                                 terminal::ConsoleErr());
  return *ui_;
}

int CsPlugin::run(PluginContext& ctx, const std::vector<std::string>& args) {
  init(&ctx);
  terminal::UI& ui = this->ui();
  auto deps = std::make_shared<leaf::Deps>(base_);
  deps->ui = &ui;
  deps->context = &ctx;
  if (!deps->endpoint) {
    deps->endpoint = [&ctx](const std::string& host) -> std::unique_ptr<resources::ConfigOperations> {
      return resources::GetScrutorEndpoint(ctx, host);
    };
  }
  deps_ = std::move(deps);
  // With JSON output, standard output is for a script: the notice, which
  // comes before any command's output, goes to standard error.
  ui.SetMessagesToErrorStream(settings::IsJSONOutput(ctx));
  CheckPluginVersion(ctx, ui);
  ui.SetMessagesToErrorStream(false);

  cli::App app;
  // The host's name for itself comes from the environment.
  app.Name = inert::OneLine(ctx.CLIName()) + " " + std::string(kNamespace);
  app.Description = models::SharedTexts().AppDescription;
  app.EnableBashCompletion = true;
  app.Commands = prep::CLICommands(&ctx, registration::CLICommands(deps_));
  app.CommandNotFound = commandNotFound;
  app.Writer = &ui.Writer();
  app.ErrWriter = &ui.ErrWriter();

  base::Err err = app.Run(applicationArgs(ctx, args));
  if (!err) return 0;
  if (const auto* exit = err.As<cli::ExitError>()) return exit->Code();
  ui.Failed(err.Message());
  if (const auto* usage = err.As<cli::UsageError>()) {
    if (usage->Usage) {
      if (base::Err printErr = usage->Usage()) ui.Failed("Error generating usage: " + printErr.Message());
    }
    return 2;
  }
  return 1;
}

base::Err commandNotFound(cli::Context& ctx, const std::string& name) {
  const cli::App& app = ctx.Application();
  const std::string shown = inert::OneLine(name);
  app.Err() << "Command not found: '" << strs::TrimSpace(app.Name + " " + shown) << "'\n\n";
  if (cli::ShowCommandHelp(ctx, "")) {
    app.Err() << "No help topic for '" << shown << "'\n";
    return base::Make<cli::ExitError>(3, "No help topic for '" + shown + "'");
  }
  return {};
}

}  // namespace plugin
