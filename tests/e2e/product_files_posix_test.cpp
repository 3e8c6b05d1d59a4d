// The files the plug-in itself creates and rewrites, as the real executable
// leaves them: owner-only permissions whatever the umask, a symlinked host
// file rewritten at its target, a configuration error that changes nothing
// where the file cannot be written, and a token refresh that, killed or
// failing at any write, leaves the host file with its old or its new bytes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "e2e/config_run.h"
#include "e2e/file_safety.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string jwt(const std::string& claims) {
  return base64::URLEncode(R"({"alg":"none","typ":"JWT"})") + "." + base64::URLEncode(claims) + ".c2ln";
}

// Expired in 2001, so every command run refreshes it first.
const std::string kExpired = "Bearer " + jwt(R"({"iam_id":"nimbraid-1","exp":1000000000,"iat":999996400})");
const std::string kFresh = jwt(R"({"iam_id":"nimbraid-1","exp":4102444800,"iat":1700000000})");

const std::vector<std::string> kList = {"logging", "config", "list", "--cluster", "c1"};

class ProductFiles : public e2e::ConfigCommands {
 protected:
  void SetUp() override {
    api.Answer("/identity/token",
               {200, R"({"access_token":")" + kFresh +
                         R"(","refresh_token":"refresh-2","token_type":"Bearer","expires_in":3600})"});
    api.Answer("/global/v2/scrutor/logging/getConfigs", {200, "[]"});
  }

  // A logged-in host file whose access token has expired, with a key only
  // the host knows.
  std::string loggedIn() const {
    return R"({"IAMEndpoint": ")" + api.URL() + R"(", "IAMToken": ")" + kExpired +
           R"(", "IAMRefreshToken": "refresh-1", "Account": {"GUID": "acc-guid-1"}, "Region": "nb-south",)" +
           R"( "Locale": "en_US", "SDKVersion": "0.4.0", "HostOnly": {"keep": [1, 2]}})";
  }

  std::map<std::string, std::optional<std::string>> refreshEnv(const std::string& configHome) const {
    return {{"CKX_API_CS_ENDPOINT", api.URL()}, {"NIMBRACLOUD_CONFIG_HOME", configHome}};
  }

  testsupport::ProcessResult refresh(const std::string& configHome) {
    return RunWith(kList, refreshEnv(configHome));
  }

  // Options for running the executable directly (under strace or as
  // another user) with the environment the host gives every run.
  testsupport::RunOptions withBase(testsupport::RunOptions o) const {
    std::map<std::string, std::optional<std::string>> env = {
        {"NIMBRACLOUD_CLI", "nimbracloud"},
        {"NIMBRACLOUD_PLUGIN_NAMESPACE", "sv"},
        {"HOME", home.Path()},
        {"CKX_PLUGIN_REPO_URL", e2e::kClosedRepoURL},
    };
    for (auto& [k, v] : o.env) env[k] = v;
    o.env = std::move(env);
    return o;
  }

  // Checks that the refresh stored the new pair and kept the host's key.
  static void expectRefreshed(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j["IAMToken"], "Bearer " + kFresh);
    EXPECT_EQ(j["IAMRefreshToken"], "refresh-2");
    EXPECT_EQ(j["HostOnly"], nlohmann::json::parse(R"({"keep": [1, 2]})"));
  }

  const std::string cfg = home.Join(".nimbracloud");
};

TEST_F(ProductFiles, NewFilesAreOwnerOnlyAndNewDirectoriesPrivateWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    testsupport::TempDir root;
    const std::string top = root.Join("a");
    const std::string configHome = top + "/b/cfg";
    const std::string plugins = configHome + "/plugins";
    const std::string own = plugins + "/scrutor-service";
    fs::create_directories(root.Join("trace"));
    const std::string trace = root.Join("trace/trace.log");
    {
      e2e::ScopedUmask um(mask);
      // Not logged in: the run reads both files, which creates them, and
      // traces to a file.
      auto env = refreshEnv(configHome);
      env["NIMBRACLOUD_TRACE"] = trace;
      auto r = RunWith(kList, env);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
    for (const std::string& d : {top, top + "/b", configHome, plugins, own}) {
      EXPECT_EQ(e2e::ModeOf(d), 0700u) << d;
    }
    for (const std::string& f : {configHome + "/config.json", own + "/config.json", trace}) {
      EXPECT_EQ(e2e::ModeOf(f), 0600u) << f;
    }
    // A refresh rewrites the host file and makes the writers' lock file. It
    // waits a second after the refresh, so only the widest umask, the one
    // that would show a wrong mode, is tried.
    if (mask != 0) continue;
    WriteFile(configHome + "/config.json", loggedIn());
    {
      e2e::ScopedUmask um(mask);
      auto r = refresh(configHome);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
    expectRefreshed(ReadFile(configHome + "/config.json"));
    EXPECT_EQ(e2e::ModeOf(configHome + "/config.json"), 0600u);
    EXPECT_EQ(e2e::ModeOf(own + "/host-config.lock"), 0600u);
    EXPECT_EQ(e2e::TempFilesOf(configHome, "config.json"), std::vector<std::string>{});
  }
}

TEST_F(ProductFiles, SymlinkedHostFileStaysALinkAndItsTargetIsRewritten) {
  WriteFile(home.Join("dotfiles/nimbra.json"), loggedIn());
  ::chmod(home.Join("dotfiles/nimbra.json").c_str(), 0640);
  fs::create_directories(cfg);
  fs::create_symlink("../dotfiles/nimbra.json", cfg + "/config.json");

  auto r = refresh(cfg);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::is_symlink(cfg + "/config.json"));
  EXPECT_EQ(fs::read_symlink(cfg + "/config.json"), "../dotfiles/nimbra.json");
  expectRefreshed(ReadFile(home.Join("dotfiles/nimbra.json")));
  EXPECT_EQ(e2e::ModeOf(home.Join("dotfiles/nimbra.json")), 0640u);
  EXPECT_EQ(e2e::TempFilesOf(home.Join("dotfiles"), "nimbra.json"), std::vector<std::string>{});
}

