#include "controller/Drafts.h"

#include <nlohmann/json.hpp>

namespace mosaro {

Drafts::Drafts() : entries_(std::make_unique<json::Json>(json::Json::object())) {}
Drafts::~Drafts() = default;
Drafts::Drafts(const Drafts& other) : entries_(std::make_unique<json::Json>(*other.entries_)) {}
Drafts& Drafts::operator=(const Drafts& other) {
  *entries_ = *other.entries_;
  return *this;
}

bool Drafts::empty() const { return entries_->empty(); }
std::size_t Drafts::size() const { return entries_->size(); }
bool Drafts::contains(const std::string& id) const { return entries_->contains(id); }

bool Drafts::isNew(const std::string& id) const {
  const auto found = entries_->find(id);
  if (found == entries_->end() || !found->is_object()) return false;
  const auto mark = found->find("new");
  return mark != found->end() && mark->is_boolean() && mark->get<bool>();
}

const json::Json* Drafts::kept(const std::string& id) const {
  const auto found = entries_->find(id);
  if (found == entries_->end() || isNew(id)) return nullptr;
  return &*found;
}

std::vector<std::string> Drafts::ids() const {
  std::vector<std::string> out;
  for (const auto& [id, entry] : entries_->items()) out.push_back(id);
  return out;
}

void Drafts::keep(const std::string& id, json::Json kept) { (*entries_)[id] = std::move(kept); }

void Drafts::markNew(const std::string& id) { (*entries_)[id] = json::Json{{"new", true}}; }

bool Drafts::erase(const std::string& id) { return entries_->erase(id) > 0; }

void Drafts::clear() { *entries_ = json::Json::object(); }

const json::Json& Drafts::toJson() const { return *entries_; }

}  // namespace mosaro
