// The grouping walk: images of similar exposure form groups, compared with
// the first image of their run, from the darkest to the brightest.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fusion/grouping.h"
#include "engine/fusion/image_list.h"
#include "tests/engine/image_test_support.h"

namespace {

// Builds a list sized exactly to the exposures and adds one input image per exposure, named by its
// position, so entry i holds exposures[i]; entries that no group claims are expected to read group
// 0.
ImageList listOf(const std::vector<double>& exposures) {
  ImageList list = createImageList(static_cast<int>(exposures.size()));
  for (size_t i = 0; i < exposures.size(); ++i) {
    addImage(list, "img" + std::to_string(i) + ".tif", KIND_INPUT, SCALE_FULL);
    list[static_cast<int>(i)].exposure = exposures[i];
  }
  return list;
}

// Reads the group ids back in list order, so every expectedIds below is written in list order, not
// exposure order.
std::vector<int> groupsOf(const ImageList& list) {
  std::vector<int> groups;
  for (const ImageEntry& e : list.entries) groups.push_back(e.group);
  return groups;
}

// expectedGroups is the count assignGroups returns; expectedIds holds one id per image in list
// order, with 0 for an image left alone.
struct GroupingCase {
  const char* label;
  std::vector<double> exposures;
  float threshold;
  int expectedGroups;
  std::vector<int> expectedIds;
};

class GroupingWalk : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(GroupingWalk, AssignsGroupsAsTheWalkFromDarkToBrightSays) {
  const GroupingCase& c = GetParam();
  ImageList list = listOf(c.exposures);
  // The last argument 0 keeps the walk quiet; the verbose output is checked separately in
  // AssignGroups.PrintsOneLinePerJoinWhenVerbose.
  EXPECT_EQ(assignGroups(list, c.threshold, 0), c.expectedGroups);
  EXPECT_EQ(groupsOf(list), c.expectedIds);
}

// Worked walks at threshold 0.33: in two_groups, 11/10 = 1.1 joins group 1, 100/11 fails, 110/100
// = 1.1 forms group 2 and 1000 stays alone; ids count up from 1 in walk order from the darkest
// run. In unsorted_list the walk starts at 40 (index 2), so 50 joins it and 200 keeps 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupingWalk,
    ::testing::Values(
        // 50 / 40 = 1.25: a pair; 200 matches nothing.
        GroupingCase{"pair_and_single", {40, 50, 200}, 0.33f, 1, {1, 1, 0}},
        // 130 joins 100; 140 is compared with 100 (ratio 1.4), not 130.
        GroupingCase{"compared_with_run_start", {100, 130, 140}, 0.33f, 1, {1, 1, 0}},
        // List order does not matter, only exposure order.
        GroupingCase{"unsorted_list", {200, 50, 40}, 0.33f, 1, {0, 1, 1}},
        GroupingCase{"five_nearly_equal", {100, 101, 102, 103, 104}, 0.33f, 1, {1, 1, 1, 1, 1}},
        GroupingCase{"all_different", {10, 100, 1000}, 0.33f, 0, {0, 0, 0}},
        GroupingCase{"two_groups", {10, 11, 100, 110, 1000}, 0.33f, 2, {1, 1, 2, 2, 0}},
        // Equal exposures count as similar; each group id is used once.
        GroupingCase{"equal_pairs", {60, 60, 300, 300}, 0.33f, 2, {1, 1, 2, 2}},
        // A threshold of 0 or below groups only zero exposures, and ends.
        GroupingCase{"zero_threshold", {50, 50, 0, 0, 70}, 0.0f, 1, {0, 0, 1, 1, 0}},
        GroupingCase{"negative_threshold", {50, 51}, -1.0f, 0, {0, 0}},
        GroupingCase{"single_image", {80}, 0.33f, 0, {0}}),
    [](const auto& info) { return std::string(info.param.label); });

// The pairs in both orders show the test is symmetric; 130/100 passes and 133.5/100 = 1.335 fails,
// so the cut for 0.33 lies between those two ratios.
TEST(Similarity, FollowsTheRatioOfTheLargerToTheSmaller) {
  EXPECT_TRUE(similarExposure(40, 50, 0.33f));
  EXPECT_TRUE(similarExposure(50, 40, 0.33f));
  EXPECT_TRUE(similarExposure(100, 130, 0.33f));
  EXPECT_FALSE(similarExposure(100, 140, 0.33f));
  EXPECT_FALSE(similarExposure(100, 133.5, 0.33f));
  EXPECT_TRUE(similarExposure(0, 0, 0.33f));
  EXPECT_FALSE(similarExposure(0, 1, 0.33f));  // infinite ratio
}

