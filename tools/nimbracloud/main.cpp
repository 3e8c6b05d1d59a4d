// A minimal host for local use: logs in to a token service (the local
// stand-in cloud), writes the host configuration the plug-in reads, and runs
// the plug-in the way the host does. A test and demonstration tool for Linux;
// it writes only the configuration home it is given.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/build_settings.h"
#include "base/rfc3339.h"
#include "sdk/authentication/iam/iam.h"
#include "sdk/authentication/token_request.h"
#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/rest/client.h"
#include "sdk/rest/curl_transport.h"

namespace {

// Global options must come before the command, because main stops reading options at the first
// word that is not one of them.
constexpr const char* kUsage =
    "usage: nimbracloud [--config-home DIR | --real-home] COMMAND\n"
    "\n"
    "commands:\n"
    "  login --endpoint URL [--ca-bundle FILE] [--username NAME] [--password TEXT]\n"
    "        [--account GUID] [--region NAME] [--locale LOCALE]\n"
    "                       get tokens from the token service at URL and write the host\n"
    "                       configuration and the plug-in's settings for that cloud\n"
    "  sv ARGS...           run the plug-in with ARGS, as the host does\n"
    "  plugin metadata      print what the plug-in tells the host about itself\n"
    "\n"
    "The configuration home is --config-home DIR, else NIMBRACLOUD_CONFIG_HOME; the\n"
    "user's own (~/.nimbracloud) only with --real-home.\n";

// Used three ways: as the file name searched for beside this program, as the directory name under
// the configuration home's plugins directory, and as the last part of the plug-in repository URL.
constexpr const char* kPluginName = "scrutor-service";

// Returns 2 so that any parsing branch can end with "return usage();" and exit with status 2.
int usage() {
  std::cerr << kUsage;
  return 2;
}

// The plug-in executable: NIMBRACLOUD_PLUGIN, else scrutor-service beside
// this program or one directory up (the build directory).
std::string pluginExecutable() {
  // A set, non-empty NIMBRACLOUD_PLUGIN wins without any check that the file exists.
  if (const char* p = std::getenv("NIMBRACLOUD_PLUGIN"); p && *p) return p;
  std::error_code ec;
  // If the link cannot be read, self stays empty and both candidates reduce to the bare name,
  // looked up in the current directory.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (const auto& dir : {self.parent_path(), self.parent_path().parent_path()}) {
    std::filesystem::path candidate = dir / kPluginName;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  // execv does not search PATH, so this bare name is resolved against the current working
  // directory.
  return kPluginName;
}

// Sets the variables the plug-in reads, then replaces this process with the plug-in, so it returns
// only when execv fails; 127 is the shell's status for a command that could not be run.
int runPlugin(const std::string& home, const std::vector<std::string>& args) {
  setenv("NIMBRACLOUD_CONFIG_HOME", home.c_str(), 1);
  setenv("NIMBRACLOUD_CLI", "nimbracloud", 1);
  setenv("NIMBRACLOUD_PLUGIN_NAMESPACE", "sv", 1);
  std::string exe = pluginExecutable();
  std::vector<char*> argv;
  argv.push_back(exe.data());
  // execv takes non-const char pointers, so the arguments are copied into strings this function
  // owns; the copy must outlive the call.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  // execv requires the argument array to end with a null pointer.
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  std::perror(exe.c_str());
  return 127;
}

// Runs the plug-in as a child with the single argument SendMetadata and captures its standard
// output through a pipe.
int metadata(const std::string& home) {
  setenv("NIMBRACLOUD_CONFIG_HOME", home.c_str(), 1);
  std::string exe = pluginExecutable();
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    return 1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    // The child points its stdout at the pipe's write end, then closes both original descriptors
    // so fd 1 is the only writer it holds.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    char sendMetadata[] = "SendMetadata";
    char* argv[] = {exe.data(), sendMetadata, nullptr};
    execv(exe.c_str(), argv);
    std::perror(exe.c_str());
    // _exit skips the atexit handlers and the flush of stdio buffers copied from the parent.
    _exit(127);
  }
  // The parent must close its own write end, or read below would never see end of file.
  close(fds[1]);
  std::string out;
  // The loop reads until read returns 0 at end of file, or -1 on error.
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // The wait comes after the output has been drained; a child that fills the pipe would otherwise
  // block while the parent waits for it.
  waitpid(pid, &status, 0);
  // With exceptions off, invalid JSON yields a discarded value instead of throwing, and the raw
  // text is printed unchanged.
  nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded()) {
    std::cout << out;
  } else {
    std::cout << j.dump(2) << "\n";
  }
  // Output is printed in every case, but the status is 0 only when the child exited normally with
  // status 0; death by a signal also gives 1.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// Defaults apply to any flag not given; an empty locale means the locale is left unset.
struct LoginOptions {
  std::string endpoint, caBundle, username = "demo@example.com", password = "demo";
  std::string account = "a1b2c3d4e5f60718293a4b5c6d7e8f90", region = "nb-south", locale;
};

