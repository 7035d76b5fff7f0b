// Fatal errors, tracked allocation, decimal parsing, path helpers and
// timing lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "engine/base/elapsed.h"
#include "engine/base/fatal_error.h"
#include "engine/base/parse_decimal.h"
#include "engine/base/path_utils.h"
#include "engine/base/tracked_alloc.h"

#include "tests/engine/image_test_support.h"

// The allocation-failure test needs malloc to fail instead of the
// sanitizer stopping the program on an oversized request.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// The message goes to standard output with status 1. A "%s" in it is printed literally.
TEST(FatalError, IsPrintedOnStandardOutputAndEndsWithOne) {
  EXPECT_ENGINE_ERROR(fatalError("Cannot open file"), 1, "^Fatal Error: Cannot open file\n$");
  // The message is text, never a format.
  EXPECT_ENGINE_ERROR(fatalError("100%s done"), 1, "Fatal Error: 100%s done\n");
}

// Each trace line is "Mem", a counter, "alloc" or "free", an address, and for alloc the size. Each
// free names the address of its alloc, and allocs and frees each number consecutively.
TEST(TrackedAlloc, TracesAllocationsAndReleasesWhenAsked) {
  ScopedTraces trace(false, true);
  void* first = nullptr;
  void* second = nullptr;
  std::string out = capturedStdout([&] {
    first = trackedAlloc(100);
    second = trackedCalloc(24);
    trackedFree(first);
    trackedFree(second);
  });
  using Fields = std::vector<std::string>;
  const std::vector<std::string> lines = linesOf(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  const Fields a1 = traceFields(lines[0]), a2 = traceFields(lines[1]);
  const Fields f1 = traceFields(lines[2]), f2 = traceFields(lines[3]);
  EXPECT_EQ(a1, (Fields{"Mem", a1[1], "alloc", a1[3], "100"}));
  EXPECT_EQ(a2, (Fields{"Mem", a2[1], "alloc", a2[3], "24"}));
  EXPECT_EQ(f1, (Fields{"Mem", f1[1], "free", a1[3]}));  // the address allocated is freed
  EXPECT_EQ(f2, (Fields{"Mem", f2[1], "free", a2[3]}));
  EXPECT_EQ(std::stoi(a2[1]), std::stoi(a1[1]) + 1);  // counters advance by one
  EXPECT_EQ(std::stoi(f2[1]), std::stoi(f1[1]) + 1);
}

// With traces off nothing is printed. trackedCalloc returns 4096 zeroed bytes, and a zero-byte
// request returns something trackedFree accepts.
TEST(TrackedAlloc, SilentWithoutTraceAndCallocZeroes) {
  std::string out = capturedStdout([] {
    auto* block = static_cast<uint8_t*>(trackedCalloc(4096));
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
    trackedFree(block);
    trackedFree(trackedAlloc(0));  // a zero-byte request is still a block
  });
  EXPECT_EQ(out, "");
}

// 2^50 is 1125899906842624 bytes. The sanitizer option above lets malloc fail so the engine's own
// message is seen.
TEST(TrackedAlloc, ExhaustionIsFatal) {
  const size_t huge = size_t{1} << 50;
  EXPECT_ENGINE_ERROR(trackedAlloc(huge), 1,
                     "Error allocating 1125899906842624 bytes of memory\n"
                     "Fatal Error: Insufficient memory available to continue\n");
}

// Comma and point both separate decimals, and parsing stops at a second separator, so "2,5,7"
// gives 2.5. A leading space is skipped, trailing text is ignored, exponents work, and text
// without digits or a null pointer gives 0.
TEST(ParseDecimal, AcceptsCommaOrPointAsDecimalSeparator) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{"1,5", 1.5f},   {"1.5", 1.5f},    {"-0,25", -0.25f}, {"2,5,7", 2.5f},
                        {" 3", 3.0f},    {"abc", 0.0f},    {"", 0.0f},        {",5", 0.5f},
                        {"7x", 7.0f},    {"1e2", 100.0f},  {"0,1", 0.1f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(parseDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(parseDecimal(nullptr), 0.0f);
}

// A backslash is a file name character: a base name never holds a '/'
// (temporary names made from it would leave the private folder).
TEST(PathHelpers, BaseNameSplitsAtSlashOnly) {
  // Only the part after the last '/' is kept, so a name ending in '/' gives "". baseNameNoExt cuts
  // only the last extension and ignores dots in folder names.
  EXPECT_EQ(baseName("C:\\photos\\set/img.tif"), "img.tif");
  EXPECT_EQ(baseName("Photos\\Trip/x.jpg"), "x.jpg");
  EXPECT_EQ(baseName("Photos\\Trip\\x.jpg"), "Photos\\Trip\\x.jpg");
  EXPECT_EQ(baseName("/home/me/photos/img.tif"), "img.tif");
  EXPECT_EQ(baseName("img.tif"), "img.tif");
  EXPECT_EQ(baseName("dir/"), "");
  EXPECT_EQ(baseNameNoExt("/home/me/a.b/photo.final.jpg"), "photo.final");
  EXPECT_EQ(baseNameNoExt("/home/me/a.b/photo"), "photo");
}

// cutExtension drops everything from the last dot, so ".hidden" becomes empty. dotToUnderscore
// changes only the last dot.
TEST(PathHelpers, ExtensionRules) {
  EXPECT_EQ(cutExtension("a.b.c"), "a.b");
  EXPECT_EQ(cutExtension("noext"), "noext");
  EXPECT_EQ(cutExtension(".hidden"), "");
  EXPECT_EQ(dotToUnderscore("a.b.c"), "a.b_c");
  EXPECT_EQ(dotToUnderscore("noext"), "noext");
}

// Ticks are milliseconds, so 1000 to 3500 is 2.50 seconds, printed with two decimals. Nothing is
// printed unless timing is on.
TEST(PrintElapsed, PrintsSecondsOnlyWithShowTimes) {
  EXPECT_EQ(capturedStdout([] { printElapsed("Read image", 1000, 3500); }), "");
  ScopedTraces times(true, false);
  EXPECT_EQ(capturedStdout([] { printElapsed("Read image", 1000, 3500); }),
            "Read image:  Elapsed time=2.50 secs\n");
}

// The upper bound is loose so a slow or busy machine still passes, while a clock in other units
// would fail.
TEST(ClockTicks, CountsMilliseconds) {
  long start = clockTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  long elapsed = clockTicks() - start;
  EXPECT_GE(elapsed, 30);
  EXPECT_LT(elapsed, 30000);
}

}  // namespace
