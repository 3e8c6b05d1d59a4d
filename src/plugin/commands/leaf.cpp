/*
 * Implements the pieces the leaf commands share. Make binds an action to its half and to one
 * shared Deps, and the helpers give the actions their common opening (cluster and instance, the
 * key, a confirmation) and their output (JSON or tables). A key is bounded by kMaxKeyLength as it
 * is read, and is masked before it reaches the trace or JSON. UseJSONOutput only redirects
 * messages from the moment it is called, so an action calls it before its first message.
 */
#include "plugin/commands/leaf.h"

#include <thread>

#include "base/inert.h"
#include "base/json_text.h"
#include "model/model.h"
#include "plugin/commands/cliutils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "plugin/settings/settings.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace leaf {

namespace {

// One line without its line feed, read up to one byte past kMaxKeyLength
// (room for a carriage return); a longer line reads as empty, like a console
// read that fails, and so does an input that cannot be read at all (closed
// standard input): the caller names the flag and standard input.
std::string readKeyLine(terminal::Input& in) {
  // A console line arrives whole, so only its length can be checked afterwards; the extra byte
  // over kMaxKeyLength leaves room for a trailing carriage return.
  if (in.IsConsole()) {
    auto line = in.ReadHiddenLine();
    if (!line.ok() || line.value().size() > kMaxKeyLength + 1) return std::string();
    return line.value();
  }
  std::string line;
  for (;;) {
    auto got = in.ReadByte();
    if (!got.ok()) return std::string();
    // A read that yields no byte ends the line just as a line feed does, so a last line without a
    // line feed still counts.
    if (!got.value() || *got.value() == '\n') return line;
    // The check comes before the append, so a line can reach kMaxKeyLength + 1 bytes: with 65536,
    // a 65537-byte line is kept (ReadKey accepts it only if its last byte is a carriage return),
    // and any further byte turns the whole read empty.
    if (line.size() > kMaxKeyLength) return std::string();
    line += *got.value();
  }
}

nlohmann::ordered_json maskedJSON(const model::ObsConfig& config) {
  nlohmann::ordered_json j = model::ToJSON(config);
  // The model's JSON carries the raw agent key; overwriting it here means neither PrintJSON
  // overload can print it.
  j["agentKey"] = MaskedKey(config.AgentKey);
  return j;
}

void printJSON(terminal::UI& ui, const nlohmann::ordered_json& value) {
  ui.Writer() << jsontext::Marshal(value) << '\n';
}

}  // namespace

std::string_view ServiceType(Service service) {
  // Every value other than Monitoring maps to "logging".
  return service == Service::Monitoring ? "monitoring" : "logging";
}

const std::string& Category(Service service) {
  const models::Texts& t = models::SharedTexts();
  return service == Service::Monitoring ? t.MonitoringCategory : t.LoggingCategory;
}

Deps SystemDeps() {
  Deps d;
  // Only the clock and the sleeper are set; ui, context and endpoint stay unset for the caller to
  // fill in.
  d.now = [] { return std::chrono::system_clock::now(); };
  d.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  return d;
}

cli::Command Make(const char* name, const char* loggingDescription, const char* monitoringDescription,
                  Service service, std::vector<cli::FlagPtr> flags, Action action, const DepsPtr& deps) {
  cli::Command c;
  c.Name = name;
  c.Description =
      i18n::Translate(service == Service::Monitoring ? monitoringDescription : loggingDescription);
  c.Category = Category(service);
  c.Flags = std::move(flags);
  // A fresh SystemDeps is built per leaf only when deps is null; CLICommands always passes a
  // non-null pointer, so the leaves it builds share one.
  DepsPtr d = deps ? deps : std::make_shared<const Deps>(SystemDeps());
  // The lambda holds the shared pointer, so the Deps live as long as the command does; the half is
  // captured by value and fixed when the command is registered.
  c.Action = [d, service, action = std::move(action)](cli::Context& ctx) { return action(ctx, *d, service); };
  return c;
}

cli::FlagPtr RequiredInstanceFlag(Service service) {
  const models::Flags& f = models::SharedFlags();
  return service == Service::Monitoring ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag;
}

cli::FlagPtr KeyFlag(Service service) {
  const models::Flags& f = models::SharedFlags();
  return service == Service::Monitoring ? f.SysdigAccessKeyFlag : f.LogDNAIngestionKeyFlag;
}

base::Result<Target> ReadClusterAndInstance(const cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return Target{cluster.value(), instance.value()};
}

