// The Windows transport: WinHTTP, which trusts the system's certificate
// store (a ca-bundle setting is refused, see refuseCABundle). Proxies come
// from the same environment variables libcurl reads (http_proxy,
// HTTPS_PROXY, ALL_PROXY, NO_PROXY), else from the system's settings.
// Time-outs, redirects and size bounds follow transport.h.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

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
bool bound(HINTERNET h, int ms) {
  if (!WinHttpSetTimeouts(h, ms, ms, ms, ms)) return false;
  // Where WinHTTP does not take this one, the caller's own clock bounds the
  // wait for the head (see exchange).
  DWORD head = ms > 0 ? static_cast<DWORD>(ms) : INFINITE;
  WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
  return true;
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

using Stage = TransportError::Stage;
using clock = std::chrono::steady_clock;

// One exchange with one URL, run on a thread of its own: WinHTTP's own
// time-outs do not bound every wait (a head that trickles in a byte at a
// time resets them with each byte, and Wine bounds no wait for a reply head
// at all), so the caller watches the exchange's progress with a clock of its
// own and gives up on it when the time-out or the deadline passes. An
// exchange given up on stops at its next read; WinHTTP's time-outs, set to
// the same bound, end any wait it is in.
struct exchange {
  std::mutex mu;
  std::condition_variable changed;
  clock::time_point progress = clock::now();  // the last time anything arrived
  bool reached = false;                       // the server was reached
  bool done = false;
  std::optional<base::Result<Response>> result;
  std::atomic<bool> abandoned{false};

  void advance(bool serverReached = false) {
    std::lock_guard<std::mutex> lock(mu);
    progress = clock::now();
    reached = reached || serverReached;
  }
  void finish(base::Result<Response> r) {
    std::lock_guard<std::mutex> lock(mu);
    result.emplace(std::move(r));
    done = true;
    changed.notify_all();
  }
};

// Tells the exchange that the server was reached: WinHTTP calls this from
// inside WinHttpSendRequest, which may return only once the request is
// sent whole.
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  if (context == 0) return;
  if (status == WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER || status == WINHTTP_CALLBACK_STATUS_REQUEST_SENT)
    reinterpret_cast<exchange*>(context)->advance(true);
}

base::Err optionError(const char* what) {
  return base::Make<TransportError>(Stage::Connect,
                                    fmt::format("cannot set {}: {}", what, errorText(GetLastError())));
}

template <typename T>
bool setOption(HINTERNET h, DWORD option, T value) {
  return WinHttpSetOption(h, option, &value, sizeof value) != 0;
}

