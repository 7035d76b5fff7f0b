// The preview's parts without a window: file names and their counter, the
// history, the viewer's scroll arithmetic, the histogram and the reading of
// the engine's report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/options_dialog/histogram.h"
#include "frontend/config/orvane_config.h"
#include "frontend/options_dialog/preview_history.h"
#include "frontend/options_dialog/viewer_scroll.h"
#include "frontend/engine_client/engine_report.h"
#include "frontend/options_dialog/preview_files.h"
#include "tests/frontend/hook_capture.h"

namespace {

// advance() is called 101 times. The names show that the first value is 01, the 99th call gives 99
// and the 100th gives 00, so one cycle is 100 names.
TEST(PreviewFiles, CounterRunsFrom01To99ThenWrapsTo00) {
  PreviewCounter counter;
  std::vector<std::string> names;
  // The folder prefix is joined directly to a fixed stem and a two-digit, zero-padded counter
  // value.
  for (int i = 0; i < 101; ++i) names.push_back(previewFileName("/t/", counter.advance()));
  EXPECT_EQ(names[0], "/t/Orvane Pro_preview_01.jpg");
  EXPECT_EQ(names[8], "/t/Orvane Pro_preview_09.jpg");
  EXPECT_EQ(names[98], "/t/Orvane Pro_preview_99.jpg");
  EXPECT_EQ(names[99], "/t/Orvane Pro_preview_00.jpg");
  EXPECT_EQ(names[100], names[0]);  // the 101st preview reuses the first name
}

// The counter is shared by the whole process, so the test reads the current value rather than
// assuming a start. It expects the same wrap from 99 to 0 as above.
TEST(PreviewFiles, TheProgramHasOneCounter) {
  const int before = programPreviewCounter().value();
  programPreviewCounter().advance();
  EXPECT_EQ(programPreviewCounter().value(), before > 98 ? 0 : before + 1);
}

// History entries are told apart only by imageName in these tests.
std::shared_ptr<OrvaneConfig> entry(const std::string& name, float gamma = 2.2f) {
  auto c = std::make_shared<OrvaneConfig>();
  c->imageName = name;
  c->gamma = gamma;
  return c;
}

// A shownNumber of 0 means nothing is shown. With no entries, previous() and next() have nowhere
// to move and return nullptr.
TEST(PreviewHistoryTest, StartsEmptyWithBothButtonsOff) {
  PreviewHistory h;
  EXPECT_EQ(h.shownNumber(), 0);
  EXPECT_FALSE(h.canGoBack());
  EXPECT_FALSE(h.canGoForward());
  EXPECT_EQ(h.previous(), nullptr);
  EXPECT_EQ(h.next(), nullptr);
  EXPECT_FALSE(h.shownPictureIsOwn());
}

// shownNumber counts from 1 and points at the last added entry. previous() and next() move first
// and then return the entry they moved to. At either end they return nullptr and stay where they
// are.
TEST(PreviewHistoryTest, StepsBackAndForwardWithinTheEntries) {
  PreviewHistory h;
  for (const char* n : {"p1", "p2", "p3"}) h.add(entry(n));
  EXPECT_EQ(h.shownNumber(), 3);
  EXPECT_TRUE(h.canGoBack());
  EXPECT_FALSE(h.canGoForward());
  EXPECT_EQ(h.next(), nullptr);
  EXPECT_EQ(h.previous()->imageName, "p2");
  EXPECT_EQ(h.previous()->imageName, "p1");
  EXPECT_EQ(h.previous(), nullptr);  // stays on the first
  EXPECT_EQ(h.shownNumber(), 1);
  EXPECT_FALSE(h.canGoBack());
  EXPECT_TRUE(h.canGoForward());
  EXPECT_EQ(h.next()->imageName, "p2");
}

TEST(PreviewHistoryTest, OneEntryEnablesNeitherButton) {
  PreviewHistory h;
  h.add(entry("p1"));
  EXPECT_FALSE(h.canGoBack());
  EXPECT_FALSE(h.canGoForward());
}

// Trace: four entries, showing 4. Two steps back show 2. Adding p5 removes entries 4 and 3 and
// appends p5 as number 3. The log lines check both removals and the pointer after the add, not
// their order.
TEST(PreviewHistoryTest, ANewPreviewAfterSteppingBackDropsTheLaterEntries) {
  DebugLogCapture log;
  PreviewHistory h;
  for (const char* n : {"p1", "p2", "p3", "p4"}) h.add(entry(n));
  h.previous();
  h.previous();
  h.add(entry("p5"));
  ASSERT_EQ(h.count(), 3);
  EXPECT_EQ(h.shownNumber(), 3);
  EXPECT_EQ(h.entry(0).imageName, "p1");
  EXPECT_EQ(h.entry(1).imageName, "p2");
  EXPECT_EQ(h.entry(2).imageName, "p5");
  EXPECT_TRUE(log.has("Removing config: 4"));
  EXPECT_TRUE(log.has("Removing config: 3"));
  EXPECT_TRUE(log.has("Adding config: p5, ptr=3"));
}

// An entry stops being its own once a later entry has the same imageName, because that later
// preview overwrote the file. Entries 3 and 2 pass; entry 1 shares p01 with entry 3 and fails.
TEST(PreviewHistoryTest, AnEntryWhosePictureWasWrittenAgainIsNoLongerItsOwn) {
  PreviewHistory h;
  h.add(entry("p01"));
  h.add(entry("p02"));
  h.add(entry("p01"));  // the counter came round to the first name again
  EXPECT_TRUE(h.shownPictureIsOwn());
  h.previous();
  EXPECT_TRUE(h.shownPictureIsOwn());
  h.previous();
  EXPECT_FALSE(h.shownPictureIsOwn());
}

// dump() writes a single log line: a header "shown/count", then each entry numbered from 1,
// separated by CRLF.
TEST(PreviewHistoryTest, DumpWritesPointerAndEveryEntry) {
  DebugLogCapture log;
  PreviewHistory h;
  h.add(entry("p1"));
  h.add(entry("p2"));
  h.previous();
  h.dump();
  ASSERT_FALSE(log.lines.empty());
  const std::string& text = log.lines.back();
  // rfind with position 0 can only match at the start, so this is a starts-with check.
  EXPECT_EQ(text.rfind("History Pointer: 1/2\r\n1: ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n2: "), std::string::npos);
}

// View size, picture size, the expected top-left corner of the picture inside the view, and the
// expected settings of both bars.
struct ScrollCase {
  int viewW, viewH, picW, picH;
  int left, top;
  ScrollBarSetting h, v;
};

// Left and top are (view − picture) / 2 when the picture fits, e.g. (400 − 200) / 2 = 100, and
// minus the bar's value when it scrolls, e.g. −200 for value 200. The expected bar figures fit
// maximum = picture − view, page step = maximum / 3 and single step = maximum / 60, each truncated
// and at least 1, and value = maximum / 2 with halves rounded to even: 400 gives 133, 6 and 200,
// and 3 gives 1, 1 and 2.
TEST(ViewerScroll, ScrollSetFigures) {
  const ScrollBarSetting off{};
  const ScrollCase cases[] = {
      // smaller in both directions: centred, both bars off
      {400, 300, 200, 100, 100, 100, off, off},
      // same size: nothing to scroll
      {400, 300, 400, 300, 0, 0, off, off},
      // wider only: the horizontal bar, centred (maximum 400, page 133, step 6)
      {400, 300, 800, 100, -200, 100, {true, 400, 133, 6, 200}, off},
      // taller by one pixel: page step at least 1, half of 1 rounds to 0
      {400, 300, 100, 301, 150, 0, off, {true, 1, 1, 1, 0}},
      // larger both ways, odd maximum 3 → value 2 (half to even), small step 1
      {400, 300, 403, 540, -2, -120, {true, 3, 1, 1, 2}, {true, 240, 80, 4, 120}},
  };
  for (const ScrollCase& c : cases) {
    const ViewerLayout l = computeViewerLayout(c.viewW, c.viewH, c.picW, c.picH);
    SCOPED_TRACE(std::to_string(c.picW) + "x" + std::to_string(c.picH));
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.top, c.top);
    // Both bars are checked field by field against the same five expected figures.
    for (const auto& [got, want] : {std::pair{l.horizontal, c.h}, std::pair{l.vertical, c.v}}) {
      EXPECT_EQ(got.enabled, want.enabled);
      EXPECT_EQ(got.maximum, want.maximum);
      EXPECT_EQ(got.pageStep, want.pageStep);
      EXPECT_EQ(got.singleStep, want.singleStep);
      EXPECT_EQ(got.value, want.value);
    }
  }
}

