// The request builder: method, URL, headers, query parameters, form fields,
// files and a body, turned into a ready HTTP request by Build. Build may be
// called for every attempt; each call makes a fresh request.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/url.h"
#include "sdk/rest/header.h"
#include "sdk/rest/transport.h"

namespace rest {

// A file sent as one part of a multipart form.
struct File {
  std::string Name;
  std::shared_ptr<std::istream> Content;
  std::string Type;  // empty: application/octet-stream
};

using Bytes = std::vector<std::uint8_t>;

// Makes the JSON form of a body value; may throw, which Build reports.
using JSONMaker = std::function<nlohmann::ordered_json()>;

using BodyValue = std::variant<std::monostate, Bytes, std::string, std::shared_ptr<std::istream>, JSONMaker>;

// Turns a backslash into two and a double quote into backslash-quote.
std::string HeaderQuote(std::string_view s);

class Request {
 public:
  explicit Request(std::string rawUrl);

  Request& Method(std::string method);
  Request& Add(std::string_view name, std::string value);
  Request& Set(std::string_view name, std::string value);
  Request& Query(std::string name, std::string value);
  Request& Field(std::string name, std::string value);
  Request& File(std::string fieldName, rest::File file);

  // Bytes, a text or a stream are sent unchanged (a stream only by the first
  // Build); any other value is sent as its JSON form, which the record's
  // to_json gives (with its own key order and omitted empty fields).
  Request& Body(Bytes bytes);
  Request& Body(std::string text);
  Request& Body(const char* text) { return Body(std::string(text)); }
  Request& Body(std::shared_ptr<std::istream> stream);
  Request& Body(nlohmann::ordered_json value);
  Request& Body(const nlohmann::json& value);
  template <class T>
  requires(!std::convertible_to<T, std::string_view> &&
           !std::convertible_to<T, std::shared_ptr<std::istream>>) Request& Body(const T& value) {
    body_ = JSONMaker([value]() { return nlohmann::ordered_json(value); });
    return *this;
  }

  base::Result<HTTPRequest> Build();

  const std::string& method() const { return method_; }
  const std::string& rawUrl() const { return rawUrl_; }
  const rest::Header& header() const { return header_; }

 private:
  base::Result<std::string> buildURL() const;
  base::Err buildBody(HTTPRequest& out);
  base::Err buildMultipart(HTTPRequest& out);

  std::string method_ = "GET";
  std::string rawUrl_;
  rest::Header header_;
  url::Values queryParams_;
  url::Values formParams_;
  std::map<std::string, std::vector<rest::File>> files_;
  BodyValue body_;
};

Request NewRequest(std::string rawUrl);
Request GetRequest(std::string rawUrl);
Request PostRequest(std::string rawUrl);

}  // namespace rest
