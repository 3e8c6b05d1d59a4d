// The client side of the cluster service's configuration API: where requests
// go, what every request carries, how an exchange is traced, and how a reply
// or a failure becomes the one error a command receives. An endpoint is built
// per command run, right before its single API call.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "plugin/resources/api_error.h"
#include "plugin/resources/operations.h"
#include "sdk/rest/client.h"

namespace plugin {
class PluginContext;
}

namespace resources {

// What an endpoint needs besides the context; tests replace the parts.
struct EndpointDeps {
  // The transport requests go through; the libcurl transport when null.
  std::shared_ptr<rest::Transport> transport;
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<void(std::chrono::nanoseconds)> sleep;
};

class Endpoint {
 public:
  std::string AccessToken;  // "Bearer <JWT>", as the host file stores it
  std::string BaseURLPath;
  std::string APIVersion;
  std::string AccountID;
  std::string RefreshToken;
  plugin::PluginContext* PluginContext = nullptr;

  // The base URL with "global" and the API version joined to its path.
  std::string getBaseURL() const;
  // The REST client, made on first use and kept.
  const rest::Client& client();
  // Tests the stored access token and refreshes it when it has expired.
  base::Err refreshIAMTokenIfNeeded();

  EndpointDeps Deps;

 private:
  std::optional<rest::Client> restClient_;
};

class ScrutorEndpoint : public Endpoint, public ConfigOperations {
 public:
  std::string Region;
  std::string ResourceGroup;
  std::string StratavoUsername;
  std::string StratavoAPIKey;
  bool Global = true;
  std::vector<std::string> Locations;
  std::string Locale;

  // body: the JSON text of the request record, or nothing.
  rest::Request newRequest(const std::string& method, const std::string& path,
                           const std::optional<std::string>& body,
                           const std::vector<std::pair<std::string, std::string>>& extraHeaders);
  std::pair<std::optional<rest::Response>, base::Err> makeRequest(const std::string& method,
                                                                  const std::string& path,
                                                                  const std::optional<std::string>& body,
                                                                  const rest::Destination& success);
  // A refusal's error body is decoded into apiError.
  std::pair<std::optional<rest::Response>, base::Err> doRequest(rest::Request& request,
                                                                const rest::Destination& success,
                                                                APIError& apiError);
  // apiError: the record the error destination decoded into, if any.
  base::Err handleError(const std::optional<rest::Response>& response, const base::Err& err,
                        const rest::Destination& success, const APIError* apiError);
  // The text with every credential this endpoint sends (the tokens, the
  // account, a key in the request body) replaced by the mask: servers and
  // proxies quote requests back in their error pages, and such text is
  // traced and shown.
  std::string hideCredentials(std::string text) const;
  std::pair<std::optional<rest::Response>, base::Err> requestWithRetries(rest::Request& request,
                                                                         const rest::Destination& success,
                                                                         const rest::Destination& error);

  base::Err CreateConfig(const std::string& serviceType, const std::string& cluster,
                         const std::string& ingestionKey, const std::string& instance,
                         bool privateEndpoint) override;
  std::pair<model::ObsConfigs, base::Err> ListConfig(const std::string& serviceType,
                                                     const std::string& cluster) override;
  std::pair<model::ObsConfig, base::Err> ShowConfig(const std::string& serviceType,
                                                    const std::string& cluster,
                                                    const std::string& instance) override;
  std::pair<model::MessageResponse, base::Err> DeleteConfig(const std::string& serviceType,
                                                            const std::string& cluster,
                                                            const std::string& instance) override;
  base::Err ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                          const std::string& instance, const std::string& newInstance,
                          const std::string& ingestionKey) override;
  base::Err EnableConfig(const std::string& serviceType, const std::string& cluster,
                         const std::string& instance, bool privateEndpoint) override;
  base::Err DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                          const std::string& instance) override;

 private:
  std::string sentKey_;  // the ingestion or access key the request carries
};

// The endpoint for one command run, from the context and the value of the
// command's host flag (empty when not given).
std::unique_ptr<ScrutorEndpoint> GetScrutorEndpoint(plugin::PluginContext& context, const std::string& host,
                                                    EndpointDeps deps = {});

// CKX_API_CS_ENDPOINT (even when empty), the api-cs-endpoint setting, the
// host flag, then the production or the test endpoint.
std::string GetScrutorAPIBaseURLPath(plugin::PluginContext& context, const std::string& host);

// A random version-4 UUID in its 36-character form; empty if the system's
// random source fails.
std::string generateRequestID();

// The error of a request that got no reply at all: "Request failed to
// complete:" with the cause and the incident line.
// The URL names the request in "Unable to connect to <URL>".
base::Err wrapConnectionError(const std::string& requestID, const std::string& url, const base::Err& err);

}  // namespace resources
