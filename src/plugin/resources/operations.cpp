// The seven operations: one request each, with a fixed method and a path
// built from the service type.
#include <fmt/format.h>

#include "base/url.h"
#include "plugin/resources/endpoint.h"
#include "sdk/trace/trace.h"

namespace resources {

namespace {

std::string path(const char* format, const std::string& serviceType) {
  return fmt::format(fmt::runtime(format), serviceType);
}

}  // namespace

// Substitutes serviceType for the one "{}" in a path template, for example
// "/scrutor/{}/createConfig" with "logging" gives "/scrutor/logging/createConfig"; serviceType
// goes in as given, without the query escaping that cluster and instance get.
base::Err ScrutorEndpoint::CreateConfig(const std::string& serviceType, const std::string& cluster,
                                        const std::string& ingestionKey, const std::string& instance,
                                        bool privateEndpoint) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering CreateConfig()");
  // A non-empty ingestion key is traced only as a placeholder, while an empty one shows as empty,
  // so the trace reveals whether a key was sent but not its value.
  log.Printf("serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s\n", serviceType, cluster,
             ingestionKey.empty() ? "" : "[PRIVATE DATA HIDDEN]", instance);
  model::ConfigResponse reply;
  model::ConfigBody body{cluster, instance, ingestionKey, privateEndpoint};
  // The key is stored before the request is made, so sentKey_ holds it whether or not the request
  // then succeeds.
  sentKey_ = ingestionKey;
  // The reply is decoded into a local that is then dropped; only the request's error reaches the
  // caller.
  auto [response, err] = makeRequest("POST", path("/scrutor/{}/createConfig", serviceType),
                                     model::Marshal(body), rest::Destination::Into(reply));
  return err;
}

std::pair<model::ObsConfigs, base::Err> ScrutorEndpoint::ListConfig(const std::string& serviceType,
                                                                    const std::string& cluster) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering ListConfig()");
  log.Printf("serviceType=%s, cluster=%s", serviceType, cluster);
  model::ObsConfigs reply;
  // Cluster is query-escaped because it sits in the query string, where a raw "&" or "=" would
  // split it into further parameters.
  std::string p = fmt::format("/scrutor/{}/getConfigs?cluster={}", serviceType, url::QueryEscape(cluster));
  auto [response, err] = makeRequest("GET", p, std::nullopt, rest::Destination::Into(reply));
  // On failure an empty list is returned rather than whatever part of the reply was decoded.
  if (err) return {model::ObsConfigs{}, err};
  return {std::move(reply), {}};
}

std::pair<model::ObsConfig, base::Err> ScrutorEndpoint::ShowConfig(const std::string& serviceType,
                                                                   const std::string& cluster,
                                                                   const std::string& instance) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering ShowConfig()");
  log.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  model::ObsConfig reply;
  std::string p = fmt::format("/scrutor/{}/getConfig?cluster={}&instance={}", serviceType,
                              url::QueryEscape(cluster), url::QueryEscape(instance));
  // A GET carries no body, hence the empty optional.
  auto [response, err] = makeRequest("GET", p, std::nullopt, rest::Destination::Into(reply));
  if (err) return {model::ObsConfig{}, err};
  return {std::move(reply), {}};
}

std::pair<model::MessageResponse, base::Err> ScrutorEndpoint::DeleteConfig(const std::string& serviceType,
                                                                           const std::string& cluster,
                                                                           const std::string& instance) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering DeleteConfig()");
  log.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  model::MessageResponse reply;
  model::DeleteConfig body{cluster, instance};
  auto [response, err] = makeRequest("POST", path("/scrutor/{}/removeConfig", serviceType),
                                     model::Marshal(body), rest::Destination::Into(reply));
  // On failure the message and level decoded from the error reply, if any, go only to the trace;
  // the caller receives an empty response.
  if (err) {
    log.Print(reply.Message);
    log.Print(reply.Level);
    return {model::MessageResponse{}, err};
  }
  return {std::move(reply), {}};
}

base::Err ScrutorEndpoint::ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                                         const std::string& instance, const std::string& newInstance,
                                         const std::string& ingestionKey) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering ReplaceConfig()");
  // The trace leaves out newInstance and the ingestion key.
  log.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  model::ObsConfig reply;
  // ReplaceConfig and EnableConfig send the same body type to the same modifyConfig path; each
  // sets only its own fields and leaves the rest as a default-constructed ModifyBody has them.
  model::ModifyBody body;
  body.Cluster = cluster;
  body.Instance = instance;
  body.IngestionKey = ingestionKey;
  body.NewInstance = newInstance;
  // As in CreateConfig, the key is recorded before the request.
  sentKey_ = ingestionKey;
  auto [response, err] = makeRequest("POST", path("/scrutor/{}/modifyConfig", serviceType),
                                     model::Marshal(body), rest::Destination::Into(reply));
  return err;
}

base::Err ScrutorEndpoint::EnableConfig(const std::string& serviceType, const std::string& cluster,
                                        const std::string& instance, bool privateEndpoint) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering EnableConfig()");
  log.Printf("serviceType=%s, cluster=%s, instance=%s, privateEndpoint=%s\n", serviceType, cluster, instance,
             privateEndpoint ? "true" : "false");
  model::ObsConfig reply;
  model::ModifyBody body;
  body.Cluster = cluster;
  body.Instance = instance;
  // Only the private-endpoint flag is set here, not the ingestion key or the new instance.
  body.PrivateEndpoint = privateEndpoint;
  auto [response, err] = makeRequest("POST", path("/scrutor/{}/modifyConfig", serviceType),
                                     model::Marshal(body), rest::Destination::Into(reply));
  return err;
}

base::Err ScrutorEndpoint::DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                                         const std::string& instance) {
  trace::Printer& log = trace::TraceLogger();
  log.Print("Entering DiscoverAgent()");
  log.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  model::ObsConfig reply;
  // The body type of DeleteConfig is reused, since this request also carries just cluster and
  // instance.
  model::DeleteConfig body{cluster, instance};
  auto [response, err] = makeRequest("POST", path("/scrutor/{}/discoverAgent", serviceType),
                                     model::Marshal(body), rest::Destination::Into(reply));
  return err;
}

}  // namespace resources
