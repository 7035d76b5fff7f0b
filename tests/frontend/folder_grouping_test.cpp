// Folder batch jobs, without the engine: collecting the files, their
// capture times, the order and the cuts, the plan and its texts, the
// progress line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>

#include "frontend/config/orvane_config.h"
#include "frontend/batch/batch_grouping.h"
#include "frontend/batch/capture_time.h"
#include "frontend/batch/folder_batches.h"
#include "frontend/batch/image_scan.h"
#include "frontend/batch/progress_line.h"
#include "tests/frontend/exif_photo_fixture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Builds a Frame with an optional capture time whose text is "t" followed by the seconds, so
// listings show t0 and t1 and the tests can tell times apart without real dates.
Frame frame(const std::string& path, std::optional<int64_t> seconds = std::nullopt) {
  Frame f{path, std::nullopt};
  if (seconds) f.time = CaptureTime{*seconds, "t" + std::to_string(*seconds)};
  return f;
}

// Reduces batches of frames to their paths, so a whole cut can be compared with one EXPECT_EQ.
std::vector<std::vector<std::string>> pathsOf(const std::vector<std::vector<Frame>>& batches) {
  std::vector<std::vector<std::string>> paths;
  for (const auto& b : batches) {
    paths.emplace_back();
    for (const auto& f : b) paths.back().push_back(f.path);
  }
  return paths;
}

TEST(CaptureTime, ParsesExifAndConverterTexts) {
  // The results are seconds since 1970 with the text read as UTC: "1970:01:01 00:00:00" gives 0,
  // and the colon, dash and weekday forms of the same moment give the same number.
  struct { const char* text; std::optional<int64_t> seconds; } cases[] = {
      {"1970:01:01 00:00:00", 0},
      {"2024:05:01 10:30:00", 1714559400},
      {"2024-05-01 10:30:00", 1714559400},
      {"2024:02:29 23:59:59", 1709251199},  // leap day
      {"Wed May  1 10:30:00 2024", 1714559400},
      {"Sat Jun 30 05:35:02 2015", 1435642502},
      {"0000:00:00 00:00:00", std::nullopt},  // what cameras write without a clock
      {"2024:13:01 10:30:00", std::nullopt},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCaptureTime(c.text), c.seconds) << c.text;
}

TEST(CaptureTime, ReadsTheDateOfAPhotographAndNothingWithoutOne) {
  testsupport::TempDir dir;
  ASSERT_TRUE(photofix::writePhoto(dir.file("a.jpg"), 32, 24, 100, "2024:05:01 10:30:07"));
  ASSERT_TRUE(photofix::writePhoto(dir.file("b.jpg"), 32, 24, 100, ""));
  testsupport::writeFile(dir.file("c.jpg"), "not a photograph");
  // Both the seconds and the original text are kept; the text is what listings show next to each
  // file.
  std::optional<CaptureTime> a = readCaptureTime(dir.file("a.jpg"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->seconds, 1714559407);
  EXPECT_EQ(a->text, "2024:05:01 10:30:07");
  // No date, a file that is not an image and a missing file all give no capture time rather than
  // an error.
  EXPECT_FALSE(readCaptureTime(dir.file("b.jpg")).has_value());
  EXPECT_FALSE(readCaptureTime(dir.file("c.jpg")).has_value());
  EXPECT_FALSE(readCaptureTime(dir.file("missing.jpg")).has_value());
}

TEST(FrameOrder, ByTimeThenNameAndUntimedLastByName) {
  std::vector<Frame> frames = {frame("/d/z.jpg"), frame("/d/c.jpg", 20), frame("/d/a.jpg"),
                               frame("/d/b.jpg", 10), frame("/d/a2.jpg", 20)};
  // Frames with a time come first, ordered by time, with ties at 20 s broken by name (a2 before
  // c); frames without a time follow, ordered by name.
  orderFrames(frames);
  std::vector<std::string> order;
  for (const auto& f : frames) order.push_back(f.path);
  EXPECT_EQ(order, (std::vector<std::string>{"/d/b.jpg", "/d/a2.jpg", "/d/c.jpg", "/d/a.jpg", "/d/z.jpg"}));
}

TEST(FrameCuts, BySizeByGapAndByBoth) {
  // Three brackets of three, the second with a slow frame (4 s), and a
  // lone frame after a long pause.
  std::vector<Frame> frames = {frame("1", 0),   frame("2", 1),   frame("3", 2),  frame("4", 60),
                               frame("5", 61),  frame("6", 65),  frame("7", 120), frame("8", 121),
                               frame("9", 122), frame("10", 500)};
  // A rule is {size, gap}: size 0 sets no size limit and nullopt no gap limit. The pauses are 1,
  // 1, 58, 1, 4, 55, 1, 1 and 378 s: gap 3 cuts inside the 4 s pause, while gap 4 keeps it, so a
  // cut needs a pause longer than the limit; a 1000 s gap never cuts, so only the size of 4
  // decides.
  struct { const char* name; GroupingRule rule; std::vector<std::vector<std::string>> expected; } cases[] = {
      {"every 3", {3, std::nullopt}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"10"}}},
      {"every 4", {4, std::nullopt}, {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"9", "10"}}},
      {"gap 5 s", {0, 5.0}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"10"}}},
      {"gap 3 s", {0, 3.0}, {{"1", "2", "3"}, {"4", "5"}, {"6"}, {"7", "8", "9"}, {"10"}}},
      {"gap of exactly 4 s stays", {0, 4.0}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"10"}}},
      {"gap 1000 s, at most 4", {4, 1000.0}, {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"9", "10"}}},
      {"every 1", {1, std::nullopt}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"10"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(pathsOf(cutIntoBatches(frames, c.rule)), c.expected) << c.name;
  // No frames give no batches, not one empty batch.
  EXPECT_TRUE(cutIntoBatches({}, {3, std::nullopt}).empty());
}

