// Runs of the engine with --align: moved frames are laid back over the
// middle one, a frame that shows something else is used as shot, a single
// frame is left alone and --align-crop cuts the result to the area every
// frame covers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fusion/alignment.h"
#include "engine/fusion/canvas_read.h"
#include "engine/imaging/common_cover.h"
#include "engine/imaging/warp.h"
#include "engine/io/image_format.h"
#include "engine/io/tiff_io.h"
#include "tests/engine/aligned_frames_fixture.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

struct Frame {
  std::vector<WorkPixel> pixels;
  int width = 0;
  int height = 0;
  WorkImageView view() const { return {pixels.data(), width, height, false}; }
};

Frame readFrame(const std::string& path) {
  Region region;
  int layout = 0, bits = 0;
  getImageInfo(path, region, layout, bits, RawSettings{});
  FusionSettings settings;
  settings.canvas = region;  // a cropped result keeps its place on the canvas
  Frame f{std::vector<WorkPixel>(static_cast<size_t>(region.width) * region.height),
          region.width, region.height};
  ImageEntry entry;
  entry.name = path;
  entry.kind = KIND_INPUT;
  entry.scale = SCALE_FULL;
  readOntoCanvas(settings, entry, f.pixels.data());
  return f;
}

// 16 bits a sample, so that the test's own resampling loses nothing to
// rounding.
void writeFrame(const std::string& path, const Frame& f) {
  writeWorkImage16(path, f.pixels.data(), f.width, f.height,
                   TiffWriteSettings{TIFF_COMPRESSION_LZW, {0, 0, f.width, f.height}, false});
}

// The frame as a camera moved by `move` (reference to frame coordinates of
// the original) would have taken it.
Frame moved(const Frame& f, const FrameTransform& move, WarpFilter filter = WarpFilter::lanczos) {
  Frame out{std::vector<WorkPixel>(f.pixels.size()), f.width, f.height};
  warpFrame(f.view(), move, out.pixels.data(), f.width, f.height, filter);
  return out;
}

FrameTransform inverse(const FrameTransform& t, int width, int height) {
  double m[3][3];
  alignfixture::invert(t.matrix, m);
  return transformFromMatrix(m, width, height);
}

// Share of the pixels of `area` (8-bit results of the same size) whose
// colour differs by more than `levels` in any channel.
double differingShare(const Frame& a, const Frame& b, const Region& area, int levels) {
  long differing = 0;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) {
      const size_t i = static_cast<size_t>(y) * a.width + x;
      const WorkPixel& p = a.pixels[i];
      const WorkPixel& q = b.pixels[i];
      // Working values of 8-bit files are 64 times the file's.
      const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      if (d > levels * 64) ++differing;
    }
  return static_cast<double>(differing) / (static_cast<double>(area.width) * area.height);
}

Region shrunk(const Region& r, int margin) {
  return {r.x + margin, r.y + margin, r.width - 2 * margin, r.height - 2 * margin};
}

