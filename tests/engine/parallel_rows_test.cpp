// Work split over cores: the row ranges cover every row once, and the
// pyramid filters give the same pixels as the direct form on images large
// enough to be split.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/fatal_error.h"
#include "engine/base/parallel_rows.h"
#include "engine/imaging/pyramid_filters.h"

#include "tests/engine/pyramid_reference.h"

namespace {

using Image = std::vector<WorkPixel>;

TEST(ForRowRanges, CoversEveryRowOnceInConsecutiveRanges) {
  for (int rows : {0, 1, 2, 3, 7, 1000, 4001}) {
    for (size_t units : {size_t{1}, size_t{100000}}) {
      std::vector<int> seen(static_cast<size_t>(rows), 0);
      std::mutex lock;
      std::vector<std::pair<int, int>> ranges;
      forRowRanges(rows, units, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) ++seen[static_cast<size_t>(y)];
        std::lock_guard<std::mutex> guard(lock);
        ranges.emplace_back(begin, end);
      });
      for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[static_cast<size_t>(y)], 1) << rows << " " << y;
      for (const auto& [begin, end] : ranges) EXPECT_LT(begin, end);
      if (units == 1 && rows > 0) {
        EXPECT_EQ(ranges.size(), 1u) << "a small job stays in one range";
      }
    }
  }
}

// Counts how often every row of a large job is visited.
std::vector<int> visitLargeJob(int rows) {
  std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
  forRowRanges(rows, 100000, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) ++seen[static_cast<size_t>(y)];
  });
  return std::vector<int>(seen.begin(), seen.end());
}

// An error in any part, on a helper or on the calling thread, reaches the
// caller once every part has ended; the pool serves the next job as usual.
TEST(ForRowRanges, AnErrorInAnyPartReachesTheCallerAndThePoolGoesOn) {
  constexpr int kRows = 400;
  for (int failingRow : {0, kRows / 2, kRows - 1}) {
    SCOPED_TRACE(failingRow);
    std::atomic<int> running{0};
    try {
      forRowRanges(kRows, 100000, [&](int begin, int end) {
        ++running;
        for (int y = begin; y < end; ++y)
          if (y == failingRow) {
            --running;
            fatalError("row " + std::to_string(y));
          }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
      });
      ADD_FAILURE() << "no error arrived";
    } catch (const EngineError& error) {
      EXPECT_EQ(std::string(error.what()), "row " + std::to_string(failingRow));
      EXPECT_EQ(error.status(), 1);
      EXPECT_EQ(running.load(), 0) << "a part still ran when the error arrived";
    }
    EXPECT_EQ(visitLargeJob(kRows), std::vector<int>(kRows, 1));
  }
}

// Every part fails: one error arrives (the others are dropped), also from
// a job nested in a range, whose parts run on threads of their own.
TEST(ForRowRanges, OneOfSeveralErrorsArrivesAlsoFromANestedJob) {
  EXPECT_THROW(forRowRanges(400, 100000, [](int begin, int) { throw rowReadError(begin); }),
               EngineError);
  std::atomic<int> arrived{0};
  forRowRanges(8, 100000, [&](int, int) {
    try {
      forRowRanges(300, 100000, [](int begin, int) { fatalError("inner " + std::to_string(begin)); });
    } catch (const EngineError& error) {
      if (std::string(error.what()).rfind("inner ", 0) == 0) ++arrived;
    }
  });
  EXPECT_EQ(arrived.load(), rowRangeThreads() <= 8 ? rowRangeThreads() : 1);
  EXPECT_EQ(visitLargeJob(1000), std::vector<int>(1000, 1));
}

TEST(ForRowRanges, CallsFromInsideARangeAndFromOtherThreadsAreServed) {
  std::atomic<int> innerFailures{0};
  forRowRanges(8, 100000, [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      if (visitLargeJob(50 + y) != std::vector<int>(static_cast<size_t>(50 + y), 1)) ++innerFailures;
  });
  EXPECT_EQ(innerFailures.load(), 0);

  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        if (visitLargeJob(10 + t + i % 7) != std::vector<int>(static_cast<size_t>(10 + t + i % 7), 1))
          ++failures;
    });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(failures.load(), 0);
}

// A child forked after the helpers started has none of them; its jobs must
// still finish (a hang here ends the child by the alarm).
TEST(ForRowRanges, WorksInAForkedChild) {
  ASSERT_EQ(visitLargeJob(100), std::vector<int>(100, 1));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    _exit(visitLargeJob(333) == std::vector<int>(333, 1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

Image randomImage(int w, int h, double holes, std::mt19937& rng) {
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::bernoulli_distribution hole(holes);
  Image img(static_cast<size_t>(w) * h);
  for (WorkPixel& p : img) {
    p.r = static_cast<int16_t>(value(rng));
    p.g = static_cast<int16_t>(value(rng));
    p.b = static_cast<int16_t>(value(rng));
    p.a = hole(rng) ? 0 : ALPHA_OPAQUE;
  }
  return img;
}

bool same(const Image& a, const Image& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
  return true;
}

struct Size {
  int w, h;
};
// Large enough to be split; odd and even sizes.
const Size kLarge[] = {{613, 421}, {400, 330}, {1024, 65}};

TEST(SplitFilters, ReduceAndExpandMatchTheDirectFormOnLargeImages) {
  std::mt19937 rng(5);
  for (const Size s : kLarge)
    for (bool wrap : {false, true})
      for (double holes : {0.0, 0.4}) {
        const Image src = randomImage(s.w, s.h, holes, rng);
        const LevelDims d = levelSize(s.w, s.h, 1);
        Image fast(static_cast<size_t>(d.width) * d.height), direct(fast.size());
        reduceLevel(src.data(), s.w, s.h, fast.data(), wrap);
        reference::reduceLevel(src.data(), s.w, s.h, direct.data(), wrap);
        ASSERT_TRUE(same(fast, direct)) << s.w << "x" << s.h << " reduce wrap " << wrap;
        for (int op : {PIXELS_ADD, PIXELS_SUBTRACT}) {
          Image fine = randomImage(s.w, s.h, holes / 2, rng), reference = fine;
          expandLevel(fast.data(), s.w, s.h, fine.data(), op, wrap);
          reference::expandLevel(fast.data(), s.w, s.h, reference.data(), op, wrap);
          ASSERT_TRUE(same(fine, reference)) << s.w << "x" << s.h << " expand op " << op;
        }
      }
}

}  // namespace
