#include "frontend/util/sorter.h"

namespace {
std::string lowerCase(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}
}  // namespace

void Sorter::sortCollection(std::vector<std::string>& ColVar) {
  if (ColVar.empty()) return;
  // Insertion from the back: a new item goes before the placed items that
  // are greater, after the equal ones, which keeps equal texts in order.
  std::vector<std::string> sorted;
  std::vector<std::string> sortedLower;
  sorted.reserve(ColVar.size());
  sortedLower.reserve(ColVar.size());
  for (const std::string& item : ColVar) {
    std::string lower = lowerCase(item);
    size_t pos = sorted.size();
    while (pos > 0 && sortedLower[pos - 1] > lower) --pos;
    sorted.insert(sorted.begin() + static_cast<long>(pos), item);
    sortedLower.insert(sortedLower.begin() + static_cast<long>(pos), lower);
  }
  ColVar = std::move(sorted);
}

void Sorter::sortCollection(std::vector<std::string>* ColVar) {
  if (ColVar) sortCollection(*ColVar);
}
