// Case-insensitive, stable sorting of a collection of texts.
#pragma once

#include <string>
#include <vector>

class Sorter {
 public:
  // Replaces ColVar by a new collection sorted ascending by the lower-case
  // texts, equal texts in their source order (b, A, a, C -> A, a, b, C;
  // "10" sorts before "2"). A missing (null) or empty collection is left alone.
  static void sortCollection(std::vector<std::string>& ColVar);
  static void sortCollection(std::vector<std::string>* ColVar);
};
