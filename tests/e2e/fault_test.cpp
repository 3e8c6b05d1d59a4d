// The executable against servers that fail in every way a network can: error
// statuses, silence, stalls, trickles, resets, oversized heads and bodies,
// broken framing, undecodable and hostile bodies, redirects and an untrusted
// certificate. One row per fault and kind of request: a configuration read,
// a write, a delete, the token refresh and the update check's repository
// list. Every row checks the attempts the server saw, the exact output, the
// exit status, the time taken against the time-outs, the child's peak
// memory and that no sanitizer spoke. Rows run side by side.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "e2e/config_run.h"
#include "e2e/plugin_run.h"
#include "support/config_records.h"
#include "support/fault_server.h"
#include "support/library_reason.h"
#include "support/loopback.h"
#include "support/process.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Fault;
using testsupport::FaultServer;
using testsupport::ProcessResult;
using testsupport::TempDir;

// The request time-out the configuration rows run with, and the update
// check's fixed one.
constexpr std::chrono::milliseconds kTimeout = 1s;
constexpr std::chrono::milliseconds kRepositoryTimeout = 3s;
// The longest total of the waits between n attempts: 250 ms before the
// second, twice that before the third.
constexpr std::chrono::milliseconds kWaitsBefore[] = {0ms, 0ms, 250ms, 750ms};
// What scheduling and the end of the process may add. Times are taken from
// the first connection, so the start of the process is not counted; an
// instrumented child ends with a leak check that takes its own while, and
// an emulated one translates the code of its error path as it first runs it.
// (g++ names AddressSanitizer with a macro, clang as a feature.)
#if defined(__SANITIZE_ADDRESS__)
#define SV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(SV_ADDRESS_SANITIZER) || defined(SV_TESTS_UNDER_EMULATION)
constexpr std::chrono::milliseconds kSlack = 2500ms;
#else
constexpr std::chrono::milliseconds kSlack = 500ms;
#endif
#ifdef SV_ADDRESS_SANITIZER
// AddressSanitizer keeps freed blocks in a quarantine of up to 256 MiB and
// adds its shadow memory: still far below one buffered GiB.
constexpr long kMaxRSSKiB = (64 + 256) * 1024;
#else
constexpr long kMaxRSSKiB = 64 * 1024;
#endif
#ifdef SV_TESTS_UNDER_EMULATION
// Under a user-mode emulator a child begins as a copy of the emulated test
// program (the emulator forks where the program asks for a vfork), and the
// kernel keeps that copy's peak past the exec: the child's peak says nothing
// of the product there, so only a native build checks it.
constexpr bool kCheckPeakMemory = false;
#else
constexpr bool kCheckPeakMemory = true;
#endif

constexpr uint64_t kGiB = 1ull << 30;
const std::string kRepoPath = "/vq/list/scrutor-service";
const std::string kTokenExpiredFailure =
    "FAILED\nLogin token is expired. Please update tokens using 'nimbracloud login' and try again\n\n";

enum class Target { Read, Write, Delete, Token, Repository };

struct Row {
  std::string name;
  Target target;
  Fault fault;
  int attempts;
  // Exact standard error: "{url}" stands for the request's URL, "{id}" for
  // the request ID the last attempt carried.
  std::string err;
  int status = 1;
  // Redirect rows: the status the fault server redirects with to a second
  // server, and the requests that second server must see.
  int redirect = 0;
  int elsewhere = 0;
  // Exact standard output; none means the target's usual text.
  std::optional<std::string> out = std::nullopt;
  // The request time-out, when not kTimeout.
  std::optional<std::chrono::milliseconds> timeout = std::nullopt;
};

struct Outcome {
  ProcessResult run;
  std::chrono::milliseconds took{0};
  int attempts = 0;
  int elsewhere = 0;
  std::string lastRequestID;
  std::string url;
  uint64_t bodyBytes = 0;
};

// A JWT that expires in 2100, as a token service returns it.
const std::string kFreshJWT = base64::URLEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                              base64::URLEncode(R"({"exp":4102444800,"iat":1690000000})") + ".c2ln";

// A bearer token that expired in 2023.
const std::string kExpiredToken =
    "Bearer " + base64::URLEncode(R"({"alg":"none","typ":"JWT"})") + "." +
    base64::URLEncode(R"({"iam_id":"nimbraid-1","exp":1700000000,"iat":1690000000})") + ".c2ln";

