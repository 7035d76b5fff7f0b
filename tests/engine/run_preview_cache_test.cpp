// Preview runs keep shrunk inputs and bracketing copies as cache files.
// A later preview must show the inputs as they are now: a photo replaced
// by another of the same size, or a cache file left broken by a killed
// run, is made again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/engine/program_run_fixture.h"

namespace {

using programrun::Scratch;

std::vector<std::string> cacheFiles(const Scratch& s) {
  std::vector<std::string> found;
  for (const std::string& name : s.leftovers())
    if (name.find("_cache.tif") != std::string::npos) found.push_back(s.privateDir() + "/" + name);
  return found;
}

std::string preview(const Scratch& s, const std::string& output) {
  const testsupport::RunResult r = s.run({"--gScale", "0.5", "-b", "1", "-o", output, "a.jpg", "b.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return testsupport::readFile(s.file(output));
}

TEST(PreviewCache, ShowsTheInputsAsTheyAreNow) {
  Scratch s;
  programrun::writeFrame(s.file("a.jpg"), -50, 96, 80);
  programrun::writeFrame(s.file("b.jpg"), 50, 96, 80);
  ASSERT_TRUE(programrun::setModificationTime(s.file("a.jpg"), 1000000));
  preview(s, "first.jpg");
  ASSERT_FALSE(cacheFiles(s).empty());

  // Another photo of the same size under the same name.
  fixtures::writeJpegFile(s.file("a.jpg"), 96, 80, [](int x, int y, int c) { return (x * y + c * 70) % 256; });
  ASSERT_TRUE(programrun::setModificationTime(s.file("a.jpg"), 2000000));
  const std::string again = preview(s, "again.jpg");
  for (const std::string& cache : cacheFiles(s)) std::remove(cache.c_str());
  const std::string fresh = preview(s, "fresh.jpg");
  EXPECT_EQ(again, fresh) << "the preview showed the replaced photo";

  // Leftovers of a killed run: a few bytes where a cache file belongs.
  for (const std::string& cache : cacheFiles(s)) testsupport::writeFile(cache, std::string("II*\0\x08\0\0\0", 8));
  EXPECT_EQ(preview(s, "repaired.jpg"), fresh);
}

// "12/a.jpg" and "21/a.jpg" share base name and length and byte sum: the
// cache names must still tell them apart, or two previews running at once
// show each other's photos.
TEST(PreviewCache, SameNamedPhotosOfTwoFoldersHaveCacheFilesOfTheirOwn) {
  Scratch s;
  for (const char* folder : {"12", "21"}) ASSERT_EQ(mkdir(s.file(folder).c_str(), 0755), 0);
  programrun::writeFrame(s.file("12/a.jpg"), -50, 96, 80);
  programrun::writeFrame(s.file("12/b.jpg"), 50, 96, 80);
  fixtures::writeJpegFile(s.file("21/a.jpg"), 96, 80, [](int x, int y, int c) { return (x * y + c * 70) % 256; });
  fixtures::writeJpegFile(s.file("21/b.jpg"), 96, 80, [](int x, int y, int c) { return (x + 3 * y + c * 40) % 256; });
  auto previewOf = [&](const std::string& folder, const std::string& output) {
    const testsupport::RunResult r =
        s.run({"--gScale", "0.5", "-o", output, folder + "/a.jpg", folder + "/b.jpg"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return testsupport::readFile(s.file(output));
  };
  const std::string first12 = previewOf("12", "p12.jpg");
  const size_t perFolder = cacheFiles(s).size();
  ASSERT_GT(perFolder, 0u);
  const std::string first21 = previewOf("21", "p21.jpg");
  EXPECT_EQ(cacheFiles(s).size(), 2 * perFolder);
  // Each folder's cache gives its own preview again.
  EXPECT_EQ(previewOf("12", "again12.jpg"), first12);
  EXPECT_EQ(previewOf("21", "again21.jpg"), first21);
  EXPECT_NE(first12, first21);
}

}  // namespace
