// Ghost removal measured: on a synthetic bracket with a textured object at
// a known place in every frame, and on a real hand-held bracket with
// people walking. Prints a Markdown table; writes a before/after crop of
// the real set as PNG.
//
// Usage: ghost_measure ENGINE WORKDIR [GHOST_DIR [FIGURE.png]] [--runs N]
//
// Synthetic set (1200 x 800, -1.5/0/+1.5 stops, the object 160 pixels
// wide at three places): the ghost residual is the mean absolute
// difference, inside the union of the object's places, between a result
// and the fusion of a bracket whose every frame shows the object at the
// reference's place (the reference's content in the result's tone); the
// same difference outside the union is the static-area difference. enfuse
// (no ghost removal) is measured the same way against its own fusion of
// that bracket. Real set: --align with and without --deghost, the share of
// pixels masked and the share of unmasked pixels that changed by more
// than 2 levels. Times are medians of N runs (default 3).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/engine/fusion_fixtures.h"
#include "tests/engine/moving_bracket_fixture.h"

namespace {

using movingbracket::Frame;
using movingbracket::Square;

// Runs a program with its arguments (no shell), output to a log file;
// returns the wall time in seconds, or a negative value on failure.
double runTimed(const std::vector<std::string>& args, const std::string& log) {
  // The child reopens stdout: what this process has not written yet would
  // be written twice.
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (out == nullptr || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double medianTime(const std::vector<std::string>& args, const std::string& log, int runs) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const double t = runTimed(args, log);
    if (t < 0) {
      std::fprintf(stderr, "ghost_measure: failed: %s (see %s)\n", args[0].c_str(), log.c_str());
      std::exit(1);
    }
    times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<std::string> withInputs(std::vector<std::string> args, const std::vector<std::string>& inputs) {
  args.insert(args.end(), inputs.begin(), inputs.end());
  return args;
}

fixtures::TiffImage load(const std::string& path) {
  fixtures::TiffImage image = fixtures::readTiff(path);
  if (!image.ok) {
    std::fprintf(stderr, "ghost_measure: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return image;
}

// Mean absolute difference (8-bit levels, colour channels) of a and b over
// the pixels where inside(x, y) is `where`.
template <typename Inside>
double meanDifference(const fixtures::TiffImage& a, const fixtures::TiffImage& b, Inside inside, bool where) {
  double sum = 0;
  long count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (inside(x, y) != where) continue;
      for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, y, c) - b.at(x, y, c));
      count += 3;
    }
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

// Share of the pixels where inside(x, y) is `where` that differ by more than
// 2 levels in any channel.
template <typename Inside>
double changedShare(const fixtures::TiffImage& a, const fixtures::TiffImage& b, Inside inside, bool where) {
  long changed = 0, count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (inside(x, y) != where) continue;
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.at(x, y, c) - b.at(x, y, c)));
      changed += worst > 2 ? 1 : 0;
      ++count;
    }
  return count > 0 ? 100.0 * static_cast<double>(changed) / static_cast<double>(count) : 0;
}

void syntheticSet(const std::string& engine, const std::string& work, int runs) {
  constexpr int kWidth = 1200, kHeight = 800, kSide = 160;
  const Square places[3] = {{200, 320, kSide, true}, {520, 320, kSide, true}, {840, 320, kSide, true}};
  const std::vector<Frame> moving = {{-1.5, places[0]}, {0.0, places[1]}, {1.5, places[2]}};
  const std::vector<Frame> ideal = {{-1.5, places[1]}, {0.0, places[1]}, {1.5, places[1]}};
  const auto movingFiles = movingbracket::writeBracket(work + "/moving", moving, kWidth, kHeight);
  const auto idealFiles = movingbracket::writeBracket(work + "/ideal", ideal, kWidth, kHeight);
  const std::string log = work + "/run.log";
  auto inUnion = [&](int x, int y) {
    return places[0].contains(x, y) || places[1].contains(x, y) || places[2].contains(x, y);
  };

  const double plainTime = medianTime(withInputs({engine, "-o", work + "/plain.tif"}, movingFiles), log, runs);
  const double ghostTime =
      medianTime(withInputs({engine, "--deghost", "-o", work + "/deghost.tif"}, movingFiles), log, runs);
  medianTime(withInputs({engine, "-o", work + "/ideal.tif"}, idealFiles), log, 1);
  const bool enfuse = runTimed({"enfuse", "-o", work + "/enfuse.tif", movingFiles[0], movingFiles[1], movingFiles[2]}, log) >= 0 &&
                      runTimed({"enfuse", "-o", work + "/enfuse-ideal.tif", idealFiles[0], idealFiles[1], idealFiles[2]}, log) >= 0;

  const auto plain = load(work + "/plain.tif"), clean = load(work + "/deghost.tif"), truth = load(work + "/ideal.tif");
  std::printf("Synthetic bracket, 1200 x 800, object moved between 3 exposures (levels of 255):\n\n");
  std::printf("| result | ghost residual (object places) | static-area difference | time (s) |\n|---|---|---|---|\n");
  std::printf("| orvane | %.2f | %.2f | %.2f |\n", meanDifference(plain, truth, inUnion, true),
              meanDifference(plain, truth, inUnion, false), plainTime);
  std::printf("| orvane --deghost | %.2f | %.2f | %.2f (x %.2f) |\n", meanDifference(clean, truth, inUnion, true),
              meanDifference(clean, truth, inUnion, false), ghostTime, ghostTime / plainTime);
  if (enfuse) {
    const auto e = load(work + "/enfuse.tif"), eTruth = load(work + "/enfuse-ideal.tif");
    std::printf("| enfuse | %.2f | %.2f | |\n", meanDifference(e, eTruth, inUnion, true),
                meanDifference(e, eTruth, inUnion, false));
  }
  std::printf("\nStatic-area change of --deghost against the plain result: mean %.3f levels, %.3f %% of "
              "pixels by more than 2 levels.\n\n",
              meanDifference(clean, plain, inUnion, false), changedShare(clean, plain, inUnion, false));
}

