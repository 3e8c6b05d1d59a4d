// Assembly of a leaf command, shared by the leaf builders: the half it
// belongs to, the dependencies its action works with, and the opening steps
// the actions share.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/template.h"
#include "cli/command.h"

namespace plugin {
class PluginContext;
}
namespace terminal {
class UI;
}
namespace resources {
class ConfigOperations;
}
namespace model {
struct ObsConfig;
}

namespace leaf {

// The half of the tree a command belongs to, fixed when it is registered.
enum class Service { Logging, Monitoring };

// The word the API knows the service by: "logging" or "monitoring".
std::string_view ServiceType(Service service);
// The category text of the half in the current language.
const std::string& Category(Service service);

// What an action works with, built once per run and handed to every leaf when
// it is registered. Tests build one with fakes.
struct Deps {
  terminal::UI* ui = nullptr;
  plugin::PluginContext* context = nullptr;
  // Makes the endpoint through which an action makes its one API call, for
  // the value of the action's host flag (empty when the flag is not given).
  // The run fills in the cluster service's endpoint when tests give none.
  std::function<std::unique_ptr<resources::ConfigOperations>(const std::string& host)> endpoint;
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
using DepsPtr = std::shared_ptr<const Deps>;

// The system clock and sleeper; no terminal, context or client.
Deps SystemDeps();

using Action = std::function<base::Err(cli::Context&, const Deps&, Service)>;

// A leaf with the logging or the monitoring description by its half, whose
// action receives the dependencies (the system ones when deps is null) and
// the half.
cli::Command Make(const char* name, const char* loggingDescription, const char* monitoringDescription,
                  Service service, std::vector<cli::FlagPtr> flags, Action action, const DepsPtr& deps);

// The half-dependent definitions: the required instance flag and the key
// flag of the logging (LogDNA) or the monitoring (Sysdig) half.
cli::FlagPtr RequiredInstanceFlag(Service service);
cli::FlagPtr KeyFlag(Service service);

struct Target {
  std::string cluster;
  std::string instance;
};

// The opening of the actions on one configuration: the required cluster,
// then the required instance; the first usage error is returned.
base::Result<Target> ReadClusterAndInstance(const cli::Context& ctx);

// The value of the half's key flag. The single word "-" stands for a key read
// from the UI's input, so that it stays out of process lists and shell
// history: one line of at most kMaxKeyLength bytes, its line ending dropped,
// read without echo from a console. An empty line or no line at all is a
// usage error naming the flag. The key is read before any question is
// asked, so a confirmation answer follows it on the next line.
base::Result<std::string> ReadKey(const cli::Context& ctx, const Deps& deps, Service service);
inline constexpr size_t kMaxKeyLength = 64 * 1024;

// Whether the setting "output" asks for JSON. When it does, the UI's
// messages go to standard error from now on, leaving standard output to the
// JSON that the action prints with PrintJSON.
bool UseJSONOutput(const Deps& deps);
// The configuration, or the list of them, as indented JSON on the UI's
// writer. The agent key the service reports is masked, like every key.
void PrintJSON(terminal::UI& ui, const model::ObsConfig& config);
void PrintJSON(terminal::UI& ui, const std::vector<model::ObsConfig>& configs);

// What the trace shows for a key: the mask when there is one, else nothing.
std::string MaskedKey(const std::string& key);

// A confirmation question with the names in it coloured as entity names.
std::string Question(std::string_view id, const base::TemplateData& names);

// Asks the question unless the force flag is given; "Operation cancelled"
// unless the answer is yes.
base::Err ConfirmUnlessForced(const cli::Context& ctx, const Deps& deps, const std::string& question);

// The action of the two endpoint switches: after the question (unless
// forced), the configuration of the instance is switched to the private
// endpoint (privateEndpoint true) or to the public one.
base::Err SwitchEndpoint(cli::Context& ctx, const Deps& deps, Service service, bool privateEndpoint);

// A row label of the two-column tables: the translated text and a colon,
// coloured as an entity name.
std::string Label(const char* id);

// The six labelled rows of one configuration, "-" standing for an empty field.
void PrintDetailTable(terminal::UI& ui, const model::ObsConfig& config);

}  // namespace leaf
