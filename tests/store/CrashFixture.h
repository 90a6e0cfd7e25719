#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "json/Json.h"
#include "json/Reader.h"
#include "model/MosaroConfig.h"

namespace mosaro::testing {

// Two configurations that a crashing writer saves in turn: large enough that a write takes a while, and
// told apart by every preset. The first carries drafts, the second none (so drafts.json comes and goes).
inline MosaroConfig crashConfig(int variant) {
  MosaroConfig config;
  config.gap = variant == 0 ? 10 : 20;
  const std::string prefix = variant == 0 ? "a" : "b";
  for (int i = 0; i < 120; ++i) {
    const std::string id = prefix + std::to_string(i);
    const json::Json value = json::parse(R"({"id":")" + id + R"(","name":"Пресет )" + id +
                                         R"(","root":{"type":"split","id":"s","axis":"row","children":[)"
                                         R"({"type":"zone","id":"z1","apps":["com.example.editor"]},)"
                                         R"({"type":"zone","id":"z2","apps":["com.example.term"]}]}})");
    config.layouts.push_back(Layout::fromJson(json::Reader(value)));
  }
  return config;
}

inline json::Json crashDrafts(int variant) {
  json::Json drafts = json::Json::object();
  if (variant == 0) {
    for (const char* id : {"a0", "a1", "a2"}) drafts[id] = json::parse(R"({"new": true})");
  }
  return drafts;
}

}  // namespace mosaro::testing
