/*
 * Builds the shared help texts and flags on first use, translated with the translation function
 * current at that moment, and hands out references to them. Reload rebuilds them with the
 * translation current then. The required flags are extended copies of the plain ones, so both
 * forms can be used. NameSorter orders commands by name and puts "help" last.
 */
#include "plugin/models/models.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "plugin/i18n/i18n.h"
#include "plugin/models/flag.h"

namespace models {

namespace {

using i18n::Translate;

struct State {
  Texts texts;
  Flags flags;
};

std::shared_ptr<cli::StringFlag> plainString(const char* name, const char* usage) {
  return std::make_shared<cli::StringFlag>(name, Translate(usage));
}

// Copies the plain flag into an extended flag marked required; the plain flag itself stays
// unmarked.
cli::FlagPtr required(const std::shared_ptr<cli::StringFlag>& plain) {
  flag::Extensions ext;
  ext.Require = true;
  return std::make_shared<flag::StringFlag>(*plain, ext);
}

State build() {
  State s;
  s.texts.AppDescription =
      Translate("Manage logging and monitoring configurations in Nimbra Cloud Kubernetes Service clusters.");
  s.texts.LoggingCategory = Translate("Logging Commands");
  s.texts.MonitoringCategory = Translate("Monitoring Commands");
  s.texts.ClusterDescription = Translate("cluster name or ID");
  s.texts.InstanceDescription = Translate("instance name or ID");

  auto cluster = plainString("cluster", "Specify the name or ID of the cluster that you want to use.");
  auto logdna =
      plainString("instance", "Specify the name or ID of the LogDNA service instance that you want to use.");
  auto sysdig =
      plainString("instance", "Specify the name or ID of the Sysdig service instance that you want to use.");
  auto host =
      plainString("host", "Specify the Nimbra Cloud Kubernetes Service API endpoint that you want to use.");
  // The host flag is hidden, so it is left out of the visible flags and the usage lines.
  host->Hidden = true;

  s.flags.ClusterFlag = cluster;
  s.flags.RequiredClusterFlag = required(cluster);
  s.flags.LogDNAInstanceFlag = logdna;
  s.flags.RequiredLogDNAInstanceFlag = required(logdna);
  s.flags.SysdigInstanceFlag = sysdig;
  s.flags.RequiredSysdigInstanceFlag = required(sysdig);
  s.flags.HostFlag = host;
  s.flags.LogDNAIngestionKeyFlag =
      plainString("logdna-ingestion-key", "Specify the ingestion key of your LogDNA service instance.");
  s.flags.SysdigAccessKeyFlag = plainString("sysdig-access-key", "Sysdig ingestion key");
  s.flags.PrivateEndpointFlag = std::make_shared<cli::BoolFlag>(
      "private-endpoint", Translate("Add this option to connect to your LogDNA or Sysdig service instance "
                                    "through the private service endpoint."));
  s.flags.ForceFlag = std::make_shared<cli::BoolFlag>(
      std::string("force") + ", " + "f", Translate("Force the command to run with no user prompts."));
  s.flags.NewInstanceFlag = plainString(
      "new-instance",
      "Specify the name or ID of the new instance that you want to use for your cluster's configuration.");
  return s;
}

std::optional<State>& slot() {
  static std::optional<State> s;
  return s;
}

State& state() {
  std::optional<State>& s = slot();
  // The state is built on first use, so texts read before the translation is set stay in English
  // until Reload.
  if (!s) s = build();
  return *s;
}

}  // namespace

const Texts& SharedTexts() {
  return state().texts;
}
const Flags& SharedFlags() {
  return state().flags;
}

void Reload() {
  // Rebuilds everything with the translation function current at this call.
  slot() = build();
}

bool NameLess(const cli::Command& a, const cli::Command& b) {
  // "help" sorts after every other name; two "help" entries compare equal. Example: show, help,
  // add becomes add, show, help.
  if (a.Name == "help") return false;
  return b.Name == "help" || a.Name < b.Name;
}

void NameSorter(std::vector<cli::Command>& cmds) {
  std::stable_sort(cmds.begin(), cmds.end(), NameLess);
}

}  // namespace models