TEST(AlignRun, HouseWithTwoFramesMovedFusesLikeTheOriginalBracket) {
  REQUIRE_SAMPLE_SET("house");
  if (testsupport::kSanitizedBuild) GTEST_SKIP() << "full-size photographs: normal build only";
  const std::string dir = testsupport::sampleSetDir("house");
  Scratch s;
  std::vector<Frame> frames;
  for (const char* name : {"A", "B", "C", "D"}) frames.push_back(readFrame(dir + "/" + name + ".jpg"));
  const int w = frames[0].width, h = frames[0].height;
  // Frames 2 and 4 as if the camera had moved; 3 (the middle one) and 1 stay.
  const FrameTransform moveB = similarityTransform(6.4, -3.7, 1.2, 1.0, w, h);
  const FrameTransform moveD = similarityTransform(-4.2, 2.9, -0.8, 1.01, w, h);
  const std::vector<Frame> shots = {frames[0], moved(frames[1], moveB), frames[2],
                                    moved(frames[3], moveD)};
  for (int k = 0; k < 4; ++k) {
    const auto i = static_cast<size_t>(k);
    writeFrame(s.file("orig" + std::to_string(k) + ".tif"), frames[i]);
    writeFrame(s.file("moved" + std::to_string(k) + ".tif"), shots[i]);
  }
  auto fuse = [&](const std::string& set, const std::string& out, bool align) {
    std::vector<std::string> args = {"-a", "8", "-o", out};
    if (align) args.push_back("--align");
    for (int k = 0; k < 4; ++k) args.push_back(set + std::to_string(k) + ".tif");
    const testsupport::RunResult r = s.run(args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
  };
  // The bracket as shot is not perfectly still itself (frames 2 and 4 sit
  // about half a pixel off the middle one), so the original is fused
  // aligned too: the moved set must come out as the original does.
  fuse("orig", "original.tif", true);
  const std::string log = fuse("moved", "aligned.tif", true);
  fuse("moved", "unaligned.tif", false);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(contains(log, "Aligning moved" + std::to_string(k) + ".tif..."));

  // Compared over the area every moved frame covers once laid back, less
  // a margin where the blend near an uncovered edge weighs frames anew.
  const Region common = commonCoverRegion(
      {{identityTransform(), w, h}, {inverse(moveB, w, h), w, h}, {inverse(moveD, w, h), w, h}}, w, h);
  const Region area = shrunk(common, 8);
  ASSERT_GT(area.width, w / 2);
  const Frame original = readFrame(s.file("original.tif"));
  const Frame aligned = readFrame(s.file("aligned.tif"));
  const Frame unaligned = readFrame(s.file("unaligned.tif"));
  // The moved frames are resampled twice (by the test and by the engine)
  // where the original ones are resampled once, which softens the finest
  // texture by a few levels whatever the registration: the aligned result
  // keeps to the original within that, the unaligned one does not.
  EXPECT_LE(differingShare(aligned, original, area, 2), 0.10);
  EXPECT_LE(differingShare(aligned, original, area, 4), 0.03);
  EXPECT_GT(differingShare(unaligned, original, area, 2), 0.60);

  // The registration itself: frame 2 moved, against itself as shot.
  const testsupport::RunResult pair = s.run({"--align", "-v", "-o", "pair.tif", "moved1.tif", "orig1.tif"});
  ASSERT_EQ(pair.exitCode, 0) << pair.output;
  const size_t at = pair.output.find("Aligning moved1.tif... shift=");
  ASSERT_NE(at, std::string::npos) << pair.output;
  double dx = 0, dy = 0, degrees = 0, scale = 0;
  ASSERT_EQ(std::sscanf(pair.output.c_str() + at,
                        "Aligning moved1.tif... shift=%lf,%lf rotation=%lf scale=%lf", &dx, &dy,
                        &degrees, &scale),
            4);
  EXPECT_LT(meanCornerDistance(similarityTransform(dx, dy, degrees, scale, w, h), inverse(moveB, w, h), w, h),
            0.05);
}

// Small synthetic frames: a textured scene seen under known motions.
struct SyntheticSet {
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 150;
  alignfixture::Scene scene = alignfixture::makeScene(kWidth, kHeight, 5);

  void write(const std::string& path, const FrameTransform& t, double ev = 0, unsigned seed = 1) const {
    alignfixture::Shot shot;
    shot.transform = t;
    shot.ev = ev;
    shot.noiseSeed = seed;
    writeFrame(path, {alignfixture::render(scene, shot), kWidth, kHeight});
  }
  FrameTransform motion(double dx, double dy, double degrees = 0, double scale = 1) const {
    return similarityTransform(dx, dy, degrees, scale, kWidth, kHeight);
  }
};

TEST(AlignRun, FrameOfOtherContentIsUsedAsShotAndTheRunGoesOn) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(3, -2), -1, 1);
  set.write(s.file("b.tif"), identityTransform(), 0, 2);
  SyntheticSet other;
  other.scene = alignfixture::makeScene(SyntheticSet::kWidth, SyntheticSet::kHeight, 99);
  other.write(s.file("c.tif"), identityTransform(), 1, 3);
  const testsupport::RunResult r =
      s.run({"--align", "-v", "-o", "out.tif", "a.tif", "b.tif", "c.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Warning: Cannot align c.tif, using it as shot\n")) << r.output;
  EXPECT_FALSE(contains(r.output, "Cannot align a.tif")) << r.output;
  EXPECT_TRUE(contains(r.output, "Aligning a.tif... shift=")) << r.output;
  EXPECT_TRUE(testsupport::pathExists(s.file("out.tif")));
}

