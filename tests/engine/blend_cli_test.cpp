// The blending lines as the engine prints them in a whole run: three small
// inputs, four levels, through the orvane program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/temp_files.h"
#include "engine/io/tiff_io.h"

#include "tests/engine/blend_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Each input is 40 x 30 pixels, and every run below works on these same three files.
constexpr int W = 40, H = 30;

class BlendRun : public testing::Test {
 protected:
  // state_ is built from the temporary directory's path, so tmp_ must stay declared before state_:
  // members are constructed in declaration order.
  BlendRun() : state_(tmp_.path()) {
    for (int i = 0; i < 3; ++i) {
      std::vector<WorkPixel> px(static_cast<size_t>(W) * H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // For image i, columns alternate in stripes of width 2 + i, with a 4000 step on a base
          // of 2000 + 3000 i plus 30 per row; image 1 at x = 3, y = 10 gives 2000 + 3000 + 4000 +
          // 300 = 9300, and blue gets half of it.
          const int v = 2000 + 3000 * i + ((x / (2 + i)) % 2) * 4000 + y * 30;
          px[static_cast<size_t>(y) * W + x] =
              WorkPixel{static_cast<int16_t>(v), static_cast<int16_t>(v), static_cast<int16_t>(v / 2),
                        ALPHA_OPAQUE};
        }
      // The inputs are named a.tif, b.tif and c.tif in the temporary directory, and inputs_ keeps
      // their full paths, which the console lines must name.
      inputs_.push_back(tmp_.file(std::string(1, static_cast<char>('a' + i)) + ".tif"));
      writeWorkImage8(inputs_.back(), px.data(), W, H, TiffWriteSettings{});
    }
  }

  // The test's own options come first, then the fixed level count, "-p 1", the output name and the
  // inputs. The program runs in the temporary directory with TMPDIR pointing there, so out.tif and
  // any scratch files land inside it.
  testsupport::RunResult run(std::vector<std::string> options) {
    std::vector<std::string> argv = {ORVANE_BIN};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-l", "4", "-p", "1", "-o", "out.tif"});
    argv.insert(argv.end(), inputs_.begin(), inputs_.end());
    return testsupport::runProgram(argv, tmp_.path(), {"TMPDIR=" + tmp_.path()});
  }

  // The output from "Fusing" on.
  static std::string fusionPart(const std::string& out) {
    const size_t at = out.find("Fusing ");
    // When "Fusing " is absent, the whole output is returned, so the assertions fail while showing
    // everything that was printed.
    return at == std::string::npos ? out : out.substr(at);
  }

  testsupport::TempDir tmp_;
  blendfixture::ScopedEngineState state_;
  std::vector<std::string> inputs_;
};

TEST_F(BlendRun, ConsoleShapeAtVerbosityZero) {
  const testsupport::RunResult r = run({});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string part = fusionPart(r.output);
  const std::string list = part.substr(0, part.find("Collapsing"));
  // rfind with start position 0 can only match at the very beginning, so this checks that the part
  // opens with the header.
  EXPECT_EQ(list.rfind("Fusing 3 images:\n", 0), 0u) << part;
  int lines = 0;
  // Each input counts once if some line names it with a two-space indent followed by its exposure.
  for (const std::string& input : inputs_) lines += list.find("  " + input + ", exposure=") != std::string::npos;
  EXPECT_EQ(lines, 3) << part;
  // The tail must match exactly, so any extra line at verbosity zero fails.
  EXPECT_EQ(part.substr(part.find("Collapsing")),
            "Collapsing....\nFinalizing...\nWriting out.tif\n")
      << part;
  EXPECT_TRUE(testsupport::pathExists(tmp_.file("out.tif")));
}

TEST_F(BlendRun, MaximumWithOneExposureBlendedLevel) {
  const testsupport::RunResult r =
      run({"-v", "-u", "1", "--wMode", "1", "--wContrast", "1", "--wExposure", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string part = fusionPart(r.output);
  EXPECT_NE(part.find("Collapsing.Exposure blending level: 3.Constrain: "), std::string::npos)
      << part;
  EXPECT_EQ(part.find("Exposure blending level: 2"), std::string::npos) << part;
  size_t constrains = 0;
  // Each search restarts one character past the previous hit, counting every occurrence once.
  for (size_t at = part.find("Constrain: "); at != std::string::npos;
       at = part.find("Constrain: ", at + 1))
    ++constrains;
  EXPECT_EQ(constrains, 4u) << part;  // after levels 2, 1, 0 and at the end
  EXPECT_NE(part.find("\nFinalizing...\nConstrain: "), std::string::npos) << part;
}

TEST_F(BlendRun, NoiseReductionLeavesNoTemporaryFiles) {
  const testsupport::RunResult r = run({"-nl", "0.5", "-nc", "0.5"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Finalizing...\nAnalyzing noise...\nReducing noise...\n"),
            std::string::npos)
      << r.output;
  // No noise-reduction scratch file may remain in the directory that getTempDir reports.
  for (const std::string& name : blendfixture::filesIn(getTempDir()))
    EXPECT_EQ(name.find("orvane_nr_tmp"), std::string::npos) << name;
}

}  // namespace
