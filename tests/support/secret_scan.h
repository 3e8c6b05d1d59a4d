// Canary secrets for the end-to-end runs and the scan that proves none of
// them escapes: every run of the plug-in executable gets a canary client
// secret and a trace file, and its standard output, standard error and trace
// are searched for every canary, plain and in the encodings a careless
// program would write them in (base64 in both alphabets at any alignment,
// so inside a Basic-auth value too, and percent-encoding).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult;
struct RunOptions;

namespace canary {

// Each value is unique to these tests, long enough that no other text holds
// it by chance, and carries characters that percent-encoding changes.
inline const std::string kAccessSignature = "CnryAccessSig7Qv2pL9wZ";
// A bearer token whose claims expire in 2100, so no run refreshes it.
extern const std::string kAccessToken;
// The same claims expired in 2001: a run must refresh it first.
extern const std::string kExpiredAccessToken;
inline const std::string kRefreshToken = "cnry-refresh-R3fk9/Tz+w";
inline const std::string kAccountID = "cnry-acct-8d41c0e2b7";
inline const std::string kIngestionKey = "cnry-ingest-K5m2/Q+xV";
inline const std::string kOtherIngestionKey = "cnry-ingest2-P8d3/W+kY";
inline const std::string kAgentKey = "cnry-agent-A9z4/H+uT";
inline const std::string kClientID = "sv-e2e-client";
inline const std::string kClientSecret = "cnry-client-S7e/c+rT4";
// What the token service hands out on a refresh.
inline const std::string kRenewedAccessToken = "cnry-renewed-access-N2w8/+Lq";
inline const std::string kRenewedRefreshToken = "cnry-renewed-refresh-F6j1/+Xm";
inline const std::string kIMSToken = "cnry-ims-token-J4s7/+Rb";

// The reply of the token service to a refresh, holding the renewed tokens.
std::string TokenReply();

// Every canary with its name, for reports.
const std::vector<std::pair<std::string, std::string>>& All();

// Where and how canaries occur in a text: "refresh token (base64url) in
// the trace" and so on; empty when none does.
std::vector<std::string> Find(const std::string& text, const std::string& where);

}  // namespace canary

// Adds to the options of a plug-in run what every run gets unless the test
// names the variable itself (even to remove it): the canary client id and
// secret, and a trace written to `traceFile`. Returns the trace file the
// run writes, if any.
std::optional<std::string> PlantCanaries(RunOptions& opts, const std::string& traceFile);

// Fails the current test for every canary found in the run's output or in
// its trace file.
void ScanForCanaries(const ProcessResult& r, const std::optional<std::string>& traceFile);

}  // namespace testsupport
