// The private temporary folder, the run folder, temporary and cache names, and the file
// helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/base/file_utils.h"
#include "engine/base/run_folder.h"
#include "engine/base/temp_files.h"

#include "tests/engine/image_test_support.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Points TMPDIR at a scratch folder for one test.
class TempDirTest : public ::testing::Test {
 protected:
  // Saves any existing TMPDIR and then points it at the scratch folder, so getTempDir works under
  // a folder the test owns.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TMPDIR", scratch_.path().c_str(), 1);
  }
  // Restores TMPDIR, or unsets it if it was absent, so later tests see the environment they
  // started with.
  void TearDown() override {
    if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // The per-user folder expected under TMPDIR, whose name ends in the effective user id.
  std::string privateDir() const {
    return scratch_.path() + "/orvane-" + std::to_string(geteuid());
  }

  // Owns the scratch folder for the lifetime of the fixture.
  TempDir scratch_;
  bool hadOld_ = false;
  std::string old_;
};

// getTempDir returns the folder with a trailing '/', creates it with mode 0700, and returns the
// same path on a later call.
TEST_F(TempDirTest, CreatesAPrivateFolderPerUser) {
  const std::string dir = getTempDir();
  EXPECT_EQ(dir, privateDir() + "/");
  struct stat info {};
  ASSERT_EQ(lstat(privateDir().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(getTempDir(), dir);  // a second call reuses it
}

// The separator is not repeated when TMPDIR already ends in '/'.
TEST_F(TempDirTest, TrailingSlashInTmpdirIsNotDoubled) {
  setenv("TMPDIR", (scratch_.path() + "/").c_str(), 1);
  EXPECT_EQ(getTempDir(), privateDir() + "/");
}

// A folder already owned by this user but open to everyone is tightened to 0700 rather than
// rejected.
TEST_F(TempDirTest, OwnFolderOpenToOthersIsMadePrivate) {
  ASSERT_EQ(mkdir(privateDir().c_str(), 0700), 0);
  ASSERT_EQ(chmod(privateDir().c_str(), 0777), 0);
  getTempDir();
  struct stat info {};
  ASSERT_EQ(lstat(privateDir().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A symbolic link at the folder's path is refused even when it points to a private folder.
// makeTempName reaches the same check and fails the same way.
TEST_F(TempDirTest, RefusesAPlantedSymbolicLink) {
  const std::string target = scratch_.file("elsewhere");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), privateDir().c_str()), 0);
  EXPECT_ENGINE_ERROR(getTempDir(), 1, "Fatal Error: Refusing to use the temporary folder .*symbolic link");
  EXPECT_ENGINE_ERROR(makeTempName("a.tif", "l", 0), 1, "symbolic link");
}

// A regular file sitting at the folder's path is refused with its own message.
TEST_F(TempDirTest, RefusesAFileInItsPlace) {
  writeFile(privateDir(), "x");
  EXPECT_ENGINE_ERROR(getTempDir(), 1, "Fatal Error: Refusing .*not a directory");
}

// Only root can hand a folder to another uid, so the test is skipped for other users.
TEST_F(TempDirTest, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  ASSERT_EQ(mkdir(privateDir().c_str(), 0700), 0);
  ASSERT_EQ(chown(privateDir().c_str(), 65534, 65534), 0);
  EXPECT_ENGINE_ERROR(getTempDir(), 1, "Fatal Error: Refusing .*belongs to another user");
}

// Missing parents of TMPDIR are not created. The error names the path.
TEST_F(TempDirTest, MissingBaseFolderIsAClearError) {
  setenv("TMPDIR", scratch_.file("no/such/folder").c_str(), 1);
  EXPECT_ENGINE_ERROR(getTempDir(), 1, "Fatal Error: Cannot create the temporary folder .*no/such");
}

// The checksum is the length plus the sum of the character codes. For "fcsblend", 8 plus 833 gives
// 841. Bytes 0xC3 and 0xA9 count as -61 and -87.
TEST(NameChecksum, LengthPlusSignedCharacterCodes) {
  EXPECT_EQ(nameChecksum("fcsblend"), 841);
  EXPECT_EQ(nameChecksum(""), 0);
  EXPECT_EQ(nameChecksum("\xC3\xA9"), 2 - 61 - 87);  // bytes above 127 count negative
}

// The run folder sits inside the private folder as "run-", the process id, "-", six random
// characters and '/', with mode 0700. The same path is returned for the whole process.
TEST_F(TempDirTest, RunFolderIsPrivateAndNamedAfterTheProcess) {
  const std::string dir = getRunDir();
  const std::string start = privateDir() + "/run-" + std::to_string(getpid()) + "-";
  ASSERT_EQ(dir.compare(0, start.size(), start), 0) << dir;
  EXPECT_EQ(dir.size(), start.size() + 7) << dir;  // six random characters and '/'
  EXPECT_EQ(dir.back(), '/');
  struct stat info {};
  ASSERT_EQ(lstat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(getRunDir(), dir);  // one folder per run
}

// A file made in the run folder is shown as if it lay directly in the private folder. Any other
// path is shown unchanged.
TEST_F(TempDirTest, FilesOfTheRunFolderAreShownUnderTheirKeptName) {
  EXPECT_EQ(shownTempName(makeTempName("fcsblend", "t", 1)),
            privateDir() + "/fcsblend01_t_841.tif");
  EXPECT_EQ(shownTempName("/home/me/result.tif"), "/home/me/result.tif");
}

// The pattern is base name without extension, the number in at least two digits with its sign (-5
// gives -05), '_', the tag, '_', the checksum of the full given path, and ".tif". For "fcsblend"
// the checksum is 841.
TEST_F(TempDirTest, TempNamesFollowTheirPattern) {
  const std::string dir = getRunDir();
  EXPECT_EQ(makeTempName("fcsblend", "t", 1), dir + "fcsblend01_t_841.tif");
  const std::string photo = "/home/me/shoot.1/IMG_0042.JPG";
  const std::string sum = std::to_string(nameChecksum(photo));
  EXPECT_EQ(makeTempName(photo, "l", 12), dir + "IMG_004212_l_" + sum + ".tif");
  EXPECT_EQ(makeTempName(photo, "exp", -15), dir + "IMG_0042-15_exp_" + sum + ".tif");
  EXPECT_EQ(makeTempName(photo, "exp", -5), dir + "IMG_0042-05_exp_" + sum + ".tif");
  EXPECT_EQ(makeTempName(photo, "raw", 0), dir + "IMG_004200_raw_" + sum + ".tif");
}

// Cache names go directly in the private folder, not the run folder. The base name has its dot
// replaced by '_', followed by the path digest. Each float is multiplied by 10000 and truncated,
// so 0.25 gives 2500, -1.5 gives -15000 and 0.1234567 gives 1234.
TEST_F(TempDirTest, CacheNamesFollowTheirPattern) {
  const std::string dir = privateDir() + "/";
  const std::string photo = "/home/me/shoot.1/IMG_0042.JPG";
  const std::string digest = pathDigest(photo);
  EXPECT_EQ(makeCacheName(photo, 0.25f, -1.5f), dir + "IMG_0042_JPG_" + digest + "_2500_-15000_cache.tif");
  EXPECT_EQ(makeCacheName(photo, 0.1234567f, 0.0f), dir + "IMG_0042_JPG_" + digest + "_1234_0_cache.tif");
  // Same base name in another folder: the digest of the whole path keeps
  // them apart, also where the name checksums agree.
  EXPECT_NE(makeCacheName("/a/IMG_0042.JPG", 0.5f, 0.0f), makeCacheName("/b/c/IMG_0042.JPG", 0.5f, 0.0f));
  // Being a sum, the checksum ignores character order, so "12" and "21" tie. The digest still
  // tells the two paths apart.
  EXPECT_EQ(nameChecksum("/x/12/a.jpg"), nameChecksum("/x/21/a.jpg"));
  EXPECT_NE(makeCacheName("/x/12/a.jpg", 0.5f, 0.0f), makeCacheName("/x/21/a.jpg", 0.5f, 0.0f));
  EXPECT_EQ(pathDigest(""), "cbf29ce484222325");  // FNV-1a, 64 bits
  EXPECT_EQ(pathDigest("a"), "af63dc4c8601ec8c");
}

// Exactly the requested 4 bytes are read and the fifth byte keeps its 0. The data holds a NUL, so
// the strings are built with an explicit length.
TEST(ReadWholeFile, ReadsExactlyTheRequestedBytes) {
  TempDir dir;
  writeFile(dir.file("sig"), std::string("II*\0rest", 8));
  char buffer[5] = {};
  readWholeFile(dir.file("sig"), buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), std::string("II*\0", 4));
  EXPECT_EQ(buffer[4], 0);
}

// A missing file prints an error line and then a fatal line. A file shorter than the request ends
// only with "Cannot read".
TEST(ReadWholeFile, MissingOrShortFileIsFatal) {
  TempDir dir;
  const std::string missing = dir.file("missing.tif");
  char buffer[4];
  EXPECT_ENGINE_ERROR(readWholeFile(missing, buffer, 4), 1,
                     "Error: Cannot open file: " + missing + "\nFatal Error: Cannot open file " + missing + "\n");
  writeFile(dir.file("short.tif"), "II*");
  EXPECT_ENGINE_ERROR(readWholeFile(dir.file("short.tif"), buffer, 4), 1,
                     "Fatal Error: Cannot read from file " + dir.file("short.tif") + "\n");
}

// A named pipe with no writer could block a plain open; here both it and a folder end the run with
// the read error.
TEST(ReadWholeFile, NamedPipeOrFolderEndsTheRunInsteadOfWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
  char buffer[4];
  EXPECT_ENGINE_ERROR(readWholeFile(dir.file("pipe.jpg"), buffer, 4), 1,
                     "Fatal Error: Cannot read from file " + dir.file("pipe.jpg") + "\n");
  EXPECT_ENGINE_ERROR(readWholeFile(dir.path(), buffer, 4), 1,
                     "Fatal Error: Cannot read from file " + dir.path() + "\n");
  // fileExists reports the pipe as present and returns without blocking.
  EXPECT_TRUE(fileExists(dir.file("pipe.jpg")));  // returns at once
}

// Only readable files count as existing. Root reads files even at mode 0, so the unreadable case
// runs only for other users.
TEST(fileExists, OnlyReadableFilesCount) {
  TempDir dir;
  writeFile(dir.file("a.jpg"), "x");
  EXPECT_TRUE(fileExists(dir.file("a.jpg")));
  EXPECT_FALSE(fileExists(dir.file("b.jpg")));
  EXPECT_FALSE(fileExists(dir.path()));  // a folder is not a file
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.file("a.jpg").c_str(), 0), 0);
    EXPECT_FALSE(fileExists(dir.file("a.jpg")));
  }
}

