// The main list's check marks after OK in the options dialog.
#include <gtest/gtest.h>

#include "frontend/config/orvane_config.h"
#include "frontend/main_window/list_check_sync.h"
#include "frontend/batch/image_list.h"

namespace {

TEST(ListCheckSync, RowsFollowTheUseFlags) {
  ImageList list;
  for (const char* key : {"/a.tif", "/b.tif", "/c.tif", "/other.tif"}) list.add({key, 1, true, {}});
  list.setChecked(2, false);
  OrvaneConfig config;
  // useInPreview 0 clears a mark, while both -1 and 1 set one. /gone.tif has no row and is
  // skipped.
  for (auto [name, use] : {std::pair{"/a.tif", 0}, {"/b.tif", -1}, {"/c.tif", 1}, {"/gone.tif", 0}}) {
    ImageFile f;
    f.filename = name;
    f.useInPreview = use;
    config.imageFiles.push_back(f);
  }
  // Only a (checked to unchecked) and c (unchecked to checked) change. b is already checked, so
  // two notifications are expected.
  int changes = 0;
  list.onChange = [&](ListChange, size_t) { ++changes; };
  syncListCheckMarks(config, list);
  EXPECT_FALSE(list.row(0).checked);
  EXPECT_TRUE(list.row(1).checked);
  EXPECT_TRUE(list.row(2).checked);
  EXPECT_TRUE(list.row(3).checked) << "not in the batch: left alone";
  EXPECT_EQ(changes, 2) << "only rows whose mark changes are touched";
}

}  // namespace
