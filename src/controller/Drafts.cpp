/*
 * Keeps the drafts as one JSON object in insertion order, with an index from id to position beside
 * it, so that a lookup needs no scan and toJson hands out the object as it is. Lookups go through
 * Entries::find, which rebuilds the index if an erase has made it stale. markNew is a keep with a
 * fixed marker, which isNew recognises and kept hides.
 */
#include "controller/Drafts.h"

#include <nlohmann/json.hpp>

#include <unordered_map>
#include <utility>

namespace mosaro {

// The entries as the JSON object that is saved, with the position of each id beside it, so that a
// start with many drafts stays linear.
struct Drafts::Entries {
  json::Json object = json::Json::object();
  std::unordered_map<std::string, std::size_t> positions;
  bool indexed = true;  // false after an erase moved the positions

  // Gives the object's underlying container, whose members can be reached by position.
  json::Json::object_t::Container& members() { return object.get_ref<json::Json::object_t&>(); }

  // The entry of `id`, or null.
  json::Json* find(const std::string& id) {
    if (!indexed) {
      positions.clear();
      positions.reserve(members().size());
      for (std::size_t i = 0; i < members().size(); ++i) positions.emplace(members()[i].first, i);
      indexed = true;
    }
    const auto found = positions.find(id);
    return found == positions.end() ? nullptr : &members()[found->second].second;
  }
};

Drafts::Drafts() : entries_(std::make_unique<Entries>()) {}
Drafts::~Drafts() = default;
// The index holds positions, not pointers, so a plain copy of the entries stays valid.
Drafts::Drafts(const Drafts& other) : entries_(std::make_unique<Entries>(*other.entries_)) {}
Drafts& Drafts::operator=(const Drafts& other) {
  *entries_ = *other.entries_;
  return *this;
}
// The moved-from tracker stays usable and empty.
Drafts::Drafts(Drafts&& other) : entries_(std::exchange(other.entries_, std::make_unique<Entries>())) {}
// After the swap the other tracker holds the old entries of this one, and clearing it leaves it
// empty but usable.
Drafts& Drafts::operator=(Drafts&& other) {
  std::swap(entries_, other.entries_);
  other.clear();
  return *this;
}

bool Drafts::empty() const { return entries_->object.empty(); }
std::size_t Drafts::size() const { return entries_->object.size(); }
bool Drafts::contains(const std::string& id) const { return entries_->find(id) != nullptr; }

bool Drafts::isNew(const std::string& id) const {
  const json::Json* entry = entries_->find(id);
  if (!entry || !entry->is_object()) return false;
  const auto mark = entry->find("new");
  return mark != entry->end() && mark->is_boolean() && mark->get<bool>();
}

// A new preset's entry is only the marker, which must not be taken for a stored preset.
const json::Json* Drafts::kept(const std::string& id) const {
  if (isNew(id)) return nullptr;
  return entries_->find(id);
}

std::vector<std::string> Drafts::ids() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (const auto& [id, entry] : entries_->members()) out.push_back(id);
  return out;
}

void Drafts::keep(const std::string& id, json::Json kept) {
  // An existing id keeps its place in the order. This lookup also brings a stale index up to date,
  // which the emplace below relies on.
  if (json::Json* entry = entries_->find(id)) {
    *entry = std::move(kept);
    return;
  }
  json::addNewMember(entries_->object, id, std::move(kept));
  entries_->positions.emplace(id, entries_->members().size() - 1);
}

void Drafts::markNew(const std::string& id) {
  static const json::Json kNewMark = json::Json{{"new", true}};
  keep(id, kNewMark);
}

void Drafts::reserve(std::size_t count) {
  entries_->members().reserve(count);
  entries_->positions.reserve(count);
}

bool Drafts::erase(const std::string& id) {
  if (!entries_->find(id)) return false;
  entries_->object.erase(id);
  // Every entry after the erased one has moved up by one, so the index is rebuilt at the next
  // lookup; several erases in a row cost one rebuild.
  entries_->indexed = false;
  return true;
}

void Drafts::clear() {
  entries_->object = json::Json::object();
  entries_->positions.clear();
  entries_->indexed = true;
}

const json::Json& Drafts::toJson() const { return entries_->object; }

}  // namespace mosaro
