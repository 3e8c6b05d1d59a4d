// The shared texts and flag definitions from which the command tree is
// assembled, rebuilt through the current translation by Reload, and the
// order of the top-level command list.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/flag.h"

namespace models {

struct Texts {
  std::string AppDescription;
  std::string LoggingCategory;
  std::string MonitoringCategory;
  std::string ClusterDescription;
  std::string InstanceDescription;
};

struct Flags {
  cli::FlagPtr ClusterFlag;
  cli::FlagPtr RequiredClusterFlag;
  cli::FlagPtr LogDNAInstanceFlag;
  cli::FlagPtr RequiredLogDNAInstanceFlag;
  cli::FlagPtr SysdigInstanceFlag;
  cli::FlagPtr RequiredSysdigInstanceFlag;
  cli::FlagPtr HostFlag;
  cli::FlagPtr LogDNAIngestionKeyFlag;
  cli::FlagPtr SysdigAccessKeyFlag;
  cli::FlagPtr PrivateEndpointFlag;
  cli::FlagPtr ForceFlag;
  cli::FlagPtr NewInstanceFlag;
};

// The current values; built in English on first use.
const Texts& SharedTexts();
const Flags& SharedFlags();

// Rebuilds every shared text and flag through the current translation.
void Reload();

// The order of the top-level list: by name byte by byte, help last.
void NameSorter(std::vector<cli::Command>& cmds);
bool NameLess(const cli::Command& a, const cli::Command& b);

}  // namespace models
