/*
 * Tests pluginsettings::Lookup. A setting comes from the environment variable named by EnvName,
 * even when that variable is set but empty. Otherwise it comes from the settings file, and
 * otherwise it is the default. Non-string JSON values come back as their JSON text, arrays
 * pretty-printed, while null counts as missing.
 */
#include "sdk/plugin/plugin_settings.h"

#include <gtest/gtest.h>

#include "sdk/plugin/plugin_config.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PluginSettings, EnvironmentThenSettingsFileThenDefault) {
  TempDir tmp;
  WriteFile(
      tmp.Join("config.json"),
      R"({"region": "nb-eu", "api-version": 2, "flag": true, "frac": 0.5, "list": ["a"], "none": null})");
  pluginconfig::pluginConfig config(tmp.Join("config.json"));
  struct Case {
    const char* name;
    const char* env;  // value of CKX_<NAME>, null for unset
    const char* want;
  };
  const Case cases[] = {
      {"region", nullptr, "nb-eu"},
      {"region", "us-east", "us-east"},
      {"region", "", ""},  // set but empty still wins
      {"api-version", nullptr, "2"},
      {"flag", nullptr, "true"},
      {"frac", nullptr, "0.5"},
      {"list", nullptr, "[\n  \"a\"\n]"},
      {"none", nullptr, "default"},
      {"missing", nullptr, "default"},
  };
  for (const auto& c : cases) {
    // Each case sets or unsets its own variable, so a value from an earlier case cannot decide a
    // later one.
    ScopedEnv env(pluginsettings::EnvName(c.name), c.env);
    EXPECT_EQ(pluginsettings::Lookup(c.name, "default", config), c.want) << c.name;
  }
}

}  // namespace