TEST(FrameCuts, AFrameWithoutTimeIsCutOffByTheGapRuleOnly) {
  std::vector<Frame> frames = {frame("1", 0), frame("2", 1), frame("x"), frame("y")};
  // Under the gap rule each untimed frame is cut off from its neighbours, but the size rule groups
  // x and y together like any other frames.
  EXPECT_EQ(pathsOf(cutIntoBatches(frames, {0, 10.0})),
            (std::vector<std::vector<std::string>>{{"1", "2"}, {"x"}, {"y"}}));
  EXPECT_EQ(pathsOf(cutIntoBatches(frames, {2, std::nullopt})),
            (std::vector<std::vector<std::string>>{{"1", "2"}, {"x", "y"}}));
}

TEST(ImageScan, KindsByExtensionInAnyCase) {
  struct { const char* name; ImageKind kind; } cases[] = {
      {"a.jpg", ImageKind::Jpeg}, {"A.JPG", ImageKind::Jpeg},   {"a.JpEg", ImageKind::Jpeg},
      {"a.tif", ImageKind::Tiff}, {"a.TIFF", ImageKind::Tiff},  {"a.NEF", ImageKind::Raw},
      {"a.cr2", ImageKind::Raw},  {"a.Dng", ImageKind::Raw},    {"a.txt", ImageKind::None},
      {"jpg", ImageKind::None},   {"a.jpg.xmp", ImageKind::None}, {"a.tft", ImageKind::None},
  };
  // Only the last extension counts, in any case: "a.jpg.xmp" is not an image, and a name without a
  // dot, "jpg", is not an image either.
  for (const auto& c : cases) EXPECT_EQ(imageKindOfName(c.name), c.kind) << c.name;
}

TEST(ImageScan, FolderIsReadWithoutSubFoldersHiddenFilesOrOtherKinds) {
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("shoot").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("shoot/sub").c_str(), 0755), 0);
  for (const char* name : {"shoot/IMG_2.JPG", "shoot/IMG_1.jpg", "shoot/IMG_3.tif", "shoot/x.NEF",
                           "shoot/notes.txt", "shoot/.IMG_1_IMG_3.tif.part", "shoot/sub/IMG_9.jpg",
                           "other.png"})
    testsupport::writeFile(dir.file(name), "x");
  // The folder has a trailing slash, one of its files is also named on its own, and other.png lies
  // outside it.
  ImageScan scan = collectImageFiles({dir.file("shoot/"), dir.file("shoot/IMG_1.jpg"), dir.file("other.png")});
  EXPECT_TRUE(scan.errors.empty());
  // Sorted per folder, each file once; a file named on its own is taken as it is.
  EXPECT_EQ(scan.files, (std::vector<std::string>{dir.file("shoot/IMG_1.jpg"), dir.file("shoot/IMG_2.JPG"),
                                                  dir.file("shoot/IMG_3.tif"), dir.file("shoot/x.NEF"),
                                                  dir.file("other.png")}));
}

// A small TIFF image; marked: with the engine's Software tag.
std::string tiffImage(bool marked) {
  std::vector<metafix::Entry> extra;
  if (marked) extra.push_back(metafix::ascii(305, "Orvane 1.0.0"));
  return metafix::rgbTiff(8, 6, [](int x, int y) { return std::array<int, 3>{x * 20, y * 30, 90}; }, extra);
}

