/*
 * Builds the endpoint for one run from the host context and sends its requests. makeRequest
 * refreshes an expired token, newRequest sets the headers, and doRequest traces the exchange
 * around requestWithRetries; handleError then turns the outcome into the single error the command
 * receives. requestWithRetries gives every attempt a fresh X-Request-ID and retries GET requests
 * that got no reply or a listed status. Text bound for the trace or the user passes through
 * hideCredentials. The REST client is built on first use and reused by every attempt.
 */
#include "plugin/resources/endpoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "base/build_settings.h"
#include "base/render.h"
#include "base/strings.h"
#include "base/url.h"
#include "platform/local_time.h"
#include "platform/random.h"
#include "plugin/resources/jwt.h"
#include "plugin/settings/settings.h"
#include "protect/retrier.h"
#include "sdk/configuration/environment.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/plugin_settings.h"
#include "sdk/rest/dump.h"
#include "sdk/rest/header.h"
#include "sdk/rest/shown_url.h"
#include "sdk/rest/system_transport.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace resources {

namespace {

// Debug headers of the content delivery network in front of the service,
// asked for while tracing.
constexpr const char* kPragma =
    "akamai-x-cache-on, akamai-x-cache-remote-on, akamai-x-check-cacheable, akamai-x-get-cache-key, "
    "akamai-x-get-extracted-values, akamai-x-get-nonces, akamai-x-get-ssl-client-session-id, "
    "akamai-x-get-true-cache-key, akamai-x-serial-no, akamai-x-get-request-id, akamai-x-feo-trace";

// Statuses worth a second try of a read request.
constexpr int kRetryStatuses[] = {500, 408, 429, 502, 503, 504};

// The message of a reply that had no usable error body; for example, a 502 gives "Error response
// from server. Status code: 502".
std::string statusError(int status) {
  return fmt::format("Error response from server. Status code: {}", status);
}

}  // namespace

// A non-empty host flag wins over the build's production or test endpoint, but either one is only
// the fallback handed to pluginsettings::Lookup.
std::string GetScrutorAPIBaseURLPath(plugin::PluginContext& context, const std::string& host) {
  std::string fallback;
  if (!host.empty()) {
    fallback = host;
  } else if (settings::IsProd(context)) {
    fallback = buildsettings::ProdAPIEndpoint();
  } else {
    fallback = buildsettings::TestAPIEndpoint();
  }
  return pluginsettings::Lookup("api-cs-endpoint", fallback, context.PluginConfig());
}

// The account, tokens, region and locale are copied from the context once. A missing clock or
// sleeper falls back to the system one, so tests can inject their own.
std::unique_ptr<ScrutorEndpoint> GetScrutorEndpoint(plugin::PluginContext& context, const std::string& host,
                                                    EndpointDeps deps) {
  auto e = std::make_unique<ScrutorEndpoint>();
  e->PluginContext = &context;
  e->Region = settings::GetRegion(context);
  e->AccessToken = context.IAMToken();
  e->RefreshToken = context.IAMRefreshToken();
  e->BaseURLPath = GetScrutorAPIBaseURLPath(context, host);
  e->APIVersion = pluginsettings::Lookup("api-version", "v2", context.PluginConfig());
  e->AccountID = context.CurrentAccount().GUID;
  e->ResourceGroup = context.CurrentResourceGroup().GUID;
  e->Locale = context.Locale();
  e->Global = true;
  if (!deps.now) deps.now = [] { return std::chrono::system_clock::now(); };
  if (!deps.sleep) deps.sleep = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
  e->Deps = std::move(deps);
  return e;
}

std::string Endpoint::getBaseURL() const {
  if (APIVersion.empty()) return BaseURLPath;
  base::Result<url::URL> u = url::Parse(BaseURLPath);
  if (!u.ok()) return BaseURLPath;
  std::string version = url::PathEscape(APIVersion);
  u.value().Path = url::JoinPath({u.value().Path, "global", version});
  return u.value().String();
}

// The time-out is read from the plug-in settings only when the client is first built. The CA
// bundle applies only when no transport was injected and a context exists.
const rest::Client& Endpoint::client() {
  if (!restClient_) {
    std::chrono::seconds t = pluginsettings::ResourceTimeout();
    std::shared_ptr<rest::Transport> transport = Deps.transport;
    if (!transport) {
      rest::SystemTransportOptions options;
      if (PluginContext) options.CABundle = pluginsettings::CABundle(PluginContext->PluginConfig());
      transport = rest::NewSystemTransport(std::move(options));
    }
    rest::RoundTripOptions options;
    options.Timeout = t;
    // Each attempt as a whole, not only each wait within it, ends after the
    // time-out: a server that trickles its reply cannot hold the run.
    options.Deadline = t;
    restClient_.emplace(std::move(transport), rest::Header{}, options);
  }
  return *restClient_;
}

