#include "sdk/configuration/config_helpers.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

// Clears every variable the rules read, then sets the given ones.
struct Env {
  ScopedEnv ch{"NIMBRACLOUD_CONFIG_HOME", nullptr};
  ScopedEnv nh{"NIMBRACLOUD_HOME", nullptr};
  ScopedEnv vh{"VELMORA_HOME", nullptr};
  ScopedEnv home{"HOME", nullptr};
};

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
  testsupport::WriteFile(other + "/.nimbracloud", "a file counts as well");
  const Case cases[] = {
      {"neither directory exists", nullptr, nullptr, nullptr, false, home + "/.velmora"},
      {".nimbracloud exists", nullptr, nullptr, nullptr, true, home + "/.nimbracloud"},
      {"config home wins over .nimbracloud", "/cfg", nullptr, nullptr, true, "/cfg"},
      {"NIMBRACLOUD_HOME first", nullptr, "/nh", "/vh", false, "/nh/.velmora"},
      {"VELMORA_HOME second", nullptr, "", "/vh", false, "/vh/.velmora"},
      {".nimbracloud as a file", nullptr, other.c_str(), nullptr, false, other + "/.nimbracloud"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    if (c.nimbracloudDirExists) std::filesystem::create_directories(home + "/.nimbracloud");
    Env clean;
    ScopedEnv h("HOME", home.c_str());
    ScopedEnv ch("NIMBRACLOUD_CONFIG_HOME", c.configHome);
    ScopedEnv nh("NIMBRACLOUD_HOME", c.nimbraHome);
    ScopedEnv vh("VELMORA_HOME", c.velmoraHome);
    EXPECT_EQ(confighelpers::ConfigDir(), c.want) << c.name;
  }
}

TEST(ConfigDirs, FilesAndPluginDirectoriesLiveInTheConfigDir) {
  Env clean;
  ScopedEnv ch("NIMBRACLOUD_CONFIG_HOME", "/cfg");
  EXPECT_EQ(confighelpers::ConfigFilePath(), "/cfg/config.json");
  EXPECT_EQ(confighelpers::CFConfigFilePath(), "/cfg/.cf/config.json");
  EXPECT_EQ(confighelpers::PluginRepoDir(), "/cfg/plugins");
  EXPECT_EQ(confighelpers::PluginDir("scrutor-service"), "/cfg/plugins/scrutor-service");
}

}  // namespace
