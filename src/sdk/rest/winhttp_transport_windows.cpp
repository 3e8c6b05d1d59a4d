// The Windows transport: WinHTTP, which trusts the system's certificate
// store (a ca-bundle setting is refused, see refuseCABundle). Proxies come
// from the same environment variables libcurl reads (http_proxy,
// HTTPS_PROXY, ALL_PROXY, NO_PROXY), else from the system's settings.
// Time-outs, redirects and size bounds follow transport.h.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include <fmt/format.h>

#include "base/strings.h"
#include "base/url.h"
#include "platform/env.h"
#include "platform/wide_windows.h"
#include "sdk/rest/system_transport.h"
#include "sdk/rest/trust_store.h"

namespace rest {

namespace {

class internet {
 public:
  explicit internet(HINTERNET h) : h_(h) {}
  ~internet() {
    if (h_) WinHttpCloseHandle(h_);
  }
  internet(const internet&) = delete;
  internet& operator=(const internet&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

std::string errorText(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                         FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) out = strs::TrimSpace(platform::Narrow(std::wstring_view(text, n)));
  if (text) LocalFree(text);
  if (out.empty()) out = fmt::format("WinHTTP error {}", code);
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// NO_PROXY as libcurl reads it: "*" for every host, else names that match
// the host itself or a domain it is in.
bool bypassesProxy(const std::string& host) {
  std::string list = platform::LookupEnv("no_proxy").value_or(platform::Getenv("NO_PROXY"));
  std::string h = lower(host);
  for (std::string_view entry : strs::Split(list, ",")) {
    std::string e = lower(strs::TrimSpace(entry));
    if (e.empty()) continue;
    if (e == "*") return true;
    if (e[0] == '.') e.erase(0, 1);
    if (h == e ||
        (h.size() > e.size() && h.compare(h.size() - e.size() - 1, std::string::npos, "." + e) == 0)) {
      return true;
    }
  }
  return false;
}

// The proxy the environment names for this scheme, as "host:port"; empty
// when none. Like libcurl, plain HTTP reads only the lower-case name.
std::string environmentProxy(const std::string& scheme) {
  std::string value;
  if (scheme == "https") {
    value = platform::LookupEnv("https_proxy").value_or(platform::Getenv("HTTPS_PROXY"));
  } else {
    value = platform::Getenv("http_proxy");
  }
  if (value.empty()) value = platform::LookupEnv("all_proxy").value_or(platform::Getenv("ALL_PROXY"));
  if (value.empty()) return "";
  if (value.find("://") == std::string::npos) value = "http://" + value;
  base::Result<url::URL> u = url::Parse(value);
  if (!u.ok() || u.value().Hostname().empty()) return "";
  std::string port = u.value().Port().empty() ? "1080" : u.value().Port();
  if (u.value().Port().empty() && u.value().Scheme == "http") port = "80";
  return u.value().Hostname() + ":" + port;
}

HINTERNET openSession(const url::URL& u) {
  if (bypassesProxy(u.Hostname())) {
    return WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (std::string proxy = environmentProxy(u.Scheme); !proxy.empty()) {
    std::wstring name = platform::Widen(proxy);
    return WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(), WINHTTP_NO_PROXY_BYPASS, 0);
  }
  // The system's proxy settings (Windows 8.1 and later), else the ones
  // written with netsh.
  HINTERNET s = WinHttpOpen(L"", 4 /* WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY */, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  if (s) return s;
  return WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                     0);
}

// Bounds every wait of the calls that follow on that handle (a session's
// bounds go to the connections and requests opened from it later): name
// lookup, connect, send, each read, and the wait for the reply head, which
// WinHTTP bounds apart from the others (90 s on Windows, none under Wine).
// Zero means no limit, as WinHTTP reads it too.
void bound(HINTERNET h, int ms) {
  WinHttpSetTimeouts(h, ms, ms, ms, ms);
  DWORD head = ms > 0 ? static_cast<DWORD>(ms) : INFINITE;
  WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
}

std::wstring queryString(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::wstring();
  std::wstring out(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, out.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::wstring();
  }
  out.resize(size / sizeof(wchar_t));
  return out;
}

// The reply head as WinHTTP received it: status line, then the header lines.
bool parseHead(const std::string& raw, Response& resp) {
  bool first = true;
  std::string last;
  for (std::string_view line : strs::Split(raw, "\r\n")) {
    if (first) {
      first = false;
      size_t sp = line.find(' ');
      resp.Proto = std::string(line.substr(0, sp));
      resp.Status = sp == std::string_view::npos ? "" : strs::TrimSpace(line.substr(sp + 1));
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == ' ' || line[0] == '\t') {
      auto it = resp.header.find(last);
      if (it == resp.header.end() || it->second.empty()) return false;
      it->second.back() += " " + strs::TrimSpace(line);
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string name = CanonicalHeaderKey(line.substr(0, colon));
    resp.header[name].push_back(strs::TrimSpace(line.substr(colon + 1)));
    last = std::move(name);
  }
  return !first;
}

// WinHTTP verifies the server against the system's store before it sends
// the request, and offers no sound way to verify it against a file of ours
// instead: a check of the certificate in its callbacks cannot stop a request
// that carries tokens from being sent. A ca-bundle is therefore refused,
// never ignored, so that no one believes their own CA is the one trusted.
base::Err refuseCABundle(const std::string& bundle) {
  if (base::Err err = CheckCABundle(bundle, "setting ca-bundle")) return err;
  return base::NewError(fmt::format(
      "the CA certificate file '{}' (setting ca-bundle) cannot be used on Windows, which trusts only "
      "the system's certificate store: add the CA there and clear the setting",
      bundle));
}

class winhttpTransport : public Transport {
 public:
  explicit winhttpTransport(SystemTransportOptions options) : options_(std::move(options)) {}

  base::Result<Response> RoundTrip(const HTTPRequest& request, const RoundTripOptions& options) override {
    using Stage = TransportError::Stage;
    using clock = std::chrono::steady_clock;
    clock::time_point start = clock::now();
    base::Result<url::URL> parsed = CheckRequest(request);
    if (!parsed.ok()) return parsed.error();
    std::string bundle = options_.CABundle;
    if (bundle.empty()) bundle = platform::Getenv("CKX_CA_BUNDLE");
    if (!bundle.empty()) return refuseCABundle(bundle);
    const url::URL& u = parsed.value();
    std::wstring headers;
    for (const auto& [name, values] : request.header) {
      for (const std::string& v : values) headers += platform::Widen(name + ": " + v + "\r\n");
    }

    internet session(openSession(u));
    if (!session) return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));
    // Every wait is bounded by the time-out and by what is left of the
    // deadline; zero means no limit, as WinHTTP reads it too.
    auto limit = [&]() -> int {
      // Seconds past what an int of milliseconds holds wait as long as it can.
      long long secs = std::min<long long>(options.Timeout.count(), INT_MAX / 1000);
      long long ms = secs > 0 ? secs * 1000 : 0;
      if (options.Deadline.count() > 0) {
        long long left = options.Deadline.count() -
                         std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
        left = std::max<long long>(left, 1);
        ms = ms > 0 ? std::min(ms, left) : left;
      }
      return static_cast<int>(std::min<long long>(ms, INT_MAX));
    };
    bound(session.get(), limit());
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);

    INTERNET_PORT port = u.PortNumber(u.Scheme == "https" ? 443 : 80);
    internet connection(WinHttpConnect(session.get(), platform::Widen(u.Hostname()).c_str(), port, 0));
    if (!connection) return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));
    std::wstring method = platform::Widen(request.Method);
    std::wstring target = platform::Widen(u.RequestURI());
    internet req(WinHttpOpenRequest(connection.get(), method.c_str(), target.c_str(), L"HTTP/1.1",
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    u.Scheme == "https" ? WINHTTP_FLAG_SECURE : 0));
    if (!req) return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));

    // Credentialed requests never follow a redirect: a 3xx comes back as it is.
    DWORD policy = options.FollowRedirects && !CarriesCredentials(request.header)
                       ? WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS
                       : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD maxRedirects = static_cast<DWORD>(kMaxRedirects);
    WinHttpSetOption(req.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &maxRedirects,
                     sizeof maxRedirects);
    DWORD maxHead = kMaxHeaderBytes;
    WinHttpSetOption(req.get(), WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &maxHead, sizeof maxHead);

    bound(req.get(), limit());
    bool sendBody =
        request.HasBody || request.Method == "POST" || request.Method == "PUT" || request.Method == "PATCH";
    DWORD bodySize = sendBody ? static_cast<DWORD>(request.Body.size()) : 0;
    if (!WinHttpSendRequest(req.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L),
                            bodySize ? const_cast<char*>(request.Body.data()) : WINHTTP_NO_REQUEST_DATA,
                            bodySize, bodySize, 0)) {
      return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));
    }
    bound(req.get(), limit());
    if (!WinHttpReceiveResponse(req.get(), nullptr)) {
      DWORD code = GetLastError();
      if (code == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW) return base::NewError(HeadTooLargeText());
      if (code == ERROR_WINHTTP_INVALID_SERVER_RESPONSE) {
        return base::NewError("malformed reply head from server");
      }
      if (code == ERROR_WINHTTP_REDIRECT_FAILED) {
        return base::NewError(fmt::format("stopped after {} redirects", kMaxRedirects));
      }
      Stage stage = code == ERROR_WINHTTP_CANNOT_CONNECT || code == ERROR_WINHTTP_NAME_NOT_RESOLVED ||
                            code == ERROR_WINHTTP_SECURE_FAILURE ||
                            code == ERROR_WINHTTP_CANNOT_CALL_AFTER_OPEN
                        ? Stage::Connect
                        : Stage::Exchange;
      return base::Make<TransportError>(stage, errorText(code));
    }

    Response resp;
    std::string raw = platform::Narrow(queryString(req.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF));
    if (raw.size() > kMaxHeaderBytes) return base::NewError(HeadTooLargeText());
    if (!parseHead(raw, resp)) return base::NewError("malformed reply head from server");
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    resp.StatusCode = static_cast<int>(status);
    if (request.Method == "HEAD") return resp;

    // A body announced over the limit is refused before a byte of it is read;
    // a known length is reserved exactly.
    size_t announced = 0;
    if (auto it = resp.header.find("Content-Length"); it != resp.header.end()) {
      for (const std::string& length : it->second) {
        std::optional<size_t> bytes = AnnouncedBodySize(length);
        if (!bytes) {
          resp.BodyError = base::NewError(BodyTooLargeText());
          return resp;
        }
        announced = *bytes;
      }
    }
    resp.Body.reserve(announced);
    char buf[16384];
    for (;;) {
      // The head came; what breaks off from here on breaks the exchange.
      if (options.Deadline.count() > 0 && clock::now() - start > options.Deadline) {
        resp.BodyError = base::Make<TransportError>(Stage::Exchange, "the reply did not arrive in time");
        break;
      }
      bound(req.get(), limit());
      DWORD n = 0;
      if (!WinHttpReadData(req.get(), buf, sizeof buf, &n)) {
        resp.BodyError = base::Make<TransportError>(Stage::Exchange, errorText(GetLastError()));
        break;
      }
      if (n == 0) {
        // The connection closed before the announced length arrived.
        if (resp.Body.size() < announced) {
          resp.BodyError =
              base::Make<TransportError>(Stage::Exchange, "the reply ended before its announced length");
        }
        break;
      }
      if (!AppendBody(resp.Body, std::string_view(buf, n))) {
        resp.BodyError = base::NewError(BodyTooLargeText());
        break;
      }
    }
    return resp;
  }

 private:
  SystemTransportOptions options_;
};

}  // namespace

std::shared_ptr<Transport> NewSystemTransport(SystemTransportOptions options) {
  return std::make_shared<winhttpTransport>(std::move(options));
}

}  // namespace rest