TEST(ImageScan, EarlierResultsInAScannedFolderAreLeftOut) {
  testsupport::TempDir dir;
  // A .jpg named like a result and a .tif whose name is not made of two stems are plain inputs.
  for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_1_other.tif", "IMG_1_IMG_3.jpg"})
    testsupport::writeFile(dir.file(name), "x");
  // Named like results: only those with the engine's mark are results.
  for (const char* name : {"IMG_1_IMG_3.tif", "IMG_2_IMG_2.tif", "IMG_1_IMG_2-3.tif"})
    testsupport::writeFile(dir.file(name), tiffImage(true));
  // Result-like names without the mark stay inputs, as does the empty IMG_1_IMG_1.tif, which
  // cannot carry a mark.
  for (const char* name : {"IMG_2_IMG_3.tif", "IMG_3_IMG_3-2.tif"}) testsupport::writeFile(dir.file(name), tiffImage(false));
  testsupport::writeFile(dir.file("IMG_1_IMG_1.tif"), "");
  ImageScan scan = collectImageFiles({dir.path()});
  // Only the three marked files named like results are set aside, in name order, including the
  // numbered IMG_1_IMG_2-3.tif.
  EXPECT_EQ(scan.earlierResults, (std::vector<std::string>{dir.file("IMG_1_IMG_2-3.tif"), dir.file("IMG_1_IMG_3.tif"),
                                                           dir.file("IMG_2_IMG_2.tif")}));
  EXPECT_EQ(scan.files, (std::vector<std::string>{dir.file("IMG_1.jpg"), dir.file("IMG_1_IMG_1.tif"),
                                                  dir.file("IMG_1_IMG_3.jpg"), dir.file("IMG_1_other.tif"),
                                                  dir.file("IMG_2.jpg"), dir.file("IMG_2_IMG_3.tif"),
                                                  dir.file("IMG_3.jpg"), dir.file("IMG_3_IMG_3-2.tif")}));
  // Named on its own, such a file is an input like any other.
  EXPECT_EQ(collectImageFiles({dir.file("IMG_1.jpg"), dir.file("IMG_1_IMG_3.tif")}).files.size(), 2u);
}

TEST(ImageScan, MissingArgumentsAreReported) {
  testsupport::TempDir dir;
  // The missing name gives one error; the existing but empty folder gives neither an error nor
  // files.
  ImageScan scan = collectImageFiles({dir.file("missing"), dir.path()});
  ASSERT_EQ(scan.errors.size(), 1u);
  EXPECT_NE(scan.errors[0].find("cannot find"), std::string::npos);
  EXPECT_TRUE(scan.files.empty());
}