std::vector<std::string> argsFor(Target t) {
  switch (t) {
    case Target::Read:
    case Target::Token:
      return {"logging", "config", "list", "--cluster", "c"};
    case Target::Write:
      return {"logging", "config", "create", "--cluster", "c", "--instance", "i"};
    case Target::Delete:
      return {"logging", "config", "delete", "--cluster", "c", "--instance", "i", "-f"};
    case Target::Repository:
      return {"logging"};
  }
  return {};
}

std::string pathFor(Target t) {
  switch (t) {
    case Target::Read:
      return "/global/v2/scrutor/logging/getConfigs?cluster=c";
    case Target::Write:
      return "/global/v2/scrutor/logging/createConfig";
    case Target::Delete:
      return "/global/v2/scrutor/logging/removeConfig";
    case Target::Token:
      return "/identity/token";
    case Target::Repository:
      return kRepoPath;
  }
  return {};
}

std::string headerValue(const std::string& head, const std::string& name) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string key = "\r\n" + name + ": ";
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Runs one row: its own home, its own servers, the real executable.
Outcome runRow(const Row& row) {
  TempDir home;
  const bool token = row.target == Target::Token;
  testsupport::WriteFile(home.Join(".nimbracloud/config.json"),
                         R"({"IAMToken": ")" + (token ? kExpiredToken : e2e::kToken) +
                             R"(", "IAMRefreshToken": "refresh-1",)" +
                             R"( "Account": {"GUID": "acc-guid-1", "Name": "Team"},)" +
                             R"( "Region": "nb-south", "RegionID": "nb-south", "Locale": "en_US"})");

  // Where a redirect points: a well-behaved server that would answer.
  const std::string list = R"([{"version":"1.0.62","updated":"2024-02-01T00:00:00Z"}])";
  std::optional<FaultServer> elsewhere;
  Fault fault = row.fault;
  if (row.redirect) {
    elsewhere.emplace(Fault::Status(200, "application/json", row.target == Target::Repository ? list : "[]"));
    fault = Fault::Redirect(row.redirect, elsewhere->URL() + pathFor(row.target));
  }
  FaultServer server(fault);
  // A configuration API that answers, for the token rows: it must never be
  // asked.
  FaultServer api(Fault::Status(200, "application/json", "[]"));

  std::map<std::string, std::optional<std::string>> env = {
      {"NIMBRACLOUD_CLI", "nimbracloud"},
      {"NIMBRACLOUD_PLUGIN_NAMESPACE", "sv"},
      {"NIMBRACLOUD_CONFIG_HOME", home.Join(".nimbracloud")},
      {"HOME", home.Path()},
      {"CKX_PLUGIN_REPO_URL", e2e::kClosedRepoURL},
      {"VELMORA_CS_TIMEOUT", std::to_string(row.timeout.value_or(kTimeout).count() / 1000)},
      {"CKX_API_CS_ENDPOINT", (token ? api.URL() : server.URL())},
      // The built-in addresses are HTTPS: a proxy where nothing listens
      // keeps a run that misses its loopback server on this machine.
      {"https_proxy", "http://127.0.0.1:9"},
      {"HTTPS_PROXY", "http://127.0.0.1:9"},
  };
  if (token) env["IAM_ENDPOINT"] = server.URL();
  if (row.target == Target::Repository) env["CKX_PLUGIN_REPO_URL"] = server.URL() + kRepoPath;

  testsupport::RunOptions options;
  options.env = std::move(env);
  auto start = std::chrono::steady_clock::now();
  Outcome o;
  o.run = testsupport::RunProcess(testsupport::PluginExecutable(), argsFor(row.target), options);
  // From the first attempt reaching its server: the start of the process is
  // no part of what the time-outs bound.
  auto first = server.FirstConnection();
  if (first < start) first = start;
  o.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
  o.attempts = server.Connections();
  o.elsewhere = elsewhere ? elsewhere->Connections() : 0;
  if (token) o.elsewhere += api.Connections();
  std::vector<std::string> heads = server.Heads();
  if (!heads.empty()) o.lastRequestID = headerValue(heads.back(), "X-Request-Id");
  o.url = server.URL() + pathFor(row.target);
  o.bodyBytes = server.BodyBytesSent();
  return o;
}

std::string usualOut(Target t, const std::string& help) {
  switch (t) {
    case Target::Read:
    case Target::Token:
      return "Listing configurations...\n\n";
    case Target::Write:
      return "Creating configuration...\n";
    case Target::Delete:
      return "";
    case Target::Repository:
      return help;
  }
  return {};
}

