#include "sdk/rest/curl_transport.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>
#include <fmt/format.h>

#include "base/strings.h"
#include "base/url.h"
#include "platform/env.h"
#include "platform/shared_library.h"
#include "sdk/rest/shown_url.h"
#include "sdk/rest/trust_store.h"

namespace rest {

namespace {

// The few libcurl functions the transport calls, resolved once.
struct curlAPI {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  const char* (*easy_strerror)(CURLcode);
};

template <class F>
bool resolve(const platform::SharedLibrary& lib, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(lib.Symbol(name));
  if (!fn && missing.empty()) missing = name;
  return fn != nullptr;
}

base::Result<const curlAPI*> loadCurl(const std::string& file) {
  static std::mutex mu;
  static std::map<std::string, base::Result<const curlAPI*>> loaded;
  static std::vector<std::unique_ptr<curlAPI>> owned;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = loaded.find(file); it != loaded.end()) return it->second;
  auto load = [&]() -> base::Result<const curlAPI*> {
    // Some builds of libcurl (Debian's) pull in GnuTLS through librtmp and
    // libldap, protocols this transport never enables; its initialisation on
    // load builds ASN.1 tables that no request here uses.
    base::Result<std::shared_ptr<platform::SharedLibrary>> lib =
        platform::OpenSharedLibrary(file, {{"GNUTLS_NO_IMPLICIT_INIT", "1"}});
    if (!lib.ok()) return base::NewError("HTTP support is not available: " + lib.error().Message());
    const platform::SharedLibrary& l = *lib.value();
    auto api = std::make_unique<curlAPI>();
    std::string missing;
    resolve(l, "curl_global_init", api->global_init, missing);
    resolve(l, "curl_easy_init", api->easy_init, missing);
    resolve(l, "curl_easy_setopt", api->easy_setopt, missing);
    resolve(l, "curl_easy_perform", api->easy_perform, missing);
    resolve(l, "curl_easy_cleanup", api->easy_cleanup, missing);
    resolve(l, "curl_easy_getinfo", api->easy_getinfo, missing);
    resolve(l, "curl_slist_append", api->slist_append, missing);
    resolve(l, "curl_slist_free_all", api->slist_free_all, missing);
    resolve(l, "curl_easy_strerror", api->easy_strerror, missing);
    if (!missing.empty()) {
      return base::NewError(fmt::format("HTTP support is not available: {} has no {}", file, missing));
    }
    if (CURLcode rc = api->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
      return base::NewError(fmt::format("HTTP support is not available: {}", api->easy_strerror(rc)));
    }
    owned.push_back(std::move(api));  // kept for the rest of the process, like the library
    return owned.back().get();
  };
  base::Result<const curlAPI*> result = load();
  loaded.emplace(file, result);
  return result;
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

class curlTransport : public Transport {
 public:
  explicit curlTransport(CurlOptions options) : options_(std::move(options)) {
    if (options_.LibraryFile.empty()) options_.LibraryFile = platform::SharedLibraryFileName("curl", 4);
  }

  base::Result<Response> RoundTrip(const HTTPRequest& request, const RoundTripOptions& options) override {
    if (base::Result<url::URL> checked = CheckRequest(request); !checked.ok()) return checked.error();
    std::string bundle = options_.CABundle;
    if (bundle.empty()) bundle = platform::Getenv("CKX_CA_BUNDLE");
    base::Result<TrustStore> trust =
        ChooseTrustStore(bundle, platform::LookupEnv, platform::SystemCertDirectory());
    if (!trust.ok()) return trust.error();
    // Read when the library starts, outside any time-out.
    if (base::Err err = CheckTLSLibraryFiles(platform::LookupEnv)) return err;

    base::Result<const curlAPI*> api = loadCurl(options_.LibraryFile);
    if (!api.ok()) return api.error();
    return perform(*api.value(), request, options, trust.value());
  }

 private:
  static base::Result<Response> perform(const curlAPI& c, const HTTPRequest& request,
                                        const RoundTripOptions& options, const TrustStore& trust) {
    CURL* h = c.easy_init();
    if (!h) return base::NewError("HTTP support is not available: cannot start a transfer");
    curl_slist* headers = nullptr;
    bool slistFailed = false;
    auto addLine = [&](const std::string& line) {
      curl_slist* next = c.slist_append(headers, line.c_str());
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
    auto set = [&](CURLoption opt, auto value) { return c.easy_setopt(h, opt, value); };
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
        break;
      case TrustStore::Kind::Directory:
        // Without the bundle file, certificates are looked up by hash.
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, trust.path.c_str());
        break;
      case TrustStore::Kind::BuiltIn:
        break;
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

    CURLcode rc = slistFailed ? CURLE_OUT_OF_MEMORY : c.easy_perform(h);
    long code = 0;
    c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    // Whether the TCP connection to the server (or proxy) was made.
    double connectedAfter = 0;
    c.easy_getinfo(h, CURLINFO_CONNECT_TIME, &connectedAfter);
    c.easy_cleanup(h);
    c.slist_free_all(headers);

    // libcurl's own texts may quote the URL, user information included.
    std::string why =
        HideURLPassword(errbuf[0] ? std::string(errbuf) : std::string(c.easy_strerror(rc)), request.URL);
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