TEST(FolderPlan, ResultNamesCommandsListingAndConflicts) {
  testsupport::TempDir dir;
  OrvaneConfig config;
  std::vector<std::vector<Frame>> groups = {{frame("/s/IMG_1.jpg", 0), frame("/s/IMG_3.jpg", 1)},
                                            {frame("/s/IMG_4.jpg")}};
  // An empty output folder puts each result beside its first frame; the engine path becomes
  // argv[0] of every command.
  std::vector<PlannedBatch> beside = planBatches(config, groups, "", "/bin/orvane");
  ASSERT_EQ(beside.size(), 2u);
  EXPECT_EQ(beside[0].result, "/s/IMG_1_IMG_3.tif");
  EXPECT_EQ(beside[1].result, "/s/IMG_4_IMG_4.tif");
  EXPECT_EQ(beside[1].number, 2u);
  const auto& argv = beside[0].command.argv;
  ASSERT_GE(argv.size(), 4u);
  EXPECT_EQ(argv.front(), "/bin/orvane");
  // The command ends with -o, the result, and then the inputs in batch order.
  EXPECT_EQ(std::vector<std::string>(argv.end() - 4, argv.end()),
            (std::vector<std::string>{"-o", "/s/IMG_1_IMG_3.tif", "/s/IMG_1.jpg", "/s/IMG_3.jpg"}));

  std::vector<PlannedBatch> inFolder = planBatches(config, groups, dir.path(), "/bin/orvane");
  EXPECT_EQ(inFolder[0].result, dir.file("IMG_1_IMG_3.tif"));
  EXPECT_FALSE(inFolder[0].resultExists);
  // Another file at the name is kept: the result takes a free numbered
  // name, or the engine's own earlier result found there.
  testsupport::writeFile(dir.file("IMG_4_IMG_4.tif"), "x");
  // A trailing slash on the output folder gives the same names.
  std::vector<PlannedBatch> kept = planBatches(config, groups, dir.path() + "/", "/bin/orvane");
  EXPECT_EQ(kept[1].result, dir.file("IMG_4_IMG_4-2.tif"));
  EXPECT_EQ(kept[1].keptFile, dir.file("IMG_4_IMG_4.tif"));
  EXPECT_FALSE(kept[1].resultExists);
  EXPECT_EQ(planNotes(kept), (std::vector<std::string>{dir.file("IMG_4_IMG_4.tif") +
                                                       " is not a result of Orvane and stays as it is: batch 2 writes " +
                                                       dir.file("IMG_4_IMG_4-2.tif")}));
  // Now -2 is taken by an unmarked image and -3 holds a marked one, so the plan takes -3 as the
  // existing result.
  testsupport::writeFile(dir.file("IMG_4_IMG_4-2.tif"), tiffImage(false));
  testsupport::writeFile(dir.file("IMG_4_IMG_4-3.tif"), tiffImage(true));
  kept = planBatches(config, groups, dir.path(), "/bin/orvane");
  EXPECT_EQ(kept[1].result, dir.file("IMG_4_IMG_4-3.tif"));
  EXPECT_TRUE(kept[1].resultExists);
  // Once the base name itself holds a marked image, that image is the result, and nothing is
  // noted.
  testsupport::writeFile(dir.file("IMG_4_IMG_4.tif"), tiffImage(true));
  kept = planBatches(config, groups, dir.path(), "/bin/orvane");
  EXPECT_EQ(kept[1].result, dir.file("IMG_4_IMG_4.tif"));
  EXPECT_TRUE(kept[1].resultExists);
  EXPECT_TRUE(planNotes(kept).empty());

  // A frame without a capture time is listed with "(no capture time)" instead of its time.
  EXPECT_EQ(batchListing(beside),
            "Batch 1: 2 images -> /s/IMG_1_IMG_3.tif\n  /s/IMG_1.jpg  t0\n  /s/IMG_3.jpg  t1\n"
            "Batch 2: 1 image -> /s/IMG_4_IMG_4.tif\n  /s/IMG_4.jpg  (no capture time)\n");
  EXPECT_TRUE(planConflicts(beside).empty());

  // Same names in two folders, results gathered in one folder; and a result
  // that would replace an input.
  std::vector<PlannedBatch> clash = planBatches(
      config, {{frame("/a/x.jpg"), frame("/a/y.jpg")}, {frame("/b/x.jpg"), frame("/b/y.jpg")}}, "/out", "o");
  // The same file names in /a and /b, with all results gathered in /out, give the same result name
  // twice.
  ASSERT_EQ(planConflicts(clash).size(), 1u);
  EXPECT_NE(planConflicts(clash)[0].find("batches 1 and 2 would both write /out/x_y.tif"), std::string::npos);
  // The lone p.tif would be named p_p.tif, which is the input of the second batch.
  std::vector<PlannedBatch> self = planBatches(config, {{frame("/a/p.tif")}, {frame("/a/p_p.tif")}}, "", "o");
  ASSERT_EQ(planConflicts(self).size(), 1u);
  EXPECT_NE(planConflicts(self)[0].find("batch 1 would overwrite its input /a/p_p.tif"), std::string::npos);
}

TEST(FolderPlan, EndLinesAndSummary) {
  OrvaneConfig config;
  std::vector<PlannedBatch> plan = planBatches(
      config, {{frame("/s/a.jpg")}, {frame("/s/b.jpg")}, {frame("/s/c.jpg")}, {frame("/s/d.jpg")}}, "", "o");
  // The outcomes start with their default end; the fourth is left unset and is counted as not run.
  std::vector<BatchOutcome> outcomes(4);
  outcomes[0].end = BatchEnd::Done;
  outcomes[0].job.elapsedMs = 1250;
  outcomes[1].end = BatchEnd::Failed;
  outcomes[1].job.exitCode = 1;
  outcomes[1].job.output = "[1/1] Analyzing /s/b.jpg..Fatal Error: Cannot read /s/b.jpg\n\nsomething after\n";
  outcomes[2].end = BatchEnd::Skipped;
  // 1250 ms is shown as 1.2 s, one decimal.
  EXPECT_EQ(batchEndLine(plan[0], 4, outcomes[0]), "[1/4] done in 1.2 s: /s/a_a.tif");
  // The failure line names the file and keeps only the text from "Fatal Error" to the end of that
  // line, without the progress text before it or anything after.
  EXPECT_EQ(batchEndLine(plan[1], 4, outcomes[1]),
            "[2/4] FAILED with status 1: /s/b.jpg: Fatal Error: Cannot read /s/b.jpg");
  EXPECT_EQ(batchEndLine(plan[2], 4, outcomes[2]), "[3/4] skipped, result exists: /s/c_c.tif");
  EXPECT_EQ(summaryText(plan, outcomes),
            "Batches: 4, done: 1, skipped: 1, failed: 1, not run: 1\n"
            "Failed batch 2 (/s/b.jpg), status 1: Fatal Error: Cannot read /s/b.jpg\n");
  outcomes[3].end = BatchEnd::Stopped;
  // With the fourth outcome set to Stopped, the summary shows "stopped: 1" in place of "not run".
  EXPECT_EQ(summaryText(plan, outcomes).substr(0, 55), "Batches: 4, done: 1, skipped: 1, failed: 1, stopped: 1\n");
}

