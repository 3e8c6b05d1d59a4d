// Micro-benchmarks of the pure functions that a request runs on the most
// data: masking a request dump, printing a table of wide characters, loading
// a message catalog, making usage lines, loading/saving the host file and
// the one pass over JSON text from outside.
// Built only on demand (target sv_micro_bench); scripts/bench runs it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_scan.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/prep.h"
#include "plugin/i18n/i18n.h"
#include "sdk/configuration/core_config.h"
#include "sdk/terminal/table.h"
#include "sdk/trace/sanitize.h"

namespace {

// A traced exchange of about 1 MiB: request head with credentials, then a
// JSON reply whose records carry keys and tokens among ordinary fields.
std::string requestDump() {
  std::string dump =
      "REQUEST: [2026-01-01T00:00:00Z]\n"
      "GET /global/v2/scrutor/logging/getConfigs?cluster=c1 HTTP/1.1\n"
      "Host: containers.cloud.nimbra.example\n"
      "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl\n"
      "X-Auth-Refresh-Token: refresh-0123456789abcdef\n"
      "Accept: application/json\n\n"
      "RESPONSE: [2026-01-01T00:00:01Z] Elapsed: 42ms\n"
      "HTTP/1.1 200 OK\nContent-Type: application/json\n\n[";
  for (int i = 0; dump.size() < (1u << 20); ++i) {
    dump += "{\"instanceName\":\"logdna-" + std::to_string(i) +
            "\",\"instanceId\":\"d9505600-cd14-4cd4-8096-a5a49895bc7d\",\"ingestionKey\":\"key-" +
            std::to_string(i) + "\",\"access_token\":\"tok\",\"privateEndpoint\":false},";
  }
  dump += "{}]\n";
  return dump;
}

void BM_SanitizeDump(benchmark::State& state) {
  const std::string dump = requestDump();
  for (auto _ : state) benchmark::DoNotOptimize(trace::Sanitize(dump));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dump.size()));
}
BENCHMARK(BM_SanitizeDump)->Unit(benchmark::kMillisecond);

void BM_TableWithCJK(benchmark::State& state) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 100; ++i) {
    rows.push_back({"日志实例-" + std::to_string(i), "d9505600-cd14-4cd4-8096-a5a49895bc7d", "ログ名前空間",
                    i % 2 ? "true" : "false"});
  }
  for (auto _ : state) {
    std::ostringstream out;
    terminal::PrintableTable table(out, {"实例名称", "实例标识", "代理名称空间", "专用端点"});
    for (const auto& row : rows) table.Add(row);
    table.Print();
    benchmark::DoNotOptimize(out.str());
  }
}
BENCHMARK(BM_TableWithCJK)->Unit(benchmark::kMicrosecond);

void BM_CatalogLoad(benchmark::State& state) {
  // Each load starts from a fresh process's state: nothing unpacked yet.
  for (auto _ : state) {
    i18n::ResetForTests();
    auto translate = i18n::initWithLocale("ja_JP");
    if (!translate.ok()) throw std::runtime_error(translate.error().Message());
    benchmark::DoNotOptimize(translate.value());
  }
}
BENCHMARK(BM_CatalogLoad)->Unit(benchmark::kMicrosecond);

void usageLines(const cli::Command& cmd, std::vector<std::string>& path, size_t& bytes) {
  if (cmd.Subcommands.empty()) {
    bytes += prep::usageLine(cmd, path).size();
    return;
  }
  path.push_back(cmd.Name);
  for (const cli::Command& sub : cmd.Subcommands) usageLines(sub, path, bytes);
  path.pop_back();
}

void BM_UsageLines(benchmark::State& state) {
  const std::vector<cli::Command> tree = registration::CLICommands();
  for (auto _ : state) {
    size_t bytes = 0;
    std::vector<std::string> path;
    for (const cli::Command& cmd : tree) usageLines(cmd, path, bytes);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_UsageLines)->Unit(benchmark::kMicrosecond);

// Loads the host file that a log-in leaves and writes new tokens into it.
void BM_HostFileLoadSave(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "sv-micro-bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "config.json").string();
  const std::string cfFile = (dir / "cf.json").string();
  auto fail = [](const base::Err& err) { throw std::runtime_error(err.Message()); };
  {
    auto seed = coreconfig::NewCoreConfigFromPath(file, cfFile, fail);
    seed->SetIAMEndpoint("https://iam.cloud.nimbra.example");
    seed->SetIAMTokens("Bearer " + std::string(900, 'a'), std::string(600, 'r'));
  }
  for (auto _ : state) {
    auto store = coreconfig::NewCoreConfigFromPath(file, cfFile, fail);
    benchmark::DoNotOptimize(store->IAMToken());
    store->SetIAMTokens("Bearer " + std::string(900, 'b'), std::string(600, 's'));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HostFileLoadSave)->Unit(benchmark::kMicrosecond);

// The one pass over outside JSON text, on host files of growing size: linear
// in the text (the fitted complexity), and a text that needs no repair is
// not copied; in the repaired one every string holds an invalid byte.
void BM_ScanJSONText(benchmark::State& state, bool repaired) {
  const std::string entry = repaired
                                ? "{\"name\": \"plugin \xff\", \"n\": -2.5e3, \"ok\": [true, null]},\n"
                                : "{\"name\": \"plugin \\\"x\\\"\", \"n\": -2.5e3, \"ok\": [true, null]},\n";
  std::string text = "{\"Locale\": \"de_DE\", \"X\": [\n";
  while (text.size() < static_cast<size_t>(state.range(0))) text += entry;
  text += "{}]}";
  for (auto _ : state) benchmark::DoNotOptimize(jsonscan::Scan(text, jsonscan::Scope::WholeText));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_ScanJSONText, clean, false)
    ->RangeMultiplier(8)
    ->Range(1 << 16, 1 << 22)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScanJSONText, repaired, true)
    ->RangeMultiplier(8)
    ->Range(1 << 16, 1 << 22)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