// The horizontal bar is enabled, so value 37 moves left to −37. The vertical bar is off, so top
// stays at its centred (300 − 100) / 2 = 100.
TEST(ViewerScroll, TheHandlerMovesOnlyAlongEnabledBars) {
  const ViewerLayout l = computeViewerLayout(400, 300, 800, 100);
  EXPECT_EQ(scrolledPosition(l.horizontal, l.left, 37), -37);
  EXPECT_EQ(scrolledPosition(l.vertical, l.top, 37), 100);
}

// A picture of w × h whose pixel (x, y) is given by fill.
template <class Fill>
std::vector<uint8_t> picture(int w, int h, Fill fill) {
  // Packed RGB at 3 bytes per pixel with no row padding, so the stride is w × 3.
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto [r, g, b] = fill(x, y);
      uint8_t* p = &bytes[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
    }
  return bytes;
}

// Sums every bin of a channel, which gives the number of samples counted in it.
int total(const Histogram::Counts& c) {
  int n = 0;
  for (int v : c) n += v;
  return n;
}

TEST(HistogramCounts, SmallPictureIsSampledAtEveryPixelButTheFirstRowAndColumn) {
  // 4 × 3: samples at x = 1..3 and y = 1..2 (the last of each reads outside).
  const auto bytes = picture(4, 3, [](int x, int y) { return std::array<int, 3>{10 * x, 20 + y, 200}; });
  // The fourth field is the row stride in bytes: 4 pixels × 3.
  const Histogram h = countHistogram({bytes.data(), 4, 3, 4 * 3});
  EXPECT_EQ(total(h.red), 6);
  EXPECT_EQ(h.red[10], 2);
  // red = 10·x, so x = 1 and x = 3 each appear once in each of the two sampled rows.
  EXPECT_EQ(h.red[30], 2);
  EXPECT_EQ(h.red[0], 0);  // column 0 is never read
  // green = 20 + y, so each sampled row contributes its three columns to a single bin.
  EXPECT_EQ(h.green[21], 3);
  EXPECT_EQ(h.green[22], 3);
  EXPECT_EQ(h.blue[200], 6);
  // luminance of (10, 21, 200): (300 + 1239 + 2200) / 100 = 37.39 → 37
  EXPECT_EQ(h.luminance[37], 1);
}

