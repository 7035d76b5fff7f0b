// Damaged and forged raw files given to the real engine program, which
// decodes them with its built-in decoder: every one ends the run with a
// fatal line naming the file and status 1, leaves no result and no
// temporary file behind, and leaves the input as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/dng_fixture.h"
#include "tests/engine/program_run_fixture.h"
#include "tests/support/test_support.h"

using programrun::contains;
using programrun::Scratch;
using testsupport::pathExists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

uint32_t read32(const std::string& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t read16(const std::string& b, size_t at) {
  uint16_t v = 0;
  if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
  return v;
}
void write32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void write16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Calls edit(entryOffset, tag, type) for every entry of the first
// directory of a little-endian TIFF; returns the offset of its
// next-directory link.
size_t forEachEntry(std::string& b, const std::function<void(size_t, uint16_t, uint16_t)>& edit) {
  const size_t ifd = read32(b, 4);
  const uint16_t count = read16(b, ifd);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + 12u * i;
    edit(entry, read16(b, entry), read16(b, entry + 2));
  }
  return ifd + 2 + 12u * count;
}

// The DNG with width and height set to sizes no camera makes, its pixel
// data as small as before.
std::string forgedSize(std::string b) {
  forEachEntry(b, [&](size_t entry, uint16_t tag, uint16_t type) {
    if (tag != 256 && tag != 257) return;
    if (type == 3) write16(b, entry + 8, 65000);
    else write32(b, entry + 8, 65000);
  });
  return b;
}

// The DNG whose first directory links to itself, as next directory and as
// its EXIF directory.
std::string directoryLoop(std::string b) {
  const uint32_t first = read32(b, 4);
  const size_t next = forEachEntry(b, [&](size_t entry, uint16_t tag, uint16_t) {
    if (tag == 34665) write32(b, entry + 8, first);
  });
  write32(b, next, first);
  return b;
}

std::string garbage(size_t bytes, bool tiffHeader) {
  std::mt19937 random(34);
  std::string b(bytes, '\0');
  for (char& c : b) c = static_cast<char>(random() & 0xFF);
  if (tiffHeader) b.replace(0, 4, std::string("II*\0", 4));
  return b;
}

struct HostileCase {
  const char* name;
  std::function<std::string(const std::string& dng)> make;
};

const HostileCase kHostileCases[] = {
    {"truncated to half", [](const std::string& d) { return d.substr(0, d.size() / 2); }},
    {"truncated in the header", [](const std::string& d) { return d.substr(0, 200); }},
    {"absurd dimensions", [](const std::string& d) { return forgedSize(d); }},
    {"directory loop in a truncated file",
     [](const std::string& d) { return directoryLoop(d).substr(0, d.size() / 2); }},
    {"garbage", [](const std::string&) { return garbage(20000, false); }},
    {"garbage after a TIFF header", [](const std::string&) { return garbage(20000, true); }},
    {"empty", [](const std::string&) { return std::string(); }},
};

}  // namespace

TEST(RawHostile, EveryDamagedFileEndsTheRunWithAFatalLineNamingIt) {
  Scratch s;
  const std::string good = s.file("good.dng");
  ASSERT_TRUE(dngfixture::writeTestDng(good, {.width = 64, .height = 48}));
  const std::string dng = readFile(good);
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("hostile-") + std::to_string(&c - kHostileCases) + ".dng";
    const std::string bytes = c.make(dng);
    writeFile(s.file(name), bytes);
    const testsupport::RunResult r = s.run({"-o", "result.tif", name});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "Fatal Error: ")) << r.output;
    EXPECT_TRUE(contains(r.output, name)) << r.output;
    EXPECT_FALSE(pathExists(s.file("result.tif")));
    EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
    EXPECT_EQ(readFile(s.file(name)), bytes);
  }
}

TEST(RawHostile, ADirectoryLoopIsLeftAfterItsFirstRound) {
  // Directories linking back to themselves must not make the reading go
  // round for ever; the pictures they describe are still read.
  Scratch s;
  ASSERT_TRUE(dngfixture::writeTestDng(s.file("good.dng"), {.width = 64, .height = 48}));
  writeFile(s.file("loop.dng"), directoryLoop(readFile(s.file("good.dng"))));
  const testsupport::RunResult r = s.run({"-o", "result.tif", "loop.dng"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(pathExists(s.file("result.tif")));
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}

TEST(RawHostile, TheSameFileDecodesWhenWhole) {
  // The forgeries above start from a file the engine reads: their failures
  // come from the damage, not from the fixture.
  Scratch s;
  ASSERT_TRUE(dngfixture::writeTestDng(s.file("good.dng"), {.width = 64, .height = 48}));
  const testsupport::RunResult r = s.run({"-o", "result.tif", "good.dng"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(pathExists(s.file("result.tif")));
  EXPECT_EQ(s.leftovers(), std::vector<std::string>{});
}
