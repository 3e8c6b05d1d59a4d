// Help pages, exactly as a user sees them.
#include "e2e/plugin_run.h"

namespace {

using e2e::PluginRun;

const char* const kAppPage =
    "NAME:\n"
    "        nimbracloud sv - Manage logging and monitoring configurations in Nimbra Cloud Kubernetes "
    "Service "
    "clusters.\n"
    "USAGE:\n"
    "        nimbracloud sv command [arguments...] [command options]\n"
    "\n"
    "COMMANDS:\n"
    "\n"
    "Logging Commands:\n"
    "    logging   Manage LogDNA logging configurations for a cluster.\n"
    "\n"
    "Monitoring Commands:\n"
    "    monitoring   Manage Sysdig monitoring configurations for a cluster.\n"
    "\n"
    "Enter 'nimbracloud sv help [command]' for more information about a command.\n"
    "\n";

// Unlike the top-level page, this one has two empty lines between the command list and the closing
// hint, and no newline after that hint's own line end.
const char* const kLoggingConfigPage =
    "NAME:\n"
    "        nimbracloud sv logging config - Configure logging for the specified cluster.\n"
    "USAGE:\n"
    "        nimbracloud sv logging config command [arguments...] [command options]\n"
    "\n"
    "COMMANDS:\n"
    "    create     Create a LogDNA logging configuration for a cluster.\n"
    "    delete     Delete a LogDNA logging configuration from a cluster.\n"
    "    enable     Enable configuration for the public or private observability endpoint.\n"
    "    list, ls   List existing LogDNA logging configurations for a cluster.\n"
    "    replace    Replace part of the LogDNA logging configuration of a cluster.\n"
    "    show       Show the details of an existing LogDNA logging configuration for a cluster.\n"
    "\n"
    "\n"
    "Enter 'nimbracloud sv logging config help [command]' for more information about a command.\n";

// Adjacent literals join into one line up to each "\n", so the usage line is a single line; the
// line of four spaces after it is expected output too.
const char* const kCreatePage =
    "NAME:\n"
    "        create - Create a LogDNA logging configuration for a cluster.\n"
    "\n"
    "USAGE:\n"
    "        nimbracloud sv logging config create --cluster CLUSTER --instance INSTANCE "
    "[--logdna-ingestion-key KEY] "
    "[--private-endpoint]\n"
    "    \n"
    "PARAMETERS:\n"
    "    --cluster value               Specify the name or ID of the cluster that you want to use.\n"
    "    --instance value              Specify the name or ID of the LogDNA service instance that you want "
    "to use.\n"
    "    --logdna-ingestion-key value  Specify the ingestion key of your LogDNA service instance.\n"
    "    --private-endpoint            Add this option to connect to your LogDNA or Sysdig service instance "
    "through "
    "the private service endpoint.\n"
    "\n";

const char* const kDeletePage =
    "NAME:\n"
    "        delete - Delete a LogDNA logging configuration from a cluster.\n"
    "\n"
    "USAGE:\n"
    "        nimbracloud sv logging config delete --cluster CLUSTER --instance INSTANCE [--force]\n"
    "    \n"
    "PARAMETERS:\n"
    "    --cluster value   Specify the name or ID of the cluster that you want to use.\n"
    "    --instance value  Specify the name or ID of the LogDNA service instance that you want to use.\n"
    "    --force, -f       Force the command to run with no user prompts.\n"
    "\n";

// The group page reached through "help logging" has a usage section made only of an eight-space
// line and a four-space line, and no parameters section.
const char* const kLoggingCommandPage =
    "NAME:\n"
    "        logging - Manage LogDNA logging configurations for a cluster.\n"
    "\n"
    "USAGE:\n"
    "        \n"
    "    \n";

// Each case runs the plug-in with its argument words and needs the page byte for byte on standard
// output, nothing on standard error and status 0, so every blank, indent and trailing newline in
// the pages above is part of what is checked.
TEST_F(PluginRun, HelpPagesAreExact) {
  // Several spellings share one page: "help", no arguments at all and "h" all expect the top-level
  // page, and "help create" placed after "config" expects the same page as "create --help".
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"help"}, kAppPage},
      {{}, kAppPage},
      {{"h"}, kAppPage},
      {{"logging", "config", "help"}, kLoggingConfigPage},
      {{"logging", "config"}, kLoggingConfigPage},
      {{"logging", "config", "--help"}, kLoggingConfigPage},
      {{"logging", "config", "create", "--help"}, kCreatePage},
      {{"logging", "config", "create", "-h"}, kCreatePage},
      {{"logging", "config", "help", "create"}, kCreatePage},
      {{"logging", "config", "delete", "--help"}, kDeletePage},
      {{"help", "logging"}, kLoggingCommandPage},
  };
  for (const auto& [args, page] : cases) {
    auto r = Run(args);
    std::string joined;
    // The joined words label a failing case, e.g. {"logging", "config", "help"} gives "logging
    // config help " with a trailing blank; the empty case gives an empty label.
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.out, page) << joined;
    EXPECT_EQ(r.err, "") << joined;
    EXPECT_EQ(r.status, 0) << joined;
  }
}

