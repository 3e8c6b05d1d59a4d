/*
 * Runs the plug-in with canary secrets in its environment and fails the test when any canary shows
 * in its standard output, standard error or trace file. RunProcess plants the client credentials
 * and a trace path, runs the child, then scans; other executables, and runs with scanSecrets off,
 * go straight to RunChildProcess. Each canary is searched for as written, percent-encoded in both
 * cases of hex, and as the base64 and base64url characters that depend on it alone at each of
 * three byte offsets.
 */
#include "support/secret_scan.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace testsupport {
namespace canary {

namespace {

// The scan encodes on its own rather than through the product's helpers, so
// that a fault there cannot hide a leak.
std::string base64(const std::string& data, bool urlSafe) {
  // Unpadded: bits collects the input, and whenever six or more unread bits wait, the top six give
  // a character; unsigned overflow only drops bits already used. "Ma" gives T and W from its 16
  // bits, and the 4 left over, shifted up by 2, give E.
  const char* alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                 : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char c : data) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += alphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
  return out;
}

// The characters of base64(prefix + value + suffix) that depend on the
// value alone, for a prefix of `shift` bytes: whatever surrounds the value
// (a client id and a colon in a Basic-auth value, say), these appear.
std::string base64Core(const std::string& value, size_t shift, bool urlSafe) {
  // shift zero bytes stand for the prefix. The first kept character is the first whose six bits
  // all come from the value, at ceil(8 * shift / 6), and the last kept is the last complete one
  // inside it. With shift 1 and a 4-byte value, first is (8 + 5) / 6 = 2 and end is 40 / 6 = 6:
  // characters 2 to 5, because character 1 mixes two prefix bits and character 6 would mix in what
  // follows.
  std::string encoded = base64(std::string(shift, '\0') + value, urlSafe);
  size_t first = (8 * shift + 5) / 6;
  size_t end = 8 * (shift + value.size()) / 6;
  return encoded.substr(first, end - first);
}

std::string percentEncode(const std::string& value, bool upper) {
  const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (unsigned char c : value) {
    // Only letters, digits and - _ . ~ stay as they are; each other byte becomes %XX.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Header and claims are not secret: the signature is what the scan looks for under "access token",
// so both tokens below carry the same canary and differ only in exp.
std::string jwt(int64_t expiry) {
  return "Bearer " + base64(R"({"alg":"none","typ":"JWT"})", true) + "." +
         base64(R"({"iam_id":"nimbraid-e2e","exp":)" + std::to_string(expiry) + R"(,"iat":946684800})",
                true) +
         "." + kAccessSignature;
}

}  // namespace

const std::string kAccessToken = jwt(4102444800);
const std::string kExpiredAccessToken = jwt(978307200);

std::string TokenReply() {
  return R"({"access_token":")" + kRenewedAccessToken + R"(","refresh_token":")" + kRenewedRefreshToken +
         R"(","ims_user_id":118,"ims_token":")" + kIMSToken +
         R"(","token_type":"Bearer","expires_in":3600,"expiration":4102444800,"scope":"nimbra openid"})";
}

const std::vector<std::pair<std::string, std::string>>& All() {
  static const std::vector<std::pair<std::string, std::string>> all = {
      {"access token", kAccessSignature},
      {"refresh token", kRefreshToken},
      {"account ID", kAccountID},
      {"ingestion key", kIngestionKey},
      {"second ingestion key", kOtherIngestionKey},
      {"agent key", kAgentKey},
      {"client secret", kClientSecret},
      {"renewed access token", kRenewedAccessToken},
      {"renewed refresh token", kRenewedRefreshToken},
      {"IMS token", kIMSToken},
  };
  return all;
}

std::vector<std::string> Find(const std::string& text, const std::string& where) {
  std::vector<std::string> found;
  for (const auto& [name, value] : All()) {
    std::vector<std::pair<std::string, std::string>> forms = {
        {"plain", value},
        {"percent-encoded", percentEncode(value, true)},
        {"percent-encoded in lower case", percentEncode(value, false)},
    };
    for (size_t shift = 0; shift < 3; ++shift) {
      forms.push_back({"base64", base64Core(value, shift, false)});
      forms.push_back({"base64url", base64Core(value, shift, true)});
    }
    // Forms are tried in order and the first hit is reported, so each canary gives at most one
    // finding per text; the three shifts cover every alignment of the value in a base64 stream.
    for (const auto& [form, needle] : forms) {
      if (text.find(needle) != std::string::npos) {
        found.push_back(name + " (" + form + ") in " + where);
        break;
      }
    }
  }
  return found;
}

}  // namespace canary

std::optional<std::string> PlantCanaries(RunOptions& opts, const std::string& traceFile) {
  // try_emplace keeps a client id or secret the test set itself.
  opts.env.try_emplace("CKX_IAM_CLIENT_ID", canary::kClientID);
  opts.env.try_emplace("CKX_IAM_CLIENT_SECRET", canary::kClientSecret);
  // With neither trace variable set, the trace goes to the given file, which is then scanned.
  if (opts.env.count("NIMBRACLOUD_TRACE") == 0 && opts.env.count("VELMORA_TRACE") == 0) {
    opts.env["NIMBRACLOUD_TRACE"] = traceFile;
    return traceFile;
  }
  // A test that chose a trace file of its own gets that file scanned.
  for (const char* name : {"NIMBRACLOUD_TRACE", "VELMORA_TRACE"}) {
    auto it = opts.env.find(name);
    // A name removed (nullopt) or set empty is passed over. The first one set decides: a path
    // starting with '/' is scanned, and any other value means no trace is read.
    if (it == opts.env.end() || !it->second || it->second->empty()) continue;
    if (it->second->front() == '/') return *it->second;
    return std::nullopt;
  }
  return std::nullopt;
}

void ScanForCanaries(const ProcessResult& r, const std::optional<std::string>& traceFile) {
  std::vector<std::string> found = canary::Find(r.out, "standard output");
  for (std::string& f : canary::Find(r.err, "standard error")) found.push_back(std::move(f));
  // With no trace file the trace counts as empty.
  std::string trace = traceFile ? ReadFile(*traceFile) : std::string();
  for (std::string& f : canary::Find(trace, "the trace")) found.push_back(std::move(f));
  for (const std::string& f : found) {
    // Each finding is a separate non-fatal failure carrying all three texts.
    ADD_FAILURE() << "secret leaked: " << f << "\n--- standard output:\n"
                  << r.out << "\n--- standard error:\n"
                  << r.err << "\n--- trace:\n"
                  << trace;
  }
}

ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args,
                         const RunOptions& opts) {
  // The match on the executable is exact, by string.
  if (exe != PluginExecutable() || !opts.scanSecrets) return RunChildProcess(exe, args, opts);
  TempDir traceDir;
  // The canaries go into a copy, leaving the caller's options unchanged; traceDir stays in scope
  // until after the scan has read the trace.
  RunOptions planted = opts;
  std::optional<std::string> traceFile = PlantCanaries(planted, traceDir.Join("trace.log"));
  ProcessResult r = RunChildProcess(exe, args, planted);
  ScanForCanaries(r, traceFile);
  return r;
}

}  // namespace testsupport
