// The two files shared with others as runs meet them in the field: lock
// files that are no files, a host file that no rename can replace, a
// settings file that another program is rewriting slowly or that a stuck run
// keeps locked, a root run in a user's configuration home, and the trust
// rule of the update check's request.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/rfc3339.h"
#include "e2e/config_run.h"
#include "support/loopback.h"

namespace {

using namespace std::chrono_literals;
using e2e::ConfigCommands;
using nlohmann::json;
using testsupport::ProcessResult;
namespace canary = testsupport::canary;
namespace fs = std::filesystem;

constexpr uid_t kHomeOwner = 65534;  // "nobody": the user a root test run acts for

const std::string kListedNone = "Listing configurations...\n\nOK\nNo configurations were found.\n";

std::string rfcAgo(std::chrono::system_clock::duration d) {
  return rfc3339::Format(std::chrono::system_clock::now() - d, 0);
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SharedFiles : public ConfigCommands {
 protected:
  std::string cfg() { return home.Join(".nimbracloud"); }
  std::string hostFile() { return cfg() + "/config.json"; }
  std::string pluginDir() { return cfg() + "/plugins/scrutor-service"; }
  std::string settingsFile() { return pluginDir() + "/config.json"; }

  // Makes the home the user's own, for runs as that user: a test run as
  // root acts for an ordinary user, whom permission bits bind.
  void giveHomeToUser() {
    if (::geteuid() != 0) return;
    ::chmod(home.Path().c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(home.Path())) {
      ::lchown(e.path().c_str(), kHomeOwner, kHomeOwner);
    }
    ::lchown(home.Path().c_str(), kHomeOwner, kHomeOwner);
  }

  // A run as the owner of the configuration home (as "nobody" when the
  // tests run as root), against server; a run that hangs is killed.
  ProcessResult runAsUser(e2e::FakeConfigAPI& server, const e2e::Args& args,
                          std::map<std::string, std::optional<std::string>> env = {}) {
    env["CKX_API_CS_ENDPOINT"] = server.URL();
    env["IAM_ENDPOINT"] = server.URL();
    env["https_proxy"] = env["HTTPS_PROXY"] = "http://127.0.0.1:9";
    testsupport::RunOptions o = HostOptions(WithEnv(std::move(env)));
    o.killAfter = 20s;
    if (::geteuid() != 0) return testsupport::RunProcess(testsupport::PluginExecutable(), args, o);
    std::vector<std::string> a = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                  testsupport::PluginExecutable()};
    a.insert(a.end(), args.begin(), args.end());
    return testsupport::RunProcess("/usr/bin/setpriv", a, o);
  }

  void SetUp() override {
    ConfigCommands::SetUp();
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root without setpriv";
  }
};

// A lock file that is a pipe the user may read but not write (planted
// there, or left by some tool) is passed over like a lock that cannot be
// opened: the refresh and the update check's settings write go on without
// it, and the run ends.
TEST_F(SharedFiles, ALockThatIsAPipeIsPassedOver) {
  WriteHostFile(canary::kExpiredAccessToken);
  testsupport::WriteFile(settingsFile(), json{{"latest-prod-version", "1.0.99"},
                                              {"latest-prod-version-checked", rfcAgo(1min)},
                                              {"latest-prod-version-informed", ""}}
                                             .dump());
  for (const char* name : {"host-config.lock", "config.json.lock"}) {
    ASSERT_EQ(::mkfifo((pluginDir() + "/" + name).c_str(), 0444), 0);
  }
  giveHomeToUser();
  e2e::FakeConfigAPI server;
  server.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});

  ProcessResult r = runAsUser(server, {"logging", "config", "list", "--cluster", "c"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(kListedNone), std::string::npos) << r.out;
  json saved = json::parse(testsupport::ReadFile(hostFile()));
  EXPECT_EQ(saved["IAMRefreshToken"], canary::kRenewedRefreshToken);
  EXPECT_NE(json::parse(testsupport::ReadFile(settingsFile()))["latest-prod-version-informed"], "");
}