TEST(AlignRun, LinesComeInInputOrderWithTheTransformFound) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("1.tif"), set.motion(4.5, -3.0, 0.7), -1, 1);
  set.write(s.file("2.tif"), identityTransform(), 0, 2);
  set.write(s.file("3.tif"), set.motion(-2.0, 5.0, -0.5, 1.01), 1, 3);
  const testsupport::RunResult r = s.run({"--align", "-v", "-o", "out.tif", "1.tif", "2.tif", "3.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const size_t first = r.output.find("Aligning 1.tif...");
  const size_t second = r.output.find("Aligning 2.tif... shift=0.00,0.00 rotation=0.000 scale=1.00000\n");
  const size_t third = r.output.find("Aligning 3.tif...");
  const size_t analysis = r.output.find("[1/3] Analyzing");
  ASSERT_NE(first, std::string::npos) << r.output;
  ASSERT_NE(second, std::string::npos) << r.output;
  ASSERT_NE(third, std::string::npos) << r.output;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, analysis);
  // The motion of frame 1 as seen from the middle frame.
  double dx = 0, dy = 0, degrees = 0, scale = 0;
  ASSERT_EQ(std::sscanf(r.output.c_str() + first, "Aligning 1.tif... shift=%lf,%lf rotation=%lf scale=%lf",
                        &dx, &dy, &degrees, &scale),
            4);
  EXPECT_NEAR(dx, 4.5, 0.1);
  EXPECT_NEAR(dy, -3.0, 0.1);
  EXPECT_NEAR(degrees, 0.7, 0.02);
  EXPECT_NEAR(scale, 1.0, 0.0005);
}

TEST(AlignRun, SingleFrameGivesTheSameFileAsWithoutAlignment) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("one.tif"), identityTransform());
  // Without the fusion record, which names the options of each run.
  const testsupport::RunResult plain = s.run({"--no-metadata", "-o", "plain.tif", "one.tif"});
  const testsupport::RunResult aligned =
      s.run({"--no-metadata", "--align", "--align-crop", "-o", "aligned.tif", "one.tif"});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  ASSERT_EQ(aligned.exitCode, 0) << aligned.output;
  EXPECT_FALSE(contains(aligned.output, "Aligning"));
  EXPECT_EQ(testsupport::readFile(s.file("plain.tif")), testsupport::readFile(s.file("aligned.tif")));
}