// The brackets in the usage line are what mark --instance as optional here, while --cluster stays
// required.
TEST_F(PluginRun, MonitoringDiscoverNamesTheLogDNAInstanceAndKeepsItOptional) {
  auto r = Run({"monitoring", "agent", "discover", "--help"});
  EXPECT_EQ(
      r.out,
      "NAME:\n"
      "        discover - Discover an existing Sysdig monitoring agent of a cluster.\n"
      "\n"
      "USAGE:\n"
      "        nimbracloud sv monitoring agent discover --cluster CLUSTER [--instance INSTANCE]\n"
      "    \n"
      "PARAMETERS:\n"
      "    --cluster value   Specify the name or ID of the cluster that you want to use.\n"
      "    --instance value  Specify the name or ID of the LogDNA service instance that you want to use.\n"
      "\n");
}

TEST_F(PluginRun, EveryLeafCarriesItsUsageLine) {
  // Each entry is a whole usage line; the loop below derives the command words from it, so a new
  // leaf needs only its line here.
  const char* const lines[] = {
      "nimbracloud sv logging config create --cluster CLUSTER --instance INSTANCE [--logdna-ingestion-key "
      "KEY] "
      "[--private-endpoint]",
      "nimbracloud sv monitoring config create --cluster CLUSTER --instance INSTANCE [--private-endpoint] "
      "[--sysdig-access-key KEY]",
      "nimbracloud sv logging config show --cluster CLUSTER --instance INSTANCE",
      "nimbracloud sv monitoring config list --cluster CLUSTER",
      "nimbracloud sv logging config delete --cluster CLUSTER --instance INSTANCE [--force]",
      "nimbracloud sv logging config replace --cluster CLUSTER --instance INSTANCE [--force] "
      "[--logdna-ingestion-key KEY] [--new-instance INSTANCE]",
      "nimbracloud sv monitoring config replace --cluster CLUSTER --instance INSTANCE [--force] "
      "[--new-instance INSTANCE] [--sysdig-access-key KEY]",
      "nimbracloud sv monitoring config enable private-endpoint --cluster CLUSTER --instance INSTANCE "
      "[--force]",
      "nimbracloud sv logging config enable public-endpoint --cluster CLUSTER --instance INSTANCE [--force]",
      "nimbracloud sv logging agent discover --cluster CLUSTER [--instance INSTANCE]",
  };
  for (const char* line : lines) {
    // Skips the 15 characters of "nimbracloud sv ", e.g. "logging config show --cluster CLUSTER
    // --instance INSTANCE" becomes "logging config show --cluster CLUSTER --instance INSTANCE"
    // minus that prefix.
    std::string path(line + std::string("nimbracloud sv ").size());
    // Cutting at the first " --" keeps only the command path, e.g. "logging config show"; every
    // line here has at least one flag, so the find always succeeds.
    path = path.substr(0, path.find(" --"));
    std::vector<std::string> words;
    // Splits on single blanks: for "logging config show" end reaches path.size() on the third
    // word, start then becomes size + 1 and the loop stops, giving three words; "monitoring config
    // enable private-endpoint" gives four.
    for (size_t start = 0, end; start <= path.size(); start = end + 1) {
      end = std::min(path.find(' ', start), path.size());
      words.push_back(path.substr(start, end - start));
    }
    words.push_back("--help");
    auto r = Run(words);
    // The line must appear right after "USAGE:" and its eight-space indent and end at a newline,
    // so a prefix or an extra option fails the check.
    EXPECT_NE(r.out.find("USAGE:\n        " + std::string(line) + "\n"), std::string::npos) << line;
  }
}

}  // namespace
