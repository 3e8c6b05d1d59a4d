// The start protocol and the command run: metadata, completion, failures and
// exit statuses, seen from the host's side.
#include <nlohmann/json.hpp>

#include "e2e/plugin_run.h"

namespace {

using e2e::PluginRun;
using Json = nlohmann::ordered_json;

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

TEST_F(PluginRun, SendMetadataPrintsOneCompactObject) {
  auto r = Run({"SendMetadata"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.back(), '}');
  EXPECT_EQ(r.out.find('\n'), std::string::npos);
  Json md = Json::parse(r.out);
  std::vector<std::string> keys;
  for (auto& [k, v] : md.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Aliases", "Version", "MinCliVersion", "Namespaces",
                                            "Commands", "SDKVersion", "DelegateBashCompletion"}));
  EXPECT_EQ(md["Name"], "scrutor-service");
  EXPECT_EQ(md["Aliases"], Json::array({"sv"}));
  EXPECT_EQ(md["Version"].dump(), R"({"Major":1,"Minor":0,"Build":61})");
  EXPECT_EQ(md["MinCliVersion"].dump(), R"({"Major":0,"Minor":18,"Build":2})");
  EXPECT_EQ(md["SDKVersion"].dump(), R"({"Major":0,"Minor":4,"Build":0})");
  EXPECT_EQ(md["DelegateBashCompletion"], true);
  ASSERT_EQ(md["Namespaces"].size(), 9u);
  EXPECT_EQ(
      md["Namespaces"][0].dump(),
      R"({"ParentName":"","Name":"sv logging config enable","Aliases":null,)"
      R"("Description":"Enable configuration for the public or private observability endpoint.","Stage":""})");
  EXPECT_EQ(md["Namespaces"][8].dump(),
            R"({"ParentName":"","Name":"sv","Aliases":[],"Description":"Manage logging and monitoring )"
            R"(configurations for Nimbra Cloud Kubernetes Service clusters.","Stage":""})");
  const Json& cmds = md["Commands"];
  ASSERT_EQ(cmds.size(), 25u);
  EXPECT_EQ(cmds[0]["Name"], "private-endpoint");
  EXPECT_EQ(cmds[1]["Name"], "public-endpoint");
  EXPECT_EQ(cmds[2]["Name"], "help");
  EXPECT_EQ(cmds[2].dump(),
            R"({"Namespace":"sv logging config enable","Name":"help","Alias":"","Aliases":["h"],)"
            R"("Description":"Show help","Usage":"nimbracloud sv logging config enable help","Flags":[],)"
            R"("Hidden":false,"Stage":""})");
  EXPECT_EQ(
      cmds[5].dump(),
      R"({"Namespace":"sv logging config","Name":"list","Alias":"","Aliases":["ls"],)"
      R"("Description":"List existing LogDNA logging configurations for a cluster.",)"
      R"("Usage":"nimbracloud sv logging config list --cluster CLUSTER","Flags":[)"
      R"({"Name":"cluster","Description":"Specify the name or ID of the cluster that you want to use.",)"
      R"("HasValue":true,"Hidden":false},)"
      R"({"Name":"host","Description":"Specify the Nimbra Cloud Kubernetes Service API endpoint that you )"
      R"(want to use.","HasValue":true,"Hidden":false}],"Hidden":false,"Stage":""})");
  EXPECT_EQ(cmds[6]["Flags"][3].dump(),
            R"({"Name":"force, f","Description":"Force the command to run with no user prompts.",)"
            R"("HasValue":false,"Hidden":false})");
  EXPECT_EQ(cmds[24]["Namespace"], "sv");
  EXPECT_EQ(cmds[24]["Name"], "help");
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
      {{"monitoring", "config", "create", "--cluster", "c", "--logdna-ingestion-key", "k"},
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
  // The leaf actions are reached: they fail only because the service call is not there yet.
  for (std::vector<std::string> args : {
           std::vector<std::string>{"logging", "config", "delete", "--cluster", "c", "--instance", "i", "-f"},
           std::vector<std::string>{"logging", "config", "delete", "--cluster", "c", "--instance", "i",
                                    "--force"},
           std::vector<std::string>{"monitoring", "config", "list", "--cluster", "c", "--host", "h"},
       }) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 1) << args[2];
    EXPECT_EQ(r.err.rfind("FAILED\n", 0), 0u);
    EXPECT_EQ(r.out, "");
  }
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