TEST(AlignRun, CropKeepsTheAreaEveryFrameCovers) {
  for (const char* option : {"--align", "--align=perspective"}) {
    SCOPED_TRACE(option);
    Scratch s;
    const SyntheticSet set;
    // Content moved right and down in the first frame, left and up in the
    // last: once laid back, the first leaves the right and bottom edge
    // uncovered, the last the left and top one.
    set.write(s.file("a.tif"), set.motion(-6, -4), 0, 1);
    set.write(s.file("b.tif"), identityTransform(), 0, 2);
    set.write(s.file("c.tif"), set.motion(5, 3), 0, 3);
    const testsupport::RunResult r =
        s.run({option, "--align-crop", "-o", "out.tif", "a.tif", "b.tif", "c.tif"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Frame out = readFrame(s.file("out.tif"));
    EXPECT_NEAR(out.width, SyntheticSet::kWidth - 11, 2);
    EXPECT_NEAR(out.height, SyntheticSet::kHeight - 7, 2);
    for (const WorkPixel& p : out.pixels) ASSERT_NE(p.a, 0) << "uncovered pixel kept";
  }
}

// A frame smaller than the others covers only its own extent: the crop
// keeps within it.
TEST(AlignRun, CropKeepsWithinASmallerFrame) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(-2, -1), 0, 1);
  set.write(s.file("b.tif"), identityTransform(), 0, 2);
  set.write(s.file("whole.tif"), identityTransform(), 0, 3);
  const Frame whole = readFrame(s.file("whole.tif"));
  const int w = 150, h = 110;
  Frame small{std::vector<WorkPixel>(static_cast<size_t>(w) * h), w, h};
  for (int y = 0; y < h; ++y)
    std::copy_n(whole.pixels.begin() + static_cast<long>(y) * whole.width, w,
                small.pixels.begin() + static_cast<long>(y) * w);
  writeFrame(s.file("c.tif"), small);
  const testsupport::RunResult r =
      s.run({"--align", "--align-crop", "-o", "out.tif", "a.tif", "b.tif", "c.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const Frame out = readFrame(s.file("out.tif"));
  EXPECT_LE(out.width, w);
  EXPECT_LE(out.height, h);
  EXPECT_GE(out.width, w - 4);
  EXPECT_GE(out.height, h - 4);
  for (const WorkPixel& p : out.pixels) ASSERT_NE(p.a, 0) << "uncovered pixel kept";
}

TEST(AlignRun, CropWithoutAlignIsIgnoredWithALine) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(-6, -4));
  set.write(s.file("b.tif"), identityTransform());
  const testsupport::RunResult r = s.run({"--align-crop", "-o", "out.tif", "a.tif", "b.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "--align-crop needs --align...ignoring\n"));
  EXPECT_FALSE(contains(r.output, "Aligning"));
  const Frame out = readFrame(s.file("out.tif"));
  EXPECT_EQ(out.width, SyntheticSet::kWidth);
  EXPECT_EQ(out.height, SyntheticSet::kHeight);
}

TEST(AlignRun, BracketingCopiesMoveWithTheirFrame) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(-6, -4), 0, 1);
  set.write(s.file("b.tif"), identityTransform(), 0, 2);
  const testsupport::RunResult r =
      s.run({"--align", "--align-crop", "-b", "1", "-o", "out.tif", "a.tif", "b.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // One line per photograph, none for the copies made from it.
  EXPECT_EQ(testsupport::countOf(r.output, "Aligning "), 2) << r.output;
}

TEST(AlignImages, FrameThatCannotBeRegisteredIsLeftAsShot) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(3, 2), 0, 1);
  set.write(s.file("b.tif"), identityTransform(), 0, 2);
  SyntheticSet other;
  other.scene = alignfixture::makeScene(SyntheticSet::kWidth, SyntheticSet::kHeight, 99);
  other.write(s.file("c.tif"), identityTransform(), 0, 3);
  FusionSettings settings;
  settings.canvas = {0, 0, SyntheticSet::kWidth, SyntheticSet::kHeight};
  settings.align.enabled = true;
  ImageList list = createImageList(3);
  for (int k = 0; k < 3; ++k) {
    addImage(list, s.file(std::string(1, static_cast<char>('a' + k)) + ".tif"), KIND_INPUT, SCALE_FULL);
    list[k].shot = k;
  }
  alignImages(settings, list);
  EXPECT_TRUE(list[0].alignment.has_value());
  EXPECT_FALSE(list[1].alignment.has_value());
  EXPECT_FALSE(list[2].alignment.has_value()) << "resampled although not registered";
}

