// orvane --clear-cache: which files of the private temporary folder belong
// to an image, and the command that removes them (exit status, lines,
// what it must leave alone).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/temp_files.h"
#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::contains;
using programrun::Scratch;

// Helpers that render the checksum and the digest of a path as the text they take in file names.
std::string sum(const std::string& path) { return std::to_string(nameChecksum(path)); }
std::string digest(const std::string& path) { return pathDigest(path); }

// Stored caches keep working only while these numbers stay as they are.
TEST(TempFileNames, ChecksumAndDigestStayTheSame) {
  EXPECT_EQ(nameChecksum(""), 0);
  // The checksum adds the byte count to the sum of the bytes: "a" gives 1 + 97 = 98.
  EXPECT_EQ(nameChecksum("a"), 1 + 97);
  EXPECT_EQ(nameChecksum("/p/a.jpg"), 8 + 47 + 112 + 47 + 97 + 46 + 106 + 112 + 103);
  EXPECT_EQ(nameChecksum("\xC3\xA9"), 2 - 61 - 87);  // bytes above 127 count negative
  // The digest is fixed text, also for the empty path, so names written by earlier runs still
  // match.
  EXPECT_EQ(pathDigest(""), "cbf29ce484222325");
  EXPECT_EQ(pathDigest("a"), "af63dc4c8601ec8c");
  // Paths whose checksums agree have digests of their own.
  EXPECT_EQ(nameChecksum("/x/12/a.jpg"), nameChecksum("/x/21/a.jpg"));
  EXPECT_NE(pathDigest("/x/12/a.jpg"), pathDigest("/x/21/a.jpg"));
}

