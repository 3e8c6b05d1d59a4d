// Reply bodies of the configuration API, read the way the client reads them:
// the first JSON value of the body, decoded into the record the operation
// expects. A decoded record writes back to JSON that decodes to the same
// record, and a body that cannot be read gives one of the client's own
// messages (never the parser's, which quotes the body).
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/inert.h"
#include "base/json_text.h"
#include "fuzz_support.h"
#include "model/model.h"
#include "plugin/resources/api_error.h"
#include "sdk/rest/client.h"

namespace {

using nlohmann::json;

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Decodes j into T; when that works, the record's JSON decodes to a record
// with the same JSON.
template <class T, class From, class To>
void RoundTrip(const json& j, From from, To to) {
  T record;
  if (from(j, record)) return;
  std::string once = jsontext::MarshalCompact(to(record));
  json reread = json::parse(once, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK_MSG(!reread.is_discarded(), once);
  T again;
  FUZZ_CHECK_MSG(!from(reread, again), once);
  FUZZ_CHECK_MSG(jsontext::MarshalCompact(to(again)) == once, once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  base::Result<json> first = rest::ParseFirstJSONValue(body);
  if (!first.ok()) {
    std::string m = first.error().Message();
    FUZZ_CHECK_MSG(m == "empty response body" || StartsWith(m, "invalid JSON in response body"), m);
    return 0;
  }
  const json& j = first.value();
  // The value read is the whole of its own text.
  base::Result<json> again =
      rest::ParseFirstJSONValue(j.dump(-1, ' ', false, json::error_handler_t::replace));
  FUZZ_CHECK(again.ok() && again.value() == j);

  auto fromModel = [](const json& v, auto& r) { return model::FromJSON(v, r); };
  auto toModel = [](const auto& r) { return model::ToJSON(r); };
  RoundTrip<model::ObsConfigs>(j, fromModel, toModel);
  RoundTrip<model::ObsConfig>(j, fromModel, toModel);
  RoundTrip<model::MessageResponse>(j, fromModel, toModel);
  RoundTrip<model::ConfigResponse>(j, fromModel, toModel);
  RoundTrip<resources::APIError>(
      j, [](const json& v, resources::APIError& r) { return resources::FromJSON(v, r); },
      [](const resources::APIError& r) { return resources::ToJSON(r); });

  resources::APIError apiError;
  if (!resources::FromJSON(j, apiError)) {
    // The text the user sees names the description, the code and the incident.
    std::string m = apiError.Message();
    // The service's texts are shown inert and bounded.
    const std::string id = inert::OneLine(inert::Bounded(apiError.ID, inert::kEchoLimit));
    const std::string reqID = inert::OneLine(inert::Bounded(apiError.ReqID, inert::kEchoLimit));
    FUZZ_CHECK(StartsWith(m, inert::Echoed(apiError.Err) + " (" + id + ")\n\n"));
    FUZZ_CHECK(m.size() >= reqID.size() && m.compare(m.size() - reqID.size(), std::string::npos, reqID) == 0);
    FUZZ_CHECK(!apiError.DetailedText().empty());
  }
  return 0;
}
