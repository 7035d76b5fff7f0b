// Level files are deleted on a thread of their own: every queued file is
// gone once the wait returns, and a process that ends meanwhile (also a
// forked one, which has no deleting thread) still leaves none behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/run_temp_files.h"
#include "engine/base/temp_file_deleter.h"

#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

std::vector<std::string> makeRegisteredFiles(const TempDir& dir, const std::string& stem, int count) {
  std::vector<std::string> paths;
  for (int k = 0; k < count; ++k) {
    paths.push_back(dir.file(stem + std::to_string(k) + ".tif"));
    testsupport::writeFile(paths.back(), std::string(4096, 'x'));
    registerTempFile(paths.back());
  }
  return paths;
}

TEST(TempFileDeleter, QueuedFilesAreGoneOnceTheWaitReturns) {
  TempDir dir;
  for (int round = 0; round < 3; ++round) {
    deleteTempFilesLater(makeRegisteredFiles(dir, "level" + std::to_string(round) + "_", 40));
    waitForTempFileDeletions();
    EXPECT_TRUE(testsupport::listDir(dir.path()).empty()) << round;
  }
  waitForTempFileDeletions();  // nothing queued: returns at once
}

// Runs in a forked child, after the parent's deleting thread has started
// (the test above): the child must neither hang nor leave a file.
TEST(TempFileDeleterDeathTest, ExitAfterQueueingLeavesNoFile) {
  TempDir dir;
  deleteTempFilesLater({});  // makes sure this process has a deleting thread
  waitForTempFileDeletions();
  EXPECT_EXIT(
      {
        const std::vector<std::string> kept = makeRegisteredFiles(dir, "late", 200);
        deleteTempFilesLater(kept);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(testsupport::listDir(dir.path()).empty());
}

}  // namespace
