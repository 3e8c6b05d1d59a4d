// The start protocol and the command run: metadata, completion, failures and
// exit statuses, seen from the host's side.
#include "e2e/fake_config_api.h"
#include "e2e/plugin_run.h"
#include "support/secret_scan.h"
#include "support/test_paths.h"

namespace {

using e2e::PluginRun;

const char* const kListPage =
    "NAME:\n"
    "        list - List existing LogDNA logging configurations for a cluster.\n"
    "\n"
    "USAGE:\n"
    "        nimbracloud sv logging config list --cluster CLUSTER\n"
    "    \n"
    "PARAMETERS:\n"
    "    --cluster value  Specify the name or ID of the cluster that you want to use.\n"
    "\n";

// The exact bytes the host reads: field order, compact form, the host's
// escaping of <, > and &, null versus [] lists, and no line end.
TEST_F(PluginRun, SendMetadataPrintsTheGoldenText) {
  auto r = Run({"SendMetadata"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, testsupport::ReadFile(std::string(testsupport::BesideTests(SV_E2E_TESTDATA)) +
                                         "/send_metadata.json"));
}

// Colours switched on by the host: the failure word is coloured on the
// error stream, the help page stays plain.
TEST_F(PluginRun, ColouredOutputWhenTheHostAsksForIt) {
  auto r = Run({"logging", "config", "list"}, WithEnv({{"NIMBRACLOUD_COLOR", "true"}}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "\x1b[31;1mFAILED\x1b[0m\nIncorrect usage. The '--cluster < cluster name or ID >' flag is "
            "required.\n\n");
  EXPECT_EQ(r.out, kListPage);
}

TEST_F(PluginRun, MetadataDiagnosticIsReadable) {
  auto r = Run({"metadata", "extra"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out.rfind("{Name:scrutor-service Aliases:[sv] Version:1.0.61 MinCliVersion:0.18.2 Namespaces:[", 0),
      0u)
      << r.out.substr(0, 200);
  EXPECT_NE(r.out.find(" SDKVersion:0.0.0 DelegateBashCompletion:true}\n"), std::string::npos);
}

TEST_F(PluginRun, SendMetadataWithMoreArgumentsIsACommandLine) {
  auto r = Run({"SendMetadata", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Command not found: 'nimbracloud sv SendMetadata'\n\n");
}

TEST_F(PluginRun, CompletionListsCommandsOrFlags) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"SendCompletion"}, "logging\nmonitoring\n"},
      {{"SendCompletion", "logging"}, "config\nagent\n"},
      {{"SendCompletion", "logging", "config"}, "enable\ncreate\nshow\nlist\nls\ndelete\nreplace\n"},
      {{"SendCompletion", "logging", "config", "delete", "--"}, "--cluster\n--instance\n--force\n"},
      {{"SendCompletion", "logging", "config", "delete", "-f", "-"}, "--cluster\n--instance\n"},
      {{"SendCompletion", "monitoring", "config", "create", "--s"}, "--sysdig-access-key\n"},
  };
  for (const auto& [args, want] : cases) {
    auto r = Run(args);
    EXPECT_EQ(r.out, want) << args.back();
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(PluginRun, MissingRequiredFlagIsAUsageError) {
  for (const char* list : {"list", "ls"}) {
    auto r = Run({"logging", "config", list});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "FAILED\nIncorrect usage. The '--cluster < cluster name or ID >' flag is required.\n\n");
    EXPECT_EQ(r.out, kListPage);
  }
  auto r = Run({"logging", "config", "list", "--cluster", ""});
  EXPECT_EQ(r.status, 2);
  r = Run({"monitoring", "config", "show", "--cluster", "c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "FAILED\nIncorrect usage. The '--instance < instance name or ID >' flag is required.\n\n");
}

TEST_F(PluginRun, UndefinedFlagsAreUsageErrorsNamingTheFlag) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"monitoring", "config", "create", "--cluster", "c", "--logdna-ingestion-key",
        testsupport::canary::kIngestionKey},
       "flag provided but not defined: -logdna-ingestion-key"},
      {{"logging", "config", "create", "-f"}, "flag provided but not defined: -f"},
      {{"logging", "config", "list", "--force"}, "flag provided but not defined: -force"},
      {{"logging", "config", "list", "--cluster"}, "flag needs an argument: -cluster"},
      {{"logging", "--bogus"}, "flag provided but not defined: -bogus"},
  };
  for (const auto& [args, message] : cases) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_EQ(r.err, "FAILED\n" + std::string(message) + "\n\n");
    EXPECT_EQ(r.out.rfind("NAME:\n", 0), 0u) << message;
  }
}

TEST_F(PluginRun, UnknownSubcommandShowsTheGroupAndSucceeds) {
  auto r = Run({"logging", "foo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Command not found: 'nimbracloud sv logging foo'\n\n");
  EXPECT_EQ(r.out,
            "NAME:\n"
            "        nimbracloud sv logging - Manage LogDNA logging configurations for a cluster.\n"
            "USAGE:\n"
            "        nimbracloud sv logging command [arguments...] [command options]\n"
            "\n"
            "COMMANDS:\n"
            "    agent    Configure logging for the specified agent.\n"
            "    config   Configure logging for the specified cluster.\n"
            "\n"
            "\n"
            "Enter 'nimbracloud sv logging help [command]' for more information about a command.\n");
  r = Run({"logging", "help", "foo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Command not found: 'nimbracloud sv logging foo'\n\n");
}

TEST_F(PluginRun, ForceAndHostAreAcceptedWhereDefined) {
  // The service's address in the environment wins over the host flag.
  e2e::FakeConfigAPI api;
  api.Answer("/global/v2/scrutor/monitoring/getConfigs", {200, "[]"});
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"logging", "config", "delete", "--cluster", "c", "--instance", "i", "-f"}, "OK\n"},
      {{"logging", "config", "delete", "--cluster", "c", "--instance", "i", "--force"}, "OK\n"},
      {{"monitoring", "config", "list", "--cluster", "c", "--host", "http://127.0.0.1:9"},
       "Listing configurations...\n\nOK\nNo configurations were found.\n"},
  };
  for (const auto& [args, out] : cases) {
    auto r = Run(args, WithEnv({{"CKX_API_CS_ENDPOINT", api.URL()}}));
    EXPECT_EQ(r.status, 0) << args[2];
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
  }
  EXPECT_EQ(api.Lines(), (std::vector<std::string>{
                             R"(POST /global/v2/scrutor/logging/removeConfig {"cluster":"c","instance":"i"})",
                             R"(POST /global/v2/scrutor/logging/removeConfig {"cluster":"c","instance":"i"})",
                             "GET /global/v2/scrutor/monitoring/getConfigs?cluster=c",
                         }));
}

TEST_F(PluginRun, NamespaceAndCLINameComeFromTheEnvironment) {
  auto r = Run({"logging", "foo"}, WithEnv({{"NIMBRACLOUD_CLI", std::nullopt},
                                            {"NIMBRACLOUD_PLUGIN_NAMESPACE", std::nullopt},
                                            {"VELMORA_CLI", "velmora"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Command not found: 'velmora sv logging foo'\n\n");
  r = Run({"logging", "foo"}, WithEnv({{"NIMBRACLOUD_CLI", std::nullopt}}));
  EXPECT_EQ(r.err, "Command not found: 'sv logging foo'\n\n");
  EXPECT_NE(r.out.find("NAME:\n         sv logging - "), std::string::npos);
}

}  // namespace
