#include "base/build_settings.h"

namespace buildsettings {

std::string_view ProdAPIEndpoint() {
  return SV_PROD_API_ENDPOINT;
}
std::string_view TestAPIEndpoint() {
  return SV_TEST_API_ENDPOINT;
}
std::array<std::string_view, 2> StagingHostFragments() {
  return {SV_STAGING_FRAGMENT_0, SV_STAGING_FRAGMENT_1};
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
