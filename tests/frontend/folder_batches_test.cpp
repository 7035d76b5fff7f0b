// orvanepro-batch with many batches, run as a program with the real
// engine on small photographs that carry their capture time.
#include <gtest/gtest.h>
#include <signal.h>
#include <tiffio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontend/util/program_paths.h"
#include "tests/frontend/exif_photo_fixture.h"
#include "tests/frontend/metadata_fixtures.h"
#include "tests/frontend/running_program.h"
#include "tests/support/test_support.h"

#ifndef ORVANEPRO_BATCH_BIN
#error "orvanepro-batch is not built"
#endif

namespace {

using testsupport::RunResult;
namespace fs = std::filesystem;

struct Shot {
  const char* name;
  const char* date;  // "" for none
  int brightness;
};

// Every regular file below folder, with its contents.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
  // Sub-folders are walked too, so a result or temporary file written anywhere below the folder
  // changes the map and shows up when two calls are compared.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().string()] = testsupport::readFile(e.path().string());
  return files;
}

// Substring test used by most checks of the program's output, because that output also holds
// timings and paths that vary from run to run.
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Each test gets three fresh temporary folders: dir is the working folder that holds the shoot
// sub-folder, config is given to the program as XDG_CONFIG_HOME so only a fresh configuration is
// read, and tmp is given as TMPDIR so a test can check that no temporary file is left behind.
class FolderBatches : public ::testing::Test {
 protected:
  // The shoot folder must exist before shoot() writes into it; the result of mkdir is not checked
  // here, so a failure would show up later as failing writePhoto assertions.
  void SetUp() override { mkdir(dir.file("shoot").c_str(), 0755); }

  // Runs the batch program in the test folder with its own settings and
  // temporary folders.
  RunResult run(std::vector<std::string> args) {
    // The binary goes first, as argv[0]; the program runs with dir as its working folder, so
    // relative names such as "shoot" and "out" resolve inside the test folder.
    args.insert(args.begin(), ORVANEPRO_BATCH_BIN);
    return testsupport::runProgram(args, dir.path(), environment());
  }
  std::vector<std::string> environment() const {
    // The batch runs and the direct engine run in the second test all get this same environment,
    // so both read the same fresh configuration and the same temporary folder.
    return {"XDG_CONFIG_HOME=" + config.path(), "TMPDIR=" + tmp.path(), "ORVANEPRO_DEBUG_LOG"};
  }
  // An empty date writes a photograph with no capture time; ASSERT_TRUE only leaves this helper on
  // a failed write, so the calling test carries on with the files written so far.
  void shoot(const std::vector<Shot>& shots, int width = 48, int height = 32) {
    for (const Shot& s : shots)
      ASSERT_TRUE(photofix::writePhoto(dir.file(std::string("shoot/") + s.name), width, height, s.brightness, s.date));
  }
  // Full path of a photograph, or of a result written beside the photographs, in the same form the
  // program prints it.
  std::string shot(const std::string& name) const { return dir.file("shoot/" + name); }

  testsupport::TempDir dir;
  testsupport::TempDir config;
  testsupport::TempDir tmp;
};

// Two brackets of three and a lone frame; the names do not follow the
// order of the capture times.
const std::vector<Shot> kTwoBrackets = {
    {"p3.jpg", "2024:05:01 10:00:00", 60},  {"p1.jpg", "2024:05:01 10:00:01", 130},
    {"p2.jpg", "2024:05:01 10:00:02", 200}, {"q1.jpg", "2024:05:01 10:05:00", 60},
    {"q2.jpg", "2024:05:01 10:05:01", 130}, {"q3.jpg", "2024:05:01 10:05:03", 200},
    {"r1.jpg", "2024:05:01 11:00:00", 120},
};