// Sends the request to `u` once and reads the reply, never following a
// redirect. `ms` bounds each of WinHTTP's own waits; zero means none.
base::Result<Response> exchangeOnce(const url::URL& u, const HTTPRequest& request, int ms, exchange& ex) {
  std::wstring headers;
  for (const auto& [name, values] : request.header) {
    for (const std::string& v : values) headers += platform::Widen(name + ": " + v + "\r\n");
  }

  internet session(openSession(u));
  if (!session) return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));
  if (!bound(session.get(), ms)) return optionError("the time-outs");
  if (!setOption<DWORD>(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2))
    return optionError("the TLS versions");
  if (WinHttpSetStatusCallback(session.get(), onStatus,
                               WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER | WINHTTP_CALLBACK_FLAG_SEND_REQUEST,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    return optionError("the status callback");
  }

  INTERNET_PORT port = u.PortNumber(u.Scheme == "https" ? 443 : 80);
  internet connection(WinHttpConnect(session.get(), platform::Widen(u.Hostname()).c_str(), port, 0));
  if (!connection) return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));
  std::wstring method = platform::Widen(request.Method);
  std::wstring target = platform::Widen(u.RequestURI());
  internet req(WinHttpOpenRequest(connection.get(), method.c_str(), target.c_str(), L"HTTP/1.1",
                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  u.Scheme == "https" ? WINHTTP_FLAG_SECURE : 0));
  if (!req) return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));

  // Redirects are followed by the caller, by the same rules as elsewhere:
  // WinHTTP follows no 307 or 308 under Wine, and may resend a body.
  if (!setOption<DWORD>(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER))
    return optionError("the redirect policy");
  // Where WinHTTP does not take this bound, the size of the head it read is
  // checked below.
  setOption<DWORD>(req.get(), WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, static_cast<DWORD>(kMaxHeaderBytes));
  if (!bound(req.get(), ms)) return optionError("the time-outs");
  if (!setOption<DWORD_PTR>(req.get(), WINHTTP_OPTION_CONTEXT_VALUE, reinterpret_cast<DWORD_PTR>(&ex)))
    return optionError("the request's context");

  bool sendBody =
      request.HasBody || request.Method == "POST" || request.Method == "PUT" || request.Method == "PATCH";
  DWORD bodySize = sendBody ? static_cast<DWORD>(request.Body.size()) : 0;
  if (!WinHttpSendRequest(req.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : static_cast<DWORD>(-1L),
                          bodySize ? const_cast<char*>(request.Body.data()) : WINHTTP_NO_REQUEST_DATA,
                          bodySize, bodySize, 0)) {
    return base::Make<TransportError>(Stage::Connect, errorText(GetLastError()));
  }
  ex.advance(true);
  if (!WinHttpReceiveResponse(req.get(), nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW) return base::NewError(HeadTooLargeText());
    if (code == ERROR_WINHTTP_INVALID_SERVER_RESPONSE)
      return base::NewError("malformed reply head from server");
    Stage stage = code == ERROR_WINHTTP_CANNOT_CONNECT || code == ERROR_WINHTTP_NAME_NOT_RESOLVED ||
                          code == ERROR_WINHTTP_SECURE_FAILURE || code == ERROR_WINHTTP_CANNOT_CALL_AFTER_OPEN
                      ? Stage::Connect
                      : Stage::Exchange;
    return base::Make<TransportError>(stage, errorText(code));
  }
  ex.advance();

  Response resp;
  std::string raw = platform::Narrow(queryString(req.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF));
  if (raw.size() > kMaxHeaderBytes) return base::NewError(HeadTooLargeText());
  if (!parseHead(raw, resp)) return base::NewError("malformed reply head from server");
  // A reply always has a status of three digits: anything else is no reply.
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status < 100 || status > 999) {
    return base::NewError("malformed reply head from server");
  }
  resp.StatusCode = static_cast<int>(status);
  if (request.Method == "HEAD") return resp;

  // A body announced over the limit is refused before a byte of it is read;
  // a known length is reserved exactly.
  size_t announced = 0;
  bool known = false;
  if (auto it = resp.header.find("Content-Length"); it != resp.header.end()) {
    for (const std::string& length : it->second) {
      std::optional<size_t> bytes = AnnouncedBodySize(length);
      if (!bytes) {
        resp.BodyError = base::NewError(BodyTooLargeText());
        return resp;
      }
      announced = *bytes;
      known = true;
    }
  }
  resp.Body.reserve(announced);
  // WinHTTP fills the buffer before a read returns (or the reply ends): a
  // small one lets the caller see a slow body move.
  std::string buf(4096, '\0');
  for (;;) {
    // The head came; what breaks off from here on breaks the exchange.
    if (ex.abandoned) {
      resp.BodyError = base::Make<TransportError>(Stage::Exchange, "the reply did not arrive in time");
      break;
    }
    DWORD n = 0;
    if (!WinHttpReadData(req.get(), buf.data(), static_cast<DWORD>(buf.size()), &n)) {
      resp.BodyError = base::Make<TransportError>(Stage::Exchange, errorText(GetLastError()));
      break;
    }
    ex.advance();
    if (n == 0) {
      // The connection closed before the announced length arrived.
      if (known && resp.Body.size() < announced) {
        resp.BodyError =
            base::Make<TransportError>(Stage::Exchange, "the reply ended before its announced length");
      }
      break;
    }
    if (!AppendBody(resp.Body, std::string_view(buf.data(), n))) {
      resp.BodyError = base::NewError(BodyTooLargeText());
      break;
    }
    if (known && resp.Body.size() > announced) {
      resp.BodyError = base::Make<TransportError>(Stage::Exchange, "the reply is longer than it announced");
      break;
    }
  }
  return resp;
}

// Where a redirect's Location points, read against the URL it came from.
base::Result<url::URL> redirectTarget(const url::URL& from, std::string_view location) {
  std::string text(strs::TrimSpace(location));
  if (text.find("://") == std::string::npos) {
    if (text.starts_with("//")) {
      text = from.Scheme + ":" + text;
    } else if (text.starts_with("/")) {
      text = from.Scheme + "://" + from.Host + text;
    } else {
      std::string dir = from.Path.substr(0, from.Path.rfind('/') + 1);
      if (dir.empty()) dir = "/";
      text = from.Scheme + "://" + from.Host + dir + text;
    }
  }
  base::Result<url::URL> u = url::Parse(text);
  if (!u.ok()) return base::NewError("the server redirected to an address that does not parse");
  if ((u.value().Scheme != "http" && u.value().Scheme != "https") || u.value().Hostname().empty())
    return base::NewError("the server redirected to an address that is not http or https");
  return u;
}

bool isRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

