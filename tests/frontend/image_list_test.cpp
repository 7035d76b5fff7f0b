// The image list: typed rows with unique paths, positions from 0, rows
// exchanged whole, and every change announced to the view.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/batch/image_list.h"

namespace {

ImageList threeRows() {
  ImageList m;
  m.add({"/a.tif", 1, true, {100, 200, 0, 0, "5.6", "1/250", "50", "2024:05:01 10:30:00"}});
  m.add({"/b.tif", 2, false, {300, 400, -3, 7, "", "", "", ""}});
  m.add({"/c.tif", 3, true, {500, 600, 0, 0, "", "", "", ""}});
  return m;
}

std::vector<std::string> paths(const ImageList& m) {
  std::vector<std::string> p;
  for (const ImageRow& r : m.rows()) p.push_back(r.path);
  return p;
}

TEST(ImageList, SwapExchangesWholeRows) {
  ImageList m = threeRows();
  // Swapping moves the row's batchId, details and checked state together, and find follows the row
  // to its new position.
  EXPECT_TRUE(m.swapRows(0, 2));
  EXPECT_EQ(paths(m), (std::vector<std::string>{"/c.tif", "/b.tif", "/a.tif"}));
  EXPECT_EQ(m.row(0).batchId, 3);
  EXPECT_EQ(m.row(2).details.aperture, "5.6");
  EXPECT_TRUE(m.row(2).checked);
  EXPECT_EQ(m.find("/a.tif"), 2u);
}

TEST(ImageList, SwapOutsideTheListChangesNothing) {
  const size_t bad[][2] = {{0, 3}, {3, 0}, {3, 3}, {99, 1}};
  // Any position at or past count() is refused and leaves the order unchanged. Swapping a row with
  // itself succeeds.
  for (const auto& p : bad) {
    ImageList m = threeRows();
    EXPECT_FALSE(m.swapRows(p[0], p[1])) << p[0] << "," << p[1];
    EXPECT_EQ(paths(m), (std::vector<std::string>{"/a.tif", "/b.tif", "/c.tif"}));
  }
  ImageList m = threeRows();
  EXPECT_TRUE(m.swapRows(1, 1));
  EXPECT_EQ(paths(m), (std::vector<std::string>{"/a.tif", "/b.tif", "/c.tif"}));
}

TEST(ImageList, PathsAreUniqueAndPositionsCountFromZero) {
  ImageList m = threeRows();
  // A duplicate path is refused, so the count stays 3.
  EXPECT_FALSE(m.add({"/a.tif", 9, false, {}}));
  EXPECT_EQ(m.count(), 3u);
  EXPECT_EQ(m.row(0).path, "/a.tif");
  EXPECT_THROW(m.row(3), std::out_of_range);
  EXPECT_THROW(m.setChecked(3, true), std::out_of_range);
  EXPECT_THROW(m.setBatchId(3, 1), std::out_of_range);
  EXPECT_TRUE(m.remove(1));
  // After remove(1) only two rows remain, so position 2 is out of range. Later rows move down,
  // which puts "/c.tif" at 1.
  EXPECT_FALSE(m.remove(2));
  EXPECT_EQ(m.find("/c.tif"), 1u);
  EXPECT_FALSE(m.find("/b.tif").has_value());
}

TEST(ImageList, ColumnsShowTheRecord) {
  const ImageList m = threeRows();
  std::vector<std::string> shown;
  for (size_t c = 0; c < kImageColumnCount; ++c) shown.push_back(columnText(m.row(1), static_cast<ImageColumn>(c)));
  // The columns are path, batch id, the four numbers and the four detail strings, in that order.
  // Empty details show as "".
  EXPECT_EQ(shown, (std::vector<std::string>{"/b.tif", "2", "300", "400", "-3", "7", "", "", "", ""}));
}

TEST(ImageList, EveryChangeIsAnnouncedWithItsPosition) {
  ImageList m = threeRows();
  std::vector<std::pair<ListChange, size_t>> seen;
  m.onChange = [&](ListChange change, size_t position) { seen.emplace_back(change, position); };
  m.setBatchId(2, 7);
  m.setChecked(0, false);
  m.swapRows(0, 1);
  m.remove(0);
  using P = std::pair<ListChange, size_t>;
  // A swap announces each of its two rows. A removal sends a single Rows change with the first
  // position that moved.
  EXPECT_EQ(seen, (std::vector<P>{{ListChange::Row, 2}, {ListChange::Row, 0}, {ListChange::Row, 0},
                                  {ListChange::Row, 1}, {ListChange::Rows, 0}}));
}

}  // namespace