// Caller headers go in first and the fixed headers after them. A caller's own X-Region header
// suppresses the endpoint's region.
rest::Request ScrutorEndpoint::newRequest(
    const std::string& method, const std::string& path, const std::optional<std::string>& body,
    const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
  trace::TraceLogger().Printf("Entering newRequest() Request URL is %s %s \n", method, path);
  rest::Request request(getBaseURL() + path);
  request.Method(method);
  bool regionGiven = false;
  for (const auto& [name, value] : extraHeaders) {
    request.Set(name, value);
    if (name == "X-Region") regionGiven = true;
  }
  request.Set("Authorization", AccessToken);
  request.Set("X-Auth-Refresh-Token", RefreshToken);
  request.Set("X-Auth-Resource-Account", AccountID);
  // Each entry of Locations adds its own location query parameter.
  for (const std::string& location : Locations) request.Query("location", location);
  if (!regionGiven && !Region.empty()) request.Set("X-Region", Region);
  if (!Locale.empty()) request.Set("Accept-Language", Locale);
  request.Set("Accept", "application/json");
  request.Set("Content-Type", "application/json");
  if (!environment::Trace.Get().empty()) request.Set("Pragma", kPragma);
  // A GET never carries a body, even when one is passed.
  if (body && method != "GET") request.Body(*body);
  return request;
}

std::pair<std::optional<rest::Response>, base::Err> ScrutorEndpoint::makeRequest(
    const std::string& method, const std::string& path, const std::optional<std::string>& body,
    const rest::Destination& success) {
  trace::TraceLogger().Printf("Entering makeRequest(): Request URL %s %s%s \n", method,
                              rest::DisplayURL(getBaseURL()), path);
  // The token is checked before the request is built, so the Authorization header set in
  // newRequest carries any refreshed value.
  if (base::Err err = refreshIAMTokenIfNeeded()) return {std::nullopt, err};
  rest::Request request = newRequest(method, path, body, {});
  trace::TraceLogger().Printf("Request URL %s %s%s", method, rest::DisplayURL(getBaseURL()), path);
  // A fresh APIError is used for each call, so a refusal body decoded for an earlier request
  // cannot reach this request's error.
  APIError apiError;
  return doRequest(request, success, apiError);
}

std::pair<std::optional<rest::Response>, base::Err> ScrutorEndpoint::doRequest(
    rest::Request& request, const rest::Destination& success, APIError& apiError) {
  trace::Printer& log = trace::TraceLogger();
  log.Printf("Entering doRequest()\n");
  // The injected clock stamps the trace lines, while the elapsed figure uses the steady clock so
  // that a wall-clock change cannot skew it.
  auto start = Deps.now();
  auto steadyStart = std::chrono::steady_clock::now();

  // Here the request is built only to dump its head for the trace; a failure to build or dump ends
  // the call before anything is sent.
  base::Result<rest::HTTPRequest> built = request.Build();
  if (!built.ok()) {
    log.Printf("An error occurred while building request:\n%s\n", built.error().Message());
    return {std::nullopt, built.error()};
  }
  base::Result<std::string> dump = rest::DumpRequestHead(built.value());
  if (!dump.ok()) {
    log.Printf("An error occurred while dumping request:\n%s\n", dump.error().Message());
    return {std::nullopt, dump.error()};
  }
  if (!log.Discards()) {
    // The coloured word is the line's own text, so it is part of the format:
    // values are shown inert.
    log.Printf(fmt::format("\n{} [%s]\n%s\n", terminal::HeaderColor("REQUEST:")),
               platform::FormatLocalTime(start), trace::Sanitize(dump.value()));
  }

  // The error destination decodes a refusal's body into apiError, which handleError reads
  // afterwards.
  auto [response, err] = requestWithRetries(request, success, rest::Destination::Into(apiError));
  auto end = Deps.now();
  double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - steadyStart).count();

  // An error page whose Content-Type contains "text", such as "text/html", goes masked to the
  // trace only, and the user gets the plain status message instead.
  if (response && err && err.As<rest::ErrorResponse>() &&
      strs::Contains(rest::HeaderGet(response->header, "Content-Type"), "text")) {
    log.Print("Raw error contents from server: ", trace::Sanitize(hideCredentials(err.Message())));
    err = base::NewError(statusError(response->StatusCode));
  }
  base::Err mapped = handleError(response, err, success, &apiError);
  if (!log.Discards()) {
    log.Printf(fmt::format("\n{} [%s] {} %.0fms\n\n", terminal::HeaderColor("RESPONSE:"),
                           terminal::HeaderColor("Elapsed:")),
               platform::FormatLocalTime(end), std::round(elapsedMs));
  }
  return {std::move(response), mapped};
}

