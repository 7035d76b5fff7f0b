// Command lines that must end the run before any image is read or any
// file is written: an argument that only looks like an option, and a
// result name that cannot take a result.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/io/image_format.h"
#include "engine/io/tiff_io.h"
#include "tests/engine/jpeg_fixture.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

struct Refusal {
  const char* title;
  std::function<bool(const Scratch&)> prepare;  // false: not possible here (skipped)
  std::vector<std::string> args;
  const char* message;  // what the fatal line says
  std::function<void(const Scratch&)> check;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.title; }

bool isFifo(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

void expectKept(const std::string& path, mode_t mode) {
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, mode);
  EXPECT_EQ(testsupport::readFile(path), "kept");
}

// A 48 x 40 frame whose position tags place it at x, y on the canvas.
bool writePlacedFrame(const std::string& path, int x, int y) {
  std::vector<WorkPixel> pixels(48 * 40, WorkPixel{4000, 8000, 12000, ALPHA_OPAQUE});
  writeWorkImage16(path, pixels.data(), 48, 40,
                   TiffWriteSettings{TIFF_COMPRESSION_LZW, {x, y, 48, 40}, false});
  return true;
}

const Refusal kRefusals[] = {
    {"a photo named like an option is no -o",
     [](const Scratch& s) {
       programrun::writeFrame(s.file("-old.jpg"), 0);
       return true;
     },
     {"-o", "res.tif", "-old.jpg", "a.jpg", "b.jpg", "c.jpg"}, "Unknown option -old.jpg", nullptr},
    {"a photo named -c.jpg is no YCC switch", nullptr, {"-o", "res.tif", "a.jpg", "-c.jpg"},
     "Unknown option -c.jpg", nullptr},
    {"--no-info is not --info", nullptr, {"--no-info", "a.jpg"}, "Unknown option --no-info", nullptr},
    {"a named pipe as output",
     [](const Scratch& s) { return mkfifo(s.file("out.tif").c_str(), 0600) == 0; },
     {"-o", "out.tif", "a.jpg", "b.jpg"}, "The output out.tif exists and is not a regular file",
     [](const Scratch& s) { EXPECT_TRUE(isFifo(s.file("out.tif"))); }},
    {"a device node as output",
     [](const Scratch& s) {
       return mknod(s.file("dev.tif").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
     },
     {"-o", "dev.tif", "a.jpg", "b.jpg"}, "The output dev.tif exists and is not a regular file",
     [](const Scratch& s) {
       struct stat info {};
       ASSERT_EQ(lstat(s.file("dev.tif").c_str(), &info), 0);
       EXPECT_TRUE(S_ISCHR(info.st_mode));
     }},
    {"a folder as output",
     [](const Scratch& s) { return mkdir(s.file("out.jpg").c_str(), 0700) == 0; },
     {"-o", "out.jpg", "a.jpg", "b.jpg"}, "The output out.jpg exists and is not a regular file",
     nullptr},
    {"a missing output folder", nullptr, {"-o", "missing/res.tif", "a.jpg", "b.jpg"},
     "Cannot use the output folder missing of missing/res.tif: No such file or directory", nullptr},
    {"an output folder that is a file", nullptr, {"-o", "a.jpg/res.tif", "a.jpg", "b.jpg"},
     "The output folder a.jpg of a.jpg/res.tif is not a folder", nullptr},
    {"a .cr2 file that is no camera file",
     [](const Scratch& s) {
       testsupport::writeFile(s.file("notes.cr2"), "this is no camera file\n");
       return true;
     },
     {"-o", "res.tif", "a.jpg", "notes.cr2"}, "Cannot determine RAW file dimensions: notes.cr2",
     nullptr},
    {"a CMYK JPEG", [](const Scratch& s) { return jpegfixture::writeCmykJpeg(s.file("print.jpg"), 48, 40); },
     {"-o", "res.tif", "a.jpg", "print.jpg"},
     "Cannot read print.jpg: a CMYK JPEG file; save it as RGB first", nullptr},
    {"an input placed far from the others",
     [](const Scratch& s) { return writePlacedFrame(s.file("far.tif"), 2000, 0); },
     {"-o", "res.tif", "a.jpg", "far.tif"},
     "The output canvas of 2048x40 pixels is more than 16 times the largest input (made so large "
     "by the placement of far.tif); --allow-large-canvas accepts it",
     nullptr},
    {"a read-only output folder",
     [](const Scratch& s) {
       // The superuser may write anywhere: nothing to refuse then.
       return geteuid() != 0 && mkdir(s.file("ro").c_str(), 0500) == 0;
     },
     {"-o", "ro/res.tif", "a.jpg", "b.jpg"}, "Cannot write to the output folder ro of ro/res.tif: Permission denied",
     nullptr},
    {"a write-protected result file",
     [](const Scratch& s) {
       testsupport::writeFile(s.file("old.tif"), "kept");
       return chmod(s.file("old.tif").c_str(), 0444) == 0;
     },
     {"-o", "old.tif", "a.jpg", "b.jpg"}, "Cannot overwrite read-only file old.tif",
     [](const Scratch& s) { expectKept(s.file("old.tif"), 0444); }},
    {"a write-protected result behind a link",
     [](const Scratch& s) {
       testsupport::writeFile(s.file("target.tif"), "kept");
       return chmod(s.file("target.tif").c_str(), 0400) == 0 && symlink("target.tif", s.file("link.tif").c_str()) == 0;
     },
     {"-o", "link.tif", "a.jpg", "b.jpg"}, "Cannot overwrite read-only file link.tif",
     [](const Scratch& s) { expectKept(s.file("target.tif"), 0400); }},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, BeforeAnythingIsReadOrWritten) {
  const Refusal& c = GetParam();
  Scratch s;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) programrun::writeFrame(s.file(name), 10);
  if (c.prepare && !c.prepare(s)) GTEST_SKIP() << "cannot be set up here";
  const std::string photo = testsupport::readFile(s.file("a.jpg"));
  const std::vector<std::string> before = testsupport::listDir(s.path());

  const testsupport::RunResult r = s.run(c.args);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, std::string("\nFatal Error: ") + c.message + "\n")) << r.output;
  EXPECT_FALSE(contains(r.output, "Analyzing")) << r.output;
  EXPECT_EQ(testsupport::readFile(s.file("a.jpg")), photo);
  EXPECT_EQ(testsupport::listDir(s.path()), before);
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
  if (c.check) c.check(s);
}