// A host file in a directory the user may not write (as a container gets
// its file) cannot be replaced by a rename: the renewed tokens are written
// into it in place, so the spent refresh token is not left behind.
TEST_F(SharedFiles, RenewedTokensGoInPlaceWhereNoRenameCanReplaceTheFile) {
  WriteHostFile(canary::kExpiredAccessToken);
  fs::create_directories(pluginDir());
  // The host's own directories are there already; only the file's own
  // directory refuses new names.
  fs::create_directories(cfg() + "/.cf");
  giveHomeToUser();
  ::chmod(cfg().c_str(), 0555);
  struct stat before {};
  ::stat(hostFile().c_str(), &before);
  e2e::FakeConfigAPI server;
  server.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});

  const std::string trace = home.Join("trace.log");
  ProcessResult r =
      runAsUser(server, {"logging", "config", "list", "--cluster", "c"}, {{"VELMORA_TRACE", trace}});
  ::chmod(cfg().c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kListedNone);
  EXPECT_NE(testsupport::ReadFile(trace).find(hostFile() +
                                              " was rewritten in place: no new file can be renamed over it"),
            std::string::npos);
  json saved = json::parse(testsupport::ReadFile(hostFile()));
  EXPECT_EQ(saved["IAMToken"], "Bearer " + canary::kRenewedAccessToken);
  EXPECT_EQ(saved["IAMRefreshToken"], canary::kRenewedRefreshToken);
  EXPECT_EQ(saved["Region"], "nb-south");
  struct stat after {};
  ::stat(hostFile().c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
}

