#include "model/ObjectIdIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// The table against a map through runs of entering and erasing ids: ids that
// count up, that share their low bits, and negative ones, so that probes run
// over each other and erasing moves entries back across the table's end.
TEST(ObjectIdIndex, AgreesWithAMapThroughEnterAndErase) {
  struct Run {
    int32_t first, step, span;
  };
  const Run runs[] = {{1000, 1, 300}, {0, 1 << 20, 200}, {-5, 7, 50}, {INT32_MAX - 100, 1, 100}, {1, 16, 2000}};
  for (const Run& run : runs) {
    ObjectIdIndex index;
    std::map<int32_t, uint32_t> counts;
    std::mt19937 random(uint32_t(run.first) ^ uint32_t(run.step));
    for (int step = 0; step < 20000; ++step) {
      const int32_t id = int32_t(int64_t(run.first) + int64_t(run.step) * int64_t(random() % uint32_t(run.span)));
      if (random() % 3 != 0) {
        ObjectIdIndex::Holders& holders = index.Enter(id);
        ++holders.count;
        ++counts[id];
      } else if (ObjectIdIndex::Holders* holders = index.Find(id)) {
        ASSERT_EQ(counts.count(id), 1u) << id;
        if (--holders->count == 0) index.Erase(holders);
        if (--counts[id] == 0) counts.erase(id);
      } else {
        ASSERT_EQ(counts.count(id), 0u) << id;
      }
      ASSERT_EQ(index.Size(), counts.size());
    }
    for (int64_t k = 0; k < run.span; ++k) {
      const int32_t id = int32_t(int64_t(run.first) + int64_t(run.step) * k);
      const ObjectIdIndex::Holders* holders = index.Find(id);
      const auto it = counts.find(id);
      ASSERT_EQ(holders != nullptr, it != counts.end()) << id;
      if (holders) {
        EXPECT_EQ(holders->count, it->second);
        EXPECT_EQ(holders->id, id);
      }
    }
    index.Clear();
    EXPECT_TRUE(index.Empty());
    EXPECT_EQ(index.Find(run.first), nullptr);
  }
}

// Room reserved ahead keeps what was entered.
TEST(ObjectIdIndex, ReserveKeepsTheEntries) {
  ObjectIdIndex index;
  for (int32_t id = 1; id <= 100; ++id) index.Enter(id).count = 1;
  index.Reserve(100000);
  for (int32_t id = 1; id <= 100; ++id) ASSERT_NE(index.Find(id), nullptr) << id;
  EXPECT_EQ(index.Find(101), nullptr);
  EXPECT_EQ(index.Size(), 100u);
}

}  // namespace