// A link to a file that does not exist is not completed: the run stops with
// a configuration error and neither the link nor its target's directory
// changes.
TEST_F(ProductFiles, DanglingSymlinkGivesAConfigurationErrorAndChangesNothing) {
  fs::create_directories(cfg);
  fs::create_directories(home.Join("elsewhere"));
  fs::create_symlink("../elsewhere/config.json", cfg + "/config.json");

  auto meta = Run({"SendMetadata"});
  EXPECT_EQ(meta.status, 2);
  EXPECT_EQ(meta.err, "configuration error: open " + cfg + "/config.json: no such file or directory\n");
  auto run = Run(kList);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "configuration error: open " + cfg + "/config.json: no such file or directory\n");
  EXPECT_TRUE(fs::is_symlink(cfg + "/config.json"));
  EXPECT_TRUE(fs::is_empty(home.Join("elsewhere")));
}

// As an ordinary user (root may write anywhere): a read-only configuration
// directory refuses the creation of a missing host file, which ends the run
// with a configuration error; a token refresh rewrites the host file in
// place instead, as the host does. Either way the directory holds the names
// it held.
TEST_F(ProductFiles, ReadOnlyDirectoryCreatesNothingAndTakesTokensInPlace) {
  const uid_t nobody = 65534;
  std::vector<std::string> prefix;
  std::string exe = testsupport::PluginExecutable();
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", exe};
    exe = "/usr/bin/setpriv";
  }
  auto runAs = [&](const std::string& configHome, const std::vector<std::string>& args) {
    std::vector<std::string> all = prefix;
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProcess(exe, all, withBase(WithEnv(refreshEnv(configHome))));
  };
  auto listing = [](const std::string& d) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  ::chmod(home.Path().c_str(), 0755);

  // No host file yet.
  const std::string empty = home.Join("empty");
  fs::create_directories(empty);
  // A logged-in host file whose token the run refreshes; the plug-in's own
  // directory stays writable, so only the host file's directory refuses.
  const std::string full = home.Join("full");
  WriteFile(full + "/config.json", loggedIn());
  fs::create_directories(full + "/plugins/scrutor-service");
  for (const std::string& d : {empty, full, full + "/plugins", full + "/plugins/scrutor-service"}) {
    ::chown(d.c_str(), nobody, nobody);
  }
  ::chown((full + "/config.json").c_str(), nobody, nobody);
  ::chmod((full + "/config.json").c_str(), 0600);
  ::chmod(empty.c_str(), 0500);
  ::chmod(full.c_str(), 0500);
  const std::vector<std::string> fullBefore = listing(full);

  auto created = runAs(empty, {"SendMetadata"});
  EXPECT_EQ(created.status, 2);
  EXPECT_EQ(created.err, "configuration error: open " + empty + "/config.json: permission denied\n");
  EXPECT_TRUE(fs::is_empty(empty));

  auto rewritten = runAs(full, kList);
  EXPECT_EQ(rewritten.status, 0) << rewritten.err;
  EXPECT_EQ(rewritten.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
  nlohmann::json before = nlohmann::json::parse(loggedIn());
  nlohmann::json after = nlohmann::json::parse(ReadFile(full + "/config.json"));
  EXPECT_NE(after["IAMRefreshToken"], before["IAMRefreshToken"]);
  after.erase("IAMToken");
  after.erase("IAMRefreshToken");
  before.erase("IAMToken");
  before.erase("IAMRefreshToken");
  EXPECT_EQ(after, before);
  EXPECT_EQ(listing(full), fullBefore);
}

