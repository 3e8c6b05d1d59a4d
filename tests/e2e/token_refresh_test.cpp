// The token refresh as runs meet it: a token service that answers with no
// usable token, one that never answers while several runs wait for it, and
// a host that rewrites its file while the refreshes are out.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/config_run.h"
#include "support/fault_server.h"
#include "support/loopback.h"

namespace {

using namespace std::chrono_literals;
using e2e::ConfigCommands;
namespace canary = testsupport::canary;

const std::string kLoginAgain =
    "FAILED\nLogin token is expired. Please update tokens using 'nimbracloud login' and try again\n\n";

// A 2xx reply without a usable token fails the refresh: the stored tokens
// stay as they were (the user may still log in with them elsewhere) and the
// configuration API is never asked.
TEST_F(ConfigCommands, TokenRepliesWithoutAUsableTokenStoreNothing) {
  const std::map<std::string, std::string> replies = {
      {"empty object", "{}"},
      {"no access token", R"({"refresh_token":"r2","token_type":"Bearer"})"},
      {"no token type", R"({"access_token":"a2","refresh_token":"r2"})"},
      {"line break in the token",
       R"({"access_token":"a2\nInjected: 1","refresh_token":"r2","token_type":"Bearer"})"},
      {"line break in the refresh token",
       R"({"access_token":"a2","refresh_token":"r2\r\n","token_type":"Bearer"})"},
  };
  for (const auto& [name, body] : replies) {
    SCOPED_TRACE(name);
    WriteHostFile(canary::kExpiredAccessToken);
    const std::string before = testsupport::ReadFile(home.Join(".nimbracloud/config.json"));
    e2e::FakeConfigAPI server;
    server.Answer("/identity/token", {200, body});
    auto r = RunOn(server, {"logging", "config", "list", "--cluster", "c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Listing configurations...\n\n");
    EXPECT_EQ(r.err, kLoginAgain);
    EXPECT_EQ(testsupport::ReadFile(home.Join(".nimbracloud/config.json")), before);
    EXPECT_EQ(server.Lines().size(), 1u) << "only the token request";
  }
}

// An OAuth 2.0 server that does not rotate refresh tokens leaves
// refresh_token out: the new access token is stored, the refresh token sent
// stays, and the request goes out with the new token.
TEST_F(ConfigCommands, ATokenReplyWithoutARefreshTokenKeepsTheOneSent) {
  WriteHostFile(canary::kExpiredAccessToken);
  e2e::FakeConfigAPI server;
  server.Answer("/identity/token",
                {200, R"({"access_token":")" + canary::kRenewedAccessToken + R"(","token_type":"Bearer"})"});
  server.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});
  auto r = RunOn(server, {"logging", "config", "list", "--cluster", "c"});
  EXPECT_EQ(r.status, 0) << r.err;
  nlohmann::json saved = nlohmann::json::parse(testsupport::ReadFile(home.Join(".nimbracloud/config.json")));
  EXPECT_EQ(saved["IAMToken"], "Bearer " + canary::kRenewedAccessToken);
  EXPECT_EQ(saved["IAMRefreshToken"], e2e::kRefreshToken);
  EXPECT_EQ(server.Seen().back().Header("Authorization"), "Bearer " + canary::kRenewedAccessToken);
}

// Writes the host file the two ways a host does: a new file renamed into
// place, or the old one truncated and written again.
void writeHostFileAs(const std::string& file, const std::string& content, bool byRename) {
  if (byRename) {
    testsupport::WriteFile(file + ".host-new", content);
    std::filesystem::rename(file + ".host-new", file);
  } else {
    std::ofstream(file, std::ios::trunc) << content;
  }
}

// The host logs out, or in again, while the token request is out (the
// token service takes its time). The refresh stores its tokens only in a
// file that still holds the refresh token it spent, for the same account:
// the host's session wins. A log-out or another user's log-in ends the run
// with the log-in message and nothing goes to the API; the same user's new
// log-in gives a token the run uses.
TEST_F(ConfigCommands, ALogOutOrLogInDuringARefreshIsNeverUndone) {
  const std::string file = home.Join(".nimbracloud/config.json");
  struct Case {
    const char* name;
    std::string host;
    bool usesHostToken;
  };
  const Case cases[] = {
      {"log-out", R"({"IAMToken": "", "IAMRefreshToken": "", "Account": {"GUID": ""}, "Region": "nb-south"})",
       false},
      {"another user",
       R"({"IAMToken": ")" + canary::kAccessToken +
           R"(", "IAMRefreshToken": "user-b-refresh", "Account": {"GUID": "acct-user-b"}})",
       false},
      {"the same user again",
       R"({"IAMToken": ")" + canary::kAccessToken +
           R"(", "IAMRefreshToken": "again-refresh", "Account": {"GUID": ")" + e2e::kAccountID + R"("}})",
       true},
  };
  for (const Case& c : cases) {
    for (bool byRename : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (byRename ? ", by rename" : ", in place"));
      WriteHostFile(canary::kExpiredAccessToken);
      testsupport::LoopbackServer tokens;
      tokens.server().Post("/identity/token", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(300ms);
        writeHostFileAs(file, c.host, byRename);
        res.set_content(canary::TokenReply(), "application/json");
      });
      tokens.Start();
      e2e::FakeConfigAPI server;
      server.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});
      auto r = RunWith({"logging", "config", "list", "--cluster", "c"},
                       {{"CKX_API_CS_ENDPOINT", server.URL()}, {"IAM_ENDPOINT", tokens.URL()}});
      EXPECT_EQ(testsupport::ReadFile(file), c.host);
      if (c.usesHostToken) {
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(server.Seen().size(), 1u);
        EXPECT_EQ(server.Seen()[0].Header("Authorization"), canary::kAccessToken);
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, kLoginAgain);
        EXPECT_TRUE(server.Seen().empty());
      }
    }
  }
}

