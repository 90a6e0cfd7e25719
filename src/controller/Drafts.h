#pragma once

#include <memory>
#include <string>
#include <vector>

#include "json/Json.h"

namespace mosaro {

// The presets with edits that are not kept: preset id -> the kept JSON of that preset, or {"new": true}
// for a preset never kept. In the order the drafts were made.
class Drafts {
 public:
  Drafts();
  ~Drafts();
  Drafts(const Drafts& other);
  Drafts& operator=(const Drafts& other);
  Drafts(Drafts&& other);
  Drafts& operator=(Drafts&& other);

  bool empty() const;
  std::size_t size() const;
  bool contains(const std::string& id) const;
  // True when the preset was never kept.
  bool isNew(const std::string& id) const;
  // The kept JSON of the preset; null when it has no draft or is new.
  const json::Json* kept(const std::string& id) const;
  std::vector<std::string> ids() const;

  void keep(const std::string& id, json::Json kept);
  void markNew(const std::string& id);
  // Room for `count` entries in all, so that adding many does not move the ones there.
  void reserve(std::size_t count);
  // True when there was one.
  bool erase(const std::string& id);
  void clear();

  // The object ConfigStore::save takes.
  const json::Json& toJson() const;

 private:
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace mosaro