// Only the pixels (1, 1) and (2, 1) are sampled in a 3 × 2 picture. The black one is skipped. (0,
// 0, 1) is counted, and its luminance 11 / 100 truncates to bin 0.
TEST(HistogramCounts, PureBlackIsNotCountedButDarkGreyIs) {
  const auto bytes = picture(3, 2, [](int x, int) {
    return x == 1 ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{0, 0, 1};
  });
  const Histogram h = countHistogram({bytes.data(), 3, 2, 9});
  EXPECT_EQ(total(h.blue), 1);  // only (2, 1)
  EXPECT_EQ(h.blue[1], 1);
  EXPECT_EQ(h.luminance[0], 1);
}

// The callback runs once per sampled row. 1500 / 10 and 300 / 2 both give 150, so there are 150 ×
// 150 samples. Grey 128 weighs (30 + 59 + 11) · 128 / 100 = 128.
TEST(HistogramCounts, LargePictureIsSampledOnAGridOfAbout150Points) {
  // 1500 × 300: every 10th column, every 2nd row.
  const auto bytes = picture(1500, 300, [](int, int) { return std::array<int, 3>{128, 128, 128}; });
  int rows = 0;
  const Histogram h = countHistogram({bytes.data(), 1500, 300, 1500 * 3}, [&rows] { ++rows; });
  EXPECT_EQ(rows, 150);
  EXPECT_EQ(h.luminance[128], 150 * 150);
}