class winhttpTransport : public Transport {
 public:
  explicit winhttpTransport(SystemTransportOptions options) : options_(std::move(options)) {}

  base::Result<Response> RoundTrip(const HTTPRequest& request, const RoundTripOptions& options) override {
    clock::time_point start = clock::now();
    base::Result<url::URL> parsed = CheckRequest(request);
    if (!parsed.ok()) return parsed.error();
    std::string bundle = options_.CABundle;
    if (bundle.empty()) bundle = platform::Getenv("CKX_CA_BUNDLE");
    if (!bundle.empty()) return refuseCABundle(bundle);

    // Requests that carry credentials never follow a redirect: a 3xx comes
    // back as it is. Others follow at most kMaxRedirects, as libcurl does: a
    // 303, and a 301 or 302 of a POST, turn into a GET without a body; a 307
    // and a 308 resend the same request.
    const bool follow = options.FollowRedirects && !CarriesCredentials(request.header);
    HTTPRequest next = request;
    url::URL u = parsed.value();
    for (int redirects = 0;; ++redirects) {
      base::Result<Response> r = within(u, next, options, start);
      if (!r.ok() || !follow || !isRedirect(r.value().StatusCode)) return r;
      auto location = r.value().header.find("Location");
      if (location == r.value().header.end() || location->second.empty() ||
          strs::TrimSpace(location->second.front()).empty()) {
        return r;
      }
      if (redirects == kMaxRedirects)
        return base::NewError(fmt::format("stopped after {} redirects", kMaxRedirects));
      base::Result<url::URL> target = redirectTarget(u, location->second.front());
      if (!target.ok()) return target.error();
      int code = r.value().StatusCode;
      if ((code == 303 && next.Method != "HEAD") || ((code == 301 || code == 302) && next.Method == "POST")) {
        next.Method = "GET";
        next.Body.clear();
        next.HasBody = false;
      }
      u = target.value();
      next.URL = u.String();
      base::Result<url::URL> checked = CheckRequest(next);
      if (!checked.ok()) return checked.error();
    }
  }

 private:
  // One exchange, bounded: no progress for the time-out, or the whole
  // request past its deadline, ends it.
  static base::Result<Response> within(const url::URL& u, const HTTPRequest& request,
                                       const RoundTripOptions& options, clock::time_point start) {
    using std::chrono::milliseconds;
    // Seconds past what an int of milliseconds holds wait as long as it can.
    const long long timeoutMs = std::min<long long>(options.Timeout.count(), INT_MAX / 1000) * 1000;
    const long long deadlineMs = options.Deadline.count();
    long long ms = timeoutMs > 0 ? timeoutMs : 0;
    if (deadlineMs > 0) {
      long long left = deadlineMs - std::chrono::duration_cast<milliseconds>(clock::now() - start).count();
      if (left <= 0) return base::Make<TransportError>(Stage::Exchange, "the reply did not arrive in time");
      ms = ms > 0 ? std::min(ms, left) : left;
    }
    if (ms == 0) {
      // Nothing to watch: the exchange runs on this thread.
      exchange ex;
      return exchangeOnce(u, request, 0, ex);
    }

    auto ex = std::make_shared<exchange>();
    try {
      std::thread([ex, u, request, ms] {
        // Nothing thrown may leave a thread: it would end the program.
        try {
          ex->finish(exchangeOnce(u, request, static_cast<int>(ms), *ex));
        } catch (const std::exception& e) {
          ex->finish(base::Make<TransportError>(Stage::Exchange, e.what()));
        }
      }).detach();
    } catch (const std::system_error& e) {
      return base::Make<TransportError>(Stage::Connect,
                                        fmt::format("cannot start the request: {}", e.what()));
    }
    std::unique_lock<std::mutex> lock(ex->mu);
    for (;;) {
      if (ex->done) return std::move(*ex->result);
      clock::time_point until = clock::time_point::max();
      if (timeoutMs > 0) until = ex->progress + milliseconds(timeoutMs);
      if (deadlineMs > 0) until = std::min(until, start + milliseconds(deadlineMs));
      if (clock::now() >= until) break;
      ex->changed.wait_until(lock, until);
    }
    // Given up on: the exchange ends on its own, and its reply is never read.
    ex->abandoned = true;
    if (!ex->reached) return base::Make<TransportError>(Stage::Connect, "the server was not reached in time");
    return base::Make<TransportError>(Stage::Exchange, "the reply did not arrive in time");
  }

  SystemTransportOptions options_;
};

}  // namespace

std::shared_ptr<Transport> NewSystemTransport(SystemTransportOptions options) {
  return std::make_shared<winhttpTransport>(std::move(options));
}

}  // namespace rest