TEST(TempFileNames, NamesOfAnImageAndOnlyOfIt) {
  const std::string a = "/photos/a.jpg";
  // Two shapes belong to an image: stem_ext_digest_n_n_cache.tif, and the stem followed by a
  // two-digit number with an optional minus, a tag, the checksum and an optional _position, then
  // .tif; each false case breaks one part or belongs to another path.
  struct { std::string entry; bool isOfA; } cases[] = {
      {"a_jpg_" + digest(a) + "_2500_0_cache.tif", true},
      {"a_jpg_" + digest(a) + "_10000_-15000_cache.tif", true},
      {"a00_l_" + sum(a) + ".tif", true},
      {"a12_exp_" + sum(a) + ".tif", true},
      {"a-05_exp_" + sum(a) + ".tif", true},
      {"a00_l_" + sum(a) + "_3.tif", true},  // input position within the run
      {"a00_l_" + sum(a) + "_12.tif", true},
      // Another image whose name starts with a's, or a's name elsewhere.
      {"ab_jpg_" + digest("/photos/ab.jpg") + "_2500_0_cache.tif", false},
      {"ab_jpg_" + digest(a) + "_2500_0_cache.tif", false},
      {"a_jpg_" + digest("/other/a.jpg") + "_2500_0_cache.tif", false},
      {"a00_l_" + sum("/photos/a.tif") + ".tif", false},
      {"a_jpg_" + digest(a) + "_2500_cache.tif", false},
      {"a_jpg_" + digest(a) + "_2500_0_cache.tif.part", false},
      {"a0_l_" + sum(a) + ".tif", false},
      {"a00__" + sum(a) + ".tif", false},
      {"a00_l_" + sum(a) + "1.tif", false},
      {"a00_l_" + sum(a) + "_.tif", false},
      {"a00_l_" + sum(a) + "_x.tif", false},
      {"a.jpg", false},
      {"a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isTempFileOf(c.entry, a), c.isOfA) << c.entry;
  // Only the last '/' separates: a backslash belongs to the file name.
  const std::string odd = "/p/Trip\\x.jpg";
  // The stem is everything after the last '/', backslash included, so "x" alone does not match.
  EXPECT_TRUE(isTempFileOf("Trip\\x_jpg_" + digest(odd) + "_1_0_cache.tif", odd));
  EXPECT_FALSE(isTempFileOf("x_jpg_" + digest(odd) + "_1_0_cache.tif", odd));
  // A path ending in '/' has no file name, so no entry belongs to it.
  EXPECT_FALSE(isTempFileOf("00_l_" + sum("/p/") + ".tif", "/p/"));  // no file name at all
}

// ---- the command ---------------------------------------------------------------------

const std::string kImage = "/photos/a.jpg";

// One run of --clear-cache on kImage: how the folder is prepared, the exit status, the parts the
// output must hold and the sorted names left behind.
struct ClearCase {
  const char* title;
  // Puts files into the private folder (or replaces it) before the run.
  std::function<void(const Scratch& s)> arrange;
  int exitCode;
  std::vector<std::string> outputHas;      // lines of the output
  std::vector<std::string> leftInFolder;   // what the private folder holds after
};

// Lets gtest print a case by its title.
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.title; }

// Creates the private folder if needed (an existing one makes mkdir fail, which is ignored) and
// writes a one-byte file.
void put(const Scratch& s, const std::string& name) {
  mkdir(s.privateDir().c_str(), 0700);
  testsupport::writeFile(s.privateDir() + "/" + name, "x");
}

const ClearCase kCases[] = {
    {"CacheFilesOfTheImage",
     [](const Scratch& s) {
       // Both cache files of kImage go, so the folder ends empty.
       put(s, "a_jpg_" + digest(kImage) + "_2500_0_cache.tif");
       put(s, "a_jpg_" + digest(kImage) + "_10000_-15000_cache.tif");
     },
     0, {"Removed 2 files of " + kImage, "@cleared 2 " + kImage}, {}},
    {"AnotherImageWhoseNameStartsWithThisOnes",
     [](const Scratch& s) {
       // Entries of ab.jpg stay although their names start with "a".
       put(s, "ab_jpg_" + digest("/photos/ab.jpg") + "_2500_0_cache.tif");
       put(s, "ab00_l_" + sum("/photos/ab.jpg") + ".tif");
       put(s, "a_jpg_" + digest(kImage) + "_2500_0_cache.tif");
     },
     0, {"Removed 1 file of " + kImage, "@cleared 1 " + kImage},
     {"ab00_l_" + sum("/photos/ab.jpg") + ".tif", "ab_jpg_" + digest("/photos/ab.jpg") + "_2500_0_cache.tif"}},
    {"LeftoversWithNegativeNumbersAndPositions",
     [](const Scratch& s) {
       // The negative number, position 3 and position 12 all belong to kImage; the _x position
       // does not and stays.
       put(s, "a-05_exp_" + sum(kImage) + ".tif");
       put(s, "a00_l_" + sum(kImage) + "_3.tif");
       put(s, "a12_w_" + sum(kImage) + "_12.tif");
       put(s, "a00_l_" + sum(kImage) + "_x.tif");
     },
     0, {"Removed 3 files of " + kImage, "@cleared 3 " + kImage}, {"a00_l_" + sum(kImage) + "_x.tif"}},
    {"ALinkInTheFolderIsLeftAndNotFollowed",
     [](const Scratch& s) {
       testsupport::writeFile(s.file("target.tif"), "keep");
       // A link with a matching name is left, and its target keeps its content, checked after the
       // run.
       symlink(s.file("target.tif").c_str(), (s.privateDir() + "/a01_l_" + sum(kImage) + ".tif").c_str());
     },
     0, {"No temporary files of " + kImage, "@cleared 0 " + kImage}, {"a01_l_" + sum(kImage) + ".tif"}},
    {"ASubFolderIsLeft",
     [](const Scratch& s) {
       // A directory with a matching name is neither removed nor entered, so the file inside it
       // survives.
       mkdir((s.privateDir() + "/a02_l_" + sum(kImage) + ".tif").c_str(), 0700);
       testsupport::writeFile(s.privateDir() + "/a02_l_" + sum(kImage) + ".tif/a00_l_" + sum(kImage) + ".tif", "x");
     },
     0, {"@cleared 0 " + kImage}, {"a02_l_" + sum(kImage) + ".tif"}},
    {"AnImageWithoutFiles", [](const Scratch& s) { put(s, "unrelated.tif"); },
     0, {"No temporary files of " + kImage, "@cleared 0 " + kImage}, {"unrelated.tif"}},
    {"APrivateFolderThatIsALink",
     [](const Scratch& s) {
       // The private folder becomes a link to another folder holding a matching file; the run must
       // refuse with status 1 and leave that file as it is.
       mkdir(s.file("elsewhere").c_str(), 0700);
       testsupport::writeFile(s.file("elsewhere/a00_l_" + sum(kImage) + ".tif"), "precious");
       rmdir(s.privateDir().c_str());
       symlink(s.file("elsewhere").c_str(), s.privateDir().c_str());
     },
     1, {"Fatal Error: Refusing to use the temporary folder ", ": it is a symbolic link"},
     {"a00_l_" + sum(kImage) + ".tif"}},
    {"APrivateFolderThatIsAFile",
     [](const Scratch& s) {
       // The private folder becomes a plain file, so the run refuses it.
       rmdir(s.privateDir().c_str());
       testsupport::writeFile(s.privateDir(), "x");
     },
     1, {": it is not a directory"}, {}},
};

class ClearCacheCommand : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearCacheCommand, RemovesOnlyTheImagesOwnFiles) {
  const ClearCase& c = GetParam();
  Scratch s;
  // Created before arrange so the link and file cases have a folder to replace.
  mkdir(s.privateDir().c_str(), 0700);
  c.arrange(s);
  const testsupport::RunResult r = s.run({"--clear-cache", kImage});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
  for (const std::string& part : c.outputHas) EXPECT_TRUE(contains(r.output, part)) << r.output;
  // A refused run reports no image as cleared.
  if (c.exitCode != 0) {
    EXPECT_FALSE(contains(r.output, "@cleared")) << r.output;
  }
  struct stat info {};
  // lstat does not follow a link, so only a real directory is listed; its names are sorted to
  // match the sorted expectation.
  if (lstat(s.privateDir().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::vector<std::string> left = testsupport::listDir(s.privateDir());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.leftInFolder);
  } else {
    // A refused folder: whatever it leads to is untouched.
    for (const std::string& name : c.leftInFolder)
      EXPECT_EQ(testsupport::readFile(s.file("elsewhere/" + name)), "precious");
  }
  // Only the link case creates target.tif.
  if (testsupport::pathExists(s.file("target.tif"))) {
    EXPECT_EQ(testsupport::readFile(s.file("target.tif")), "keep");
  }
}