base::Err ScrutorEndpoint::handleError(const std::optional<rest::Response>& response, const base::Err& err,
                                       const rest::Destination& /*success*/, const APIError* apiError) {
  trace::Printer& log = trace::TraceLogger();
  log.Printf("Entering handleError()\n");
  // A refusal whose body decoded with a request ID becomes an APIError with every field masked. A
  // body without ReqID falls through to the generic handling below.
  if (response && response->StatusCode >= 300 && apiError && !apiError->ReqID.empty()) {
    APIError shown = *apiError;
    for (std::string* field : {&shown.ReqID, &shown.ID, &shown.Err, &shown.Type, &shown.RecoveryCLI,
                               &shown.RecoveryUI, &shown.TerseErr, &shown.Data}) {
      *field = hideCredentials(std::move(*field));
    }
    return base::Make<APIError>(std::move(shown));
  }
  // An error is returned as it stands, except that a rest::ErrorResponse is rebuilt with its
  // message masked.
  if (err) {
    base::Err shown = err;
    if (const auto* reply = err.As<rest::ErrorResponse>()) {
      shown = base::Make<rest::ErrorResponse>(reply->StatusCode, hideCredentials(reply->Message_));
    }
    log.Print("Err", " ", trace::Sanitize(shown.Message()));
    if (!log.Discards()) {
      std::array<render::Value, 2> values{render::Value(shown),
                                          response ? render::Value(*response) : render::Value(nullptr)};
      log.Output(trace::Sanitize(hideCredentials(
          render::Sprintf("Request failed with error: %#v, %v", values, &trace::Printer::ShownValue))));
    }
    return shown;
  }
  // With no error, a status below 300 is success. Any other status becomes statusError, as does
  // having no response at all (status 0).
  if (response && response->StatusCode < 300) return {};
  int status = response ? response->StatusCode : 0;
  if (!log.Discards()) {
    std::array<render::Value, 2> values{render::Value(status),
                                        response ? render::Value(*response) : render::Value(nullptr)};
    log.Output(trace::Sanitize(hideCredentials(render::Sprintf(
        "Request responded with unexpected return code %d: %v", values, &trace::Printer::ShownValue))));
  }
  return base::NewError(statusError(status));
}

std::string ScrutorEndpoint::hideCredentials(std::string text) const {
  // The whole bearer value first, then the token alone. Values of a few
  // characters are left: masking them would garble the text around them.
  std::string_view token = AccessToken;
  if (size_t blank = token.find(' '); blank != std::string_view::npos) token.remove_prefix(blank + 1);
  // The full bearer value comes before the bare token, so the "Bearer " prefix is masked with it
  // rather than left in front of a mask.
  for (std::string_view secret : {std::string_view(AccessToken), token, std::string_view(RefreshToken),
                                  std::string_view(AccountID), std::string_view(sentKey_)}) {
    if (secret.size() >= 4) text = strs::ReplaceAll(text, secret, trace::MaskText);
  }
  return text;
}

// Only the sleep is injected into the retrier, so tests run without real waits; the retrier's own
// policy is left to protect::NewRetrier.
std::pair<std::optional<rest::Response>, base::Err> ScrutorEndpoint::requestWithRetries(
    rest::Request& request, const rest::Destination& success, const rest::Destination& error) {
  std::unique_ptr<protect::retrier> retrier = protect::NewRetrier(std::nullopt, Deps.sleep);
  std::string lastRequestID;
  std::optional<rest::Response> lastResponse;
  const rest::Client& http = client();

  auto attempt = [&]() -> base::Err {
    // Every attempt, retries included, gets a new request ID. The last one is the incident ID a
    // connection error reports.
    lastRequestID = generateRequestID();
    request.Set("X-Request-ID", lastRequestID);
    trace::TraceLogger().Println("Running retry request.", "X-Request-ID:", lastRequestID);
    auto [response, err] = http.Do(request, success, error);
    // The last attempt's response is kept, so the caller sees the reply on which the final
    // decision rested.
    lastResponse = std::move(response);
    if (lastResponse && lastResponse->StatusCode >= 200 && lastResponse->StatusCode <= 299) {
      // A success whose body broke off (cut short, timed out, too large) is
      // no reply: it is retried like one and never taken for a success.
      if (base::Err broken = lastResponse->BodyError) {
        lastResponse.reset();
        return broken;
      }
      return {};
    }
    // Any other status returns whatever error the client reported.
    return err;
  };
  auto retry = [&](const base::Err&) -> bool {
    // A request that no longer builds counts as retryable. Otherwise only a GET is retried, when
    // it got no reply or a status in kRetryStatuses: a GET answered 503 is tried again, while a
    // POST answered 503 is not.
    if (!request.Build().ok()) return true;
    if (request.method() != "GET") return false;
    if (!lastResponse) return true;
    return std::find(std::begin(kRetryStatuses), std::end(kRetryStatuses), lastResponse->StatusCode) !=
           std::end(kRetryStatuses);
  };

  base::Err err = retrier->Do(attempt, retry);
  // Only a failure without any reply is wrapped as a connection error; a refusal keeps its own
  // error for handleError.
  if (err && !lastResponse) err = wrapConnectionError(lastRequestID, request.rawUrl(), err);
  return {std::move(lastResponse), err};
}

