/*
 * Swaps two rows of a ListRowModel field by field: keys first through a placeholder key, then
 * text, sub-items and check state; swapListItems is the variant that always swaps the text.
 */
#include "frontend/util/list_item_swapper.h"

#include <exception>

#include "frontend/util/list_row_model.h"

bool ListItemSwapper::swapListItems(long a, long b, ListRowModel& lv) {
  return swapListItemsEx(a, b, lv, true);
}

bool ListItemSwapper::swapListItemsEx(long a, long b, ListRowModel& lv, bool swapText) {
  const long count = static_cast<long>(lv.count());
  // Rows are numbered from 1; 0, negatives and numbers past count give false.
  if (a <= 0 || b <= 0 || a > count || b > count) return false;
  const size_t pa = static_cast<size_t>(a), pb = static_cast<size_t>(b);
  const ListRow rowA = lv.row(pa);
  const ListRow rowB = lv.row(pb);
  const size_t n = rowA.subItems.size();
  // Checked first, so a failure leaves both rows as they were.
  if (rowB.subItems.size() < n) return false;
  // The placeholder must be free, since row b holds it briefly so that row a can take b's key
  // without two rows sharing it.
  if (a != b && lv.findKey(SWAP_PLACEHOLDER_KEY) != 0) return false;
  try {
    lv.setKey(pb, SWAP_PLACEHOLDER_KEY);
    lv.setKey(pa, rowB.key);
    lv.setKey(pb, rowA.key);
    if (swapText) {
      lv.setText(pa, rowB.text);
      lv.setText(pb, rowA.text);
    }
    for (size_t i = 1; i <= n; ++i) {
      lv.setSubItem(pa, i, rowB.subItems[i - 1]);
      lv.setSubItem(pb, i, rowA.subItems[i - 1]);
    }
    lv.setChecked(pa, rowB.checked);
    lv.setChecked(pb, rowA.checked);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