// The host truncates its file while the token request is out and writes it
// again 200 ms later. The new pair, which the token service will not issue
// again, is not thrown away: the save waits for the whole file and keeps
// what the host wrote.
TEST_F(ConfigCommands, RefreshedTokensOutwaitAHostThatIsRewritingItsFile) {
  WriteHostFile(canary::kExpiredAccessToken);
  const std::string file = home.Join(".nimbracloud/config.json");
  nlohmann::json host = nlohmann::json::parse(testsupport::ReadFile(file));
  host["HostAdded"] = "while the request was out";
  std::thread writer;
  testsupport::LoopbackServer tokens;
  tokens.server().Post("/identity/token", [&](const httplib::Request&, httplib::Response& res) {
    std::ofstream(file, std::ios::trunc).flush();
    writer = std::thread([&] {
      std::this_thread::sleep_for(200ms);
      std::ofstream(file, std::ios::trunc) << host.dump(2);
    });
    res.set_content(canary::TokenReply(), "application/json");
  });
  tokens.Start();
  api.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});
  auto r = RunWith({"logging", "config", "list", "--cluster", "c"},
                   {{"CKX_API_CS_ENDPOINT", api.URL()}, {"IAM_ENDPOINT", tokens.URL()}});
  if (writer.joinable()) writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  nlohmann::json want = host;
  want["IAMToken"] = "Bearer " + canary::kRenewedAccessToken;
  want["IAMRefreshToken"] = canary::kRenewedRefreshToken;
  EXPECT_EQ(nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false), want);
}

// A run with a 1 s time-out gives up on a token service that answers in
// 2 s. That is no refusal of the token: a run that waited for it with time
// left asks itself and goes on. A refusal by the token service ends the
// waiting run at once, without a request of its own.
TEST_F(ConfigCommands, OnlyARefusalEndsTheRunsThatWaitedForARefresh) {
  api.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "timed out");
    WriteHostFile(canary::kExpiredAccessToken);
    std::atomic<int> asked{0};
    testsupport::LoopbackServer tokens;
    tokens.server().Post("/identity/token", [&](const httplib::Request&, httplib::Response& res) {
      ++asked;
      std::this_thread::sleep_for(refused ? 1s : 2s);
      if (refused) {
        res.status = 400;
        res.set_content(R"({"errorCode":"VQNIM0408E","errorMessage":"The refresh token has expired."})",
                        "application/json");
      } else {
        res.set_content(canary::TokenReply(), "application/json");
      }
    });
    tokens.Start();
    // The waiting run's trace, in a file: it says why the run gave up.
    const std::string waiterTrace = home.Join(refused ? "waiter-refused.log" : "waiter-timed-out.log");
    auto run = [&](const char* timeout, const std::string& trace) {
      return RunWith({"logging", "config", "list", "--cluster", "c"}, {{"CKX_API_CS_ENDPOINT", api.URL()},
                                                                       {"IAM_ENDPOINT", tokens.URL()},
                                                                       {"VELMORA_CS_TIMEOUT", timeout},
                                                                       {"NIMBRACLOUD_TRACE", trace}});
    };
    testsupport::ProcessResult first, waiter;
    std::thread firstRun([&] { first = run(refused ? "20" : "1", "false"); });
    // The first run holds the lock once it has asked the token service (a
    // fixed pause is too short where starting a run is slow, as under Wine
    // with other tests running).
    for (auto until = std::chrono::steady_clock::now() + 20s;
         asked == 0 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(10ms);
    }
    waiter = run("20", waiterTrace);
    firstRun.join();
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.err, kLoginAgain);
    if (refused) {
      EXPECT_EQ(waiter.status, 1);
      EXPECT_EQ(waiter.err, kLoginAgain);
      // Exactly one request: the waiting run read the first run's note
      // (with 20 s of its own, it did not give up at the lock).
      EXPECT_EQ(asked, 1);
      const std::string trace = testsupport::ReadFile(waiterTrace);
      EXPECT_NE(
          trace.find("Failed to refresh IAM token\nCause: the token service refused another run's refresh"),
          std::string::npos)
          << trace;
    } else {
      EXPECT_EQ(waiter.status, 0) << waiter.err;
      EXPECT_EQ(waiter.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
      EXPECT_EQ(asked, 2);
      nlohmann::json saved =
          nlohmann::json::parse(testsupport::ReadFile(home.Join(".nimbracloud/config.json")));
      EXPECT_EQ(saved["IAMRefreshToken"], canary::kRenewedRefreshToken);
    }
  }
}

