// The executable against what a hostile or unlucky POSIX environment hands
// it: files that never end, output that cannot be written, no home
// directory.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::RunOptions;
using testsupport::TempDir;

RunOptions hostEnv(const std::string& configHome) {
  RunOptions opts;
  opts.env["NIMBRACLOUD_CONFIG_HOME"] = configHome;
  opts.env["HOME"] = configHome;
  opts.env["NIMBRACLOUD_CLI"] = "nimbracloud";
  opts.env["NIMBRACLOUD_PLUGIN_NAMESPACE"] = "sv";
  return opts;
}

// A host file that is a pipe or an endless device is refused at once.
TEST(HostileInput, HostFileThatIsNoRegularFileIsAConfigurationError) {
  TempDir tmp;
  const std::string cfg = tmp.Join("cfg");
  std::filesystem::create_directories(cfg);
  const std::string path = cfg + "/config.json";
  for (const char* kind : {"fifo", "zero"}) {
    std::filesystem::remove(path);
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"SendMetadata"}, hostEnv(cfg));
    EXPECT_EQ(r.status, 2) << kind;
    EXPECT_EQ(r.err, "configuration error: read " + path + ": not a regular file\n") << kind;
    EXPECT_EQ(r.out, "") << kind;
  }
}

// Output the host never receives is not a success.
TEST(HostileInput, UnwritableOutputFailsTheStartProtocol) {
  TempDir tmp;
  for (const char* args : {"SendMetadata", "metadata", "SendCompletion logging"}) {
    auto r = testsupport::RunProcess(
        "/bin/sh",
        {"-c", "exec \"$0\" " + std::string(args) + " >/dev/full", testsupport::PluginExecutable()},
        hostEnv(tmp.Join("cfg")));
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, "write standard output: write error\n") << args;
  }
}

// Without HOME (cron, env -i), or with a relative one, the user database
// names the home directory; nothing is ever made in the current directory.
// The check runs as an ordinary user whose database home does not exist.
TEST(HostileInput, NoHomeNeverUsesTheCurrentDirectory) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(), std::optional<std::string>("rel/dir"),
        std::optional<std::string>(".")}) {
    SCOPED_TRACE(home.value_or("unset"));
    TempDir tmp;
    ::chmod(tmp.Path().c_str(), 0777);
    RunOptions opts;
    opts.env["HOME"] = home;
    opts.env["NIMBRACLOUD_CLI"] = "nimbracloud";
    auto r = testsupport::RunProcess(
        "/bin/sh",
        {"-c",
         "cd \"$1\" && exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" SendMetadata",
         testsupport::PluginExecutable(), tmp.Path()},
        opts);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.err.rfind("configuration error: mkdir /nonexistent", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp.Join(".velmora")));
    EXPECT_FALSE(std::filesystem::exists(tmp.Join(".nimbracloud")));
    EXPECT_FALSE(std::filesystem::exists(tmp.Join("rel")));
  }
}

// A key flag given as "-" with standard input closed (a service started
// with no descriptor 0) is the usage error of an empty standard input:
// it names the flag and where the key was to come from.
TEST(HostileInput, AKeyFromAClosedStandardInputNamesTheFlag) {
#ifdef SV_TESTS_UNDER_EMULATION
  // The kernel hands the emulator the program file as the lowest free
  // descriptor: with descriptor 0 closed, the program reads its own file.
  GTEST_SKIP() << "under a user-mode emulator a closed standard input is the emulator's open program file";
#endif
  const std::pair<const char*, const char*> halves[] = {{"logging", "--logdna-ingestion-key"},
                                                        {"monitoring", "--sysdig-access-key"}};
  for (const auto& [service, flag] : halves) {
    SCOPED_TRACE(service);
    TempDir cfg;
    testsupport::WriteFile(cfg.Join("config.json"), "{}");
    RunOptions opts = hostEnv(cfg.Path());
    opts.env["CKX_API_CS_ENDPOINT"] = "http://127.0.0.1:9";
    opts.env["CKX_PLUGIN_REPO_URL"] = "http://127.0.0.1:9/vq/list/scrutor-service";
    opts.closedStdin = true;
    auto r = testsupport::RunProcess(
        testsupport::PluginExecutable(),
        {service, "config", "create", "--cluster", "c", "--instance", "i", flag, "-"}, opts);
    EXPECT_EQ(r.status, 2);
    const std::string want =
        "FAILED\nIncorrect usage. The '" + std::string(flag) +
        " -' flag needs the key as one line of at most 65536 bytes on standard input.\n\n";
    EXPECT_EQ(r.err, want);
  }
}