base::Result<std::string> ReadKey(const cli::Context& ctx, const Deps& deps, Service service) {
  const std::string flag = KeyFlag(service)->GetName();
  std::string value = ctx.String(flag);
  // Every value other than the single word "-" is taken as the key itself, an empty one included.
  if (value != "-") return value;
  std::string key = readKeyLine(deps.ui->Reader());
  // Drops one carriage return left by a CRLF line ending before the length check, e.g. a
  // 65537-byte line ending in a carriage return becomes 65536 bytes and passes.
  if (!key.empty() && key.back() == '\r') key.pop_back();
  // An unreadable input, an over-long line and an empty line all arrive here as empty and give the
  // same usage error.
  if (key.empty() || key.size() > kMaxKeyLength) {
    return cliutils::IncorrectUsageError(
        ctx, i18n::Translate("The '--{{.FlagName}} -' flag needs the key as one line of at most {{.Limit}} "
                             "bytes on standard input.",
                             {{"FlagName", flag}, {"Limit", std::to_string(kMaxKeyLength)}}));
  }
  return key;
}

bool UseJSONOutput(const Deps& deps) {
  // Messages are moved to standard error only when JSON is asked for, and stay there for the rest
  // of the run.
  if (!settings::IsJSONOutput(*deps.context)) return false;
  deps.ui->SetMessagesToErrorStream(true);
  return true;
}

void PrintJSON(terminal::UI& ui, const model::ObsConfig& config) {
  printJSON(ui, maskedJSON(config));
}

void PrintJSON(terminal::UI& ui, const std::vector<model::ObsConfig>& configs) {
  // Starting from an explicit array makes an empty list print as [] rather than null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const model::ObsConfig& c : configs) list.push_back(maskedJSON(c));
  printJSON(ui, list);
}

std::string MaskedKey(const std::string& key) {
  // An empty key traces as empty, so the trace still shows that no key was given.
  return key.empty() ? std::string() : std::string(trace::MaskText);
}

std::string Question(std::string_view id, const base::TemplateData& names) {
  base::TemplateData coloured;
  // The names come from the command line: shown inert, then coloured.
  for (const auto& [name, value] : names)
    coloured.emplace(name, terminal::EntityNameColor(inert::OneLine(value)));
  return i18n::Translate(id, coloured);
}

base::Err ConfirmUnlessForced(const cli::Context& ctx, const Deps& deps, const std::string& question) {
  // The force flag skips the question entirely, so no answer is read from the input.
  if (ctx.Bool("force")) return {};
  return cliutils::ConfirmOperation(*deps.ui, question);
}

base::Err SwitchEndpoint(cli::Context& ctx, const Deps& deps, Service service, bool privateEndpoint) {
  trace::TraceLogger().Println(privateEndpoint ? ">>enablePrivateEndpoint()" : ">>enablePublicEndpoint()");
  std::string serviceType(ServiceType(service));
  auto target = ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  const auto& [cluster, instance] = target.value();
  std::string question = Question(
      privateEndpoint ? "Do you want to use the private endpoint for the service instance: {{.Instance}} on "
                        "cluster: {{.Cluster}}?"
                      : "Do you want to use the public endpoint for the service instance: {{.Instance}} on "
                        "cluster: {{.Cluster}}?",
      {{"Instance", instance}, {"Cluster", cluster}});
  if (base::Err err = ConfirmUnlessForced(ctx, deps, question)) return err;
  trace::TraceLogger().Printf("Using %s for serviceType=%s, cluster=%s instance=%s \n",
                              privateEndpoint ? "private-endpoint" : "public-endpoint", serviceType, cluster,
                              instance);
  // Both switches make the same API call; only privateEndpoint differs.
  if (base::Err err =
          deps.endpoint(ctx.String("host"))->EnableConfig(serviceType, cluster, instance, privateEndpoint))
    return err;
  deps.ui->Ok();
  return {};
}

std::string Label(const char* id) {
  // The colon is added after translation, so the translated texts hold the bare label.
  return terminal::EntityNameColor(i18n::Translate(id) + ":");
}

void PrintDetailTable(terminal::UI& ui, const model::ObsConfig& config) {
  std::unique_ptr<terminal::Table> table = ui.Table({"", ""});
  table->Add({Label("Instance name"), cliutils::GetDisplayParameter(config.InstanceName)});
  table->Add({Label("Instance ID"), cliutils::GetDisplayParameter(config.InstanceID)});
  table->Add({Label("CRN"), cliutils::GetDisplayParameter(config.Crn)});
  table->Add({Label("Agent Namespace"), cliutils::GetDisplayParameter(config.AgentNamespace)});
  // The two booleans print as literal true or false, never translated and never shown as "-".
  table->Add({Label("Private Endpoint"), config.PrivateEndpoint ? "true" : "false"});
  table->Add({Label("Discovered Agent"), config.DiscoveredAgent ? "true" : "false"});
  table->Print();
}

}  // namespace leaf