std::string refusalName(const ::testing::TestParamInfo<Refusal>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.title; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Program, Refused, ::testing::ValuesIn(kRefusals), refusalName);

// "--" ends the options: a photo whose name begins with '-' is fused.
TEST(Program, DoubleDashMakesTheRestInputNames) {
  Scratch s;
  programrun::writeFrame(s.file("-dark.jpg"), -40);
  programrun::writeFrame(s.file("b.jpg"), 40);
  const testsupport::RunResult r = s.run({"-o", "res.tif", "--", "-dark.jpg", "b.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Analyzing -dark.jpg")) << r.output;
  EXPECT_TRUE(testsupport::pathExists(s.file("res.tif")));
}

// A result that replaces a writable file keeps that file's permissions;
// a new one gets those the user's umask gives.
TEST(Program, ReplacedResultKeepsThePermissionsOfTheFileItReplaces) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -30);
  programrun::writeFrame(s.file("b.jpg"), 30);
  const mode_t mask = umask(022);
  umask(mask);
  struct { const char* name; mode_t before; mode_t after; } cases[] = {
      {"shared.tif", 0664, 0664}, {"private.tif", 0600, 0600}, {"open.jpg", 0666, 0666},
      {"new.tif", 0, 0666 & ~mask},
  };
  for (const auto& c : cases) {
    if (c.before != 0) {
      testsupport::writeFile(s.file(c.name), "old");
      ASSERT_EQ(chmod(s.file(c.name).c_str(), c.before), 0);
    }
    const testsupport::RunResult r = s.run({"-o", c.name, "a.jpg", "b.jpg"});
    ASSERT_EQ(r.exitCode, 0) << c.name << r.output;
    struct stat info {};
    ASSERT_EQ(stat(s.file(c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << c.name;
    EXPECT_NE(testsupport::readFile(s.file(c.name)), "old") << c.name;
  }
}

// In a sticky folder (/tmp) only a file's owner may replace it: the
// engine, run as another user, must say so before the work, not fail
// when it renames its finished result.
TEST(Program, AnotherUsersFileInAStickyFolderIsRefusedBeforeTheWork) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs the superuser and setpriv to run the engine as another user";
  char pattern[] = "/tmp/orvane-sticky-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string top = pattern;
  ASSERT_EQ(chmod(top.c_str(), 0755), 0);
  const std::string shared = top + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  for (const char* name : {"a.jpg", "b.jpg"}) programrun::writeFrame(top + "/" + name, 10);
  testsupport::writeFile(shared + "/r.tif", "kept");  // the superuser's, mode 0644
  ASSERT_EQ(chmod((shared + "/r.tif").c_str(), 0666), 0);
  const testsupport::RunResult r = testsupport::runProgram(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ORVANE_BIN, "-o", shared + "/r.tif",
       top + "/a.jpg", top + "/b.jpg"},
      top, {"TMPDIR=" + shared});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "\nFatal Error: Cannot replace " + shared +
                                     "/r.tif: it belongs to another user in a folder where only the owner may replace it\n"))
      << r.output;
  EXPECT_FALSE(contains(r.output, "Analyzing")) << r.output;
  EXPECT_EQ(testsupport::readFile(shared + "/r.tif"), "kept");
  testsupport::runProgram({"/bin/rm", "-rf", top});
}