TEST(AlignImages, CopiesOfAShotTakeItsTransformAndTheMiddleShotStays) {
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(-6, -4), 0, 1);
  set.write(s.file("b.tif"), identityTransform(), 0, 2);
  set.write(s.file("c.tif"), set.motion(3, 2), 0, 3);
  FusionSettings settings;
  settings.canvas = {0, 0, SyntheticSet::kWidth, SyntheticSet::kHeight};
  settings.align.enabled = true;
  ImageList list = createImageList(5);
  // a's darker copy, a itself, b, c, c's brighter copy (the files stand in
  // for the copies: what counts is whose shot they are).
  const struct {
    const char* name;
    int kind;
    int shot;
  } entries[] = {{"a.tif", KIND_EXPOSURE_ADJUSTED, 0},
                 {"a.tif", KIND_INPUT, 0},
                 {"b.tif", KIND_INPUT, 1},
                 {"c.tif", KIND_INPUT, 2},
                 {"c.tif", KIND_EXPOSURE_ADJUSTED, 2}};
  for (const auto& e : entries) {
    addImage(list, s.file(e.name), e.kind, SCALE_FULL);
    list[list.count() - 1].shot = e.shot;
  }
  EXPECT_FALSE(alignImages(settings, list).has_value());
  ASSERT_TRUE(list[0].alignment && list[1].alignment && list[3].alignment && list[4].alignment);
  EXPECT_FALSE(list[2].alignment.has_value());
  EXPECT_NEAR(list[1].alignment->shiftX, -6, 0.1);
  EXPECT_NEAR(list[1].alignment->shiftY, -4, 0.1);
  EXPECT_LT(meanCornerDistance(*list[0].alignment, *list[1].alignment, SyntheticSet::kWidth,
                               SyntheticSet::kHeight), 1e-9);
  EXPECT_LT(meanCornerDistance(*list[3].alignment, *list[4].alignment, SyntheticSet::kWidth,
                               SyntheticSet::kHeight), 1e-9);
  EXPECT_NEAR(list[3].alignment->shiftX, 3, 0.1);
}

TEST(AlignRun, WithoutTheAlignmentModuleOnlyAlignedRunsStopAndSaySo) {
  // A copy of the program in a folder of its own, where no module lies.
  testsupport::TempDir place;
  const std::string bin = place.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  const std::string program = programrun::copyOfProgram(bin);
  Scratch s;
  const SyntheticSet set;
  set.write(s.file("a.tif"), set.motion(-6, -4));
  set.write(s.file("b.tif"), identityTransform());
  const testsupport::RunResult plain =
      testsupport::runProgram({program, "-o", "plain.tif", "a.tif", "b.tif"}, s.path());
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  const testsupport::RunResult aligned =
      testsupport::runProgram({program, "--align", "-o", "aligned.tif", "a.tif", "b.tif"}, s.path());
  EXPECT_EQ(aligned.exitCode, 1) << aligned.output;
  EXPECT_TRUE(contains(aligned.output, "Fatal Error: Cannot load the alignment module: "
                                       "liborvane-registration.so not found in "))
      << aligned.output;
  EXPECT_FALSE(testsupport::pathExists(s.file("aligned.tif")));
}

// A frame of blocks of random brightness, moved by (dx, dy) and brighter
// by `exposure`: plenty of detail at every scale for the registration.
void writeTexturedFrame(const std::string& path, int dx, int dy, int exposure) {
  fixtures::writeJpegFile(path, 800, 600, [=](int x, int y, int c) {
    const unsigned bx = static_cast<unsigned>(x + dx + 64) / 5, by = static_cast<unsigned>(y + dy + 64) / 5;
    const unsigned hash = (bx * 73856093u) ^ (by * 19349663u) ^ (static_cast<unsigned>(c) * 83492791u);
    return std::clamp(static_cast<int>(hash % 200u) + exposure, 0, 255);
  });
}

