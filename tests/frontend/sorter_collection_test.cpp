// Sorting texts: ascending by lower-case text, equal texts in source order.
#include <gtest/gtest.h>

#include "frontend/util/sorter.h"

namespace {

using Texts = std::vector<std::string>;

// The expected order after sorting input.
struct SortCase {
  Texts input, sorted;
};

// The lower-case fixture name makes the reported tests read sortCollection.Sorts.
class sortCollection : public ::testing::TestWithParam<SortCase> {};

TEST_P(sortCollection, Sorts) {
  Texts t = GetParam().input;
  Sorter::sortCollection(t);
  EXPECT_EQ(t, GetParam().sorted);
}

// The comparison lower-cases the texts, so A and a tie and keep their input order. Digits compare
// as text, so 10 comes before 2, and the empty text sorts first.
INSTANTIATE_TEST_SUITE_P(
    Cases, sortCollection,
    ::testing::Values(SortCase{{"b", "A", "a", "C"}, {"A", "a", "b", "C"}},
                      SortCase{{"a", "A", "b", "B", "a"}, {"a", "A", "a", "b", "B"}},  // stable
                      SortCase{{"1", "10", "2"}, {"1", "10", "2"}},                    // text order
                      SortCase{{"2", "10", "1"}, {"1", "10", "2"}},
                      SortCase{{}, {}}, SortCase{{"only"}, {"only"}},
                      SortCase{{"z", "y", "x", "w"}, {"w", "x", "y", "z"}},
                      SortCase{{"IMG_2.JPG", "img_10.jpg", "Img_1.jpg"}, {"Img_1.jpg", "img_10.jpg", "IMG_2.JPG"}},
                      SortCase{{"b", "", "a"}, {"", "a", "b"}}));

// The pointer overload does nothing with null and sorts the pointed-to vector otherwise.
TEST(SortCollectionPointer, NullIsLeftAlone) {
  Sorter::sortCollection(static_cast<std::vector<std::string>*>(nullptr));
  Texts t{"b", "a"};
  Sorter::sortCollection(&t);
  EXPECT_EQ(t, (Texts{"a", "b"}));
}

}  // namespace
