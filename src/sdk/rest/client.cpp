/*
 * Client::Do builds the request, fills in missing headers, and sends it through the client's
 * transport or the shared default one. A reply outside 2xx goes to the error destination or
 * becomes an ErrorResponse. A 2xx reply is copied to a stream or decoded. Every decoded body
 * passes through ParseFirstJSONValue, so parse failures read alike for both destinations.
 */
#include "sdk/rest/client.h"

#include <fmt/format.h>

#include "base/inert.h"
#include "base/json_text.h"
#include "sdk/rest/system_transport.h"

namespace rest {

namespace {

// Only the four JSON whitespace characters count here, so such a body is reported as empty rather
// than as a syntax error.
bool allSpace(const std::string& s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

base::Result<nlohmann::json> ParseFirstJSONValue(const std::string& text) {
  if (allSpace(text)) return EmptyBodyError();
  // Read as the host file is read: a text with an odd byte keeps the rest of
  // itself and every other record of the reply.
  base::Result<nlohmann::json> j = jsontext::ParseFirstLenient(text);
  if (j.ok()) return j;
  // The parser's own message quotes the text it read, which may hold a
  // credential; name only the position.
  if (const auto* syntax = j.error().As<jsontext::SyntaxError>())
    return base::NewError(fmt::format("invalid JSON in response body at byte {}", syntax->Byte));
  return base::NewError("invalid JSON in response body: nesting too deep");
}

base::Err Destination::DecodeFirst(const std::string& text) const {
  base::Result<nlohmann::json> j = ParseFirstJSONValue(text);
  if (!j.ok()) return j.error();
  // The decoder's own text is kept after the prefix, so callers see why the value was refused.
  if (base::Err err = decode_(j.value())) return base::NewError("cannot decode response: " + err.Message());
  return {};
}

std::string ErrorResponse::Message() const {
  return fmt::format("Error response from server. Status code: {}; message: {}", StatusCode,
                     inert::Echoed(Message_));
}

const base::Err& EmptyBodyError() {
  static const base::Err err = base::NewError("empty response body");
  return err;
}

std::shared_ptr<Transport> DefaultTransport() {
  static const std::shared_ptr<Transport> transport = NewSystemTransport({});
  return transport;
}

std::pair<std::optional<Response>, base::Err> Client::Do(Request& request, const Destination& success,
                                                         const Destination& error) const {
  base::Result<HTTPRequest> built = request.Build();
  if (!built.ok()) return {std::nullopt, built.error()};
  HTTPRequest& req = built.value();

  for (const auto& [name, values] : DefaultHeader) {
    std::string key = CanonicalHeaderKey(name);
    // A key the request already holds keeps its own values. Canonicalising first makes a default
    // "accept" match a request's "Accept".
    if (!HeaderGet(req.header, key).empty()) continue;
    auto& list = req.header[key];
    list.insert(list.end(), values.begin(), values.end());
  }
  if (HeaderGet(req.header, "Accept").empty()) HeaderSet(req.header, "Accept", "application/json");
  if (HeaderGet(req.header, "Content-Type").empty())
    HeaderSet(req.header, "Content-Type", "application/json");

  std::shared_ptr<Transport> transport = HTTPClient ? HTTPClient : DefaultTransport();
  base::Result<Response> sent = transport->RoundTrip(req, Options);
  if (!sent.ok()) return {std::nullopt, sent.error()};
  Response& resp = sent.value();

  if (resp.StatusCode < 200 || resp.StatusCode > 299) {
    if (resp.BodyError)
      return {std::move(resp), base::NewError("Error reading response: " + resp.BodyError.Message())};
    // A body that decodes into the error destination returns no error value, and the caller reads
    // the decoded record instead. A failed decode falls through to ErrorResponse carrying the raw
    // body.
    if (!resp.Body.empty() && !error.empty()) {
      if (!error.DecodeFirst(resp.Body)) return {std::move(resp), {}};
    }
    base::Err err = base::Make<ErrorResponse>(resp.StatusCode, resp.Body);
    return {std::move(resp), err};  // err was made from resp before the move
  }
  // With no success destination, the body and any BodyError are left unchecked.
  if (success.empty()) return {std::move(resp), {}};
  if (resp.BodyError) {
    base::Err err = resp.BodyError;
    return {std::move(resp), err};
  }
  if (std::ostream* out = success.stream()) {
    out->write(resp.Body.data(), static_cast<std::streamsize>(resp.Body.size()));
    base::Err err;
    // The write's failure shows only in the stream state, which is checked right after it.
    if (!*out) err = base::NewError("cannot write the response body");
    return {std::move(resp), err};
  }
  // A 2xx reply with a blank body yields EmptyBodyError here.
  base::Err err = success.DecodeFirst(resp.Body);
  return {std::move(resp), err};
}

}  // namespace rest
