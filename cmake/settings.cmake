# Values the product needs but that differ between clouds: overridable at
# configure time (-DSV_...=...), compiled into src/base/build_settings.cpp.
set(SV_PROD_API_ENDPOINT "https://containers.cloud.nimbra.example" CACHE STRING "production API endpoint")
set(SV_TEST_API_ENDPOINT "https://containers.test.cloud.nimbra.example" CACHE STRING "test API endpoint")
set(SV_STAGING_HOST_FRAGMENTS "test.cloud.nimbra.example;stage1.cloud.nimbra.example" CACHE STRING
    "endpoint fragments that mark a non-production cloud")
set(SV_PLUGIN_REPO_URL "https://plugins.cloud.nimbra.example/vq/list/scrutor-service" CACHE STRING
    "production version list of the plug-in repository")
set(SV_PROD_REPO_PREFIX "https://plugins.cloud.nimbra.example" CACHE STRING "production repository prefix")
set(SV_STAGE_REPO_PREFIX "https://plugins.test.cloud.nimbra.example" CACHE STRING "staging repository prefix")
set(SV_IAM_CLIENT_ID "nimbra" CACHE STRING "token refresh client id (default of the iam-client-id setting)")
set(SV_IAM_CLIENT_SECRET "nimbra" CACHE STRING "token refresh client secret (default of the iam-client-secret setting)")
set(SV_UAA_CLIENT_ID "cf" CACHE STRING "UAA client id forwarded when a UAA token is requested")
set(SV_UAA_CLIENT_SECRET "" CACHE STRING "UAA client secret forwarded when a UAA token is requested")

function(sv_apply_settings target)
  list(GET SV_STAGING_HOST_FRAGMENTS 0 _frag0)
  list(GET SV_STAGING_HOST_FRAGMENTS 1 _frag1)
  target_compile_definitions(${target} PRIVATE
    SV_PROD_API_ENDPOINT="${SV_PROD_API_ENDPOINT}"
    SV_TEST_API_ENDPOINT="${SV_TEST_API_ENDPOINT}"
    SV_STAGING_FRAGMENT_0="${_frag0}"
    SV_STAGING_FRAGMENT_1="${_frag1}"
    SV_PLUGIN_REPO_URL="${SV_PLUGIN_REPO_URL}"
    SV_PROD_REPO_PREFIX="${SV_PROD_REPO_PREFIX}"
    SV_STAGE_REPO_PREFIX="${SV_STAGE_REPO_PREFIX}"
    SV_IAM_CLIENT_ID="${SV_IAM_CLIENT_ID}"
    SV_IAM_CLIENT_SECRET="${SV_IAM_CLIENT_SECRET}"
    SV_UAA_CLIENT_ID="${SV_UAA_CLIENT_ID}"
    SV_UAA_CLIENT_SECRET="${SV_UAA_CLIENT_SECRET}")
endfunction()
