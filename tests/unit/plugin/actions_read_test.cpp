// The configuration commands that create, discover and read: the flags they
// read, the one call they make and what they print around it. Also what all
// commands share: required flags, API errors, the trace and the locale.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "model/model.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "support/config_records.h"
#include "support/test_support.h"
#include "unit/plugin/actions_fixture.h"

namespace {

using actionstest::Actions;
using actionstest::Args;
using actionstest::Calls;
using actionstest::Half;
using actionstest::join;
using actionstest::kHalves;
using actionstest::Outcome;
using actionstest::quoted;
namespace records = testsupport::records;

// Every command of both halves: the missing cluster is reported first, then
// the missing instance, with the command's page and before any question,
// progress line or request.
TEST_F(Actions, RequiredFlagsAreReportedInOrderBeforeAnythingElse) {
  const std::string cluster = "Incorrect usage. The '--cluster < cluster name or ID >' flag is required.";
  const std::string missingInstance =
      "Incorrect usage. The '--instance < instance name or ID >' flag is required.";
  // The instance flag when the command requires one, and the force flag
  // when it asks a question (so a question would be skipped, not answered).
  struct Case {
    Args command;
    bool needsInstance;
    Args force;
  };
  // Delete, replace and private-endpoint carry a force flag in the first run, so the usage error
  // must win even when no question would be asked. Public-endpoint carries none, so its question
  // would show in out if the flags were not checked first.
  const Case cases[] = {
      {{"config", "create"}, true, {}},
      {{"config", "list"}, false, {}},
      {{"config", "ls"}, false, {}},
      {{"config", "show"}, true, {}},
      {{"config", "delete"}, true, {"-f"}},
      {{"config", "replace"}, true, {"--force"}},
      {{"config", "enable", "private-endpoint"}, true, {"-f"}},
      {{"config", "enable", "public-endpoint"}, true, {}},
      {{"agent", "discover"}, false, {}},
  };
  for (const Half& half : kHalves) {
    for (const Case& c : cases) {
      Args base = join({half.word}, c.command);
      SCOPED_TRACE(testing::PrintToString(base));
      // The help page is captured first because every usage error prints that same page to out.
      Outcome page = run(join(base, {"-h"}));
      ASSERT_EQ(page.status, 0);
      ASSERT_NE(page.out, "");

      Args instance = c.needsInstance ? Args{"--instance", "i"} : Args{};
      // The cluster is left out in the first run and given empty in the second. Both report the
      // cluster, even though the instance is present.
      std::vector<std::pair<Args, std::string>> runs = {
          {join(join(base, instance), c.force), cluster},
          {join(join(base, {"--cluster", ""}), instance), cluster},
      };
      // Only commands that need an instance get the missing-instance and empty-instance runs. The
      // empty-instance run also carries the force flag.
      if (c.needsInstance) {
        runs.push_back({join(base, {"--cluster", "c"}), missingInstance});
        runs.push_back({join(join(base, {"--cluster", "c", "--instance", ""}), c.force), missingInstance});
      }
      for (const auto& [args, message] : runs) {
        // "y" is offered as input, so a question that slipped past the checks would be answered
        // and would show up in out.
        Outcome r = run(args, "y\n");
        // Usage errors exit with 2, unlike the 1 of a cancel or an API error.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "FAILED\n" + message + "\n\n");
        EXPECT_EQ(r.out, page.out);
      }
      // These are checked once after all runs of the command, because the script is not reset
      // between them.
      EXPECT_EQ(script->calls, Calls{});
      EXPECT_EQ(script->hosts, Calls{});
    }
  }
}

// Cluster and instance are trimmed only at their ends, so " i 1 " is sent as "i 1". The key is
// sent untrimmed, and the endpoint switch becomes "true" or "false". The sent order is cluster,
// key, instance, endpoint.
TEST_F(Actions, CreateSendsTrimmedNamesTheKeyAndTheEndpointSwitch) {
  struct Case {
    Args flags;  // after the key flag's name when key is set
    std::string key;
    Args sent;  // cluster, key, instance, private endpoint
  };
  const Case cases[] = {
      {{"--cluster", " c1 ", "--instance", " i 1 "}, "", {"c1", "", "i 1", "false"}},
      {{"--cluster", "c1", "--instance", "i1", "--private-endpoint"}, " k ", {"c1", " k ", "i1", "true"}},
  };
  for (const Half& half : kHalves) {
    for (const Case& c : cases) {
      reset();
      Args args = join({half.word, "config", "create"}, c.flags);
      // The key flag's name differs per half, so it is appended from the half, and only when the
      // case has a key.
      if (!c.key.empty()) args = join(args, {half.keyFlag, c.key});
      Outcome r = run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Creating configuration...\nOK\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(script->calls, Calls{"CreateConfig" + quoted(half.word, c.sent)});
      // One empty host is recorded because no --host is given.
      EXPECT_EQ(script->hosts, Calls{""});
    }
  }
}

// The other half's key flag is rejected by the flag parser as undefined, and the error names it
// with a single dash. The run exits with the usage code and the page, and makes no call.
TEST_F(Actions, TheMonitoringHalfHasNoLogDNAKey) {
  Args create = {"monitoring", "config", "create"};
  Outcome page = run(join(create, {"-h"}));
  Outcome r = run(join(create, {"--cluster", "c", "--instance", "i", "--logdna-ingestion-key", "k"}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "FAILED\nflag provided but not defined: -logdna-ingestion-key\n\n");
  EXPECT_EQ(r.out, page.out);
  EXPECT_EQ(script->calls, Calls{});
}

// The instance is optional here. The cluster " c " is sent trimmed, while the instance is passed
// as given, spaces included, or as an empty string when left out.
TEST_F(Actions, DiscoverTakesTheInstanceUnchanged) {
  for (const Half& half : kHalves) {
    for (const auto& [extra, instance] :
         {std::pair{Args{}, ""}, std::pair{Args{"--instance", " i "}, " i "}}) {
      reset();
      Outcome r = run(join({half.word, "agent", "discover", "--cluster", " c "}, extra));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Discovering configuration...\nOK\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(script->calls, Calls{"DiscoverAgent" + quoted(half.word, {"c", instance})});
    }
  }
}

// The shared records, decoded as the endpoint decodes a reply.
model::ObsConfig decoded(const std::string& text) {
  // EXPECT rather than ASSERT is used because gtest's fatal assertions cannot sit in a function
  // that returns a value. A decode error still fails the calling test.
  model::ObsConfig c;
  base::Err err = model::FromJSON(nlohmann::json::parse(text), c);
  EXPECT_FALSE(err) << err.Message();
  return c;
}

model::ObsConfig fullConfig() {
  return decoded(records::kFull);
}

model::ObsConfig sparseConfig() {
  return decoded(records::kSparse);
}

// The detail table trims what the column table keeps as received: a tab has
// no agreed width there.
model::ObsConfig tabbed(model::ObsConfig c) {
  c.InstanceID = "\t" + c.InstanceID;
  return c;
}

// No record prints the not-found line, one record prints the detail table and two records print
// the column table. Each comes after the progress line and its blank line, and the same holds for
// both "list" and "ls".
TEST_F(Actions, ListPrintsNothingFoundADetailTableOrAColumnTable) {
  const std::string progress = "Listing configurations...\n\nOK\n";
  const std::pair<model::ObsConfigs, std::string> cases[] = {
      {{}, progress + "No configurations were found.\n"},
      {{sparseConfig()}, progress + records::kSparseDetail},
      {{fullConfig(), sparseConfig()}, progress + records::kBothTable},
  };
  for (const Half& half : kHalves) {
    for (const auto& [configs, want] : cases) {
      for (const char* verb : {"list", "ls"}) {
        reset();
        script->configs = configs;
        Outcome r = run({half.word, "config", verb, "--cluster", " c 1 "});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
        // " c 1 " is sent as "c 1": trimmed at the ends, inner space kept.
        EXPECT_EQ(script->calls, Calls{"ListConfig" + quoted(half.word, {"c 1"})});
      }
    }
  }
}

// Show prints OK first with no progress line. The tab put before the instance ID must be trimmed
// to match the detail text. The instance " i " is sent trimmed, and --host is recorded as the
// call's host.
TEST_F(Actions, ShowPrintsTheRecordOrNothingFoundWithoutProgressLine) {
  const std::pair<model::ObsConfig, std::string> cases[] = {
      {tabbed(fullConfig()), "OK\n" + records::kFullDetail},
      {[] {
         model::ObsConfig c = fullConfig();
         // Clearing only the instance name is enough to make show report nothing found, even with
         // every other field set.
         c.InstanceName.clear();
         return c;
       }(),
       "OK\nNo configurations were found.\n"},
  };
  for (const Half& half : kHalves) {
    for (const auto& [config, want] : cases) {
      reset();
      script->config = config;
      Outcome r = run({half.word, "config", "show", "--cluster", "c", "--instance", " i ", "--host", "h"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(script->calls, Calls{"ShowConfig" + quoted(half.word, {"c", "i"})});
      EXPECT_EQ(script->hosts, Calls{"h"});
    }
  }
}

// Under fr_FR every printed text is French, including the table labels, the question and the
// cancel message, while the boolean values stay "true" and "false".
TEST_F(Actions, TextsFollowTheLocaleExceptTrueAndFalse) {
  ctx.locale = "fr_FR";
  script->configs = {sparseConfig()};
  Outcome list = run({"logging", "config", "list", "--cluster", "c"});
  Outcome del = run({"monitoring", "config", "delete", "--cluster", "c", "--instance", "i"}, "n\n");
  // Translations and model labels are reset after the runs, so that later tests do not inherit the
  // French texts.
  i18n::ResetForTests();
  models::Reload();
  // The leading line is the label column plus three spaces. "Point de terminaison privé:" is 27
  // characters, padded by 3 to 30, which gives 33. In the same way "Message:" gives 8 + 3 + 3 = 14
  // in the delete reply.
  EXPECT_EQ(list.out, "Récupération de la liste des configurations...\n\nOK\n" + std::string(33, ' ') +
                          "\n"
                          "Nom d'instance:               inst-b   \n"
                          "ID d'instance:                -   \n"
                          "CRN:                          -   \n"
                          "Espace de noms de l'agent:    -   \n"
                          "Point de terminaison privé:   false   \n"
                          "Agent découvert:              true   \n");
  EXPECT_EQ(del.out,
            "Si vous exécutez cette commande, la configuration de l'instance de service i sera supprimée du "
            "cluster c. Voulez-vous continuer ? [y/N]> n\n");
  EXPECT_EQ(del.err, "FAILED\nOpération annulée\n\n");
}

// An API error is printed by the run after "FAILED"; the action prints
// neither "OK" nor a table after it.
TEST_F(Actions, AnAPIErrorEndsTheCommandAfterItsProgressLine) {
  // Only create, discover and list print a progress line before their call, and list's keeps its
  // blank line. The others print nothing before the error, since their questions are skipped by
  // the force flag.
  const std::pair<Args, std::string> cases[] = {
      {{"config", "create", "--instance", "i"}, "Creating configuration...\n"},
      {{"agent", "discover"}, "Discovering configuration...\n"},
      {{"config", "list"}, "Listing configurations...\n\n"},
      {{"config", "show", "--instance", "i"}, ""},
      {{"config", "delete", "--instance", "i", "-f"}, ""},
      {{"config", "replace", "--instance", "i", "-f"}, ""},
      {{"config", "enable", "private-endpoint", "--instance", "i", "-f"}, ""},
      {{"config", "enable", "public-endpoint", "--instance", "i", "-f"}, ""},
  };
  for (const Half& half : kHalves) {
    for (const auto& [args, out] : cases) {
      reset();
      // The "%" in the message must come out unchanged on err.
      script->err = base::NewError("Request failed with status 500: 50% done");
      // Records and a reply message are loaded too, so any table or reply printed despite the
      // error would change out.
      script->configs = {fullConfig()};
      script->config = fullConfig();
      script->message = {"m", "l"};
      Outcome r = run(join(join({half.word}, args), {"--cluster", "c", "--host", "api.example"}));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, out);
      EXPECT_EQ(r.err, "FAILED\nRequest failed with status 500: 50% done\n\n");
      // Exactly one call is made, and it goes to the given host.
      EXPECT_EQ(script->calls.size(), 1u);
      EXPECT_EQ(script->hosts, Calls{"api.example"});
    }
  }
}

// Each trace ends with the command's input lines. A key that was set is replaced by "[PRIVATE DATA
// HIDDEN]", and an unset key is left empty. Create, list and discover add a host line, empty when
// no host is given and with "%d" kept literally. Show, delete, replace and the enable commands add
// none.
TEST_F(Actions, TraceLinesNameTheInputsButNeverTheKey) {
  testsupport::TempDir dir;
  ctx.trace = dir.Join("trace.log");
  const std::pair<Args, std::string> cases[] = {
      {{"monitoring", "config", "create", "--cluster", "c", "--instance", "i", "--sysdig-access-key",
        "s3cr3t", "--host", "h%d"},
       ">>createConfig()\n"
       "serviceType=monitoring, cluster=c, ingestionKey=[PRIVATE DATA HIDDEN]  instance=i "
       "privateEndpoint=false \n"
       "h%d\n"},
      {{"logging", "config", "create", "--cluster", "c", "--instance", "i", "--private-endpoint"},
       ">>createConfig()\n"
       "serviceType=logging, cluster=c, ingestionKey=  instance=i privateEndpoint=true \n"
       "\n"},
      {{"logging", "config", "replace", "--cluster", "c", "--instance", "i", "--new-instance", "n",
        "--logdna-ingestion-key", "s3cr3t", "-f"},
       ">>replaceConfig()\n"
       "serviceType=logging, cluster=c instance=i new_instance=n ingestionKey=[PRIVATE DATA HIDDEN] \n"},
      {{"monitoring", "config", "list", "--cluster", "c", "--host", "h"}, ">>listConfig()\ncluster=c \nh\n"},
      {{"logging", "config", "show", "--cluster", "c", "--instance", "i", "--host", "h"},
       ">>getLoggingConfig()\nserviceType=logging, cluster=c instance=i \n"},
      {{"monitoring", "config", "delete", "--cluster", "c", "--instance", "i", "-f", "--host", "h"},
       ">>deleteConfig()\nserviceType=monitoring, cluster=c instance=i \n"},
      {{"logging", "config", "enable", "private-endpoint", "--cluster", "c", "--instance", "i", "-f"},
       ">>enablePrivateEndpoint()\nUsing private-endpoint for serviceType=logging, cluster=c instance=i \n"},
      {{"monitoring", "config", "enable", "public-endpoint", "--cluster", "c", "--instance", "i", "-f"},
       ">>enablePublicEndpoint()\nUsing public-endpoint for serviceType=monitoring, cluster=c instance=i \n"},
      {{"logging", "agent", "discover", "--cluster", "c", "--instance", " i "},
       ">>discoverAgent()\nserviceType=logging, cluster=c, instance= i  \n\n"},
  };
  for (const auto& [args, lines] : cases) {
    // The trace file is emptied before each run and only its tail is compared, because the run may
    // write other lines before the action's own.
    testsupport::WriteFile(ctx.trace, "");
    Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string traced = testsupport::ReadFile(ctx.trace);
    ASSERT_GE(traced.size(), lines.size()) << traced;
    EXPECT_EQ(traced.substr(traced.size() - lines.size()), lines);
    // The key must appear nowhere in the trace, not just in the compared tail.
    EXPECT_EQ(traced.find("s3cr3t"), std::string::npos);
  }
}

}  // namespace
