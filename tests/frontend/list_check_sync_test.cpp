// The main list's check marks after OK in the options dialog.
#include <gtest/gtest.h>

#include "frontend/model/orvane_config.h"
#include "frontend/process/list_check_sync.h"
#include "frontend/util/list_row_model.h"

namespace {

TEST(ListCheckSync, RowsFollowTheUseFlags) {
  ListRowModel list;
  for (const char* key : {"/a.tif", "/b.tif", "/c.tif", "/other.tif"}) list.add({key, key, {}, true});
  list.setChecked(3, false);
  OrvaneConfig config;
  for (auto [name, use] : {std::pair{"/a.tif", 0}, {"/b.tif", -1}, {"/c.tif", 1}, {"/gone.tif", 0}}) {
    ImageFile f;
    f.filename = name;
    f.bUse = use;
    config.imageFiles.push_back(f);
  }
  int changes = 0;
  list.onChange = [&](ListChange, size_t) { ++changes; };
  syncListCheckMarks(config, list);
  EXPECT_FALSE(list.row(1).checked);
  EXPECT_TRUE(list.row(2).checked);
  EXPECT_TRUE(list.row(3).checked);
  EXPECT_TRUE(list.row(4).checked) << "not in the batch: left alone";
  EXPECT_EQ(changes, 2) << "only rows whose mark changes are touched";
}

}  // namespace