// Each 16-byte row holds 12 bytes of pixels and 4 bytes of padding set to 250. Sampling columns
// 1..3 in rows 1..2 gives six reds of 7 and never reaches the padding.
TEST(HistogramCounts, RowsFollowTheStride) {
  // Rows padded to 16 bytes; the padding holds values that must not count.
  std::vector<uint8_t> bytes(16 * 3, 250);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bytes[y * 16 + x * 3] = 7, bytes[y * 16 + x * 3 + 1] = 7, bytes[y * 16 + x * 3 + 2] = 7;
  const Histogram h = countHistogram({bytes.data(), 4, 3, 16});
  EXPECT_EQ(h.red[7], 6);
  EXPECT_EQ(h.red[250], 0);
}

// x = width · i / 255, truncated. y = height − height · count / largest count: count 5 of 10 gives
// 50 − 25 = 25, and count 0 gives the full height.
TEST(HistogramPlot, PointsSpanThePlotAndTheLargestCountReachesTheTop) {
  Histogram::Counts c{};
  c[0] = 5;
  c[128] = 10;
  const auto points = histogramPoints(c, 200, 50);
  ASSERT_EQ(points.size(), 256u);
  EXPECT_EQ(points[0].x, 0);
  EXPECT_EQ(points[0].y, 25);
  EXPECT_EQ(points[128].x, 100);  // 200·128/255 = 100.39
  EXPECT_EQ(points[128].y, 0);
  EXPECT_EQ(points[255].x, 200);
  EXPECT_EQ(points[255].y, 50);
  Histogram::Counts empty{};
  // With every count zero, each point sits at the bottom, at y = height.
  EXPECT_EQ(histogramPoints(empty, 10, 10)[3].y, 10);  // no division by zero
}

// Only lines that begin with "@output " or "@levels " are read, with either line end, and the last
// line is read even without an end. Fields that are not found keep their earlier values.
TEST(EngineReportTest, ReadsTheLabelsItFindsAndKeepsTheOthers) {
  struct Case {
    const char* log;
    int levels;
    const char* output;
    bool logged;
  };
  const Case cases[] = {
      {"Output: /t/p 01.jpg\nLevels: 7\n@output /t/p 01.jpg\n@levels 7\n", 7, "/t/p 01.jpg", false},
      {"@output /t/x.jpg\r\n@levels 9\r\n", 9, "/t/x.jpg", false},
      {"@levels 5", 5, "old", false},                        // no output line, no line end
      {"Output: /t/y.jpg\nLevels: 6\n", 42, "old", false},  // human lines are not read
      {"x @levels 6\n", 42, "old", false},                  // only at the start of a line
      {"@levels many\n@output /t/y.jpg\n", 42, "old", true},  // malformed count ends the parse
  };
  for (const Case& c : cases) {
    DebugLogCapture log;
    // The starting values 42 and "old" show which fields the parse left untouched.
    EngineReport report{42, "old"};
    parseLastStdout(c.log, report);
    SCOPED_TRACE(c.log);
    EXPECT_EQ(report.levelCount, c.levels);
    EXPECT_EQ(report.outputName, c.output);
    EXPECT_EQ(log.has("parseLastStdout: 13: Type mismatch"), c.logged);
  }
}

}  // namespace