// Runs every row, a few at a time, and checks each.
void runTable(const std::vector<Row>& rows, const std::string& notice = "") {
  // The update check's page when nothing is newer.
  Row plain{"plain", Target::Repository, Fault::Status(404, "text/plain", "none"), 1, ""};
  const std::string help = runRow(plain).run.out;
  ASSERT_NE(help, "");

  // Most rows wait on a time-out, so several run at once.
  constexpr size_t kParallel = 8;
  std::vector<Outcome> outcomes(rows.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (size_t w = 0; w < kParallel; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < rows.size(); i = next++) outcomes[i] = runRow(rows[i]);
    });
  }
  for (std::thread& t : workers) t.join();

  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(o.attempts, row.attempts);
    EXPECT_EQ(o.elsewhere, row.elsewhere);
    // The incident ID shown is the last attempt's request ID.
    std::string shownID;
    if (size_t at = o.run.err.find("Incident ID: "); at != std::string::npos)
      shownID = o.run.err.substr(at + 13, 36);
    if (row.err.find("{id}") != std::string::npos) {
      EXPECT_TRUE(e2e::isUUID(shownID)) << shownID;
      EXPECT_EQ(shownID, o.lastRequestID);
    }
    std::string err = replaceAll(replaceAll(row.err, "{url}", o.url), "{id}", shownID);
    EXPECT_EQ(o.run.err, err);
    std::string out = row.out ? replaceAll(*row.out, "{notice}", notice + help) : usualOut(row.target, help);
    EXPECT_EQ(o.run.out, out);
    EXPECT_EQ(o.run.status, row.status);
    auto timeout = row.target == Target::Repository ? kRepositoryTimeout : row.timeout.value_or(kTimeout);
    EXPECT_LE(o.took, timeout * row.attempts + kWaitsBefore[std::min(row.attempts, 3)] + kSlack);
    if (kCheckPeakMemory) {
      EXPECT_LT(o.run.maxRSSKiB, kMaxRSSKiB);
    }
    if (row.fault.kind == Fault::Kind::Stream) {
      // Refused at the head when its length is announced (what the socket
      // buffers hold gets through), cut off at the limit when it is not.
      const uint64_t perAttempt = (row.fault.chunked ? 32ull : 8ull) << 20;
      EXPECT_LT(o.bodyBytes, perAttempt * static_cast<uint64_t>(row.attempts));
    }
    EXPECT_EQ(o.run.err.find("Sanitizer"), std::string::npos);
    EXPECT_EQ(o.run.err.find("runtime error"), std::string::npos);
  }
}

// A reply head of about kib KiB in lines of 1 KiB.
std::string manyHeaderLines(int kib) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < kib; ++i)
    head += "X-Filler-" + std::to_string(1000 + i) + ": " + std::string(1005, 'f') + "\r\n";
  return head + "Content-Length: 2\r\n\r\n[]";
}

std::string deepJSON() {
  return std::string(100000, '[') + std::string(100000, ']');
}

const std::string kIncident =
    R"({"incidentID":"inc-9","code":"E0503","description":"Busy.","type":"General"})";
const std::string kUnreachable =
    "FAILED\nRequest failed to complete:\nUnable to connect to {url}\n\nIncident ID: {id}\n\n";
const std::string kHeadTooLarge =
    "FAILED\nRequest failed to complete:\nreply head from server too large\n\nIncident ID: {id}\n\n";
const std::string kTooLarge =
    "FAILED\nRequest failed to complete:\nresponse body larger than 16 MiB\n\nIncident ID: {id}\n\n";

std::string statusError(int code) {
  return "FAILED\nError response from server. Status code: " + std::to_string(code) + "\n\n";
}

