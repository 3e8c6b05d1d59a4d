// The REST client: sends a built request through a transport and turns the
// reply into a decoded success value, a decoded error value, or an error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/request.h"
#include "sdk/rest/transport.h"

namespace rest {

// Where a reply body goes: decoded as JSON into a caller's record, or copied
// into a stream. An empty destination means "nothing". A decoder returns its
// failure as an error value; it does not throw.
class Destination {
 public:
  using Decode = std::function<base::Err(const nlohmann::json&)>;

  Destination() = default;
  // The record is read with its FromJSON (found by argument-dependent
  // lookup), which returns the error of a value of the wrong kind.
  template <class T>
  static Destination Into(T& record) {
    return Decoder([&record](const nlohmann::json& j) { return FromJSON(j, record); });
  }
  static Destination Stream(std::ostream& out) {
    Destination d;
    d.stream_ = &out;
    return d;
  }
  static Destination Decoder(Decode decode) {
    Destination d;
    d.decode_ = std::move(decode);
    return d;
  }

  bool empty() const { return !decode_ && !stream_; }
  std::ostream* stream() const { return stream_; }
  // Decodes the first JSON value of the text (ParseFirstJSONValue); an error
  // value on failure, "cannot decode response: " and the decoder's text
  // where the decoder refused the value.
  base::Err DecodeFirst(const std::string& text) const;

 private:
  Decode decode_;
  std::ostream* stream_ = nullptr;
};

// A reply outside 2xx whose body did not decode into the error destination.
class ErrorResponse : public base::Error {
 public:
  ErrorResponse(int statusCode, std::string message) : StatusCode(statusCode), Message_(std::move(message)) {}
  // "Error response from server. Status code: 404; message: <body>", the body
  // bounded and inert (base/inert.h).
  std::string Message() const override;

  int StatusCode;
  std::string Message_;  // the raw reply body
};

// "empty response body": a 2xx reply with nothing to decode.
const base::Err& EmptyBodyError();

// The process-wide libcurl transport (no time-out, proxy from the
// environment, the default trust-store choice).
std::shared_ptr<Transport> DefaultTransport();

class Client {
 public:
  Client() = default;
  explicit Client(std::shared_ptr<Transport> transport, Header defaultHeader = {},
                  RoundTripOptions options = {})
      : HTTPClient(std::move(transport)), DefaultHeader(std::move(defaultHeader)), Options(options) {}

  // The reply comes back also when the error is set, except when building or
  // sending failed.
  std::pair<std::optional<Response>, base::Err> Do(Request& request, const Destination& success = {},
                                                   const Destination& error = {}) const;

  std::shared_ptr<Transport> HTTPClient;  // DefaultTransport() when null
  Header DefaultHeader;
  RoundTripOptions Options;
};

// The JSON value a reply destination is decoded from: the first value of the
// text, read as jsontext::ParseFirstLenient reads it (nesting bounded, so that
// a hostile body cannot exhaust memory); every reply body is read here.
base::Result<nlohmann::json> ParseFirstJSONValue(const std::string& text);

}  // namespace rest
