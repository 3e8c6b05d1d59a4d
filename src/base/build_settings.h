// Values the build supplies (CMake cache variables); some can be changed at
// run time through the per-plug-in setting lookup.
#pragma once

#include <array>
#include <string_view>

namespace buildsettings {

std::string_view ProdAPIEndpoint();
std::string_view TestAPIEndpoint();
// Fragments of an endpoint URL that mark a staging (non-production) cloud.
std::array<std::string_view, 2> StagingHostFragments();
std::string_view PluginRepoURL();
std::string_view ProdRepoPrefix();
std::string_view StageRepoPrefix();
std::string_view IAMClientID();
std::string_view IAMClientSecret();
std::string_view UAAClientID();
std::string_view UAAClientSecret();

}  // namespace buildsettings
