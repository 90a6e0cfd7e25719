#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/Concat.h"
#include "model/OrderedMap.h"
#include "model/OrderedSet.h"

namespace mosaro {
namespace {

// The same operations on the containers and on plain vectors searched in order, across the size where
// the containers start keeping an index: every answer and the final order must agree.
TEST(OrderedContainers, AgreeWithAPlainListAcrossTheIndexedSize) {
  std::mt19937 random(17);
  OrderedMap<int> map;
  OrderedSet<std::string> set;
  std::vector<std::pair<std::string, int>> mapModel;
  std::vector<std::string> setModel;
  const auto mapAt = [&](const std::string& key) {
    return std::find_if(mapModel.begin(), mapModel.end(), [&](const auto& e) { return e.first == key; });
  };
  for (int step = 0; step < 4000; ++step) {
    // Few keys at first, so the sizes go up and down through the threshold; more keys later.
    const int keys = step < 2000 ? 14 : 60;
    const std::string key = text::concat("k", std::to_string(random() % keys));
    const int action = static_cast<int>(random() % 3);
    SCOPED_TRACE(std::to_string(step) + " " + key);
    if (action < 2) {
      map.set(key, step);
      if (auto it = mapAt(key); it != mapModel.end()) it->second = step;
      else mapModel.emplace_back(key, step);
      const bool added = std::find(setModel.begin(), setModel.end(), key) == setModel.end();
      if (added) setModel.push_back(key);
      ASSERT_EQ(set.insert(key), added);
    } else {
      const bool present = mapAt(key) != mapModel.end();
      ASSERT_EQ(map.erase(key), present);
      if (present) mapModel.erase(mapAt(key));
      ASSERT_EQ(set.erase(key), std::erase(setModel, key) > 0);
    }
    const std::string probe = text::concat("k", std::to_string(random() % keys));
    const auto it = mapAt(probe);
    ASSERT_EQ(map.contains(probe), it != mapModel.end());
    if (it != mapModel.end()) {
      ASSERT_EQ(*map.find(probe), it->second);
    }
    ASSERT_EQ(set.contains(probe), std::find(setModel.begin(), setModel.end(), probe) != setModel.end());
    ASSERT_EQ(map.size(), mapModel.size());
    ASSERT_TRUE(std::equal(map.begin(), map.end(), mapModel.begin(), mapModel.end()));
    ASSERT_TRUE(std::equal(set.begin(), set.end(), setModel.begin(), setModel.end()));
  }

  OrderedMap<int> copy = map;
  EXPECT_EQ(copy, map);
  ASSERT_TRUE(copy.erase(copy.begin()->first));
  EXPECT_FALSE(copy == map);
  copy.clear();
  EXPECT_FALSE(copy.contains(map.begin()->first));
  copy.set("one", 1);
  EXPECT_EQ(*copy.find("one"), 1);
}

}  // namespace
}  // namespace mosaro