TEST(Faults, ConfigurationReads) {
  std::vector<Row> rows;
  for (int code : {500, 502, 503, 504, 408, 429}) {
    rows.push_back({std::to_string(code) + " text", Target::Read,
                    Fault::Status(code, "text/html", "<html>down</html>"), 3, statusError(code)});
  }
  rows.push_back({"503 JSON error", Target::Read, Fault::Status(503, "application/json", kIncident), 1,
                  "FAILED\nBusy. (E0503)\n\nIncident ID: inc-9\n\n"});
  rows.push_back({"500 JSON without incident", Target::Read,
                  Fault::Status(500, "application/json", R"({"code":"E1"})"), 1, statusError(500)});
  rows.push_back({"silence", Target::Read, Fault::Silence(), 3, kUnreachable});
  rows.push_back({"head then stall", Target::Read, Fault::HeadThenStall(100), 3, kUnreachable});
  rows.push_back({"trickle", Target::Read,
                  Fault::TrickleAll("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]"), 3, kUnreachable});
  rows.push_back({"body trickle", Target::Read, Fault::TrickleBody(100), 3, kUnreachable});
  rows.push_back(
      {"short body", Target::Read,
       Fault::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n[{"), 3,
       kUnreachable});
  rows.push_back({"reset", Target::Read, Fault::Reset(), 3, kUnreachable});
  // A head too large in many short lines is refused by the same check, with
  // the same text, as one long line.
  rows.push_back(
      {"400 KiB head in short lines", Target::Read, Fault::Raw(manyHeaderLines(400)), 3, kHeadTooLarge});
  rows.push_back({"1 GiB body", Target::Read, Fault::Endless(kGiB, false), 3, kTooLarge});
  // Reading 16 MiB may take a while in an instrumented build: the time-out
  // must not end it before the limit does.
  Row chunked{"1 GiB chunked body", Target::Read, Fault::Endless(kGiB, true), 3, kTooLarge};
  chunked.timeout = 5s;
  rows.push_back(chunked);
  // A success whose body does not decode is not reported: the list is empty.
  const std::string nothing = "Listing configurations...\n\nOK\nNo configurations were found.\n";
  // Bytes that are not UTF-8 are read as U+FFFD, as in the host file: the
  // record is shown, not lost with the whole reply.
  rows.push_back(
      {"invalid UTF-8", Target::Read,
       Fault::Status(200, "application/json", "[{\"instanceName\":\"\xff\xfe\"}]"), 1, "", 0, 0, 0,
       "Listing configurations...\n\nOK\n" +
           testsupport::records::Detail("\xEF\xBF\xBD\xEF\xBF\xBD", "-", "-", "-", "false", "false")});
  rows.push_back({"deep JSON", Target::Read, Fault::Status(200, "application/json", deepJSON()), 1, "", 0, 0,
                  0, nothing});
  for (int code : {301, 302, 307, 308}) {
    Row r{"redirect " + std::to_string(code), Target::Read, Fault{}, 1,
          "FAILED\nError response from server. Status code: " + std::to_string(code) + "; message: \n\n"};
    r.redirect = code;
    rows.push_back(r);
  }
  runTable(rows);
}

// Framing that only a reader of the raw reply sees broken: a single header
// line over the limit, and a chunk size that is no number.
TEST(Faults, OverlongHeadLineAndBrokenChunking) {
  runTable({
      {"200 KiB header", Target::Read,
       Fault::Raw("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 << 10, 'a') +
                  "\r\nContent-Length: 2\r\n\r\n[]"),
       3, kHeadTooLarge},
      {"broken chunking", Target::Read,
       Fault::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n[]\r\n0\r\n\r\n"), 3,
       kUnreachable},
  });
}

TEST(Faults, ConfigurationWrites) {
  std::vector<Row> rows = {
      {"create 503 text", Target::Write, Fault::Status(503, "text/plain", "busy"), 1, statusError(503)},
      {"create silence", Target::Write, Fault::Silence(), 1, kUnreachable},
      {"create reset", Target::Write, Fault::Reset(), 1, kUnreachable},
      {"create short body", Target::Write,
       Fault::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{"), 1,
       kUnreachable},
      {"create 1 GiB body", Target::Write, Fault::Endless(kGiB, false), 1, kTooLarge},
      // The service's refusal is shown, its odd bytes as U+FFFD.
      {"create invalid UTF-8 error", Target::Write,
       Fault::Status(500, "application/json",
                     "{\"incidentID\":\"inc-1\",\"code\":\"E1\",\"description\":\"bad \xff\xfe\"}"),
       1, "FAILED\nbad \xEF\xBF\xBD\xEF\xBF\xBD (E1)\n\nIncident ID: inc-1\n\n"},
      {"delete 502 text", Target::Delete, Fault::Status(502, "text/html", "<p>gateway</p>"), 1,
       statusError(502)},
      {"delete silence", Target::Delete, Fault::Silence(), 1, kUnreachable},
      {"delete deep JSON", Target::Delete, Fault::Status(200, "application/json", deepJSON()), 1, "", 0, 0, 0,
       "OK\n"},
  };
  for (int code : {307, 308}) {
    Row r{"create redirect " + std::to_string(code), Target::Write, Fault{}, 1,
          "FAILED\nError response from server. Status code: " + std::to_string(code) + "; message: \n\n"};
    r.redirect = code;
    rows.push_back(r);
  }
  Row r{"delete redirect 302", Target::Delete, Fault{}, 1,
        "FAILED\nError response from server. Status code: 302; message: \n\n"};
  r.redirect = 302;
  rows.push_back(r);
  runTable(rows);
}

// An expired token is renewed first; a token service that fails in any way
// ends the run before the configuration API is asked.
TEST(Faults, TokenRefresh) {
  std::vector<Row> rows = {
      {"500 text", Target::Token, Fault::Status(500, "text/plain", "down"), 1, kTokenExpiredFailure},
      {"silence", Target::Token, Fault::Silence(), 1, kTokenExpiredFailure},
      {"head then stall", Target::Token, Fault::HeadThenStall(100), 1, kTokenExpiredFailure},
      {"trickle", Target::Token, Fault::TrickleAll("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"), 1,
       kTokenExpiredFailure},
      {"body trickle", Target::Token, Fault::TrickleBody(100), 1, kTokenExpiredFailure},
      {"reset", Target::Token, Fault::Reset(), 1, kTokenExpiredFailure},
      {"1 GiB body", Target::Token, Fault::Endless(kGiB, false), 1, kTokenExpiredFailure},
      {"deep JSON", Target::Token, Fault::Status(200, "application/json", deepJSON()), 1,
       kTokenExpiredFailure},
  };
  // An odd byte in a field the refresh does not use costs nothing: the new
  // tokens are stored and the configuration API is asked with them.
  Row oddScope{"invalid UTF-8 in the scope", Target::Token,
               Fault::Status(200, "application/json",
                             R"({"access_token":")" + kFreshJWT +
                                 R"(","refresh_token":"refresh-2","token_type":"Bearer","scope":"a)"
                                 "\xff\xfe"
                                 R"(","expiration":4102444800})"),
               1, ""};
  oddScope.status = 0;
  oddScope.elsewhere = 1;
  oddScope.out = "Listing configurations...\n\nOK\nNo configurations were found.\n";
  // The refresh waits a second before the request goes out.
  oddScope.timeout = 3s;
  rows.push_back(oddScope);
  for (int code : {302, 307}) {
    Row r{"redirect " + std::to_string(code), Target::Token, Fault{}, 1, kTokenExpiredFailure};
    r.redirect = code;
    rows.push_back(r);
  }
  runTable(rows);
}

// The update check never fails the command: whatever the repository does,
// the command's own page follows, at most three seconds late.
TEST(Faults, UpdateCheckRepository) {
  const std::string ok = "";
  std::vector<Row> rows = {
      {"500 text", Target::Repository, Fault::Status(500, "text/plain", "down"), 1, ok, 0},
      {"503 JSON", Target::Repository, Fault::Status(503, "application/json", kIncident), 1, ok, 0},
      {"silence", Target::Repository, Fault::Silence(), 1, ok, 0},
      {"head then stall", Target::Repository, Fault::HeadThenStall(100), 1, ok, 0},
      {"trickle", Target::Repository, Fault::TrickleAll("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]"), 1,
       ok, 0},
      {"reset", Target::Repository, Fault::Reset(), 1, ok, 0},
      {"1 GiB body", Target::Repository, Fault::Endless(kGiB, false), 1, ok, 0},
      {"1 GiB chunked body", Target::Repository, Fault::Endless(kGiB, true), 1, ok, 0},
      {"broken chunking", Target::Repository,
       Fault::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n[]\r\n0\r\n\r\n"), 1, ok, 0},
      {"400 KiB head in short lines", Target::Repository, Fault::Raw(manyHeaderLines(400)), 1, ok, 0},
      {"200 KiB header", Target::Repository,
       Fault::Raw("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 << 10, 'a') +
                  "\r\nContent-Length: 2\r\n\r\n[]"),
       1, ok, 0},
      {"deep JSON", Target::Repository, Fault::Status(200, "application/json", deepJSON()), 1, ok, 0},
      {"invalid UTF-8", Target::Repository,
       Fault::Status(200, "application/json", "[{\"version\":\"1.0.\xff\"}]"), 1, ok, 0},
      {"redirect loop", Target::Repository, Fault::Redirect(302, kRepoPath), 6, ok, 0},
  };
  const std::string notice =
      "\nPlugin version 1.0.62 is now available. To update run: nimbracloud plugin update sv\n\n";
  // An odd byte in a field that is not the version does not hide it.
  Row oddUpdated{
      "invalid UTF-8 in a time",
      Target::Repository,
      Fault::Status(200, "application/json", "[{\"version\":\"1.0.62\",\"updated\":\"2024-02-01\xff\"}]"),
      1,
      ok,
      0};
  oddUpdated.out = "{notice}";
  rows.push_back(oddUpdated);
  for (int code : {301, 302, 307, 308}) {
    Row r{"redirect " + std::to_string(code), Target::Repository, Fault{}, 1, ok, 0};
    r.redirect = code;
    r.elsewhere = 1;
    r.out = "{notice}";
    rows.push_back(r);
  }
  runTable(rows, notice);
}

}  // namespace

namespace {

// A server whose certificate no trusted authority signed: every request fails
// on the certificate, and nothing is sent unverified or in the clear.
TEST(Faults, UntrustedCertificateIsRefusedWithoutFallback) {
  TempDir tmp;
  testsupport::TestCA ca = testsupport::MakeTestCA(tmp.Path());
  ASSERT_FALSE(ca.caFile.empty());
  testsupport::LoopbackServer tls(ca.serverCert, ca.serverKey);
  std::atomic<int> served{0};
  auto answer = [&served](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("[]", "application/json");
  };
  tls.server().Get(".*", answer);
  tls.server().Post(".*", answer);
  tls.Start();

  for (bool token : {false, true}) {
    SCOPED_TRACE(token ? "token refresh" : "configuration read");
    TempDir home;
    testsupport::WriteFile(home.Join(".nimbracloud/config.json"),
                           R"({"IAMToken": ")" + (token ? kExpiredToken : e2e::kToken) +
                               R"(", "IAMRefreshToken": "refresh-1", "Region": "nb-south"})");
    testsupport::RunOptions options;
    options.env = {
        {"NIMBRACLOUD_CLI", "nimbracloud"},
        {"NIMBRACLOUD_PLUGIN_NAMESPACE", "sv"},
        {"NIMBRACLOUD_CONFIG_HOME", home.Join(".nimbracloud")},
        {"HOME", home.Path()},
        {"CKX_PLUGIN_REPO_URL", e2e::kClosedRepoURL},
        {"VELMORA_CS_TIMEOUT", "1"},
        {"CKX_API_CS_ENDPOINT", tls.URL()},
        {"IAM_ENDPOINT", tls.URL()},
    };
    auto start = std::chrono::steady_clock::now();
    ProcessResult r =
        testsupport::RunProcess(testsupport::PluginExecutable(), argsFor(Target::Read), options);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Listing configurations...\n\n");
    if (token) {
      EXPECT_EQ(r.err, kTokenExpiredFailure);
    } else {
      // The TLS library's reason, in its own words, on the line between ours:
      // a server that was not trusted was never connected to.
      const std::string ours = "FAILED\nRequest failed to complete:\n";
      const std::string incident = "\n\nIncident ID: ";
      const size_t at = r.err.find(incident);
      ASSERT_NE(at, std::string::npos) << r.err;
      EXPECT_TRUE(testsupport::OursThenLibraryReason(r.err.substr(0, at), ours)) << r.err;
      const std::string reason = r.err.substr(std::min(at, ours.size()), at - std::min(at, ours.size()));
      EXPECT_EQ(reason.find('\n'), std::string::npos) << r.err;
      EXPECT_NE(reason.rfind("Unable to connect to ", 0), 0u) << r.err;
      EXPECT_TRUE(e2e::isUUID(r.err.substr(at + incident.size(), 36))) << r.err;
      EXPECT_EQ(r.err.substr(std::min(r.err.size(), at + incident.size() + 36)), "\n\n");
    }
    // (Timed from the process's start, which Wine takes a second or more
    // for on a busy machine.)
    const std::chrono::milliseconds processStart = testsupport::UnderWine() ? 3000ms : 0ms;
    EXPECT_LE(took, 3 * kTimeout + kWaitsBefore[3] + kSlack + processStart);
    if (kCheckPeakMemory) {
      EXPECT_LT(r.maxRSSKiB, kMaxRSSKiB);
    }
  }
  EXPECT_EQ(served, 0);
}

}  // namespace