// Memory that runs out while frames are registered (OpenCV's buffers, the
// registration threads themselves) ends the run with the memory line; a
// frame is never quietly used as shot for want of memory, and the run
// never aborts, whatever the thread count asked for.
TEST(AlignRun, UnderAMemoryLimitFramesAreAlignedOrTheRunEndsWithTheMemoryLine) {
  if (testsupport::kSanitizedBuild) GTEST_SKIP() << "the sanitizer needs more address space";
  Scratch s;
  writeTexturedFrame(s.file("a.jpg"), 5, 3, -30);
  writeTexturedFrame(s.file("b.jpg"), 0, 0, 0);
  writeTexturedFrame(s.file("c.jpg"), -4, 6, 30);
  const std::vector<std::string> args = {"--align", "-o", "r.tif", "a.jpg", "b.jpg", "c.jpg"};
  const testsupport::RunResult free = s.run(args);
  ASSERT_EQ(free.exitCode, 0) << free.output;
  ASSERT_FALSE(contains(free.output, "Cannot align")) << free.output;
  std::remove(s.file("r.tif").c_str());
  setenv("ORVANE_THREADS", "16", 1);
  // From a limit below what loading OpenCV needs to one where most runs
  // complete; where each run fails depends on the machine.
  for (rlim_t kilobytes = 150000; kilobytes <= 450000; kilobytes += 20000) {
    SCOPED_TRACE(kilobytes);
    const testsupport::RunResult r = s.runWithLimit(args, kilobytes * 1024);
    ASSERT_LT(r.exitCode, 128) << "ended by a signal\n" << r.output;
    EXPECT_FALSE(contains(r.output, "Cannot align")) << r.output;
    if (r.exitCode == 0) {
      EXPECT_TRUE(testsupport::pathExists(s.file("r.tif"))) << r.output;
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_TRUE(contains(r.output, "\nFatal Error: Insufficient memory available to continue\n"))
          << r.output;
    }
    EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
    std::remove(s.file("r.tif").c_str());
  }
  unsetenv("ORVANE_THREADS");
}

// Where a module file lies and how it may be changed decide whether a run
// loads it: only beside the program or in the installed library folder,
// and only a file that no other user could have written.
TEST(AlignRun, LoadsOnlyAModuleBesideItThatNoOtherUserCouldHaveWritten) {
  const std::string module = testsupport::readFile(std::string(ORVANE_BIN_DIR) +
                                                   "/liborvane-registration.so");
  ASSERT_FALSE(module.empty());
  struct Case {
    const char* what;
    const char* folder;  // of the module file, relative to the program's parent
    mode_t mode;
    bool otherOwner;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"beside the program", "bin", 0644, false, 0, ""},
      {"one folder up", ".", 0644, false, 1, "liborvane-registration.so not found in "},
      {"writable by the group", "bin", 0664, false, 1, "is writable by others, not loaded"},
      {"writable by anyone", "bin", 0666, false, 1, "is writable by others, not loaded"},
      {"owned by another user", "bin", 0644, true, 1, "is owned by another user, not loaded"},
  };
  const SyntheticSet set;
  Scratch s;
  set.write(s.file("a.tif"), set.motion(-6, -4));
  set.write(s.file("b.tif"), identityTransform());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a file away
    testsupport::TempDir place;
    const std::string bin = place.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const std::string program = programrun::copyOfProgram(bin);
    const std::string planted = place.file(c.folder) + "/liborvane-registration.so";
    testsupport::writeFile(planted, module);
    ASSERT_EQ(chmod(planted.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    }
    const testsupport::RunResult run =
        testsupport::runProgram({program, "--align", "-o", "r.tif", "a.tif", "b.tif"}, s.path());
    EXPECT_EQ(run.exitCode, c.status) << run.output;
    EXPECT_TRUE(contains(run.output, c.says)) << run.output;
    EXPECT_EQ(testsupport::pathExists(s.file("r.tif")), c.status == 0);
    std::remove(s.file("r.tif").c_str());
  }
}

}  // namespace
