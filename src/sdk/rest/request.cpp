#include "sdk/rest/request.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include <fmt/format.h>

namespace rest {

namespace {

// The writer refuses to send numbers JSON cannot carry.
base::Err checkNumbers(const nlohmann::ordered_json& root) {
  std::vector<const nlohmann::ordered_json*> pending{&root};
  while (!pending.empty()) {
    const nlohmann::ordered_json* v = pending.back();
    pending.pop_back();
    if (v->is_number_float() && !std::isfinite(v->get<double>())) {
      return base::NewError(fmt::format("unsupported value: {}", v->get<double>()));
    }
    if (v->is_structured()) {
      for (const auto& child : *v) pending.push_back(&child);
    }
  }
  return {};
}

std::string randomBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string out;
  for (int i = 0; i < 30; ++i) {
    unsigned v = rd();
    out += kHex[v & 15];
    out += kHex[(v >> 4) & 15];
  }
  return out;
}

// Reads a stream to its end; a stream already read gives nothing.
base::Err drain(std::istream& in, std::string& out) {
  if (!in.good()) return {};
  out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return base::NewError("read error on body stream");
  return {};
}

void closeStream(const std::shared_ptr<std::istream>& s) {
  if (auto* f = dynamic_cast<std::ifstream*>(s.get())) f->close();
}

bool validMethod(std::string_view m) {
  if (m.empty()) return false;
  for (unsigned char c : m) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

}  // namespace

std::string HeaderQuote(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

Request::Request(std::string rawUrl) : rawUrl_(std::move(rawUrl)) {}

Request NewRequest(std::string rawUrl) {
  return Request(std::move(rawUrl));
}
Request GetRequest(std::string rawUrl) {
  return Request(std::move(rawUrl));
}
Request PostRequest(std::string rawUrl) {
  Request r(std::move(rawUrl));
  r.Method("POST");
  return r;
}

Request& Request::Method(std::string method) {
  method_ = std::move(method);
  return *this;
}
Request& Request::Add(std::string_view name, std::string value) {
  HeaderAdd(header_, name, std::move(value));
  return *this;
}
Request& Request::Set(std::string_view name, std::string value) {
  HeaderSet(header_, name, std::move(value));
  return *this;
}
Request& Request::Query(std::string name, std::string value) {
  queryParams_[std::move(name)].push_back(std::move(value));
  return *this;
}
Request& Request::Field(std::string name, std::string value) {
  formParams_[std::move(name)].push_back(std::move(value));
  return *this;
}
Request& Request::File(std::string fieldName, rest::File file) {
  files_[std::move(fieldName)].push_back(std::move(file));
  return *this;
}
Request& Request::Body(Bytes bytes) {
  body_ = std::move(bytes);
  return *this;
}
Request& Request::Body(std::string text) {
  body_ = std::move(text);
  return *this;
}
Request& Request::Body(std::shared_ptr<std::istream> stream) {
  body_ = std::move(stream);
  return *this;
}
Request& Request::Body(nlohmann::ordered_json value) {
  body_ = JSONMaker([v = std::move(value)]() { return v; });
  return *this;
}
Request& Request::Body(const nlohmann::json& value) {
  body_ = JSONMaker([v = nlohmann::ordered_json(value)]() { return v; });
  return *this;
}

base::Result<std::string> Request::buildURL() const {
  if (rawUrl_.empty() || queryParams_.empty()) return rawUrl_;
  base::Result<url::URL> parsed = url::Parse(rawUrl_);
  if (!parsed.ok()) return parsed.error();
  url::URL u = parsed.value();
  url::Values all = url::ParseQuery(u.RawQuery);
  for (const auto& [name, values] : queryParams_) {
    auto& list = all[name];
    list.insert(list.end(), values.begin(), values.end());
  }
  u.RawQuery = url::Encode(all);
  u.ForceQuery = false;
  return u.String();
}

base::Err Request::buildMultipart(HTTPRequest& out) {
  std::string boundary = randomBoundary();
  std::string body;
  base::Err err;
  for (const auto& [field, files] : files_) {
    for (const rest::File& f : files) {
      if (err) break;
      body += "--" + boundary + "\r\n";
      body += fmt::format("Content-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\n",
                          HeaderQuote(field), HeaderQuote(f.Name));
      body += fmt::format("Content-Type: {}\r\n\r\n", f.Type.empty() ? "application/octet-stream" : f.Type);
      if (f.Content) err = drain(*f.Content, body);
      body += "\r\n";
    }
  }
  // Every file stream is closed, also when a read failed.
  for (const auto& [field, files] : files_) {
    for (const rest::File& f : files) closeStream(f.Content);
  }
  if (err) return err;
  for (const auto& [name, values] : formParams_) {
    for (const std::string& v : values) {
      body += "--" + boundary + "\r\n";
      body += fmt::format("Content-Disposition: form-data; name=\"{}\"\r\n\r\n", HeaderQuote(name));
      body += v + "\r\n";
    }
  }
  body += "--" + boundary + "--\r\n";
  Set("Content-Type", "multipart/form-data; boundary=" + boundary);
  out.Body = std::move(body);
  out.HasBody = true;
  return {};
}

base::Err Request::buildBody(HTTPRequest& out) {
  if (!files_.empty()) return buildMultipart(out);
  if (!formParams_.empty()) {
    Set("Content-Type", "application/x-www-form-urlencoded");
    out.Body = url::Encode(formParams_);
    out.HasBody = true;
    return {};
  }
  if (std::holds_alternative<std::monostate>(body_)) return {};
  out.HasBody = true;
  if (const auto* bytes = std::get_if<Bytes>(&body_)) {
    out.Body.assign(bytes->begin(), bytes->end());
  } else if (const auto* text = std::get_if<std::string>(&body_)) {
    out.Body = *text;
  } else if (const auto* stream = std::get_if<std::shared_ptr<std::istream>>(&body_)) {
    if (*stream) {
      base::Err err = drain(**stream, out.Body);
      closeStream(*stream);
      if (err) return err;
    }
  } else {
    try {
      nlohmann::ordered_json j = std::get<JSONMaker>(body_)();
      if (base::Err err = checkNumbers(j)) return base::NewError("Invalid JSON request: " + err.Message());
      out.Body = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
      return base::NewError(fmt::format("Invalid JSON request: {}", e.what()));
    }
  }
  return {};
}

base::Result<HTTPRequest> Request::Build() {
  base::Result<std::string> target = buildURL();
  if (!target.ok()) return target.error();
  HTTPRequest out;
  if (base::Err err = buildBody(out)) return err;
  if (!validMethod(method_)) return base::NewError(fmt::format("invalid method \"{}\"", method_));
  if (!target.value().empty()) {
    base::Result<url::URL> parsed = url::Parse(target.value());
    if (!parsed.ok()) return parsed.error();
  }
  out.Method = method_;
  out.URL = std::move(target.value());
  for (const auto& [name, values] : header_) {
    auto& list = out.header[CanonicalHeaderKey(name)];
    list.insert(list.end(), values.begin(), values.end());
  }
  return out;
}

}  // namespace rest