TEST(FolderPlan, AFailedBatchIsNamedByTheFileItFailedOn) {
  OrvaneConfig config;
  std::vector<Frame> frames = {frame("/s/a.jpg"), frame("/s/b.jpg"), frame("/s/c.jpg")};
  PlannedBatch batch = planBatches(config, {frames}, "", "o")[0];
  // The cases show the choices: a file named in the fatal line; an unreadable frame when no file
  // is named; the last file being analysed or pre-processed; and the first frame when there is no
  // clue at all.
  struct { const char* name; std::string output; bool unreadable; std::string named; } cases[] = {
      {"named in the fatal line", "[1/3] Analyzing /s/a.jpg..\nFatal Error: Cannot read /s/c.jpg\n", false, "/s/c.jpg"},
      {"unreadable, unnamed", "Fatal Error: Error reading input JPEG file\n", true, "/s/b.jpg"},
      {"while analysing", "[1/3] Analyzing /s/a.jpg..\n[2/3] Analyzing /s/b.jpg.\nFatal Error: out of memory\n",
       false, "/s/b.jpg"},
      {"while preparing", "[3/3] Pre-Processing /s/c.jpg\nFatal Error: dcraw failed\n", false, "/s/c.jpg"},
      {"no clue", "Fatal Error: something\n", false, "/s/a.jpg"},
  };
  for (const auto& c : cases) {
    // Only the second frame, b, is marked unreadable, and only in the second case.
    batch.frames[1].unreadable = c.unreadable;
    EXPECT_EQ(failedFileOf(batch, c.output), c.named) << c.name;
  }
  std::vector<BatchOutcome> outcomes(1);
  outcomes[0].end = BatchEnd::Failed;
  outcomes[0].job.exitCode = 1;
  outcomes[0].job.output = cases[2].output;
  batch.frames[1].unreadable = false;
  EXPECT_EQ(summaryText({batch}, outcomes),
            "Batches: 1, done: 0, skipped: 0, failed: 1\nFailed batch 1 (/s/b.jpg), status 1: Fatal Error: out of memory\n");
}

TEST(ProgressLine, DurationsEstimatesAndWidth) {
  // Seconds are cut off rather than rounded, so 59999 ms is 0:59, and hours add a third field.
  EXPECT_EQ(formatDuration(0), "0:00");
  EXPECT_EQ(formatDuration(59999), "0:59");
  EXPECT_EQ(formatDuration(61000), "1:01");
  EXPECT_EQ(formatDuration(3723000), "1:02:03");
  EXPECT_EQ(remainingEstimateMs(0, 10, 5000), -1);
  // Two batches took 4000 ms, 2000 ms each, so the eight left need 16000 ms; with none done there
  // is no estimate (-1).
  EXPECT_EQ(remainingEstimateMs(2, 10, 4000), 16000);
  EXPECT_EQ(remainingEstimateMs(10, 10, 4000), 0);
  // Three of ten done in 42 s is 14 s each, so seven left is 98 s, shown as ~1:38; with nothing
  // running and no estimate, "running" is left out and "--:--" is shown.
  EXPECT_EQ(progressLine(3, 10, 2, 42000, 80),
            "[########...................]  3/10 batches  2 running  elapsed 0:42  left ~1:38");
  EXPECT_EQ(progressLine(0, 4, 0, 0, 60), "[...................]  0/4 batches  elapsed 0:00  left --:--");
  // The line never grows past the given width, whatever the counts.
  for (size_t width : {20u, 40u, 60u, 200u}) EXPECT_LE(progressLine(7, 200, 2, 1000, width).size(), width);
  // When all batches are done every cell of the bar is filled: in a 200-wide line the bar has 40
  // cells.
  EXPECT_EQ(progressLine(10, 10, 0, 5000, 200).substr(0, 42), "[########################################]");
}

}  // namespace
