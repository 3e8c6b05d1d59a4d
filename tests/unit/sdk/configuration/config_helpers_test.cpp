/*
 * Checks how the configuration directory is chosen from environment variables and from what exists
 * in the home directory, and that the config files and plugin directories are built under that
 * choice. Each test first builds an Env, which clears every variable the choice reads, and then
 * sets through ScopedEnv only the values its case needs, so the runner's own environment cannot
 * change the outcome.
 */
#include "sdk/configuration/config_helpers.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

// Clears every variable the rules read, then sets the given ones.
struct Env {
  // A null value clears the variable for as long as the Env lives; each of these names is one the
  // directory choice reads.
  ScopedEnv ch{"NIMBRACLOUD_CONFIG_HOME", nullptr};
  ScopedEnv nh{"NIMBRACLOUD_HOME", nullptr};
  ScopedEnv vh{"VELMORA_HOME", nullptr};
  ScopedEnv home{"HOME", nullptr};
  // Where Windows takes the home directory from.
  ScopedEnv drive{"HOMEDRIVE", nullptr};
  ScopedEnv path{"HOMEPATH", nullptr};
  ScopedEnv profile{"USERPROFILE", nullptr};
};

// Table test. Each case names which of the three override variables are set and whether
// home/.nimbracloud exists, then states the directory expected.
TEST(ConfigDirs, HomeOverridesAndFallbacks) {
  TempDir tmp;
  struct Case {
    const char* name;
    const char* configHome;
    const char* nimbraHome;
    const char* velmoraHome;
    bool nimbracloudDirExists;
    std::string want;
  };
  const std::string home = tmp.Join("home");
  const std::string other = tmp.Join("other");
  // Joins with the platform's preferred separator, so the expected strings match on Windows as
  // well as POSIX.
  auto join = [](const std::string& dir, const char* name) {
    return dir + static_cast<char>(std::filesystem::path::preferred_separator) + name;
  };
  // Here .nimbracloud is a regular file, not a directory. The last case still expects it to be
  // chosen, so only its existence counts, not its type.
  testsupport::WriteFile(other + "/.nimbracloud", "a file counts as well");
  // Case traces: with NIMBRACLOUD_HOME "/nh" and VELMORA_HOME "/vh" the result is "/nh" joined
  // with ".velmora". With NIMBRACLOUD_HOME set to "" it is passed over and "/vh" is used.
  // NIMBRACLOUD_CONFIG_HOME "/cfg" is returned as is, even when .nimbracloud exists.
  const Case cases[] = {
      {"neither directory exists", nullptr, nullptr, nullptr, false, join(home, ".velmora")},
      {".nimbracloud exists", nullptr, nullptr, nullptr, true, join(home, ".nimbracloud")},
      {"config home wins over .nimbracloud", "/cfg", nullptr, nullptr, true, "/cfg"},
      {"NIMBRACLOUD_HOME first", nullptr, "/nh", "/vh", false, join("/nh", ".velmora")},
      {"VELMORA_HOME second", nullptr, "", "/vh", false, join("/vh", ".velmora")},
      {".nimbracloud as a file", nullptr, other.c_str(), nullptr, false, join(other, ".nimbracloud")},
  };
  for (const auto& c : cases) {
    // home is rebuilt empty on every round, so a .nimbracloud made for an earlier case cannot leak
    // into a later one.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    if (c.nimbracloudDirExists) std::filesystem::create_directories(home + "/.nimbracloud");
    // clean is declared before the case's ScopedEnvs. The case's values are therefore set after
    // the variables are cleared, and a null field leaves its variable unset.
    Env clean;
    ScopedEnv h("HOME", home.c_str());
    // USERPROFILE gets the same directory, so Windows resolves the same home as POSIX does through
    // HOME.
    ScopedEnv p("USERPROFILE", home.c_str());
    ScopedEnv ch("NIMBRACLOUD_CONFIG_HOME", c.configHome);
    ScopedEnv nh("NIMBRACLOUD_HOME", c.nimbraHome);
    ScopedEnv vh("VELMORA_HOME", c.velmoraHome);
    EXPECT_EQ(confighelpers::ConfigDir(), c.want) << c.name;
  }
}

// A home directory named in letters outside ASCII, as many users' are: the
// paths made from it keep its UTF-8 bytes, and an existing .nimbracloud in
// it is found.
TEST(ConfigDirs, AHomeOutsideASCIIKeepsItsName) {
  TempDir tmp;
  const std::string home = tmp.Join("Grüße José 日本");
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  // MakeDirs reports success with a false value, hence ASSERT_FALSE.
  ASSERT_FALSE(platform::MakeDirs(home));
  Env clean;
  ScopedEnv h("HOME", home.c_str());
  ScopedEnv p("USERPROFILE", home.c_str());
  // With no .nimbracloud present, the .velmora fallback is chosen.
  EXPECT_EQ(confighelpers::ConfigDir(), home + sep + ".velmora");
  ASSERT_FALSE(platform::MakeDirs(home + sep + ".nimbracloud"));
  // The same call now answers differently once .nimbracloud exists, so ConfigDir checks the file
  // system on every call and does not cache its first answer.
  EXPECT_EQ(confighelpers::ConfigDir(), home + sep + ".nimbracloud");
  EXPECT_EQ(confighelpers::PluginDir("scrutor-service"),
            home + sep + ".nimbracloud" + sep + "plugins" + sep + "scrutor-service");
  // ParentPath must cut only the last component and leave the multi-byte UTF-8 name intact.
  EXPECT_EQ(platform::ParentPath(home + sep + ".nimbracloud"), home);
}

TEST(ConfigDirs, FilesAndPluginDirectoriesLiveInTheConfigDir) {
  Env clean;
  ScopedEnv ch("NIMBRACLOUD_CONFIG_HOME", "/cfg");
  // Joined with the system's separator.
  const std::filesystem::path cfg("/cfg");
  EXPECT_EQ(confighelpers::ConfigFilePath(), (cfg / "config.json").string());
  // The Cloud Foundry file sits one level deeper, in a .cf directory inside the config directory.
  EXPECT_EQ(confighelpers::CFConfigFilePath(), (cfg / ".cf" / "config.json").string());
  EXPECT_EQ(confighelpers::PluginRepoDir(), (cfg / "plugins").string());
  EXPECT_EQ(confighelpers::PluginDir("scrutor-service"), (cfg / "plugins" / "scrutor-service").string());
}

}  // namespace
