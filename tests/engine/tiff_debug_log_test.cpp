// The TIFF debug log named by TIFFCUT. One test, because the log file is
// looked up until it is first found and then kept for the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <vector>


#include "engine/imaging/pixel.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::pathExists;
using testsupport::TempDir;

// "-- hh:mm:ss.mmm --> " in front of every line.
bool hasTimeStamp(const std::string& line) {
  const std::string shape = "-- 99:99:99.999 --> ";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
      return false;
  return true;
}

TEST(TiffDebugLog, WrittenOnlyWhenTiffcutIsSet) {
  TempDir dir;
  const std::string log = dir.file("tiff.log");
  const std::string image = dir.file("image.tif");
  std::vector<uint8_t> pixels(3 * 2 * 4, 7);

  unsetenv("TIFFCUT");
  writeRawImage(image, pixels.data(), 3, 2, 4, TiffWriteSettings{});
  EXPECT_FALSE(pathExists(log));
  EXPECT_EQ(testsupport::listDir(dir.path()).size(), 1u);

  // A log that cannot be opened is reported and the line dropped. The log
  // is looked for once per process: the child tries the bad path, the
  // test goes on without it.
  EXPECT_EXIT_OUTPUT(
      {
        setenv("TIFFCUT", "/nonexistent/folder/tiff.log", 1);
        tiffDebugLog("hello");
        std::fflush(stdout);
        std::_Exit(3);
      },
      3, "^Cannot open debug output file: /nonexistent/folder/tiff.log$");

  setenv("TIFFCUT", log.c_str(), 1);
  writeRawImage(image, pixels.data(), 3, 2, 4, TiffWriteSettings{});
  std::vector<uint8_t> back(pixels.size());
  readTiffImage(image, back.data(), nullptr, nullptr);
  const std::string missing = dir.file("missing.tif");
  EXPECT_ENGINE_ERROR(openTrackedTiff(missing, "r"), 1, "Cannot open TIFF file for r");
  unsetenv("TIFFCUT");  // the path found first stays in use
  tiffDebugLog("after %d", 42);

  const std::vector<std::string> lines = linesOf(testsupport::readFile(log));
  const std::vector<std::string> messages = {"Opening (w): " + image, "setTiffSamplesPerPixel: 4",
                                             "Setting dimensions: 3x2", "Opening (r): " + image,
                                             "Opening (r): " + missing, "after 42"};
  ASSERT_EQ(lines.size(), messages.size()) << testsupport::readFile(log);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(hasTimeStamp(lines[i])) << lines[i];
    EXPECT_EQ(lines[i].substr(std::min<size_t>(lines[i].size(), 20)), messages[i]);
  }
}

}  // namespace
