// The engine's output split into the human text the console shows and the
// machine lines the front end reads, however the pipe cuts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/engine_client/engine_output.h"

namespace {

// Gathers the human text returned by split and finish, and the machine lines as "word|value", so a
// whole run compares as two values.
struct Split {
  std::string human;
  std::vector<std::string> machine;  // "word|value"
};

// Splits output in pieces of `size` bytes (0: in one piece).
Split splitInPieces(const std::string& output, size_t size) {
  Split result;
  EngineOutputSplitter splitter;
  splitter.onMachineLine = [&](const std::string& word, const std::string& value) {
    result.machine.push_back(word + "|" + value);
  };
  // Zero becomes a size larger than the output, so a single substr takes all of it. For example,
  // 10 bytes give size 11 and one loop pass.
  if (size == 0) size = output.size() + 1;
  // The splitter holds back a line it cannot yet classify, so only the sum of all returned pieces
  // is compared, never a single piece.
  for (size_t at = 0; at < output.size(); at += size) result.human += splitter.split(output.substr(at, size));
  // finish settles a last line that has no line end. "@output /p/r.jpg" still becomes a machine
  // line, and "@x" is returned as text.
  result.human += splitter.finish();
  return result;
}

TEST(EngineOutput, HumanTextAndMachineLinesWhereverThePipeCutsThem) {
  struct Case {
    const char* title;
    std::string output;
    std::string human;
    std::vector<std::string> machine;
  };
  // A machine line needs '@' at the very start of a line followed by a known word. Its value is
  // the rest of the line, spaces included, with any carriage return removed.
  const Case cases[] = {
      {"plain output", "Output: /p/r.tif\nLevels: 9\n", "Output: /p/r.tif\nLevels: 9\n", {}},
      {"machine lines between human ones",
       "Levels: 9\n@levels 9\n[1/2] Analyzing a.jpg...\n@progress 0.250\nWriting r.tif\n@output /p/my r.tif\n",
       "Levels: 9\n[1/2] Analyzing a.jpg...\nWriting r.tif\n",
       {"levels|9", "progress|0.250", "output|/p/my r.tif"}},
      {"line ends with carriage returns", "a\r\n@progress 0.5\r\nb\r\n", "a\r\nb\r\n", {"progress|0.5"}},
      {"'@' inside a line is text", "Analyzing /p/@home/a.jpg\nx @progress 0.1\n",
       "Analyzing /p/@home/a.jpg\nx @progress 0.1\n", {}},
      {"an unknown word is text", "@home.tif: cannot read\n@progress 1\n", "@home.tif: cannot read\n",
       {"progress|1"}},
      {"a last line without its end", "a\n@output /p/r.jpg", "a\n", {"output|/p/r.jpg"}},
      {"an unknown last line without its end", "a\n@x", "a\n@x", {}},
      {"clear-cache lines", "@folder /t/orvane-1/\nRemoved 2 files of /p/a b.jpg\n@cleared 2 /p/a b.jpg\n",
       "Removed 2 files of /p/a b.jpg\n", {"folder|/t/orvane-1/", "cleared|2 /p/a b.jpg"}},
  };
  for (const Case& c : cases)
    for (size_t size : {0u, 1u, 2u, 3u, 7u}) {
      SCOPED_TRACE(std::string(c.title) + ", pieces of " + std::to_string(size));
      const Split s = splitInPieces(c.output, size);
      EXPECT_EQ(s.human, c.human);
      EXPECT_EQ(s.machine, c.machine);
    }
}

// "abc" comes back at once, with no line end needed. reset then drops the splitter's memory of
// being mid-line, so the next '@' counts as a line start and the machine line is recognised.
TEST(EngineOutput, ResetForgetsAHalfLine) {
  EngineOutputSplitter splitter;
  int lines = 0;
  splitter.onMachineLine = [&](const std::string&, const std::string&) { ++lines; };
  EXPECT_EQ(splitter.split("abc"), "abc");
  splitter.reset();
  EXPECT_EQ(splitter.split("@progress 0.5\n"), "");
  EXPECT_EQ(lines, 1);
}

// The flag is inserted right after the program name, before every other argument. An empty
// argument vector stays empty and gets no flag.
TEST(EngineOutput, MachineLinesAreAskedForAfterTheProgramName) {
  EXPECT_EQ(withMachineLines({"/bin/orvane", "-o", "r.tif", "a.jpg"}),
            (std::vector<std::string>{"/bin/orvane", "--progress=machine", "-o", "r.tif", "a.jpg"}));
  EXPECT_TRUE(withMachineLines({}).empty());
}

}  // namespace