// renameOver replaces an existing target and also creates a target that did not exist, removing
// the source in both cases.
TEST(RenameOver, ReplacesAnExistingTarget) {
  TempDir dir;
  writeFile(dir.file("new.tif"), "new");
  writeFile(dir.file("old.tif"), "old");
  renameOver(dir.file("new.tif"), dir.file("old.tif"));
  EXPECT_EQ(readFile(dir.file("old.tif")), "new");
  EXPECT_FALSE(pathExists(dir.file("new.tif")));
  writeFile(dir.file("x.tif"), "x");
  renameOver(dir.file("x.tif"), dir.file("fresh.tif"));
  EXPECT_EQ(readFile(dir.file("fresh.tif")), "x");
}

// When the source is missing, the run ends and the existing target keeps its content.
TEST(RenameOver, AMissingSourceKeepsTheTargetAndIsFatal) {
  TempDir dir;
  writeFile(dir.file("result.tif"), "keep");
  EXPECT_ENGINE_ERROR(renameOver(dir.file("gone.tif"), dir.file("result.tif")), 1,
                     "Fatal Error: Cannot move .*gone.tif to .*result.tif");
  EXPECT_EQ(readFile(dir.file("result.tif")), "keep");
}

// Uses /dev/shm as a second file system; a plain rename fails there with EXDEV. The test is
// skipped when /dev/shm is on the same device, missing or not writable.
TEST(RenameOver, MovesAcrossFileSystems) {
  TempDir dir;
  struct stat here {}, shm {};
  if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";
  char name[] = "/dev/shm/orvane-rename-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "moved", 5), 5);
  close(fd);
  writeFile(dir.file("result.tif"), "old");
  renameOver(name, dir.file("result.tif"));
  EXPECT_EQ(readFile(dir.file("result.tif")), "moved");
  EXPECT_FALSE(pathExists(name));
  // Only result.tif is left in the folder, so no intermediate copy remains after the move.
  EXPECT_EQ(testsupport::listDir(dir.path()).size(), 1u);  // no staging file left
}

}  // namespace