// A host file that cannot be written at all (its owner made it read-only)
// ends the run with the configuration error before the token service is
// asked: the refresh token stays unspent and the file unchanged.
TEST_F(SharedFiles, AHostFileThatCannotBeWrittenKeepsTheRefreshTokenUnspent) {
  WriteHostFile(canary::kExpiredAccessToken);
  fs::create_directories(pluginDir());
  giveHomeToUser();
  ::chmod(hostFile().c_str(), 0400);
  const std::string before = testsupport::ReadFile(hostFile());
  e2e::FakeConfigAPI server;

  ProcessResult r = runAsUser(server, {"logging", "config", "list", "--cluster", "c"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("configuration error: open " + hostFile() + ": permission denied"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_TRUE(server.Seen().empty()) << "asked: " << server.Lines().front();
  EXPECT_EQ(testsupport::ReadFile(hostFile()), before);
}

// Another writer that truncates the settings file and writes it back a
// moment later (a slow in-place rewrite) finds its file as it left it: the
// run meanwhile goes on without settings and moves nothing aside. A file
// left empty or broken long ago, and a whole file that is no JSON object,
// are still moved aside and replaced, at once.
TEST_F(SharedFiles, ASettingsFileInTheMiddleOfASlowRewriteIsLeftToItsWriter) {
  const std::string whole = json{{"region", "nb-east"}}.dump();
  struct Case {
    const char* name;
    std::string content;
    std::chrono::hours age;
    bool movedAside;
  };
  const Case cases[] = {
      {"truncated a moment ago", "", 0h, false},
      {"cut short a moment ago", R"({"region": "nb-ea)", 0h, false},
      {"left empty an hour ago", "", 1h, true},
      {"left cut short an hour ago", R"({"region": "nb-ea)", 1h, true},
      {"a list written a moment ago", "[1]", 0h, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(pluginDir());
    testsupport::WriteFile(settingsFile(), c.content);
    fs::last_write_time(settingsFile(), fs::file_time_type::clock::now() - c.age);
    ProcessResult r = Run({"logging"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = namesIn(pluginDir());
    bool aside = std::any_of(names.begin(), names.end(),
                             [](const std::string& n) { return n.starts_with("config.json.corrupt-"); });
    EXPECT_EQ(aside, c.movedAside);
    if (!c.movedAside) {
      EXPECT_EQ(testsupport::ReadFile(settingsFile()), c.content);
      // The writer finishes; its file stands.
      testsupport::WriteFile(settingsFile(), whole);
      EXPECT_EQ(testsupport::ReadFile(settingsFile()), whole);
    } else {
      EXPECT_EQ(testsupport::ReadFile(settingsFile()).substr(0, 1), "{");
    }
  }
}

// A run stuck holding the settings lock (a stopped process) costs the update
// check's writes one bounded wait, not one per write; the trace tells of the
// wait and of the lock gone without after it.
TEST_F(SharedFiles, AStuckSettingsLockCostsOneWaitPerRun) {
  testsupport::LoopbackServer repo;
  repo.server().Get("/vq/list/scrutor-service", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"version":"1.0.70","updated":"2024-02-01T00:00:00Z"}])", "application/json");
  });
  repo.Start();
  testsupport::WriteFile(settingsFile(), json{{"latest-prod-version", "1.0.62"},
                                              {"latest-prod-version-checked", rfcAgo(7h)},
                                              {"latest-prod-version-informed", ""}}
                                             .dump());
  int held = ::open((pluginDir() + "/config.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string trace = home.Join("trace.log");

  ProcessResult r = Run(
      {"logging"},
      WithEnv({{"CKX_PLUGIN_REPO_URL", repo.URL() + "/vq/list/scrutor-service"}, {"VELMORA_TRACE", trace}}));
  ::close(held);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Plugin version 1.0.70 is now available."), std::string::npos) << r.out;
  json saved = json::parse(testsupport::ReadFile(settingsFile()));
  EXPECT_EQ(saved["latest-prod-version"], "1.0.70");
  const std::string lines = testsupport::ReadFile(trace);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = lines.find(what); at != std::string::npos; at = lines.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("config.json.lock not had within 5000 ms"), 1u) << lines;
  EXPECT_GE(count("config.json.lock skipped: another run held it past the wait"), 2u) << lines;
}

// A root run in a user's configuration home (sudo keeps HOME) follows none
// of that user's links to files of someone else: not a plug-in directory
// or the Cloud Foundry settings' directory linked to a directory of root's,
// not a host file linked to root's own.
TEST_F(SharedFiles, ARootRunFollowsNoLinkOfTheUserToAnotherUsersFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a run as root in another user's home";
  testsupport::TempDir rootsOwn;
  ::chmod(rootsOwn.Path().c_str(), 0700);

  {
    SCOPED_TRACE("the plug-in directory");
    testsupport::WriteFile(rootsOwn.Join("plugins/scrutor-service/config.json"), "[1]");
    fs::create_directories(cfg());
    fs::create_symlink(rootsOwn.Join("plugins"), cfg() + "/plugins");
    giveHomeToUser();
    const auto before = namesIn(rootsOwn.Join("plugins/scrutor-service"));
    ProcessResult r = Run({"logging"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("a link to a file of another user"), std::string::npos) << r.out;
    EXPECT_EQ(namesIn(rootsOwn.Join("plugins/scrutor-service")), before);
    EXPECT_EQ(testsupport::ReadFile(rootsOwn.Join("plugins/scrutor-service/config.json")), "[1]");
    fs::remove(cfg() + "/plugins");
  }
  {
    SCOPED_TRACE("the Cloud Foundry settings' directory");
    fs::create_directories(rootsOwn.Join("cf"));
    fs::remove_all(cfg() + "/.cf");
    fs::create_symlink(rootsOwn.Join("cf"), cfg() + "/.cf");
    giveHomeToUser();
    // A host file without an SDK version sends the endpoint question there.
    ProcessResult r = Run({"logging"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("a link to a file of another user"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(rootsOwn.Join("cf")));
    fs::remove(cfg() + "/.cf");
  }
  {
    SCOPED_TRACE("the host file");
    e2e::FakeConfigAPI server;
    testsupport::WriteFile(rootsOwn.Join("config.json"), testsupport::ReadFile(hostFile()));
    fs::remove(hostFile());
    fs::create_symlink(rootsOwn.Join("config.json"), hostFile());
    testsupport::WriteFile(settingsFile(), json{{"api-cs-endpoint", server.URL()}}.dump());
    giveHomeToUser();
    ProcessResult r =
        Run({"logging", "config", "list", "--cluster", "c"},
            WithEnv({{"https_proxy", "http://127.0.0.1:9"}, {"HTTPS_PROXY", "http://127.0.0.1:9"}}));
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err)
                  .find("configuration error: open " + hostFile() + ": a link to a file of another user"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_TRUE(server.Seen().empty());
  }
}

// The update check's request trusts what every other HTTPS request of the
// run trusts: the ca-bundle setting of the plug-in's settings file.
TEST_F(SharedFiles, TheUpdateCheckTrustsTheCABundleSetting) {
  testsupport::TempDir certs;
  testsupport::TestCA ca = testsupport::MakeTestCA(certs.Path());
  ASSERT_FALSE(ca.caFile.empty()) << "could not make the test CA with the openssl command";
  testsupport::LoopbackServer repo(ca.serverCert, ca.serverKey);
  std::atomic<int> asked = 0;
  repo.server().Get("/vq/list/scrutor-service", [&asked](const httplib::Request&, httplib::Response& res) {
    ++asked;
    res.set_content(R"([{"version":"1.0.70","updated":"2024-02-01T00:00:00Z"}])", "application/json");
  });
  repo.Start();
  testsupport::WriteFile(settingsFile(), json{{"ca-bundle", ca.caFile}}.dump());

  ProcessResult r =
      Run({"logging"}, WithEnv({{"CKX_PLUGIN_REPO_URL", repo.URL() + "/vq/list/scrutor-service"},
                                {"CKX_CA_BUNDLE", std::nullopt},
                                {"SSL_CERT_FILE", std::nullopt},
                                {"SSL_CERT_DIR", std::nullopt}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(asked, 1);
  EXPECT_NE(r.out.find("Plugin version 1.0.70 is now available."), std::string::npos) << r.out;
}

}  // namespace
