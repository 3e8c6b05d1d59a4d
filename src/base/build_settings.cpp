#include "base/build_settings.h"

namespace buildsettings {

std::string_view ProdAPIEndpoint() {
  return SV_PROD_API_ENDPOINT;
}
std::string_view TestAPIEndpoint() {
  return SV_TEST_API_ENDPOINT;
}
std::vector<std::string_view> StagingHostFragments() {
  // The build joins the list with ","; a host name holds none.
  std::vector<std::string_view> out;
  std::string_view all = SV_STAGING_FRAGMENTS;
  while (!all.empty()) {
    size_t comma = all.find(',');
    std::string_view one = all.substr(0, comma);
    if (!one.empty()) out.push_back(one);
    if (comma == std::string_view::npos) break;
    all.remove_prefix(comma + 1);
  }
  return out;
}
std::string_view PluginRepoURL() {
  return SV_PLUGIN_REPO_URL;
}
std::string_view ProdRepoPrefix() {
  return SV_PROD_REPO_PREFIX;
}
std::string_view StageRepoPrefix() {
  return SV_STAGE_REPO_PREFIX;
}
std::string_view IAMClientID() {
  return SV_IAM_CLIENT_ID;
}
std::string_view IAMClientSecret() {
  return SV_IAM_CLIENT_SECRET;
}
std::string_view UAAClientID() {
  return SV_UAA_CLIENT_ID;
}
std::string_view UAAClientSecret() {
  return SV_UAA_CLIENT_SECRET;
}

}  // namespace buildsettings
