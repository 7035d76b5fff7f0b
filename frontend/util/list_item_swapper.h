// Exchanging the contents of two rows of a list (moving images up and down).
#pragma once

#include <cstddef>

class ListRowModel;

class ListItemSwapper {
 public:
  // swapListItemsEx(a, b, lv, true).
  static bool swapListItems(long a, long b, ListRowModel& lv);
  // Exchanges keys (through a placeholder key, so keys stay unique at every
  // moment), the texts when swapText, the sub-item texts and the check
  // marks of rows a and b (1-based). False, with nothing changed, when a or
  // b is outside 1..count or row b has fewer sub-items than row a.
  static bool swapListItemsEx(long a, long b, ListRowModel& lv, bool swapText);
};

// Key a row holds for a moment while two rows exchange their keys.
inline constexpr const char* SWAP_PLACEHOLDER_KEY = "So that we dont have two identical keys at one instant";
