// The TIFF debug log named by TIFFCUT. One test, because the log file is
// looked up until it is first found and then kept for the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/image/image_utils.h"
#include "engine/image/tiff_io.h"
#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::pathExists;
using testsupport::TempDir;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TiffDebugLog, WrittenOnlyWhenTiffcutIsSet) {
  ParamsGuard guard;
  TempDir dir;
  const std::string log = dir.file("tiff.log");
  const std::string image = dir.file("image.tif");
  std::vector<uint8_t> pixels(3 * 2 * 4, 7);

  unsetenv("TIFFCUT");
  writeRawImage(image, pixels.data(), 3, 2, 4);
  EXPECT_FALSE(pathExists(log));
  EXPECT_EQ(testsupport::listDir(dir.path()).size(), 1u);

  // A log that cannot be opened is reported and the line dropped.
  EXPECT_EXIT_OUTPUT(
      {
        setenv("TIFFCUT", "/nonexistent/folder/tiff.log", 1);
        tiffDebugLog("hello");
        std::fflush(stdout);
        std::_Exit(3);
      },
      3, "^Cannot open debug output file: /nonexistent/folder/tiff.log$");

  setenv("TIFFCUT", log.c_str(), 1);
  writeRawImage(image, pixels.data(), 3, 2, 4);
  std::vector<uint8_t> back(pixels.size());
  readTiffImage(image, back.data(), nullptr, nullptr);
  const std::string missing = dir.file("missing.tif");
  EXPECT_EXIT_OUTPUT(openTrackedTiff(missing, "r"), 1, "Fatal error");
  unsetenv("TIFFCUT");  // the path found first stays in use
  tiffDebugLog("after %d", 42);

  const std::vector<std::string> lines = linesOf(testsupport::readFile(log));
  const std::vector<std::string> messages = {"Opening (w): " + image, "setTiffSamplesPerPixel: 4",
                                             "Setting dimensions: 3x2", "Opening (r): " + image,
                                             "Opening (r): " + missing, "after 42"};
  ASSERT_EQ(lines.size(), messages.size()) << testsupport::readFile(log);
  const std::regex stamp("-- [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} --> (.*)");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
    EXPECT_EQ(m[1], messages[i]);
  }
}

}  // namespace