// Exposures 300, 100, 200, 100: a current index of -1 starts the walk at the darkest, an equal
// exposure not yet visited comes before any brighter one, and -1 comes back once every entry is
// visited.
TEST(NextByExposure, TakesTheNearestBrighterImageAndTheFirstOnTies) {
  ImageList list = listOf({300, 100, 200, 100});
  std::vector<bool> visited(4, false);
  EXPECT_EQ(nextByExposure(list, -1, visited), 1);  // darkest, first of the tie
  visited[1] = true;
  EXPECT_EQ(nextByExposure(list, 1, visited), 3);   // same exposure, not yet visited
  visited[3] = true;
  EXPECT_EQ(nextByExposure(list, 3, visited), 2);
  visited[2] = true;
  EXPECT_EQ(nextByExposure(list, 2, visited), 0);
  visited[0] = true;
  EXPECT_EQ(nextByExposure(list, 0, visited), -1);
}

// Index 1 (20) is not marked visited, yet its nonzero group makes the walk pass over it to 30.
TEST(NextByExposure, SkipsGroupedImages) {
  ImageList list = listOf({10, 20, 30});
  list[1].group = 1;
  std::vector<bool> visited(3, false);
  EXPECT_EQ(nextByExposure(list, 0, visited), 2);
}

// With 40, 45, 50 and 200, both 45/40 = 1.125 and 50/40 = 1.25 join the run started at 40, giving
// one line per joining image and none for the run start or for 200.
TEST(AssignGroups, PrintsOneLinePerJoinWhenVerbose) {
  ImageList list = listOf({40, 45, 50, 200});
  std::string out = capturedStdout([&] { assignGroups(list, 0.33f, 1); });
  EXPECT_EQ(out, "  Similar...assigning group ID 1\n  Similar...assigning group ID 1\n");
  ImageList quiet = listOf({40, 50});
  EXPECT_EQ(capturedStdout([&] { assignGroups(quiet, 0.33f, 0); }), "");
}

// An exposure stored as 800 prints as 12.50, i.e. 800 / 64. Each level adds to the last: 1 the
// exposure, 2 the group only where it is nonzero (b's 0 is left out), 3 the type and scale.
TEST(ImageListRecord, PrintsDetailByLevel) {
  ImageList list = createImageList(2);
  addImage(list, "/x/a.tif", KIND_INPUT, SCALE_FULL);
  addImage(list, "/x/b.tif", KIND_EXPOSURE_ADJUSTED, SCALE_SCALED);
  list[0].exposure = 64 * 12.5;
  list[0].group = 2;
  EXPECT_EQ(capturedStdout([&] { printImageList(list, 0); }), "  /x/a.tif\n  /x/b.tif\n");
  EXPECT_EQ(capturedStdout([&] { printImageList(list, 1); }),
            "  /x/a.tif, exposure=12.50\n  /x/b.tif, exposure=0.00\n");
  EXPECT_EQ(capturedStdout([&] { printImageList(list, 2); }),
            "  /x/a.tif, exposure=12.50, group 2\n  /x/b.tif, exposure=0.00\n");
  EXPECT_EQ(capturedStdout([&] { printImageList(list, 3); }),
            "  /x/a.tif, exposure=12.50, group 2, type: Input, scale: Full\n"
            "  /x/b.tif, exposure=0.00, type: Exposure adjusted, scale: Scaled\n");
  EXPECT_EQ(countGroup(list, 0), 1);
  EXPECT_EQ(countGroup(list, 2), 1);
}

// b starts empty, so the copied entry lands at b[0].
TEST(ImageListRecord, CopyKeepsEveryField) {
  ImageList a = createImageList(1);
  addImage(a, "a.tif", KIND_PREVIEW_CACHE, SCALE_SCALED);
  a[0].exposure = 7;
  a[0].group = 3;
  ImageList b = createImageList(1);
  copyImage(b, a, 0);
  EXPECT_EQ(b[0].name, "a.tif");
  EXPECT_EQ(b[0].exposure, 7);
  EXPECT_EQ(b[0].group, 3);
  EXPECT_EQ(b[0].kind, KIND_PREVIEW_CACHE);
  EXPECT_EQ(b[0].scale, SCALE_SCALED);
}

// The list holds exactly the count given to createImageList; a further add does not grow it but
// ends in a fatal error, as does copying from an index past the source's entries.
TEST(ImageListRecordDeath, AddingToAFullListIsFatal) {
  ImageList list = createImageList(1);
  addImage(list, "a.tif", KIND_INPUT, SCALE_FULL);
  EXPECT_ENGINE_ERROR(addImage(list, "b.tif", KIND_INPUT, SCALE_FULL), 1,
                     "Fatal Error: Error: Dest file index error");
  EXPECT_ENGINE_ERROR(copyImage(list, list, 5), 1, "Fatal Error: Error: Source file index error");
}

}  // namespace
