// The options dialog's alignment choice: from the controls through the
// configuration to the engine command, and back from a stored file.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/config/engine_command.h"
#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/options_state.h"

namespace {

// One row of the alignment table: `align` is the dialog choice (0 off, 1 shift/rotation/scale, 2
// perspective), `expected` must appear in argv as whole elements in the listed order, and `absent`
// must appear nowhere.
struct AlignRow {
  const char* name;
  int align;
  bool crop;
  std::vector<std::string> expected;  // in this order
  std::vector<std::string> absent;
};

// With `align` 0 the crop flag is still stored and read back, but no option at all reaches the
// command.
const AlignRow kAlignRows[] = {
    {"off", 0, false, {}, {"--align", "--align=perspective", "--align-crop"}},
    {"offIgnoresTheCrop", 0, true, {}, {"--align", "--align=perspective", "--align-crop"}},
    {"shiftRotationScale", 1, false, {"--align"}, {"--align=perspective", "--align-crop"}},
    {"shiftRotationScaleCropped", 1, true, {"--align", "--align-crop"}, {"--align=perspective"}},
    {"perspective", 2, false, {"--align=perspective"}, {"--align", "--align-crop"}},
    {"perspectiveCropped", 2, true, {"--align=perspective", "--align-crop"}, {"--align"}},
};

class AlignRows : public ::testing::TestWithParam<AlignRow> {};

TEST_P(AlignRows, ControlsReachTheEngineCommand) {
  const AlignRow& row = GetParam();
  OrvaneConfig config;
  OptionsState s = stateFromConfig(config);
  s.alignImages = row.align;
  s.alignCrop = row.crop;
  // Whether the crop control is enabled depends only on alignment being on, never on the crop flag
  // itself.
  EXPECT_EQ(alignCropEnabled(s), row.align != 0);
  configFromState(s, config);
  // Both the preview and the final command are checked, since `preview` is a separate argument to
  // buildEngineCommandLine.
  for (const bool preview : {false, true}) {
    const EngineCommand cmd =
        buildEngineCommandLine(config, {"/p/a.tif", "/p/b.tif"}, preview, false, "/p/out.tif", {320, 240}, "/bin/orvane");
    // `at` is carried forward, so each expected option is searched only after the one before it.
    // For example, in perspectiveCropped "--align-crop" must follow "--align=perspective".
    auto at = cmd.argv.begin();
    for (const std::string& option : row.expected) {
      at = std::find(at, cmd.argv.end(), option);
      ASSERT_NE(at, cmd.argv.end()) << option << " in " << cmd.text;
    }
    // The whole argv is searched by exact element, so an absent "--align" is not matched by the
    // element "--align=perspective".
    for (const std::string& option : row.absent)
      EXPECT_EQ(std::find(cmd.argv.begin(), cmd.argv.end(), option), cmd.argv.end()) << option << " in " << cmd.text;
    // The options come before the images.
    if (!row.expected.empty()) {
      // Without the guard, rows with no expected options would compare npos against the image
      // position and fail. " --align" with its leading space matches the first alignment option in
      // the text.
      EXPECT_LT(cmd.text.find(" --align"), cmd.text.find("/p/a.tif")) << cmd.text;
    }
  }
  // And back: the dialog opens with the same choice.
  const OptionsState again = stateFromConfig(config);
  EXPECT_EQ(again.alignImages, row.align);
  EXPECT_EQ(again.alignCrop, row.crop);
}

// Each instance is named after the row's `name`, so a failure names the row.
INSTANTIATE_TEST_SUITE_P(Rows, AlignRows, ::testing::ValuesIn(kAlignRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlignOptions, AStoredValueOutsideTheChoicesIsClamped) {
  OrvaneConfig config;
  // Stored values outside 0..2 go to the nearest end: 7 gives 2 and -1 gives 0.
  config.alignImages = 7;
  EXPECT_EQ(stateFromConfig(config).alignImages, 2);
  config.alignImages = -1;
  EXPECT_EQ(stateFromConfig(config).alignImages, 0);
}

}  // namespace
