// Writing and reading JSON texts: a configuration-sized one, and large objects and arrays read in their
// order against nlohmann's unordered parse (the goal: within 3x of it).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "json/Json.h"
#include "json/Reader.h"
#include "model/MosaroConfig.h"

namespace {

using mosaro::json::Json;

// Times the project's own JSON reader and writer, alone and together with the conversion to and
// from MosaroConfig. The inputs are built before the timed loops, so building them costs nothing
// in the results. Each Unordered benchmark reads the same text as its partner through
// nlohmann::json; a pair can be compared only while both keep the same builder and the same
// arguments.
Json sampleConfig() {
  Json layouts = Json::array();
  for (int i = 0; i < 40; ++i) {
    Json zone = {{"id", "zone" + std::to_string(i)}, {"weight", mosaro::json::jd(1.5)}, {"apps", {"com.example.a"}}};
    layouts.push_back({{"id", std::to_string(i)}, {"name", "Пресет " + std::to_string(i)}, {"root", zone}});
  }
  return {{"layouts", layouts}};
}

// {"com.example.app0": [400.0, 300.0], ...}: learned sizes of `count` applications.
std::string objectText(std::int64_t count) {
  std::string text = "{";
  // The keys are distinct but do not come sorted: app10 follows app9, yet sorts before app2. A
  // count of 0 gives "{}", which LoadConfig relies on.
  for (std::int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"com.example.app" + std::to_string(i) + "\":[400.0,300.0]";
  }
  return text + "}";
}

// ["com.example.app0", ...]: `count` application names.
std::string arrayText(std::int64_t count) {
  std::string text = "[";
  // A comma precedes each element but the first, as JSON allows none at the end; a count of 0
  // gives "[]".
  for (std::int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"com.example.app" + std::to_string(i) + "\"";
  }
  return text + "]";
}

void DumpIndented(benchmark::State& state) {
  const Json config = sampleConfig();
  // The result is destroyed within the iteration, so the time includes freeing it.
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::dumpIndented(config));
}
BENCHMARK(DumpIndented);

void Parse(benchmark::State& state) {
  // The input comes from the project's own writer, so a change to its layout also changes what is
  // parsed here.
  const std::string text = mosaro::json::dumpIndented(sampleConfig());
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::parse(text));
}
BENCHMARK(Parse);

void ParseObject(benchmark::State& state) {
  const std::string text = objectText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::parse(text));
}
BENCHMARK(ParseObject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ParseObjectUnordered(benchmark::State& state) {
  const std::string text = objectText(state.range(0));
  // nlohmann::json keeps an object's members sorted by key, so the order of the text is lost; that
  // is the difference ParseObject is measured against.
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(ParseObjectUnordered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ParseArray(benchmark::State& state) {
  const std::string text = arrayText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::parse(text));
}
BENCHMARK(ParseArray)->Arg(2000000)->Unit(benchmark::kMillisecond);

void ParseArrayUnordered(benchmark::State& state) {
  const std::string text = arrayText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(ParseArrayUnordered)->Arg(2000000)->Unit(benchmark::kMillisecond);

// The whole read of config.json's text: parse, then decode into the ordered maps and sets.
void LoadConfig(benchmark::State& state) {
  // Each pair of arguments leaves one part empty: {100000, 0} loads only sizes, with
  // "usageExcluded":[], and {0, 2000000} only names, with "minSizes":{}. The map and the set are
  // thus timed apart.
  const std::string text = "{\"minSizes\":" + objectText(state.range(0)) +
                           ",\"usageExcluded\":" + arrayText(state.range(1)) + "}";
  for (auto _ : state) {
    const Json value = mosaro::json::parse(text);
    benchmark::DoNotOptimize(mosaro::MosaroConfig::fromJson(mosaro::json::Reader(value)));
  }
}
BENCHMARK(LoadConfig)->Args({100000, 0})->Args({0, 2000000})->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The whole write of config.json's text from a configuration holding `count` learned sizes.
void SaveConfig(benchmark::State& state) {
  const std::string text = "{\"minSizes\":" + objectText(state.range(0)) + "}";
  // The parsed temporary lives until the end of this statement, so the Reader can use it
  // throughout fromJson.
  const mosaro::MosaroConfig config = mosaro::MosaroConfig::fromJson(mosaro::json::Reader(mosaro::json::parse(text)));
  // Building the JSON tree is timed along with writing it out, since a save needs both.
  for (auto _ : state) benchmark::DoNotOptimize(mosaro::json::dumpIndented(config.toJson()));
}
BENCHMARK(SaveConfig)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
