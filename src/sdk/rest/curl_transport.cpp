#include "sdk/rest/curl_transport.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>
#include <fmt/format.h>

#include "base/once.h"
#include "base/strings.h"
#include "base/url.h"
#include "platform/env.h"
#include "platform/resolver_files.h"
#include "platform/system_proxy.h"
#include "sdk/rest/resolver_files.h"
#include "sdk/rest/shown_url.h"
#include "sdk/rest/system_proxy.h"
#include "sdk/rest/trust_store.h"

namespace rest {

namespace {

// libcurl is initialised on the first request, not at start: commands that
// send nothing never start the TLS library.
base::Err initCurl() {
  static base::Once once;
  static CURLcode rc = CURLE_OK;
  once.Call([] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (rc != CURLE_OK)
    return base::NewError(fmt::format("HTTP support is not available: {}", curl_easy_strerror(rc)));
  return {};
}

// What the callbacks collect during one transfer.
struct transfer {
  Response resp;
  bool headersDone = false;
  bool malformed = false;
  bool headTooLarge = false;
  bool bodyTooLarge = false;
  bool tooLargeAnnounced = false;  // the reply head announced a body over the limit
  uint64_t announced = 0;          // the Content-Length of the reply, 0 when unknown
  size_t headerBytes = 0;
  std::string lastHeader;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  size_t n = size * count;
  t->headerBytes += n;
  if (t->headerBytes > kMaxHeaderBytes) {
    t->headTooLarge = true;
    return 0;
  }
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (strs::StartsWith(line, "HTTP/")) {
    // A new reply head: an interim reply or a redirect came before it.
    t->resp.header.clear();
    t->headersDone = false;
    t->tooLargeAnnounced = false;
    t->announced = 0;
    t->lastHeader.clear();
    size_t sp = line.find(' ');
    t->resp.Proto = std::string(line.substr(0, sp));
    t->resp.Status = sp == std::string_view::npos ? "" : strs::TrimSpace(line.substr(sp + 1));
    return n;
  }
  if (line.empty()) {
    t->headersDone = true;
    if (t->tooLargeAnnounced) {
      // Refused before a byte of it is read.
      t->bodyTooLarge = true;
      return 0;
    }
    t->resp.Body.reserve(static_cast<size_t>(t->announced));
    return n;
  }
  if (line[0] == ' ' || line[0] == '\t') {
    // A folded continuation of the previous header line.
    auto it = t->resp.header.find(t->lastHeader);
    if (it == t->resp.header.end() || it->second.empty()) {
      t->malformed = true;
      return 0;
    }
    it->second.back() += " " + strs::TrimSpace(line);
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    t->malformed = true;
    return 0;
  }
  std::string name = CanonicalHeaderKey(line.substr(0, colon));
  std::string value = strs::TrimSpace(line.substr(colon + 1));
  if (name == "Content-Length") {
    // Other malformed values are libcurl's to refuse.
    std::optional<size_t> length = AnnouncedBodySize(value);
    if (length) {
      t->announced = *length;
    } else {
      t->tooLargeAnnounced = true;
    }
  }
  t->resp.header[name].push_back(std::move(value));
  t->lastHeader = std::move(name);
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  size_t n = size * count;
  if (!AppendBody(t->resp.Body, std::string_view(data, n))) {
    t->bodyTooLarge = true;
    return 0;
  }
  return n;
}

// Failures after the connection was made belong to the exchange; a time-out
// before it, and every failure to reach or trust the server, to connecting.
TransportError::Stage failureStage(CURLcode rc, bool connected) {
  switch (rc) {
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return TransportError::Stage::Exchange;
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? TransportError::Stage::Exchange : TransportError::Stage::Connect;
    default:
      return TransportError::Stage::Connect;
  }
}

// libcurl's own texts may quote a proxy setting, user information
// included ("Unsupported proxy scheme for '...'").
std::string hideProxyPasswords(std::string text) {
  for (const char* name : kProxyVariables) {
    std::string proxy = platform::Getenv(name);
    if (!proxy.empty()) text = HideProxyPassword(std::move(text), proxy);
  }
  return text;
}

// The proxy setting libcurl takes for a URL of this scheme: scheme_proxy
// (upper case too, except for http), then all_proxy and ALL_PROXY.
std::string environmentProxy(const std::string& scheme) {
  std::string lower = strs::ToLower(scheme) + "_proxy";
  std::string proxy = platform::Getenv(lower);
  if (proxy.empty() && lower != "http_proxy") proxy = platform::Getenv(strs::ToUpper(lower));
  if (proxy.empty()) proxy = platform::Getenv("all_proxy");
  if (proxy.empty()) proxy = platform::Getenv("ALL_PROXY");
  return proxy;
}

// The failure of a tunnel the proxy would not open: it names the proxy, as
// the server was never reached. systemProxy is the one the system's
// settings named, if any.
std::string tunnelRefusedText(const std::string& effectiveURL, long status, const std::string& systemProxy) {
  base::Result<url::URL> u = url::Parse(effectiveURL);
  std::string proxy = systemProxy.empty() && u.ok() ? environmentProxy(u.value().Scheme) : systemProxy;
  std::string what = proxy.empty() ? std::string("the proxy") : "the proxy " + DisplayProxy(proxy);
  std::string reason = status == 407 ? " (Proxy Authentication Required)" : "";
  std::string target = u.ok() ? " to " + u.value().Host : "";
  return fmt::format("{} refused the tunnel{}: status {}{}", what, target, status, reason);
}

std::string environmentNoProxy() {
  std::optional<std::string> list = platform::LookupEnv("no_proxy");
  return list ? *list : platform::Getenv("NO_PROXY");
}

// The system's proxy for a request whose environment names none: on
// Windows, the system's own settings for that URL; nothing elsewhere.
std::optional<ProxyChoice> systemProxy(const std::string& target, const RoundTripOptions& options) {
  base::Result<url::URL> u = url::Parse(target);
  if (!u.ok() || !environmentProxy(u.value().Scheme).empty()) return std::nullopt;
  std::optional<platform::SystemProxySettings> settings = platform::SystemProxyFor(target, options.Timeout);
  if (!settings) return std::nullopt;
  return ChooseSystemProxy(*settings, u.value().Scheme, u.value().Hostname());
}

const TrustPlaces& systemPlaces() {
  static const TrustPlaces places = platform::SystemCertPlaces();
  return places;
}

class curlTransport : public Transport {
 public:
  explicit curlTransport(CurlOptions options) : options_(std::move(options)) {}

  base::Result<Response> RoundTrip(const HTTPRequest& request, const RoundTripOptions& options) override {
    base::Result<url::URL> checked = CheckRequest(request);
    if (!checked.ok()) return checked.error();
    std::string bundle = options_.CABundle;
    if (bundle.empty()) bundle = platform::Getenv("CKX_CA_BUNDLE");
    const TrustPlaces& places = options_.SystemPlaces ? *options_.SystemPlaces : systemPlaces();
    base::Result<TrustStore> trust = ChooseTrustStore(bundle, platform::LookupEnv, places);
    if (!trust.ok()) return trust.error();
    // Plain HTTP needs no certificates.
    if (trust.value().kind == TrustStore::Kind::None && checked.value().Scheme == "https") {
      return base::NewError(NoTrustStoreText(places));
    }
    // Read when the library starts, outside any time-out.
    if (base::Err err = CheckTLSLibraryFiles(platform::LookupEnv, TLSLibraryReadsConfig())) return err;
    // Read by the resolver outside any time-out too.
    static const std::vector<std::string> resolverFiles = platform::ResolverFiles();
    if (base::Err err = CheckResolverFiles(resolverFiles, platform::LookupEnv)) return err;

    if (base::Err err = initCurl()) return err;
    return perform(request, options, trust.value());
  }

 private:
  static base::Result<Response> perform(const HTTPRequest& request, const RoundTripOptions& options,
                                        const TrustStore& trust) {
    CURL* h = curl_easy_init();
    if (!h) return base::NewError("HTTP support is not available: cannot start a transfer");
    curl_slist* headers = nullptr;
    bool slistFailed = false;
    auto addLine = [&](const std::string& line) {
      curl_slist* next = curl_slist_append(headers, line.c_str());
      if (!next)
        slistFailed = true;
      else
        headers = next;
    };
    for (const auto& [name, values] : request.header) {
      // "Name;" is libcurl's way of sending a header with an empty value.
      for (const std::string& v : values) addLine(v.empty() ? name + ";" : name + ": " + v);
    }
    // libcurl would add these on its own; the request says what goes out.
    if (!request.header.contains("Expect")) addLine("Expect:");
    if (!request.header.contains("Accept")) addLine("Accept:");

    transfer t;
    char errbuf[CURL_ERROR_SIZE] = {0};
    auto set = [&](CURLoption opt, auto value) { return curl_easy_setopt(h, opt, value); };
    set(CURLOPT_URL, request.URL.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, errbuf);
    if (set(CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_UNKNOWN_OPTION) {
      set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    }
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, &t);
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, &t);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    switch (trust.kind) {
      case TrustStore::Kind::File:
        set(CURLOPT_CAINFO, trust.path.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY_CAINFO, trust.path.c_str());
        set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
        break;
      case TrustStore::Kind::Directory:
        // Without the bundle file, certificates are looked up by hash.
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, trust.path.c_str());
        set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY_CAPATH, trust.path.c_str());
        break;
      case TrustStore::Kind::SystemStore:
        // The system's store, read by the TLS library; no file of ours.
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
        set(CURLOPT_PROXY_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
        break;
      case TrustStore::Kind::None:
        // Nothing to trust: a TLS connection (a redirect to https, a
        // proxy spoken to over TLS) fails its certificate check.
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
        break;
    }
    // Where the environment names no proxy, the system's settings may.
    std::string systemNoProxy;
    std::string systemProxyText;
    if (std::optional<ProxyChoice> proxy = systemProxy(request.URL, options)) {
      set(CURLOPT_PROXY, proxy->Proxy.c_str());
      // (Set, it replaces the environment's list, which then joins it.)
      systemNoProxy = environmentNoProxy();
      if (!systemNoProxy.empty() && !proxy->NoProxy.empty()) systemNoProxy += ",";
      systemNoProxy += proxy->NoProxy;
      if (!systemNoProxy.empty()) set(CURLOPT_NOPROXY, systemNoProxy.c_str());
      systemProxyText = proxy->Proxy;
    }
    if (options.Timeout.count() > 0) {
      long secs = static_cast<long>(options.Timeout.count());
      set(CURLOPT_CONNECTTIMEOUT, secs);
      set(CURLOPT_LOW_SPEED_LIMIT, 1L);
      set(CURLOPT_LOW_SPEED_TIME, secs);
      set(CURLOPT_TCP_KEEPALIVE, 1L);
      set(CURLOPT_TCP_KEEPIDLE, secs);
      set(CURLOPT_TCP_KEEPINTVL, secs);
      set(CURLOPT_EXPECT_100_TIMEOUT_MS, std::min(secs, 2147483L) * 1000L);
    }
    if (options.Deadline.count() > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.Deadline.count()));
    if (options.FollowRedirects && !CarriesCredentials(request.header)) {
      set(CURLOPT_FOLLOWLOCATION, 1L);
      set(CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
      if (set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_UNKNOWN_OPTION) {
        set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
      }
    }
    if (request.Method == "GET" && !request.HasBody) {
      set(CURLOPT_HTTPGET, 1L);
    } else if (request.Method == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else {
      if (request.HasBody || request.Method == "POST" || request.Method == "PUT" ||
          request.Method == "PATCH") {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        set(CURLOPT_POSTFIELDS, request.Body.data());
      }
      set(CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    }

    CURLcode rc = slistFailed ? CURLE_OUT_OF_MEMORY : curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    // Whether the TCP connection to the server (or proxy) was made.
    double connectedAfter = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME, &connectedAfter);
    // The proxy's answer to a tunnel request (CONNECT), 0 when none was made.
    long tunnelStatus = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
    const char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    std::string effectiveURL = effective ? effective : request.URL;
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);

    // libcurl's own texts may quote the URL, user information included.
    std::string why = hideProxyPasswords(
        HideURLPassword(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)), request.URL));
    if (t.malformed) return base::NewError("malformed reply head from server");
    // libcurl gives up on a single header line over its own limit (100 KiB)
    // with an out-of-memory code; nothing else runs out before the head.
    if (t.headTooLarge ||
        (rc == CURLE_OUT_OF_MEMORY && connectedAfter > 0 && !t.headersDone && !slistFailed)) {
      return base::NewError(HeadTooLargeText());
    }
    if (rc == CURLE_TOO_MANY_REDIRECTS)
      return base::NewError(fmt::format("stopped after {} redirects", kMaxRedirects));
    if (!t.headersDone) {
      using Stage = TransportError::Stage;
      if (rc == CURLE_OK) return base::Make<TransportError>(Stage::Exchange, "no reply head from server");
      if (rc == CURLE_WEIRD_SERVER_REPLY) return base::NewError("malformed reply head from server: " + why);
      if (tunnelStatus >= 300) {
        return base::Make<TransportError>(Stage::Connect,
                                          tunnelRefusedText(effectiveURL, tunnelStatus, systemProxyText));
      }
      return base::Make<TransportError>(failureStage(rc, connectedAfter > 0), why);
    }
    t.resp.StatusCode = code > 0 ? static_cast<int>(code) : t.resp.StatusCode;
    if (t.bodyTooLarge) {
      t.resp.BodyError = base::NewError(BodyTooLargeText());
    } else if (rc != CURLE_OK) {
      // The head came, the rest of the exchange broke off.
      t.resp.BodyError = base::Make<TransportError>(TransportError::Stage::Exchange, why);
    }
    return std::move(t.resp);
  }

  CurlOptions options_;
};

}  // namespace

std::shared_ptr<Transport> NewCurlTransport(CurlOptions options) {
  return std::make_shared<curlTransport>(std::move(options));
}

}  // namespace rest