// Sorted by capture time the order is p3, p1, p2, q1, q2, q3, r1, and --group-size 2 pairs them
// without regard to the brackets; each result is named after the first and last frame of its
// batch, so the lone r1 gives r1_r1.tif.
TEST_F(FolderBatches, PrintsBatchesCutBySizeAndByCaptureTimeGap) {
  shoot(kTwoBrackets);
  RunResult bySize = run({"--group-size", "2", "--print-batches", "shoot"});
  ASSERT_EQ(bySize.exitCode, 0) << bySize.output;
  EXPECT_EQ(bySize.output,
            "Batch 1: 2 images -> " + shot("p3_p1.tif") + "\n  " + shot("p3.jpg") + "  2024:05:01 10:00:00\n  " +
                shot("p1.jpg") + "  2024:05:01 10:00:01\n"
            "Batch 2: 2 images -> " + shot("p2_q1.tif") + "\n  " + shot("p2.jpg") + "  2024:05:01 10:00:02\n  " +
                shot("q1.jpg") + "  2024:05:01 10:05:00\n"
            "Batch 3: 2 images -> " + shot("q2_q3.tif") + "\n  " + shot("q2.jpg") + "  2024:05:01 10:05:01\n  " +
                shot("q3.jpg") + "  2024:05:01 10:05:03\n"
            "Batch 4: 1 image -> " + shot("r1_r1.tif") + "\n  " + shot("r1.jpg") + "  2024:05:01 11:00:00\n");

  // A pause of 2 s inside the second bracket: 1 s splits it, 2 s keeps it.
  struct { const char* gap; std::vector<std::string> heads; } cases[] = {
      {"2", {"Batch 1: 3 images -> " + shot("p3_p2.tif"), "Batch 2: 3 images -> " + shot("q1_q3.tif"),
             "Batch 3: 1 image -> " + shot("r1_r1.tif")}},
      {"1", {"Batch 1: 3 images", "Batch 2: 2 images -> " + shot("q1_q2.tif"), "Batch 3: 1 image -> " + shot("q3_q3.tif"),
             "Batch 4: 1 image"}},
      {"3600", {"Batch 1: 7 images -> " + shot("p3_r1.tif")}},
  };
  // The pauses in kTwoBrackets are 1 s, 1 s, 298 s, 1 s, 2 s and 3297 s; a cut needs a pause
  // longer than the limit, so 2 cuts twice (3, 3, 1), 1 also cuts at the 2 s pause (3, 2, 1, 1)
  // and 3600 cuts nowhere.
  for (const auto& c : cases) {
    // Here the folder is named by its full path with a trailing slash, yet the expected heads use
    // the same paths as shot(), so both spellings list the files alike.
    RunResult r = run({"--max-gap", c.gap, "--print-batches", dir.file("shoot/")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    size_t heads = 0;
    // Counts the headers by scanning for "Batch "; p is moved one past the start of each hit so
    // the same hit is not found again.
    for (size_t p = 0; (p = r.output.find("Batch ", p)) != std::string::npos; ++p) ++heads;
    EXPECT_EQ(heads, c.heads.size()) << c.gap << "\n" << r.output;
    for (const auto& h : c.heads) EXPECT_TRUE(contains(r.output, h)) << c.gap << ": " << h << "\n" << r.output;
  }
  // Both rules: at most 2 frames, and cut at pauses over 60 s.
  RunResult both = run({"--max-gap", "60", "--group-size", "2", "--print-batches", "shoot"});
  // With both rules, p3 and p1 fill batch 1, the 298 s pause leaves p2 alone as batch 2, q1 and q2
  // fill batch 3, q3 is cut off by size, and the long pause leaves r1 as batch 5.
  EXPECT_TRUE(contains(both.output, "Batch 2: 1 image -> " + shot("p2_p2.tif"))) << both.output;
  EXPECT_TRUE(contains(both.output, "Batch 5: 1 image -> " + shot("r1_r1.tif"))) << both.output;
}

// The size and the rows of a TIFF file, as bytes; empty when unreadable.
std::string tiffPixels(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return {};
  uint32_t width = 0, height = 0;
  // Width and height start at 0, so a file without these tags gives "0x0:" and reads no rows.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::string pixels = std::to_string(width) + "x" + std::to_string(height) + ":";
  // One buffer of TIFFScanlineSize bytes is reused for every row and its raw bytes are appended,
  // so two files give equal strings only if their sizes and every pixel byte match, whatever their
  // other tags hold.
  std::string row(static_cast<size_t>(TIFFScanlineSize(tif)), '\0');
  for (uint32_t y = 0; y < height; ++y) {
    // A row that fails to read discards the partial text, closes the handle and returns empty, the
    // same as a file that cannot be opened.
    if (TIFFReadScanline(tif, row.data(), y) < 0) {
      TIFFClose(tif);
      return {};
    }
    pixels += row;
  }
  TIFFClose(tif);
  return pixels;
}

TEST_F(FolderBatches, RunsEveryBatchIntoTheOutputFolderTwoAtOnce) {
  shoot(kTwoBrackets);
  std::map<std::string, std::string> inputs = filesBelow(dir.file("shoot"));
  // With a 5 s limit the batches are p3..p2, q1..q3 and r1; --jobs 2 lets two engines run at the
  // same time.
  RunResult r = run({"--max-gap", "5", "--jobs", "2", "-o", "out", "shoot"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* result : {"out/p3_p2.tif", "out/q1_q3.tif", "out/r1_r1.tif"}) {
    EXPECT_TRUE(testsupport::pathExists(dir.file(result))) << result;
    EXPECT_TRUE(contains(r.output, "] done in ")) << r.output;
    // Each result is reported on its own line, which ends with the result's full path.
    EXPECT_TRUE(contains(r.output, ": " + dir.file(result) + "\n")) << r.output;
  }
  // Exactly the three results are in out: nothing else is written there.
  EXPECT_EQ(testsupport::listDir(dir.file("out")).size(), 3u);
  EXPECT_TRUE(contains(r.output, "Batches: 3, done: 3, skipped: 0, failed: 0\n")) << r.output;
  // The program's output is captured rather than shown on a terminal, so no escape sequence of a
  // progress bar may appear in it.
  EXPECT_FALSE(contains(r.output, "\x1b[")) << "no progress bar when not on a terminal";
  // The photographs and the folder around them are unchanged byte for byte, and TMPDIR is left
  // empty.
  EXPECT_EQ(filesBelow(dir.file("shoot")), inputs);
  EXPECT_TRUE(filesBelow(tmp.path()).empty());

  // The result of one batch is what the engine makes of its files alone
  // (with the halo-free blend a fresh configuration asks for): the same
  // pixels (the fusion record in each file names its own options).
  RunResult single = testsupport::runProgram({std::string(ORVANE_BIN_DIR) + "/orvane", "--halo-free", "-o", dir.file("q.tif"),
                                              shot("q1.jpg"), shot("q2.jpg"), shot("q3.jpg")}, dir.path(), environment());
  // The engine, run directly on q1..q3 with the option a fresh configuration selects, must give
  // the same image as the batch of those three frames.
  ASSERT_EQ(single.exitCode, 0) << single.output;
  // Only the size and the pixels are compared, since the two files record different options in
  // their metadata.
  EXPECT_EQ(tiffPixels(dir.file("q.tif")), tiffPixels(dir.file("out/q1_q3.tif")));
  // Without this check, two unreadable files would both give "" and compare equal.
  EXPECT_FALSE(tiffPixels(dir.file("q.tif")).empty());
}

TEST_F(FolderBatches, SkipExistingResumesAndEarlierResultsAreNoInputs) {
  // Without capture times the frames are ordered by name, so --group-size 2 gives a1_a2 and b1_b2,
  // written beside the photographs in shoot.
  shoot({{"a1.jpg", "", 60}, {"a2.jpg", "", 200}, {"b1.jpg", "", 70}, {"b2.jpg", "", 190}});
  RunResult first = run({"--group-size", "2", "shoot"});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_TRUE(testsupport::pathExists(shot("a1_a2.tif")));
  ASSERT_TRUE(testsupport::pathExists(shot("b1_b2.tif")));
  // An interrupted job: one result is missing.
  ASSERT_EQ(unlink(shot("b1_b2.tif").c_str()), 0);
  // The modification time is taken to the nanosecond, so the later check shows that a1_a2.tif was
  // not rewritten even if it were rewritten with the same bytes.
  struct stat before {};
  ASSERT_EQ(stat(shot("a1_a2.tif").c_str(), &before), 0);
  std::string kept = testsupport::readFile(shot("a1_a2.tif"));

  // a1_a2.tif lies in the scanned folder and carries the engine's mark, so it is reported and left
  // out of the inputs; its own batch already has a result, so --print-jobs prints a single
  // command, for b1_b2.
  RunResult jobs = run({"--group-size", "2", "--skip-existing", "--print-jobs", "shoot"});
  ASSERT_EQ(jobs.exitCode, 0) << jobs.output;
  // Notes on standard error, and one job.
  size_t notes = 0;
  // Every note line starts with "orvanepro-batch: "; subtracting their number from all newlines
  // leaves the number of job lines, which assumes each note takes exactly one line.
  for (size_t at = jobs.output.find("orvanepro-batch: "); at != std::string::npos;
       at = jobs.output.find("orvanepro-batch: ", at + 1))
    ++notes;
  EXPECT_EQ(std::count(jobs.output.begin(), jobs.output.end(), '\n') - static_cast<long>(notes), 1) << jobs.output;
  EXPECT_TRUE(contains(jobs.output, "leaving out an earlier result: " + shot("a1_a2.tif"))) << jobs.output;
  // The job writes b1_b2.tif through -o; the space after it shows that the input names follow.
  EXPECT_TRUE(contains(jobs.output, " -o " + shot("b1_b2.tif") + " ")) << jobs.output;

  RunResult again = run({"--group-size", "2", "--skip-existing", "shoot"});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  // Skipped batches keep their place in the numbering: the skipped batch is 1/2 and the rebuilt
  // one is 2/2.
  EXPECT_TRUE(contains(again.output, "[1/2] skipped, result exists: " + shot("a1_a2.tif"))) << again.output;
  EXPECT_TRUE(contains(again.output, "[2/2] done in ")) << again.output;
  EXPECT_TRUE(contains(again.output, "Batches: 2, done: 1, skipped: 1, failed: 0\n")) << again.output;
  EXPECT_TRUE(testsupport::pathExists(shot("b1_b2.tif")));
  struct stat after {};
  ASSERT_EQ(stat(shot("a1_a2.tif").c_str(), &after), 0);
  // Time and content are both unchanged, so the existing result was not touched.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(testsupport::readFile(shot("a1_a2.tif")), kept);
}

TEST_F(FolderBatches, APhotographNamedLikeAResultIsAnInputAndNeverOverwritten) {
  // a and b have capture times; the photograph a_b.tif written next has none and sorts after them,
  // so group size 2 gives batch 1 = a, b and batch 2 = a_b.tif alone.
  shoot({{"a.jpg", "2024:05:01 10:00:00", 60}, {"b.jpg", "2024:05:01 10:00:01", 200}});
  const std::string photo = metafix::rgbTiff(40, 30, [](int x, int y) {
    return std::array<int, 3>{x * 6, y * 8, 128};
  });
  testsupport::writeFile(shot("a_b.tif"), photo);
  RunResult first = run({"--group-size", "2", "shoot"});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(testsupport::readFile(shot("a_b.tif")), photo);
  // The photograph lacks the engine's mark, so it is not taken for an earlier result but becomes
  // an input like the others.
  EXPECT_FALSE(contains(first.output, "earlier result")) << first.output;
  // Batch 1 would be named a_b.tif, which is taken by the photograph, so it writes to a_b-2.tif
  // instead and the photograph is left as it is.
  EXPECT_TRUE(contains(first.output, shot("a_b.tif") + " is not a result of Orvane and stays as it is: batch 1 writes " +
                                         shot("a_b-2.tif"))) << first.output;
  EXPECT_TRUE(contains(first.output, "[1/2] done in ")) << first.output;
  EXPECT_TRUE(contains(first.output, ": " + shot("a_b-2.tif") + "\n")) << first.output;
  EXPECT_TRUE(testsupport::pathExists(shot("a_b_a_b.tif")));  // the photograph's own batch

  // Run again: the results are known by their mark, the photograph is not.
  RunResult again = run({"--group-size", "2", "--skip-existing", "shoot"});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  // Both results now carry the mark and are left out, so the inputs and the plan are as in the
  // first run; batch 1's name again moves to a_b-2.tif, which now holds a result, and both batches
  // are skipped.
  EXPECT_TRUE(contains(again.output, "leaving out an earlier result: " + shot("a_b-2.tif"))) << again.output;
  EXPECT_TRUE(contains(again.output, "leaving out an earlier result: " + shot("a_b_a_b.tif"))) << again.output;
  EXPECT_TRUE(contains(again.output, "skipped, result exists: " + shot("a_b-2.tif"))) << again.output;
  EXPECT_TRUE(contains(again.output, "Batches: 2, done: 0, skipped: 2, failed: 0\n")) << again.output;
  EXPECT_EQ(testsupport::readFile(shot("a_b.tif")), photo);
}

TEST_F(FolderBatches, SkipExistingCountsOnlyAWholeResultWithTheEnginesMark) {
  shoot({{"a1.jpg", "", 60}, {"a2.jpg", "", 200}});
  RunResult made = run({"--group-size", "2", "-o", "made", "shoot"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // These are the reference bytes; the Remade case expects the rebuilt file to equal them exactly,
  // so it relies on the engine writing identical bytes for identical inputs and configuration.
  const std::string result = testsupport::readFile(dir.file("made/a1_a2.tif"));
  const std::string unmarked = metafix::rgbTiff(48, 32, [](int x, int y) {
    return std::array<int, 3>{x, y, 100};
  });
  // What becomes of the file at the result's name: kept as the earlier
  // result, remade in place (the engine's mark on a broken image), or kept
  // untouched with the result written beside it.
  enum class Fate { Skipped, Remade, KeptBeside };
  // An empty file cannot carry the mark, so it counts as a foreign file; a half-cut result still
  // carries the mark.
  struct { const char* name; std::string bytes; Fate fate; } cases[] = {
      {"whole result", result, Fate::Skipped},
      {"empty file", "", Fate::KeptBeside},
      // The metadata sits before the pixels, so the mark survives the cut.
      {"truncated result", result.substr(0, result.size() / 2), Fate::Remade},
      {"image without the mark", unmarked, Fate::KeptBeside},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh out folder, so an a1_a2-2.tif left by an earlier case cannot
    // affect the next one.
    fs::remove_all(dir.file("out"));
    mkdir(dir.file("out").c_str(), 0755);
    testsupport::writeFile(dir.file("out/a1_a2.tif"), c.bytes);
    RunResult r = run({"--group-size", "2", "--skip-existing", "-o", "out", "shoot"});
    ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.output;
    if (c.fate == Fate::Skipped) {
      // The two frames form one batch, hence [1/1].
      EXPECT_TRUE(contains(r.output, "[1/1] skipped, result exists: " + dir.file("out/a1_a2.tif"))) << c.name << r.output;
      continue;
    }
    EXPECT_TRUE(contains(r.output, "[1/1] done in ")) << c.name << "\n" << r.output;
    if (c.fate == Fate::Remade) {
      // A marked but broken file is rebuilt in place under its own name, and no numbered file is
      // written beside it.
      EXPECT_EQ(testsupport::readFile(dir.file("out/a1_a2.tif")), result) << c.name;
      EXPECT_FALSE(testsupport::pathExists(dir.file("out/a1_a2-2.tif"))) << c.name;
      continue;
    }
    // Not the engine's result, so not ours to replace either.
    EXPECT_EQ(testsupport::readFile(dir.file("out/a1_a2.tif")), c.bytes) << c.name;
    // The foreign file keeps its bytes and the new result goes to the first free numbered name.
    EXPECT_EQ(testsupport::readFile(dir.file("out/a1_a2-2.tif")), result) << c.name;
  }
}

TEST_F(FolderBatches, AFailingBatchNeverStopsTheOthers) {
  // b2.jpg is written as text, not as an image; the names sort as a1, a2, b1, b2, c1, c2, so group
  // size 2 gives three batches and only the middle one can fail.
  shoot({{"a1.jpg", "", 60}, {"a2.jpg", "", 200}, {"b1.jpg", "", 70}, {"c1.jpg", "", 80}, {"c2.jpg", "", 180}});
  testsupport::writeFile(shot("b2.jpg"), "not a photograph");
  std::map<std::string, std::string> inputs = filesBelow(dir.file("shoot"));
  RunResult r = run({"--group-size", "2", "--jobs", "2", "-o", "out", "shoot"});
  // Any failed batch makes the exit status 1, while the other two batches still write their
  // results.
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(testsupport::pathExists(dir.file("out/a1_a2.tif")));
  EXPECT_TRUE(testsupport::pathExists(dir.file("out/c1_c2.tif")));
  EXPECT_FALSE(testsupport::pathExists(dir.file("out/b1_b2.tif")));
  // The batch is named by the file it failed on, not by its first file.
  EXPECT_TRUE(contains(r.output, "[2/3] FAILED with status 1: " + shot("b2.jpg") + ": Fatal Error: ")) << r.output;
  // The summary repeats the failed batch with the file it failed on and the first line of the
  // engine's fatal error.
  EXPECT_TRUE(contains(r.output, "Batches: 3, done: 2, skipped: 0, failed: 1\nFailed batch 2 (" + shot("b2.jpg") +
                                     "), status 1: Fatal Error: ")) << r.output;
  EXPECT_EQ(filesBelow(dir.file("shoot")), inputs);
  // Only the two results are in out, and TMPDIR holds nothing from the failed batch.
  EXPECT_EQ(testsupport::listDir(dir.file("out")).size(), 2u);
  EXPECT_TRUE(filesBelow(tmp.path()).empty());
}

// A batch that is done may still have been made otherwise than asked (a
// frame used as shot, a frame used once): the engine's warnings are shown
// under its line.
TEST_F(FolderBatches, EngineWarningsAreShownUnderTheBatchLine) {
  shoot({{"a1.jpg", "", 60}, {"a2.jpg", "", 200}});
  // a3.jpg is a symbolic link to a1.jpg, so the one batch of three names holds the same file
  // twice; the engine uses it once and warns about it, yet still finishes with status 0.
  ASSERT_EQ(symlink("a1.jpg", shot("a3.jpg").c_str()), 0);
  RunResult r = run({"--group-size", "3", "-o", "out", "shoot"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "] done in ")) << r.output;
  // Whichever of the two names comes later in the batch is left out.
  EXPECT_TRUE(contains(r.output, "\n  Warning: " + shot("a3.jpg") + " is the same file as " +
                                     shot("a1.jpg") + ", used once\n") ||
              contains(r.output, "\n  Warning: " + shot("a1.jpg") + " is the same file as " +
                                     shot("a3.jpg") + ", used once\n"))
      << r.output;
}

TEST_F(FolderBatches, CtrlCStopsTheRunningEnginesAndPrintsTheSummary) {
  // Twelve brackets big enough to keep two engines busy for a while.
  std::vector<Shot> shots;
  std::vector<std::string> names;
  // All names are made before any pointer is taken, because shots keeps c_str() pointers into
  // them, and a later push_back could reallocate the vector and move the strings.
  for (int i = 0; i < 36; ++i) names.push_back("f" + std::to_string(100 + i) + ".jpg");
  // Brightness cycles through 60, 120 and 180; with no capture times the frames sort by name, f100
  // to f135, so group size 3 gives 12 batches.
  for (int i = 0; i < 36; ++i) shots.push_back({names[i].c_str(), "", 60 + (i % 3) * 60});
  // Sanitized builds get smaller images so that the run still takes long enough to be interrupted,
  // without taking too long.
  shoot(shots, testsupport::kSanitizedBuild ? 800 : 1600, testsupport::kSanitizedBuild ? 600 : 1200);
  std::map<std::string, std::string> inputs = filesBelow(dir.file("shoot"));
  // RunningProgram starts the program and returns without waiting; only TMPDIR is set in its
  // environment.
  RunningProgram batch({ORVANEPRO_BATCH_BIN, "--group-size", "3", "--jobs", "2", "-o", dir.file("out"), dir.file("shoot")},
                       config.path(), {"TMPDIR=" + tmp.path()});
  // Waiting for the first finished batch means some results exist while other batches are still
  // running or have not started yet.
  ASSERT_TRUE(batch.waitFor("] done in ")) << batch.output;
  ASSERT_EQ(kill(batch.pid, SIGINT), 0);
  int status = batch.finish();
  // 130 is 128 plus the number of SIGINT (2), the usual exit status for a program stopped by
  // Ctrl+C.
  EXPECT_EQ(status, 130) << batch.output;
  EXPECT_TRUE(contains(batch.output, "interrupted: no further batch starts")) << batch.output;
  EXPECT_TRUE(contains(batch.output, "\nBatches: 12, done: ")) << batch.output;
  EXPECT_TRUE(contains(batch.output, ", not run: ")) << batch.output;
  // The interrupt came before all 12 batches could finish.
  EXPECT_FALSE(contains(batch.output, "done: 12,")) << batch.output;
  // Nothing of the inputs changed; every result there is complete and was
  // reported done; no temporary or half-written file is left.
  EXPECT_EQ(filesBelow(dir.file("shoot")), inputs);
  // Every file left in out was reported done, and none is a hidden file of the kind a half-written
  // result could leave behind.
  for (const auto& [path, bytes] : filesBelow(dir.file("out"))) {
    EXPECT_TRUE(contains(batch.output, "done in ") && contains(batch.output, ": " + path + "\n")) << path;
    EXPECT_NE(fs::path(path).filename().string()[0], '.') << path;
  }
  EXPECT_TRUE(filesBelow(tmp.path()).empty());
  // The engines are gone: none is left running in the background.
  RunResult ps = testsupport::runProgram({"/bin/sh", "-c", "pgrep -f -- '[o]rvane .*-o " + dir.file("out") + "/' || true"});
  EXPECT_EQ(ps.output, "");
}

TEST_F(FolderBatches, PrintedJobsThroughGnuParallelGiveTheSameResults) {
  if (findInPath("parallel").empty()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  // The names hold spaces, quotes, $HOME, backquotes and $(...), all of which a shell would act on
  // if a printed job did not quote them.
  shoot({{"bracket one 1.jpg", "2024:05:01 10:00:00", 60},
         {"it's 2.jpg", "2024:05:01 10:00:01", 200},
         {"$HOME and \"more\" 3.jpg", "2024:05:01 10:00:02", 90},
         {"`date` 4.jpg", "2024:05:01 10:00:03", 170},
         {"five $(touch PWNED).jpg", "2024:05:01 10:00:04", 120}});
  RunResult direct = run({"--group-size", "2", "--jobs", "2", "-o", "direct", "shoot"});
  ASSERT_EQ(direct.exitCode, 0) << direct.output;
  // The binary path is put in single quotes for the shell; parallel runs each printed job line,
  // two at a time.
  RunResult viaParallel = testsupport::runProgram(
      {"/bin/sh", "-c",
       std::string("'") + ORVANEPRO_BATCH_BIN + "' --print-jobs --group-size 2 -o viaparallel shoot | "
       "parallel --will-cite -j 2"},
      dir.path(), environment());
  ASSERT_EQ(viaParallel.exitCode, 0) << viaParallel.output;
  std::map<std::string, std::string> a = filesBelow(dir.file("direct"));
  std::map<std::string, std::string> b = filesBelow(dir.file("viaparallel"));
  // Five frames in batches of 2 give three results, the last holding the one frame five... alone.
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (const char* name : {"bracket one 1_it's 2.tif", "$HOME and \"more\" 3_`date` 4.tif",
                           "five $(touch PWNED)_five $(touch PWNED).tif"}) {
    ASSERT_TRUE(a.count(dir.file(std::string("direct/") + name))) << name;
    ASSERT_TRUE(b.count(dir.file(std::string("viaparallel/") + name))) << name;
    EXPECT_EQ(a[dir.file(std::string("direct/") + name)], b[dir.file(std::string("viaparallel/") + name)]) << name;
  }
  // No file PWNED exists, so the $(...) in a name was never run as a command by either path.
  EXPECT_FALSE(testsupport::pathExists(dir.file("PWNED")));
}

TEST_F(FolderBatches, PrintedJobsStayOneLineEachWhateverTheNamesHold) {
  if (findInPath("parallel").empty()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  // The names hold a newline, a tab, an escape sequence, a bell and a carriage return.
  shoot({{"B\ntouch INJECTED\n.jpg", "2024:05:01 10:00:00", 60},
         {"tab\there.jpg", "2024:05:01 10:00:01", 200},
         {"esc\x1b[1m x.jpg", "2024:05:01 10:00:02", 90},
         {"bell\x07 cr\r.jpg", "2024:05:01 10:00:03", 170}});
  RunResult jobs = run({"--group-size", "2", "-o", "viaparallel", "--print-jobs", "shoot"});
  ASSERT_EQ(jobs.exitCode, 0) << jobs.output;
  // Two batches give exactly two newline characters, so the newline inside a name is not printed
  // raw and each job stays on one line.
  EXPECT_EQ(std::count(jobs.output.begin(), jobs.output.end(), '\n'), 2) << jobs.output;
  RunResult direct = run({"--group-size", "2", "-o", "direct", "shoot"});
  ASSERT_EQ(direct.exitCode, 0) << direct.output;
  std::vector<std::string> env = environment();
  // parallel runs each job line with the shell named in SHELL, here bash, so bash must read the
  // quoted names back unchanged.
  env.push_back("SHELL=/bin/bash");
  RunResult viaParallel = testsupport::runProgram(
      {"/bin/bash", "-c",
       std::string("'") + ORVANEPRO_BATCH_BIN + "' --print-jobs --group-size 2 -o viaparallel shoot | "
       "parallel --will-cite -j 2"},
      dir.path(), env);
  ASSERT_EQ(viaParallel.exitCode, 0) << viaParallel.output;
  std::map<std::string, std::string> a = filesBelow(dir.file("direct"));
  std::map<std::string, std::string> b = filesBelow(dir.file("viaparallel"));
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // The result names keep the raw control characters of their first and last frames.
  for (const char* name : {"B\ntouch INJECTED\n_tab\there.tif", "esc\x1b[1m x_bell\x07 cr\r.tif"}) {
    ASSERT_TRUE(a.count(dir.file(std::string("direct/") + name))) << name;
    ASSERT_TRUE(b.count(dir.file(std::string("viaparallel/") + name))) << name;
    EXPECT_EQ(a[dir.file(std::string("direct/") + name)], b[dir.file(std::string("viaparallel/") + name)]) << name;
  }
  EXPECT_FALSE(testsupport::pathExists(dir.file("INJECTED")));
}

TEST_F(FolderBatches, FramesWithoutCaptureTimeAndUnreadableFilesAreReported) {
  shoot({{"p1.jpg", "2024:05:01 10:00:00", 60}, {"p2.jpg", "2024:05:01 10:00:01", 200},
         {"p3.jpg", "2024:05:01 10:00:02", 60}, {"p4.jpg", "2024:05:01 10:00:03", 200},
         {"u.jpg", "", 120}});
  testsupport::writeFile(shot("bad.jpg"), "not a photograph");
  testsupport::writeFile(shot("empty.tif"), "");
  // The note differs by rule: the size rule puts the untimed files after the others, by name,
  // while the gap rule cuts each of them off alone.
  struct { std::vector<std::string> rule; std::string untimed; } cases[] = {
      {{"--group-size", "2"}, "3 of 7 files have no capture time; they come after the others, by name, so the "
                              "batches of --group-size 2 may not hold whole brackets"},
      {{"--max-gap", "5"}, "3 of 7 files have no capture time; each is cut off from its neighbours"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.rule;
    args.insert(args.end(), {"--print-batches", "shoot"});
    RunResult r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "orvanepro-batch: " + c.untimed + "\n")) << r.output;
    for (const char* name : {"bad.jpg", "empty.tif"}) {
      // An unreadable file is still listed in its batch, which is expected to fail later.
      EXPECT_TRUE(contains(r.output, "orvanepro-batch: cannot read " + shot(name) + " as an image: its batch will fail\n"))
          << r.output;
      EXPECT_TRUE(contains(r.output, "  " + shot(name) + "  (unreadable)\n")) << r.output;
    }
    EXPECT_TRUE(contains(r.output, "  " + shot("u.jpg") + "  (no capture time)\n")) << r.output;
  }
}

TEST_F(FolderBatches, UsageErrors) {
  shoot({{"a.jpg", "", 100}});
  // An existing folder with no image in it, for the "no image files found" case.
  mkdir(dir.file("empty").c_str(), 0755);
  // Every usage error ends with exit status 2 and a message naming the problem.
  struct { std::vector<std::string> args; const char* text; } cases[] = {
      {{"--group-size", "0", "shoot"}, "--group-size needs a whole number of at least 1, not '0'"},
      {{"--group-size", "3x", "shoot"}, "--group-size needs a whole number"},
      {{"--max-gap", "-1", "shoot"}, "--max-gap needs a number of seconds, not '-1'"},
      {{"--max-gap", "soon", "shoot"}, "--max-gap needs a number of seconds"},
      {{"--group-size", "2", "--jobs", "0", "shoot"}, "--jobs needs a whole number of at least 1"},
      {{"--jobs", "2", "shoot/a.jpg"}, "need --group-size or --max-gap"},
      {{"--print-batches", "shoot/a.jpg"}, "need --group-size or --max-gap"},
      {{"--group-size", "2", "--describe", "shoot"}, "take one batch"},
      {{"--group-size", "2", "--print-batches", "--print-jobs", "shoot"}, "exclude each other"},
      {{"--group-size", "2", "missing"}, "cannot find 'missing'"},
      {{"--group-size", "2", "empty"}, "no image files found"},
      {{"--group-size", "4", "-o", "", "shoot"}, "-o needs a folder name"},
  };
  for (const auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_TRUE(contains(r.output, c.text)) << c.text << "\n" << r.output;
  }
  // Relative names after the current folder was removed.
  for (const std::string& tail : std::vector<std::string>{" -o out " + dir.file("shoot"), " shoot",
                                                         " -o " + dir.file("out") + " shoot"}) {
    // The shell makes a folder, enters it, removes it and then starts the program, so its working
    // folder no longer exists; each tail needs it for at least one relative name, the output
    // folder or the input folder.
    RunResult r = testsupport::runProgram(
        {"/bin/sh", "-c", "mkdir gone && cd gone && rmdir ../gone && exec '" + std::string(ORVANEPRO_BATCH_BIN) +
                              "' --group-size 4" + tail},
        dir.path(), environment());
    EXPECT_EQ(r.exitCode, 2) << tail << "\n" << r.output;
    EXPECT_TRUE(contains(r.output, "orvanepro-batch: cannot ")) << r.output;
    // "terminate called" is what the C++ runtime prints for an uncaught exception; its absence
    // shows the error was reported as a normal message.
    EXPECT_FALSE(contains(r.output, "terminate called")) << r.output;
  }
  // A comma as decimal point is a number of seconds too.
  EXPECT_EQ(run({"--max-gap", "1,5", "--print-batches", "shoot"}).exitCode, 0);
}

}  // namespace
