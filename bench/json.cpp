// Writing and reading a configuration-sized JSON text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "json/Json.h"

namespace {

using mosaro::json::Json;

Json sampleConfig() {
  Json layouts = Json::array();
  for (int i = 0; i < 40; ++i) {
    Json zone = {{"id", "zone" + std::to_string(i)}, {"weight", mosaro::json::jd(1.5)}, {"apps", {"com.example.a"}}};
    layouts.push_back({{"id", std::to_string(i)}, {"name", "Пресет " + std::to_string(i)}, {"root", zone}});
  }
  return {{"layouts", layouts}};
}

void DumpIndented(benchmark::State& state) {
  const Json config = sampleConfig();
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::dumpIndented(config));
}
BENCHMARK(DumpIndented);

void Parse(benchmark::State& state) {
  const std::string text = mosaro::json::dumpIndented(sampleConfig());
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::parse(text));
}
BENCHMARK(Parse);

}  // namespace