// A file that a library opens and reads on its own, named by a setting or
// the environment, is checked first: a pipe there used to hold the run
// forever, past every time-out; now the request fails at once naming the
// file and where its name came from. The configuration API's address is
// closed, so nothing could answer anyway.
TEST(HostileInput, PipesAndHugeFilesGivenToTheTLSLibraryAreRefused) {
  TempDir tmp;
  const std::string fifo = tmp.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = tmp.Join("huge.pem");
  testsupport::WriteFile(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{64} << 20), 0);  // sparse
  struct Case {
    std::map<std::string, std::string> env;
    std::string setting;  // the ca-bundle setting in the plug-in's settings file
    std::string message;
  };
  const Case cases[] = {
      {{{"CKX_CA_BUNDLE", fifo}},
       "",
       "the CA certificate file '" + fifo + "' (setting ca-bundle) is not a regular file"},
      {{}, fifo, "the CA certificate file '" + fifo + "' (setting ca-bundle) is not a regular file"},
      {{{"SSL_CERT_FILE", fifo}},
       "",
       "the CA certificate file '" + fifo + "' (SSL_CERT_FILE) is not a regular file"},
      {{{"SSL_CERT_FILE", huge}},
       "",
       "the CA certificate file '" + huge + "' (SSL_CERT_FILE) is larger than 8 MiB"},
      {{{"SSL_CERT_DIR", fifo}},
       "",
       "the CA certificate directory '" + fifo + "' (SSL_CERT_DIR) is not a directory"},
      {{{"SSLKEYLOGFILE", fifo}},
       "",
       "the TLS key log file '" + fifo + "' (SSLKEYLOGFILE) is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir cfg;
    testsupport::WriteFile(cfg.Join("config.json"), "{}");
    if (!c.setting.empty()) {
      testsupport::WriteFile(cfg.Join("plugins/scrutor-service/config.json"),
                             nlohmann::json{{"ca-bundle", c.setting}}.dump());
    }
    RunOptions opts = hostEnv(cfg.Path());
    opts.env["CKX_API_CS_ENDPOINT"] = "http://127.0.0.1:9";
    opts.env["CKX_PLUGIN_REPO_URL"] = "http://127.0.0.1:9/vq/list/scrutor-service";
    for (const auto& [name, value] : c.env) opts.env[name] = value;
    opts.killAfter = std::chrono::seconds(30);
    auto r = testsupport::RunProcess(testsupport::PluginExecutable(),
                                     {"logging", "config", "list", "--cluster", "c"}, opts);
    EXPECT_EQ(r.status, 1);
    const std::string prefix = "FAILED\nRequest failed to complete:\n" + c.message + "\n\nIncident ID: ";
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
  }
}

// OPENSSL_CONF matters only to a build whose libcurl has OpenSSL read it
// (the system's): there a pipe, a directory or a huge file is refused
// naming it; the static executable never opens it, so the request goes on
// (and fails only because nothing listens at the address).
TEST(HostileInput, TheTLSConfigurationFileIsCheckedOnlyWhereItIsRead) {
  TempDir tmp;
  const std::string fifo = tmp.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = tmp.Join("huge.cnf");
  testsupport::WriteFile(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{64} << 20), 0);  // sparse
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "is not a regular file"},
      {tmp.Path(), "is not a regular file"},
      {huge, "is larger than 1 MiB"},
  };
  for (const auto& [path, problem] : cases) {
    SCOPED_TRACE(path);
    TempDir cfg;
    testsupport::WriteFile(cfg.Join("config.json"), "{}");
    RunOptions opts = hostEnv(cfg.Path());
    opts.env["CKX_API_CS_ENDPOINT"] = "https://127.0.0.1:9";
    opts.env["CKX_PLUGIN_REPO_URL"] = "http://127.0.0.1:9/vq/list/scrutor-service";
    opts.env["OPENSSL_CONF"] = path;
    opts.killAfter = std::chrono::seconds(30);
    auto r = testsupport::RunProcess(testsupport::PluginExecutable(),
                                     {"logging", "config", "list", "--cluster", "c"}, opts);
    EXPECT_EQ(r.status, 1);
    const std::string refused = "FAILED\nRequest failed to complete:\nthe TLS configuration file '" + path +
                                "' (OPENSSL_CONF) " + problem + "\n\nIncident ID: ";
    if (SV_EXECUTABLE_READS_TLS_CONFIG) {
      EXPECT_EQ(r.err.substr(0, refused.size()), refused) << r.err;
    } else {
      EXPECT_EQ(r.err.find("OPENSSL_CONF"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.rfind("FAILED\nRequest failed to complete:\n", 0), 0u) << r.err;
    }
  }
}

// A trace file that is a pipe is refused like a missing directory: the trace
// goes to standard error with a note, and the run goes on. A time zone file
// that is a pipe is not read: the trace's times are then in UTC.
TEST(HostileInput, PipesAsTraceFileOrTimeZoneNeverHoldTheRun) {
  TempDir tmp;
  const std::string fifo = tmp.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  testsupport::WriteFile(tmp.Join("cfg/config.json"), "{}");
  RunOptions opts = hostEnv(tmp.Join("cfg"));
  opts.env["CKX_API_CS_ENDPOINT"] = "http://127.0.0.1:9";
  opts.env["CKX_PLUGIN_REPO_URL"] = "http://127.0.0.1:9/vq/list/scrutor-service";
  opts.killAfter = std::chrono::seconds(30);
  opts.scanSecrets = false;  // the scan would read the trace file: the pipe

  opts.env["NIMBRACLOUD_TRACE"] = fifo;
  auto traced = testsupport::RunProcess(testsupport::PluginExecutable(),
                                        {"logging", "config", "list", "--cluster", "c"}, opts);
  EXPECT_EQ(traced.status, 1);
  const std::string note =
      "An error occurred when creating log file '" + fifo + "':\nopen " + fifo + ": not a regular file\n\n";
  EXPECT_EQ(traced.err.substr(0, note.size()), note) << traced.err;

  opts.env["NIMBRACLOUD_TRACE"] = "true";
  for (const std::string& tz : {fifo, ":" + fifo}) {
    SCOPED_TRACE(tz);
    opts.env["TZ"] = tz;
    auto r = testsupport::RunProcess(testsupport::PluginExecutable(),
                                     {"logging", "config", "list", "--cluster", "c"}, opts);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("REQUEST:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Z]\n"), std::string::npos) << "request times in UTC: " << r.err;
  }
}

}  // namespace
