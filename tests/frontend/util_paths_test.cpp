// Path and file-name helpers, with '/' as the separator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "frontend/util/file_checker.h"
#include "frontend/util/program_paths.h"
#include "tests/support/test_support.h"

namespace {

// One input path with the results expected from each of the five FileChecker splitters.
struct PathCase {
  std::string input;
  std::string pathName, shortName, withoutLast, withoutExtension, extension;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, Split) {
  const PathCase& p = GetParam();
  EXPECT_EQ(FileChecker::pathName(p.input), p.pathName);
  EXPECT_EQ(FileChecker::shortName(p.input), p.shortName);
  EXPECT_EQ(FileChecker::removeLastPathComponent(p.input), p.withoutLast);
  EXPECT_EQ(FileChecker::removeExtension(p.input), p.withoutExtension);
  EXPECT_EQ(FileChecker::getExtension(p.input), p.extension);
}

// "b.tif" has no separator, so pathName gives "" while removeLastPathComponent returns it
// unchanged. For "/a.d/b" the extension is whatever follows the last '.', even across a '/',
// giving "d/b" and "/a". A trailing '/' gives an empty shortName.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathParts,
    ::testing::Values(
        PathCase{"/a/b.tif", "/a", "b.tif", "/a", "/a/b", "tif"},
        PathCase{"b.tif", "", "b.tif", "b.tif", "b", "tif"},
        PathCase{"/b.tif", "", "b.tif", "", "/b", "tif"},
        PathCase{"/a.d/b", "/a.d", "b", "/a.d", "/a", "d/b"},  // the last '.' belongs to the folder
        PathCase{"/a/b/", "/a/b", "", "/a", "/a/b/", ""},
        PathCase{"/a\\b.tif", "", "a\\b.tif", "", "/a\\b", "tif"},  // a backslash is part of the name
        PathCase{"", "", "", "", "", ""},
        PathCase{"/x/archive.tar.gz", "/x", "archive.tar.gz", "/x", "/x/archive.tar", "gz"}));

TEST(TrailingSlash, AddRemoveJoin) {
  EXPECT_EQ(addTrailingSlash("/a"), "/a/");
  EXPECT_EQ(addTrailingSlash("/a/"), "/a/");
  // An empty folder still gets a separator.
  EXPECT_EQ(addTrailingSlash(""), "/");
  // Only one trailing separator is removed, so "/a//" keeps one.
  EXPECT_EQ(removeTrailingSlash("/a//"), "/a/");
  EXPECT_EQ(removeTrailingSlash("/a"), "/a");
  EXPECT_EQ(joinPath("/a", "b"), "/a/b");
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
  // With an empty folder the name comes back alone, with no leading '/'.
  EXPECT_EQ(joinPath("", "b"), "b");
}

TEST(fileExists, FilesFoldersAndPatterns) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("a.tif"), "x");
  // The brackets in this folder name would form a character class if read as a pattern. mkdir must
  // succeed, or the bracket check below would test nothing.
  ASSERT_EQ(mkdir(dir.file("[2024] trip").c_str(), 0700), 0);
  testsupport::writeFile(dir.file("[2024] trip/b.jpg"), "x");
  EXPECT_TRUE(FileChecker::fileExists(dir.file("a.tif")));
  EXPECT_TRUE(FileChecker::fileExists(dir.path()));
  EXPECT_TRUE(FileChecker::fileExists(dir.path() + "/"));  // folder with a trailing separator
  EXPECT_TRUE(FileChecker::fileExists(dir.file("[2024] trip/b.jpg")));  // brackets taken literally first
  // '*' and '?' are matched as wildcards: "?.tif" matches the one-letter a.tif, and "*.png"
  // matches nothing.
  EXPECT_TRUE(FileChecker::fileExists(dir.file("*.tif")));
  EXPECT_TRUE(FileChecker::fileExists(dir.file("?.tif")));
  EXPECT_FALSE(FileChecker::fileExists(dir.file("*.png")));
  EXPECT_FALSE(FileChecker::fileExists(dir.file("b.tif")));
  EXPECT_FALSE(FileChecker::fileExists(""));
  // The root folder counts as existing, while the empty path does not.
  EXPECT_TRUE(FileChecker::fileExists("/"));
}

TEST(FindInPath, ExecutablesOnly) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("tool"), "#!/bin/sh\n");
  // Only tool is made executable; plain is never given execute bits here.
  chmod(dir.file("tool").c_str(), 0755);
  testsupport::writeFile(dir.file("plain"), "");
  const char* old = std::getenv("PATH");
  std::string oldPath = old ? old : "";
  // The search list starts with a folder that does not exist and then an empty entry between the
  // two colons. findInPath must step past both to reach the temporary folder.
  setenv("PATH", ("/nonexistent::" + dir.path()).c_str(), 1);
  EXPECT_EQ(findInPath("tool"), dir.file("tool"));
  EXPECT_EQ(findInPath("plain"), "");
  EXPECT_EQ(findInPath(""), "");
  // A name that carries its folder is checked where it is, not searched for. The plain file is
  // still refused there because it is not executable.
  EXPECT_EQ(findInPath(dir.file("tool")), dir.file("tool"));
  EXPECT_EQ(findInPath(dir.file("plain")), "");
  setenv("PATH", oldPath.c_str(), 1);
}

TEST(ProgramFolder, OverrideAndDefault) {
  // The override's trailing '/' is dropped, and the program's location is the folder plus
  // "/orvane".
  setProgramFolderOverride("/opt/orvane/");
  EXPECT_EQ(getProgramFolder(), "/opt/orvane");
  EXPECT_EQ(getOrvaneLocation(), "/opt/orvane/orvane");
  // An empty override returns to the default folder, here ORVANE_BIN_DIR + "/tests".
  setProgramFolderOverride("");
  EXPECT_EQ(getOrvaneLocation(), std::string(ORVANE_BIN_DIR) + "/tests/orvane");
}

}  // namespace
