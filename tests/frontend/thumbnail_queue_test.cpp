// The order in which the list's thumbnails are decoded: rows on screen
// first, a fixed number at once, each once, and rows that leave the list
// while their picture is decoded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/main_window/thumbnail_queue.h"

namespace {

// Ten distinct paths, /p/img0.jpg through /p/img9.jpg.
std::vector<std::string> names(int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back("/p/img" + std::to_string(i) + ".jpg");
  return paths;
}

TEST(ThumbnailQueue, RowsOnScreenComeFirstAndAtMostTheLimitLoads) {
  struct Case {
    const char* name;
    size_t limit;
    int first, last;  // on screen; -1: never told
    std::vector<int> expected;
  };
  // Expected entries are path indices. With rows 5 to 6 on screen and a limit of 3, both start
  // first, and list order fills the last slot with row 0. A screen of rows 8 to 20 is cut to 8 and
  // 9. The reversed pair 7, 4 reads as 4 to 7.
  const Case cases[] = {
      {"list order without a screen", 2, -1, -1, {0, 1}},
      {"the rows on screen", 3, 5, 6, {5, 6, 0}},
      {"screen beyond the list", 2, 8, 20, {8, 9}},
      {"reversed range", 2, 7, 4, {4, 5}},
      {"limit of one", 1, 3, 9, {3}},
  };
  for (const Case& c : cases) {
    ThumbnailQueue q(c.limit);
    const std::vector<std::string> paths = names(10);
    // setPaths returns removed paths that were still loading. A fresh queue has none.
    EXPECT_TRUE(q.setPaths(paths).empty());
    if (c.first >= 0) q.setVisibleRows(static_cast<size_t>(c.first), static_cast<size_t>(c.last));
    std::vector<std::string> expected;
    for (int i : c.expected) expected.push_back(paths[static_cast<size_t>(i)]);
    EXPECT_EQ(q.nextToLoad(), expected) << c.name;
    // Nothing has finished, so every slot is still taken.
    EXPECT_TRUE(q.nextToLoad().empty()) << c.name << ": the limit is reached";
    EXPECT_EQ(q.state(expected.front()), ThumbnailState::Loading) << c.name;
  }
}

TEST(ThumbnailQueue, EachPictureLoadsOnceUntilIdle) {
  ThumbnailQueue q(2);
  const std::vector<std::string> paths = names(5);
  q.setPaths(paths);
  std::vector<std::string> started;
  // The round cap stops the loop if idle never becomes true. Each round finishes what it started,
  // and paths[3] reports failure.
  for (int round = 0; round < 10 && !q.idle(); ++round) {
    const std::vector<std::string> next = q.nextToLoad();
    started.insert(started.end(), next.begin(), next.end());
    for (const std::string& p : next) q.loaded(p, p != paths[3]);
  }
  // Paths start in list order, each once. The failed one is not retried.
  EXPECT_EQ(started, paths);
  EXPECT_TRUE(q.idle());
  EXPECT_EQ(q.state(paths[0]), ThumbnailState::Ready);
  EXPECT_EQ(q.state(paths[3]), ThumbnailState::Failed);
  // The same rows again (a sort): nothing is decoded twice.
  q.setPaths({paths.rbegin(), paths.rend()});
  EXPECT_TRUE(q.nextToLoad().empty());
}

TEST(ThumbnailQueue, RowsRemovedWhileLoadingAreForgottenAndFreeTheirSlotWhenDone) {
  ThumbnailQueue q(1);
  q.setPaths({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
  ASSERT_EQ(q.nextToLoad(), (std::vector<std::string>{"/p/a.jpg"}));
  // The removed path comes back from setPaths and its state is dropped, but its slot stays
  // counted.
  EXPECT_EQ(q.setPaths({"/p/b.jpg", "/p/c.jpg"}), (std::vector<std::string>{"/p/a.jpg"}));
  EXPECT_FALSE(q.state("/p/a.jpg").has_value());
  // Still decoding: its slot stays taken.
  EXPECT_TRUE(q.nextToLoad().empty());
  EXPECT_FALSE(q.idle());
  // Finishing the forgotten path frees its slot without bringing its state back.
  q.loaded("/p/a.jpg", true);
  EXPECT_FALSE(q.state("/p/a.jpg").has_value());
  EXPECT_EQ(q.nextToLoad(), (std::vector<std::string>{"/p/b.jpg"}));
}

TEST(ThumbnailQueue, ARowAddedBackWhileLoadingIsNotStartedTwice) {
  ThumbnailQueue q(2);
  q.setPaths({"/p/a.jpg"});
  ASSERT_EQ(q.nextToLoad().size(), 1u);
  q.setPaths({});
  // Re-added while still decoding, a.jpg keeps Loading. With a limit of 2, only b.jpg takes the
  // free slot.
  q.setPaths({"/p/a.jpg", "/p/b.jpg"});
  EXPECT_EQ(q.state("/p/a.jpg"), ThumbnailState::Loading);
  EXPECT_EQ(q.nextToLoad(), (std::vector<std::string>{"/p/b.jpg"}));
  q.loaded("/p/a.jpg", true);
  EXPECT_EQ(q.state("/p/a.jpg"), ThumbnailState::Ready);
}

TEST(ThumbnailQueue, AnEmptyListIsIdle) {
  ThumbnailQueue q;
  EXPECT_TRUE(q.idle());
  q.setVisibleRows(0, 10);
  EXPECT_TRUE(q.nextToLoad().empty());
  // A finish for a path the queue never knew leaves it idle.
  q.loaded("/p/unknown.jpg", true);
  EXPECT_TRUE(q.idle());
}

}  // namespace