base::Err Endpoint::refreshIAMTokenIfNeeded() {
  trace::Printer& log = trace::TraceLogger();
  log.Println("Validating IAM token locally");
  // Without a context, or when the stored token does not parse as a JWT, the request goes on with
  // the current token.
  if (!PluginContext) return {};
  std::string stored = PluginContext->IAMToken();
  base::Result<Claims> claims = parseJWTToken(stored);
  if (!claims.ok()) return {};
  auto nowSeconds = [this] {
    return std::chrono::duration_cast<std::chrono::seconds>(Deps.now().time_since_epoch()).count();
  };
  // The expiry check uses the injected clock, so a test can make a token count as expired.
  if (ClaimsValidAt(claims.value(), nowSeconds())) return {};

  log.Println("The IAM token is expired, attempting to refresh");
  // Another run may have renewed the token since this one read the host
  // file: a stored token that is valid now is used as it is, so that the
  // refresh token is not spent twice.
  auto usable = [&](const std::string& token) {
    // The token just found expired is never accepted back as the renewed one.
    if (token == stored) return false;
    base::Result<Claims> c = parseJWTToken(token);
    return c.ok() && ClaimsValidAt(c.value(), nowSeconds());
  };
  base::Result<plugin::RenewedTokens> renewed = PluginContext->RenewIAMToken(usable);
  if (!renewed.ok()) {
    log.Println("Failed to refresh IAM token");
    // Why, for the trace only: the user is asked to log in whatever the cause.
    log.Println("Cause:", trace::Sanitize(renewed.error().Message()));
    // Every renewal failure yields the same login message.
    return base::NewError(
        "Login token is expired. Please update tokens using 'nimbracloud login' and try again");
  }
  AccessToken = renewed.value().Token;
  // A token reused from another run comes with that run's refresh token, and the pair is taken as
  // it is.
  if (renewed.value().Reused) {
    log.Println("Using the IAM token another run has refreshed.");
    RefreshToken = renewed.value().RefreshToken;
    return {};
  }
  log.Println("Updated IAM token successfully.");
  log.Println("Sleeping for a moment to allow token issue time to become valid");
  // The pause runs through the injected sleeper, so tests skip the wait.
  Deps.sleep(std::chrono::seconds(1));
  return {};
}

std::string generateRequestID() {
  // Sixteen random bytes with the version and variant bits forced; for example, byte 6 of 0xAB
  // becomes 0x4B. They are printed as hex with dashes before bytes 4, 6, 8 and 10.
  base::Result<std::string> bytes = platform::RandomBytes(16);
  // An empty ID leaves the X-Request-ID header empty and drops the incident line from
  // wrapConnectionError.
  if (!bytes.ok()) {
    trace::TraceLogger().Println("Error generating request ID:", bytes.error().Message());
    return {};
  }
  std::string& b = bytes.value();
  b[6] = static_cast<char>((static_cast<unsigned char>(b[6]) & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<char>((static_cast<unsigned char>(b[8]) & 0x3F) | 0x80);  // RFC 4122 variant
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", static_cast<unsigned char>(b[i]));
  }
  return out;
}

base::Err wrapConnectionError(const std::string& requestID, const std::string& url, const base::Err& err) {
  if (!err) return {};
  std::string cause = err.Message();
  const auto* failure = err.As<rest::TransportError>();
  // Only a failure in the exchange stage replaces the cause with "Unable to connect to <URL>", and
  // the raw cause then goes to the trace. Other failures keep their own text.
  if (failure && failure->stage() == rest::TransportError::Stage::Exchange) {
    trace::TraceLogger().Println("HTTP Error:", cause);
    cause = fmt::format("Unable to connect to {}", rest::DisplayURL(url));
  }
  // With request ID "x", the message reads "Request failed to complete:\n<cause>\n\nIncident ID:
  // x".
  std::string message = fmt::format("Request failed to complete:\n{}", cause);
  if (!requestID.empty()) message += fmt::format("\n\nIncident ID: {}", requestID);
  return base::NewError(message);
}

}  // namespace resources