// The crop of the result that shows the walking people, before and after,
// with the mask, each enlarged twice, side by side.
void writeFigure(const std::string& before, const std::string& after, const std::string& mask,
                 const std::string& figure) {
  const cv::Rect crop(330, 250, 300, 170);
  std::vector<cv::Mat> parts;
  for (const std::string& path : {before, after, mask}) {
    cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    if (image.empty()) return;
    cv::Mat part;
    cv::resize(image(crop & cv::Rect(0, 0, image.cols, image.rows)), part, cv::Size(), 2, 2,
               cv::INTER_NEAREST);
    parts.push_back(part);
  }
  cv::Mat strip;
  cv::hconcat(parts, strip);
  cv::imwrite(figure, strip);
}

void realSet(const std::string& engine, const std::string& work, const std::string& dir,
             const std::string& figure, int runs) {
  const std::vector<std::string> inputs = {dir + "/IMG_0959.JPG", dir + "/IMG_0960.JPG", dir + "/IMG_0961.JPG"};
  if (access(inputs[0].c_str(), R_OK) != 0) {
    std::printf("(%s not found: real set skipped)\n", dir.c_str());
    return;
  }
  const std::string log = work + "/run.log";
  const double plainTime =
      medianTime(withInputs({engine, "--align", "-o", work + "/ghost-plain.tif"}, inputs), log, runs);
  const auto plain = load(work + "/ghost-plain.tif");
  std::printf("Real hand-held bracket (ghost set, 900 x 600, 3 frames, --align):\n\n");
  std::printf("| run | time (s) | masked | unmasked pixels changed > 2 levels |\n|---|---|---|---|\n");
  std::printf("| orvane --align | %.2f | | |\n", plainTime);
  for (const char* level : {"--deghost", "--deghost=high"}) {
    const std::string clean = work + "/ghost-clean" + level + ".tif", maskFile = work + "/ghost-mask" + level + ".tif";
    const double ghostTime = medianTime(
        withInputs({engine, "--align", level, "--deghost-mask", maskFile, "-o", clean}, inputs), log, runs);
    const auto result = load(clean), mask = load(maskFile);
    auto masked = [&](int x, int y) { return mask.at(x, y, 0) != 0; };
    long maskedPixels = 0;
    for (int v : mask.data) maskedPixels += v != 0 ? 1 : 0;
    std::printf("| orvane --align %s | %.2f (x %.2f) | %.2f %% | %.3f %% |\n", level, ghostTime,
                ghostTime / plainTime, 100.0 * static_cast<double>(maskedPixels) / static_cast<double>(mask.data.size()),
                changedShare(result, plain, masked, false));
    if (!figure.empty() && std::string(level) == "--deghost=high")
      writeFigure(work + "/ghost-plain.tif", clean, maskFile, figure);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else args.push_back(a);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "Usage: ghost_measure ENGINE WORKDIR [GHOST_DIR [FIGURE.png]] [--runs N]\n");
    return 2;
  }
  syntheticSet(args[0], args[1], runs);
  if (args.size() >= 3) realSet(args[0], args[1], args[2], args.size() >= 4 ? args[3] : "", runs);
  return 0;
}
