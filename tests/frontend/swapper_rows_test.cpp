// Exchanging two rows of the image list; keys stay unique at every moment.
#include <gtest/gtest.h>

#include "frontend/util/list_item_swapper.h"
#include "frontend/util/list_row_model.h"

namespace {

// Rows are numbered from 1. Each key matches its text, each row has three sub-items, and the check
// marks alternate.
ListRowModel threeRows() {
  ListRowModel m;
  m.add({"/a.tif", "/a.tif", {"100", "200", "1"}, true});
  m.add({"/b.tif", "/b.tif", {"300", "400", "2"}, false});
  m.add({"/c.tif", "/c.tif", {"500", "600", "3"}, true});
  return m;
}

TEST(Swapper, ExchangesEverything) {
  ListRowModel m = threeRows();
  // Swapping rows 1 and 3 moves key, text, sub-items and check mark together. Row 2 is untouched,
  // and findKey reports the new position.
  EXPECT_TRUE(ListItemSwapper::swapListItems(1, 3, m));
  EXPECT_EQ(m.row(1).key, "/c.tif");
  EXPECT_EQ(m.row(1).text, "/c.tif");
  EXPECT_EQ(m.row(1).subItems, (std::vector<std::string>{"500", "600", "3"}));
  EXPECT_EQ(m.row(3).key, "/a.tif");
  EXPECT_EQ(m.row(3).subItems[2], "1");
  EXPECT_EQ(m.row(2).key, "/b.tif");
  EXPECT_EQ(m.findKey("/a.tif"), 3u);
}

TEST(Swapper, CheckMarksTravelWithTheRows) {
  ListRowModel m = threeRows();
  // The order of the two positions does not matter. Row 2 was unchecked and row 1 checked.
  EXPECT_TRUE(ListItemSwapper::swapListItems(2, 1, m));
  EXPECT_FALSE(m.row(1).checked);
  EXPECT_TRUE(m.row(2).checked);
}

TEST(Swapper, WithoutTextKeepsTheTexts) {
  ListRowModel m = threeRows();
  // With false, the texts stay where they were while keys and sub-items move. Row 1 then pairs key
  // /b.tif with text /a.tif.
  EXPECT_TRUE(ListItemSwapper::swapListItemsEx(1, 2, m, false));
  EXPECT_EQ(m.row(1).key, "/b.tif");
  EXPECT_EQ(m.row(1).text, "/a.tif");
  EXPECT_EQ(m.row(1).subItems[0], "300");
}

TEST(Swapper, WithItselfChangesNothing) {
  ListRowModel m = threeRows();
  const ListRowModel before = m;
  // A row swapped with itself reports success and keeps every field.
  EXPECT_TRUE(ListItemSwapper::swapListItems(2, 2, m));
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.row(i).key, before.row(i).key);
    EXPECT_EQ(m.row(i).subItems, before.row(i).subItems);
    EXPECT_EQ(m.row(i).checked, before.row(i).checked);
  }
}

TEST(Swapper, PositionsOutsideTheListChangeNothing) {
  // Position 0, negatives, and positions past the third row are all outside. Each pair gets a
  // fresh model so that one refusal cannot hide changes from another.
  const long bad[][2] = {{0, 1}, {1, 0}, {-1, 2}, {1, 4}, {4, 4}};
  for (const auto& p : bad) {
    ListRowModel m = threeRows();
    EXPECT_FALSE(ListItemSwapper::swapListItems(p[0], p[1], m)) << p[0] << "," << p[1];
    EXPECT_EQ(m.row(1).key, "/a.tif");
    EXPECT_EQ(m.row(3).key, "/c.tif");
  }
  ListRowModel empty;
  // In an empty list even position 1 is outside.
  EXPECT_FALSE(ListItemSwapper::swapListItems(1, 1, empty));
}

TEST(Swapper, ShorterRowRefusedWithoutChange) {
  ListRowModel m;
  m.add({"k1", "t1", {"a", "b"}, true});
  m.add({"k2", "t2", {"c"}, false});
  // The first row has more sub-items than the second, so the swap is refused.
  EXPECT_FALSE(ListItemSwapper::swapListItems(1, 2, m));
  EXPECT_EQ(m.row(1).key, "k1");
  EXPECT_EQ(m.row(2).key, "k2");
  // Reversed, the longer row keeps its extra sub-item b at index 1, and the shorter row takes only
  // a.
  EXPECT_TRUE(ListItemSwapper::swapListItems(2, 1, m));  // row a has the fewer sub-items
  EXPECT_EQ(m.row(1).subItems, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(m.row(2).subItems, (std::vector<std::string>{"a"}));
}

TEST(Swapper, PlaceholderKeyInUseIsRefused) {
  ListRowModel m = threeRows();
  // This key is already used by a row of the list, so the swap is refused and rows 1 and 2 stay as
  // they were.
  m.add({SWAP_PLACEHOLDER_KEY, "x", {"", "", ""}, false});
  EXPECT_FALSE(ListItemSwapper::swapListItems(1, 2, m));
  EXPECT_EQ(m.row(1).key, "/a.tif");
  EXPECT_EQ(m.row(2).key, "/b.tif");
}

TEST(RowModel, KeysAreUnique) {
  ListRowModel m = threeRows();
  // add reports a duplicate key with false and does not grow the list.
  EXPECT_FALSE(m.add({"/a.tif", "dup", {}, false}));
  EXPECT_EQ(m.count(), 3u);
  // setKey throws when another row holds the key, but not when the row sets its own key.
  EXPECT_THROW(m.setKey(1, "/b.tif"), std::invalid_argument);
  EXPECT_NO_THROW(m.setKey(1, "/a.tif"));
  EXPECT_THROW(m.row(0), std::out_of_range);
  EXPECT_THROW(m.row(4), std::out_of_range);
  // Removing row 2 moves /c.tif up to position 2, so position 3 no longer exists. findKey returns
  // 0 for a missing key.
  EXPECT_TRUE(m.remove(2));
  EXPECT_FALSE(m.remove(3));
  EXPECT_EQ(m.findKey("/c.tif"), 2u);
  EXPECT_EQ(m.findKey("/b.tif"), 0u);
  // Setting sub-item 5 grows that row's sub-items to five entries.
  m.setSubItem(1, 5, "five");
  EXPECT_EQ(m.row(1).subItems.size(), 5u);
}

}  // namespace
