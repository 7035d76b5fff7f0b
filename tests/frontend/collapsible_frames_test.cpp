// The collapsible frames of the options dialog: which collapse for a
// preset and a page height, and how they stack.
#include <gtest/gtest.h>

#include "frontend/options_dialog/collapsible_frames.h"
#include "frontend/options_dialog/options_state.h"

namespace {

// Curve 300, focus 200, levels 250, noise 260 high; caption bars 28.
FrameColumn column() {
  FrameColumn c;
  c.top = 8;
  c.spacing = 4;
  c.collapsedHeight = 28;
  c.expandedHeights = {300, 200, 250, 260};
  return c;
}

struct ArrangeCase {
  const char* name;
  int preset;
  int pageHeight;
  FrameFlags collapsed;  // curve, focus, levels, noise
};

const ArrangeCase kCases[] = {
    {"AutoTallPage", PRESET_AUTO, 2000, {false, false, false, false}},
    {"ExposureTallPage", PRESET_EXPOSURE, 2000, {false, true, false, false}},
    {"CustomTallPage", PRESET_CUSTOM, 2000, {false, true, false, false}},
    {"FocusTallPage", PRESET_FOCUS, 2000, {true, false, false, false}},
    // 8+300+4+28+4+250+4+260+4 = 862 needs a page of 958; 600+4 needs 671.
    {"ExposureNoiseGivesWayFirst", PRESET_EXPOSURE, 900, {false, true, false, true}},
    {"ExposureThenLevels", PRESET_EXPOSURE, 650, {false, true, true, true}},
    {"ExposureLowPageCollapsesAll", PRESET_EXPOSURE, 100, {true, true, true, true}},
    {"AutoNoiseFirst", PRESET_AUTO, 1100, {false, false, false, true}},
};

class Arrange : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(Arrange, CollapsesLowerFramesFirst) {
  const ArrangeCase& c = GetParam();
  EXPECT_EQ(arrangeCollapsibleFrames(c.preset, column(), c.pageHeight), c.collapsed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Arrange, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameStack, TopsFollowTheHeights) {
  const FrameColumn c = column();
  EXPECT_EQ(frameTops(c, {false, false, false, false}), (FrameSizes{8, 312, 516, 770}));
  // Collapsing a frame moves every frame under it up at once.
  EXPECT_EQ(frameTops(c, {false, true, false, false}), (FrameSizes{8, 312, 344, 598}));
  EXPECT_EQ(frameHeights(c, {true, false, true, false}), (FrameSizes{28, 200, 28, 260}));
}

}  // namespace