// Each title names its case, so titles must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ClearCacheCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.title); });

TEST(ClearCacheCommandLine, ALineForEveryImageInOrderAndTheInputsStay) {
  Scratch s;
  // a is a real image file, so the later check that the command leaves inputs alone means
  // something.
  programrun::writeFrame(s.file("a.jpg"), 0);
  const std::string a = s.file("a.jpg"), b = "/p/b.jpg";
  put(s, "a00_l_" + sum(a) + ".tif");
  put(s, "b_jpg_" + digest(b) + "_5000_0_cache.tif");
  put(s, "b-10_exp_" + sum(b) + ".tif");
  const std::string before = testsupport::readFile(a);
  // Images are handled in argument order; /p/none.jpg has no files and still gets its two lines.
  const testsupport::RunResult r = s.run({"--clear-cache", a, "/p/none.jpg", b});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The output opens with the private folder, ending in '/', then two lines per image.
  EXPECT_EQ(r.output, "@folder " + s.privateDir() + "/\n" +
                          "Removed 1 file of " + a + "\n@cleared 1 " + a + "\n" +
                          "No temporary files of /p/none.jpg\n@cleared 0 /p/none.jpg\n" +
                          "Removed 2 files of " + b + "\n@cleared 2 " + b + "\n");
  EXPECT_EQ(testsupport::readFile(a), before);
  EXPECT_TRUE(s.leftovers().empty());
}

TEST(ClearCacheCommandLine, NoImageIsAnError) {
  Scratch s;
  const testsupport::RunResult r = s.run({"--clear-cache"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, "Fatal Error: Option --clear-cache needs an image file name")) << r.output;
}

TEST(ClearCacheCommandLine, AFolderOfAnotherUserIsRefused) {
  // Giving the folder to another owner needs root, so other runs skip.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  Scratch s;
  put(s, "a00_l_" + sum(kImage) + ".tif");
  ASSERT_EQ(chown(s.privateDir().c_str(), 4242, 4242), 0);
  const testsupport::RunResult r = s.run({"--clear-cache", kImage});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, ": it belongs to another user")) << r.output;
  // The refused folder keeps its one file.
  EXPECT_EQ(testsupport::listDir(s.privateDir()).size(), 1u);
}

}  // namespace
