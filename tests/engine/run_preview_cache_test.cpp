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

}  // namespace