int login(const std::string& home, const LoginOptions& o) {
  if (o.endpoint.empty()) return usage();
  std::string endpoint = o.endpoint;
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();

  rest::CurlOptions curl;
  curl.CABundle = o.caBundle;
  auto client = iam::NewClient(iam::DefaultConfig(endpoint), rest::Client(rest::NewCurlTransport(curl)));
  // A password grant, sending the username and password as token parameters.
  authentication::TokenRequest request = authentication::NewTokenRequest("password");
  request.SetTokenParam("username", o.username);
  request.SetTokenParam("password", o.password);
  base::Result<iam::Token> token = client->GetToken(request);
  if (!token.ok()) {
    std::cerr << "login failed: " << token.error().Message() << "\n";
    return 1;
  }

  // This overload throws on failure; main's catch turns the exception into status 1.
  std::filesystem::create_directories(home);
  bool failed = false;
  // The error callback only records the failure, so every setter below still runs and the single
  // check after them decides the result.
  auto store = coreconfig::NewCoreConfigFromPath(
      (std::filesystem::path(home) / "config.json").string(),
      (std::filesystem::path(home) / ".cf/config.json").string(), [&failed](const base::Err& e) {
        std::cerr << "configuration error: " << e.Message() << "\n";
        failed = true;
      });
  store->SetIAMEndpoint(endpoint);
  store->SetAccount({o.account, "Demo account", "demo@example.com"});
  store->SetRegion({o.region, o.region});
  if (!o.locale.empty()) store->SetLocale(o.locale);
  store->SetLoginAt(rfc3339::Format(std::chrono::system_clock::now(), 0));
  // The stored access token includes its type, for example "Bearer abc".
  store->SetIAMTokens(token.value().TokenType + " " + token.value().AccessToken, token.value().RefreshToken);
  if (failed) return 1;

  // The host file's API endpoint does not choose where the plug-in's
  // configuration API is: the plug-in's own settings do.
  std::filesystem::path pluginDir = std::filesystem::path(home) / "plugins" / kPluginName;
  // The plug-in's settings go in plugins/scrutor-service/config.json under the configuration home.
  std::filesystem::create_directories(pluginDir);
  pluginconfig::pluginConfig settings((pluginDir / "config.json").string());
  base::Err err = settings.Set("api-cs-endpoint", endpoint);
  if (!err) err = settings.Set("plugin-repo-url", endpoint + "/vq/list/" + kPluginName);
  if (!err && !o.caBundle.empty()) {
    // Made absolute so that a relative path still names the same file when the plug-in runs from
    // another working directory.
    err = settings.Set("ca-bundle", std::filesystem::absolute(o.caBundle).string());
  }
  if (err) {
    std::cerr << "cannot write the plug-in's settings: " << err.Message() << "\n";
    return 1;
  }
  std::cout << "Logged in to " << endpoint << " as " << o.username << " (configuration home " << home
            << ")\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string home;
  bool realHome = false;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    // A trailing --config-home with no value stops option parsing and is read as the command,
    // which later falls through to usage.
    if (args[i] == "--config-home" && i + 1 < args.size()) {
      home = args[++i];
    } else if (args[i] == "--real-home") {
      realHome = true;
    } else {
      break;
    }
  }
  // Options with no command after them.
  if (i >= args.size()) return usage();
  // Precedence: --config-home, then NIMBRACLOUD_CONFIG_HOME, then ~/.nimbracloud, the last only
  // with --real-home.
  if (home.empty()) {
    if (const char* h = std::getenv("NIMBRACLOUD_CONFIG_HOME"); h && *h) home = h;
  }
  if (home.empty() && realHome) {
    const char* h = std::getenv("HOME");
    if (h && *h) home = (std::filesystem::path(h) / ".nimbracloud").string();
  }
  if (home.empty()) {
    std::cerr
        << "nimbracloud: no configuration home: pass --config-home DIR, set NIMBRACLOUD_CONFIG_HOME, or pass "
           "--real-home to use ~/.nimbracloud\n";
    return 2;
  }
  std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  try {
    if (command == "sv") return runPlugin(home, rest);
    // Only the exact form "plugin metadata" is accepted; anything else reaches usage at the end.
    if (command == "plugin" && rest.size() == 1 && rest[0] == "metadata") return metadata(home);
    if (command == "login") {
      LoginOptions o;
      // Login arguments are read as flag and value pairs: a flag without a value, or an unknown
      // flag, gives usage, and a repeated flag keeps its last value.
      for (size_t k = 0; k < rest.size(); ++k) {
        const std::string& a = rest[k];
        if (k + 1 >= rest.size()) return usage();
        const std::string& v = rest[++k];
        if (a == "--endpoint")
          o.endpoint = v;
        else if (a == "--ca-bundle")
          o.caBundle = v;
        else if (a == "--username")
          o.username = v;
        else if (a == "--password")
          o.password = v;
        else if (a == "--account")
          o.account = v;
        else if (a == "--region")
          o.region = v;
        else if (a == "--locale")
          o.locale = v;
        else
          return usage();
      }
      return login(home, o);
    }
  } catch (const std::exception& e) {
    std::cerr << "nimbracloud: " << e.what() << "\n";
    return 1;
  }
  return usage();
}
