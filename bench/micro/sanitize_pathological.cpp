// Masking of 16 MiB texts built to make a regular-expression engine work
// hard: long runs of partial matches of each masking pattern, one line with
// no line break, a line start full of header prefixes, long JSON strings of
// escapes and quotes, long base64 runs. Each must finish well inside a
// second; time that grows faster than the text shows up as a row far above
// the others. scripts/bench builds and runs it (target sv_bench_sanitize).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/trace/sanitize.h"

namespace {

constexpr size_t kSize = size_t{16} << 20;

// `unit` repeated to the size, with `head` before it and `tail` after.
std::string repeat(const std::string& head, const std::string& unit, const std::string& tail = "") {
  std::string s = head;
  s.reserve(kSize + tail.size() + unit.size());
  while (s.size() < kSize) s += unit;
  return s + tail;
}

std::string base64Run() {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve(kSize);
  for (size_t i = 0; s.size() < kSize; ++i) s += alphabet[(i * 7 + i / 64) % 64];
  return s;
}

struct Input {
  const char* name;
  std::function<std::string()> make;
};

const std::vector<Input>& inputs() {
  static const std::vector<Input> all = {
      {"one line of printable text", [] { return repeat("", "abcdefghij KLMNOPQRST 0123456789 "); }},
      {"Authorization prefixes on one line", [] { return repeat("", "Authorization: "); }},
      {"Authorization lines", [] { return repeat("", "Authorization: Bearer x\r\n"); }},
      {"partial header names", [] { return repeat("", "\nAuthorizatio\nX-Aut"); }},
      {"X-Auth names without a blank", [] { return repeat("", "\nX-Auth-Token:"); }},
      {"token words without equals", [] { return repeat("", "tokenpasswordapikeypasscode"); }},
      {"token values without ampersand", [] { return repeat("", "token=a"); }},
      {"token values with ampersands", [] { return repeat("", "token=a&"); }},
      {"quotes", [] { return repeat("", "\""); }},
      {"open JSON keys", [] { return repeat("", "\"token"); }},
      {"JSON keys without a value", [] { return repeat("", "\"token\":"); }},
      {"JSON key before blanks", [] { return repeat("\"token\"", " "); }},
      {"JSON key and colon before blanks", [] { return repeat("\"token\":", " "); }},
      {"JSON value of escapes", [] { return repeat("{\"password\": \"", "\\\"", "\"}"); }},
      {"JSON value without its quote", [] { return repeat("{\"password\": \"", "a\\\\"); }},
      {"JSON values without commas", [] { return repeat("", "\"token\":\"v\" "); }},
      {"JSON members", [] { return repeat("{", "\"access_token\":\"v\",", "\"x\":1}"); }},
      {"nested JSON strings", [] { return repeat("", "{\"token\":\"{\\\"token\\\":\\\""); }},
      {"JSON values that are keys", [] { return repeat("", "\"token\":\"token\":"); }},
      {"JSON values that name a key", [] { return repeat("", "\"token\": \"token\", "); }},
      {"stray quotes before keys", [] { return repeat("", "\"a token, \"access_token\": \"x\""); }},
      {"base64 run", [] { return base64Run(); }},
      {"bearer token of base64", [] { return "Authorization: Bearer " + base64Run(); }},
  };
  return all;
}

void sanitize(benchmark::State& state, const Input& input) {
  std::string text = input.make();
  for (auto _ : state) benchmark::DoNotOptimize(trace::Sanitize(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // Compile the patterns before the first measurement.
  trace::Sanitize("Authorization: x");
  for (const Input& input : inputs()) {
    benchmark::RegisterBenchmark(input.name, sanitize, input)->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
