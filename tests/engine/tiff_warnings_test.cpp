// libtiff's warnings are silenced for the whole run; its errors are not.
#include <gtest/gtest.h>

#include <vector>

#include "engine/io/tiff_io.h"

#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

TEST(SilenceTiffWarnings, WarningsGoErrorsStay) {
  testsupport::TempDir dir;
  std::vector<uint8_t> pixels(4 * 4 * 3, 1);
  TiffWriteSettings settings;
  settings.compression = TIFF_COMPRESSION_DEFLATE_OLD;  // libtiff warns about the old code

  ::testing::internal::CaptureStderr();
  writeRawImage(dir.file("loud.tif"), pixels.data(), 4, 4, 3, settings);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Deflate"), std::string::npos);

  silenceTiffWarnings();
  ::testing::internal::CaptureStderr();
  writeRawImage(dir.file("quiet.tif"), pixels.data(), 4, 4, 3, settings);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // An error still reaches standard error before the run ends.
  ::testing::internal::CaptureStderr();
  EXPECT_ENGINE_ERROR(openTrackedTiff(dir.file("missing.tif"), "r"), 1, "Cannot open TIFF file");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.tif: No such file"),
            std::string::npos);
}

}  // namespace