std::vector<uint8_t> pixelsOf(const std::string& tiff) {
  Region region;
  int layout = 0, bits = 0;
  getTiffInfo(tiff, region, layout, bits);
  std::vector<uint8_t> pixels(static_cast<size_t>(region.width) * region.height * layout);
  readTiffImage(tiff, pixels.data(), nullptr, nullptr);
  return pixels;
}

// Inputs placed far apart are fused when the user asks for the canvas.
TEST(Program, AllowLargeCanvasAcceptsInputsPlacedFarApart) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), 10);
  ASSERT_TRUE(writePlacedFrame(s.file("far.tif"), 2000, 0));
  const testsupport::RunResult r =
      s.run({"--allow-large-canvas", "-o", "res.tif", "a.jpg", "far.tif"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(testsupport::pathExists(s.file("res.tif")));
}

// A second name of a frame already in the run (the same name again, a
// symbolic or a hard link) is left out with a line; the result is that of
// the frames without it.
TEST(Program, SecondNamesOfAFrameAreUsedOnce) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -40);
  programrun::writeFrame(s.file("b.jpg"), 40);
  ASSERT_EQ(symlink("a.jpg", s.file("link.jpg").c_str()), 0);
  ASSERT_EQ(link(s.file("b.jpg").c_str(), s.file("hard.jpg").c_str()), 0);
  const testsupport::RunResult plain = s.run({"-o", "plain.tif", "a.jpg", "b.jpg"});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  const testsupport::RunResult r =
      s.run({"-o", "res.tif", "a.jpg", "link.jpg", "b.jpg", "./a.jpg", "hard.jpg"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* line : {"Warning: link.jpg is the same file as a.jpg, used once\n",
                           "Warning: ./a.jpg is the same file as a.jpg, used once\n",
                           "Warning: hard.jpg is the same file as b.jpg, used once\n"})
    EXPECT_TRUE(contains(r.output, line)) << r.output;
  EXPECT_FALSE(contains(r.output, "Analyzing link.jpg")) << r.output;
  EXPECT_EQ(pixelsOf(s.file("res.tif")), pixelsOf(s.file("plain.tif")));
}

}  // namespace