// A run as root with a user's configuration home (sudo keeps HOME) makes
// the plug-in's directories, its settings and its lock file there: they are
// the user's, so the user's own next refresh works. And a lock file the user
// cannot open (an older root run's, in a plug-in directory the user may not
// write) costs that refresh nothing.
TEST_F(ProductFiles, ARootRunLeavesTheUserFilesTheUserCanOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
  const uid_t user = 65534;
  ::chmod(home.Path().c_str(), 0755);
  const std::string configHome = home.Join("user");
  const std::string own = configHome + "/plugins/scrutor-service";
  auto loggedInForUser = [&] {
    WriteFile(configHome + "/config.json", loggedIn());
    ::chown(configHome.c_str(), user, user);
    ::chown((configHome + "/config.json").c_str(), user, user);
  };
  auto runAsUser = [&] {
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     testsupport::PluginExecutable()};
    args.insert(args.end(), kList.begin(), kList.end());
    auto opts = withBase(WithEnv(refreshEnv(configHome)));
    opts.env["https_proxy"] = opts.env["HTTPS_PROXY"] = "http://127.0.0.1:9";
    return testsupport::RunProcess("/usr/bin/setpriv", args, opts);
  };

  loggedInForUser();
  auto asRoot = refresh(configHome);
  EXPECT_EQ(asRoot.status, 0) << asRoot.out << asRoot.err;
  for (const std::string& made :
       {configHome + "/plugins", own, own + "/config.json", own + "/host-config.lock"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, user) << made;
  }
  loggedInForUser();
  auto asUser = runAsUser();
  EXPECT_EQ(asUser.status, 0) << asUser.out << asUser.err;
  expectRefreshed(ReadFile(configHome + "/config.json"));

  // An older root run's lock file, in a plug-in directory the user may not
  // write.
  ::chown((own + "/host-config.lock").c_str(), 0, 0);
  ::chmod((own + "/host-config.lock").c_str(), 0600);
  ::chmod(own.c_str(), 0500);
  loggedInForUser();
  asUser = runAsUser();
  EXPECT_EQ(asUser.status, 0) << asUser.out << asUser.err;
  expectRefreshed(ReadFile(configHome + "/config.json"));
  ::chmod(own.c_str(), 0700);
}

// A token refresh killed at each write up to and including the one of the
// host file, and at the sync and the rename of its save, or with those three
// failing: the host file holds its old or its new bytes, a failure is
// reported as a configuration error, and the next save leaves no temporary
// file. Runs that get past the save wait a second after the refresh, so the
// calls are found once from a trace and only those are tampered with.
TEST_F(ProductFiles, RefreshKilledOrFailingInItsSaveLeavesTheOldOrTheNewBytes) {
  if (std::string why = e2e::straceUnusable(); !why.empty()) GTEST_SKIP() << why;
  const std::string path = cfg + "/config.json";
  WriteFile(cfg + "/plugins/scrutor-service/config.json", "{}");
  WriteFile(path, loggedIn());
  testsupport::TempDir logs;
  auto opts = withBase(WithEnv(refreshEnv(cfg)));
  opts.env["https_proxy"] = opts.env["HTTPS_PROXY"] = "http://127.0.0.1:9";
  std::vector<std::string> calls = e2e::TraceCalls("write,fsync,rename", testsupport::PluginExecutable(),
                                                   kList, logs.Join("calls.log"), opts);
  std::vector<e2e::CallAt> save = e2e::SaveCalls(calls, "refresh-2");
  std::string all;
  for (const auto& c : calls) all += c + "\n";
  ASSERT_EQ(save.size(), 3u) << all;
  ASSERT_EQ(save[1].name, "fsync");
  ASSERT_EQ(save[2].name, "rename");
  const std::string after = ReadFile(path);
  expectRefreshed(after);

  auto tampered = [&](const std::string& inject) {
    WriteFile(path, loggedIn());
    return e2e::RunTampered(inject, testsupport::PluginExecutable(), kList, opts);
  };
  std::vector<std::string> kills;
  for (int n = 1; n <= save[0].when; ++n) kills.push_back("write:signal=KILL:when=" + std::to_string(n));
  for (int i : {1, 2}) kills.push_back(save[i].name + ":signal=KILL:when=" + std::to_string(save[i].when));
  bool leftTemp = false;
  for (const std::string& inject : kills) {
    auto r = tampered(inject);
    EXPECT_EQ(r.status, 128 + SIGKILL) << inject << ": " << r.out << r.err;
    std::string now = ReadFile(path);
    EXPECT_TRUE(now == loggedIn() || now == after) << inject << ": " << now;
    leftTemp = leftTemp || !e2e::TempFilesOf(cfg, "config.json").empty();
  }
  EXPECT_TRUE(leftTemp);

  const char* ops[] = {"write", "sync", "rename"};
  for (int i = 0; i < 3; ++i) {
    std::string inject = save[i].name + ":error=ENOSPC:when=" + std::to_string(save[i].when);
    auto r = tampered(inject);
    EXPECT_EQ(r.status, 1) << inject;
    EXPECT_EQ(r.out, "Listing configurations...\n\nconfiguration error: " + std::string(ops[i]) + " " + path +
                         ": no space left on device\n")
        << inject;
    EXPECT_EQ(ReadFile(path), loggedIn()) << inject;
  }

  WriteFile(path, loggedIn());
  auto r = refresh(cfg);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(path), after);
  EXPECT_EQ(e2e::TempFilesOf(cfg, "config.json"), std::vector<std::string>{});
}

}  // namespace