// Runs started together against a token service that never answers each end// Runs started together against a
// token service that never answers each end within about their own time-out: one waits for the answer, the
// others wait for it at most that long, and one that still has time left when it gets its turn asks with what
// is left.
TEST_F(ConfigCommands, ParallelRunsEndWithinTheirOwnTimeOutWhenTheTokenServiceNeverAnswers) {
  WriteHostFile(canary::kExpiredAccessToken);
  testsupport::FaultServer tokens(testsupport::Fault::Silence());
  constexpr int kRuns = 6;
  constexpr auto kTimeout = 2s;
  struct Run {
    testsupport::ProcessResult result;
    std::chrono::steady_clock::duration took{};
  };
  std::vector<Run> runs(kRuns);
  std::vector<std::thread> threads;
  for (Run& run : runs) {
    threads.emplace_back([&] {
      auto start = std::chrono::steady_clock::now();
      run.result = RunWith({"logging", "config", "list", "--cluster", "c"},
                           {{"CKX_API_CS_ENDPOINT", api.URL()},
                            {"IAM_ENDPOINT", tokens.URL()},
                            {"VELMORA_CS_TIMEOUT", std::to_string(kTimeout.count())}});
      run.took = std::chrono::steady_clock::now() - start;
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Run& run : runs) {
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, kLoginAgain);
    // Generous: the machine may be loaded. Runs that queued one behind the
    // other would end after two, three, ... time-outs.
    EXPECT_LT(run.took, kTimeout * 5 / 2);
  }
  EXPECT_TRUE(api.Seen().empty());
}

// The host rewrites its file in place, without any lock, every few
// milliseconds, while runs refresh one after another through a slow token
// service. A run may build its write from a read a moment old (the host
// takes no lock), but never from one made before its token request: no
// change of the host's is reverted by more than a moment.
TEST_F(ConfigCommands, HostChangesMadeDuringARefreshAreNeverReverted) {
  WriteHostFile(canary::kExpiredAccessToken);
  const std::string file = home.Join(".nimbracloud/config.json");
  constexpr auto kTokenDelay = 800ms;
  testsupport::LoopbackServer tokens;
  tokens.server().Post("/identity/token", [&](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(kTokenDelay);
    res.set_content(canary::TokenReply(), "application/json");
  });
  tokens.Start();
  api.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});

  // The host's writes, numbered in the Region key, with when each began and
  // ended.
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> stop{false};
  std::vector<std::pair<Clock::time_point, Clock::time_point>> writes;
  Clock::duration longestRevert{};
  int reverts = 0;
  std::thread host([&] {
    int last = -1;
    while (!stop) {
      nlohmann::json j = nlohmann::json::parse(testsupport::ReadFile(file), nullptr, false);
      if (j.is_object()) {
        std::string region = j.value("Region", "");
        int seen = region.starts_with("region-") ? std::stoi(region.substr(7)) : -1;
        if (seen < last) {
          // The file was put back to write `seen`: the run built it from a
          // read made before write seen + 1 ended and renamed it after write
          // `last` began.
          ++reverts;
          longestRevert = std::max(longestRevert, writes[last].first - writes[seen + 1].second);
        }
        auto begin = Clock::now();
        j["Region"] = "region-" + std::to_string(++last);
        std::ofstream(file, std::ios::trunc) << j.dump(2);
        writes.emplace_back(begin, Clock::now());
      }
      std::this_thread::sleep_for(3ms);
    }
  });

  constexpr int kRuns = 3;
  std::vector<testsupport::ProcessResult> results(kRuns);
  std::vector<std::thread> runs;
  for (testsupport::ProcessResult& r : results) {
    runs.emplace_back([&] {
      r = RunWith({"logging", "config", "list", "--cluster", "c"},
                  {{"CKX_API_CS_ENDPOINT", api.URL()}, {"IAM_ENDPOINT", tokens.URL()}});
    });
  }
  for (std::thread& t : runs) t.join();
  stop = true;
  host.join();

  for (const testsupport::ProcessResult& r : results) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
  }
  // Far below the token request's delay, which a write built from the read
  // before the request would span.
  EXPECT_LT(longestRevert, kTokenDelay / 2) << reverts << " reverts";
}

}  // namespace
