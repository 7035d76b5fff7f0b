// Measuring tool for frame alignment.
//
//   align_residual make-set [--exposure] SOURCE OUTDIR
//       Writes seven frames cut from SOURCE under known shifts, rotations
//       and scales (with --exposure also -2..+2 EV), as 16-bit TIFF files
//       frame_0.tif .. frame_6.tif, and OUTDIR/truth.txt with the known
//       transform of each frame (reference = frame_3, the middle one).
//   align_residual ours [--truth FILE] [--out DIR] [--warp] [--threads N]
//                       [--perspective] [--refine-limit PIXELS]
//                       [--min-correlation C] FRAME...
//       Registers every frame to the middle one of the list, timing the
//       estimation; with --truth prints the error against the known
//       transforms, with --out writes the warped frames as DIR/aligned_N.tif.
//       With --warp the frames are warped but not written (the work the
//       engine does). With --chain every frame is registered to its neighbour toward the
//       middle and the transforms are chained (one thread per side).
//   align_residual residual REFERENCE FRAME...
//       Registers already aligned frames to REFERENCE and prints what
//       misalignment is left (mean corner distance, pixels).
//
// Frames are held one at a time besides the reference, as the engine does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine/imaging/registration.h"
#include "engine/imaging/warp.h"

namespace {

// Holds one image as working pixels, row-major, so pixel (x, y) is pixels[y * width + x]; view()
// only wraps this storage without copying it, so the Frame must outlive any view taken from it.
struct Frame {
  std::vector<WorkPixel> pixels;
  int width = 0;
  int height = 0;
  WorkImageView view() const { return {pixels.data(), width, height, false}; }
};

// Loads any image OpenCV can read and scales it to the working range. 16-bit samples are divided
// by 4 and 8-bit samples multiplied by 64, then capped at WORK_MAX: 65535 becomes 16383 and 255
// becomes 16320. Returns false only when OpenCV yields an empty image.
bool readFrame(const std::string& path, Frame& out) {
  const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED | cv::IMREAD_ANYDEPTH);
  if (image.empty()) return false;
  const bool wide = image.depth() == CV_16U;
  const int channels = image.channels();
  out.width = image.cols;
  out.height = image.rows;
  // Sized before the loop because the loop writes by index rather than appending.
  out.pixels.resize(static_cast<size_t>(image.cols) * image.rows);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      auto sample = [&](int c) {
        const int v = wide ? image.ptr<uint16_t>(y)[x * channels + c] / 4
                           : image.ptr<uint8_t>(y)[x * channels + c] * 64;
        return static_cast<int16_t>(std::min(v, WORK_MAX));
      };
      WorkPixel& p = out.pixels[static_cast<size_t>(y) * image.cols + x];
      // OpenCV stores colour as BGR, so channel 0 is blue; a grey image is copied into all three
      // channels.
      if (channels == 1) {
        p.r = p.g = p.b = sample(0);
      } else {
        p.b = sample(0);
        p.g = sample(1);
        p.r = sample(2);
      }
      // Alpha is kept only as opaque or clear: a 4-channel pixel is transparent only when its
      // alpha sample is exactly zero, and every other pixel is ALPHA_OPAQUE.
      p.a = channels == 4 && sample(3) == 0 ? 0 : ALPHA_OPAQUE;
    }
  return true;
}

// Undoes readFrame's 16-bit scaling by multiplying by 4 and clamping, so a read value of 16383 is
// written as 65532. Channels are written in BGR order, alpha as 0 or 65535, and the result is
// whatever cv::imwrite reports.
bool writeFrame(const std::string& path, const Frame& f, bool withAlpha) {
  cv::Mat image(f.height, f.width, withAlpha ? CV_16UC4 : CV_16UC3);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const WorkPixel& p = f.pixels[static_cast<size_t>(y) * f.width + x];
      uint16_t* d = image.ptr<uint16_t>(y) + x * image.channels();
      d[0] = static_cast<uint16_t>(std::clamp(p.b * 4, 0, 65535));
      d[1] = static_cast<uint16_t>(std::clamp(p.g * 4, 0, 65535));
      d[2] = static_cast<uint16_t>(std::clamp(p.r * 4, 0, 65535));
      if (withAlpha) d[3] = p.a != 0 ? 65535 : 0;
    }
  return cv::imwrite(path, image);
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Inverts a row-major 3x3 homogeneous matrix by copying it into cv::Matx33d.
void invert(const double m[3][3], double inv[3][3]) {
  const cv::Matx33d a(&m[0][0]);
  const cv::Matx33d b = a.inv();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) inv[r][c] = b(r, c);
}

// Known motions of the seven frames, frame 3 being the reference.
struct Motion {
  // One frame's known motion: shift in pixels, rotation in degrees, scale factor, and an exposure
  // offset in stops.
  double dx, dy, degrees, scale, ev;
};
// Entry 3 is the identity with no exposure change, so the middle frame is the reference.
const Motion kMotions[7] = {{-23.4, 11.7, -1.2, 0.988, -2},  {14.2, -18.9, 0.8, 1.012, -1.5},
                            {-6.8, -9.1, -0.4, 0.995, -1},   {0, 0, 0, 1, 0},
                            {9.6, 21.3, 0.6, 1.006, 1},      {-17.5, 4.4, 1.4, 0.992, 1.5},
                            {25.1, -12.6, -0.9, 1.015, 2}};
// Border cut from every side of the source, so each frame is the source size minus twice this in
// each dimension: a 1920x1080 source gives 1740x900 frames.
constexpr int kMargin = 90;

// The --exposure flag may appear anywhere among the arguments; exactly two other arguments are
// required, and any other count returns 2, which main reports as wrong arguments.
int makeSet(const std::vector<std::string>& args) {
  bool exposure = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--exposure") exposure = true;
    else rest.push_back(a);
  }
  if (rest.size() != 2) return 2;
  Frame source;
  if (!readFrame(rest[0], source)) {
    std::fprintf(stderr, "cannot read %s\n", rest[0].c_str());
    return 1;
  }
  const int w = source.width - 2 * kMargin, h = source.height - 2 * kMargin;
  std::ofstream truth(rest[1] + "/truth.txt");
  for (int i = 0; i < 7; ++i) {
    const Motion& m = kMotions[i];
    // Frame pixel q shows the source at margin + similarity(q).
    FrameTransform place = similarityTransform(m.dx, m.dy, m.degrees, m.scale, w, h);
    // The motion without the margin offset is saved here; this is what the truth file records, in
    // the frame's own coordinates.
    const FrameTransform motion = place;
    // Adds the margin to the translation column of the homogeneous matrix, so frame pixel q
    // samples the source at margin plus similarity(q).
    place.matrix[0][2] += kMargin;
    place.matrix[1][2] += kMargin;
    // Each frame starts from a fresh copy of the source, so exposure changes never build up from
    // one frame to the next.
    Frame lit = source;
    if (exposure && m.ev != 0) {
      const double gain = std::exp2(m.ev);
      for (WorkPixel& p : lit.pixels)
        for (int16_t* c : {&p.r, &p.g, &p.b}) {
          // Converts to linear light with gamma 2.2, applies the gain, clips at 1 and converts
          // back. For +1 EV, half of WORK_MAX gives 0.5^2.2 ≈ 0.218, times 2 ≈ 0.435, which
          // encodes back to about 0.685 of WORK_MAX.
          const double linear = std::pow(*c / double(WORK_MAX), 2.2) * gain;
          *c = static_cast<int16_t>(std::pow(std::min(linear, 1.0), 1 / 2.2) * WORK_MAX);
        }
    }
    Frame out;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<size_t>(w) * h);
    warpFrame(lit.view(), place, out.pixels.data(), w, h, WarpFilter::bicubic);
    const std::string name = rest[1] + "/frame_" + std::to_string(i) + ".tif";
    // A write failure returns 1 at once, so the files of earlier frames stay on disk.
    if (!writeFrame(name, out, false)) return 1;
    // The reference (margin offset only) to this frame: the inverse motion.
    double inv[3][3];
    // Each truth line holds the frame index, then the nine entries of the inverse motion in
    // row-major order.
    invert(motion.matrix, inv);
    truth << i;
    for (auto& row : inv)
      for (double v : row) truth << ' ' << v;
    truth << '\n';
  }
  std::printf("7 frames of %dx%d in %s\n", w, h, rest[1].c_str());
  return 0;
}

// Parses truth.txt one line at a time. The index read from each line is discarded, so the position
// in the returned vector follows line order. A file that cannot be opened yields an empty vector,
// and ours then prints no errors.
std::vector<FrameTransform> readTruth(const std::string& path, int w, int h) {
  std::vector<FrameTransform> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    int index;
    double m[3][3];
    s >> index;
    for (auto& row : m)
      for (double& v : row) s >> v;
    out.push_back(transformFromMatrix(m, w, h));
  }
  return out;
}

// An option that expects a value but ends the list is not matched and is taken as a file name
// instead.
int ours(const std::vector<std::string>& args) {
  std::string truthPath, outDir;
  int threads = 2;
  bool chain = false;
  bool warpOnly = false;
  RegistrationOptions options;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--truth" && i + 1 < args.size()) truthPath = args[++i];
    else if (args[i] == "--out" && i + 1 < args.size()) outDir = args[++i];
    else if (args[i] == "--threads" && i + 1 < args.size()) threads = std::atoi(args[++i].c_str());
    else if (args[i] == "--perspective") options.model = MotionModel::perspective;
    else if (args[i] == "--chain") chain = true;
    else if (args[i] == "--warp") warpOnly = true;
    else if (args[i] == "--min-correlation" && i + 1 < args.size())
      options.minCorrelation = std::atof(args[++i].c_str());
    else if (args[i] == "--refine-limit" && i + 1 < args.size())
      options.refinePixelLimit = std::atoll(args[++i].c_str());
    else files.push_back(args[i]);
  }
  if (files.empty()) return 2;
  const auto start = std::chrono::steady_clock::now();
  // The reference is the upper middle of the list: index 3 of 7 files, or index 2 of 4.
  const size_t middle = files.size() / 2;
  Frame reference;
  if (!readFrame(files[middle], reference)) return 1;
  auto t0 = std::chrono::steady_clock::now();
  // The registrar is built once from the reference, and this build time is reported apart from the
  // per-frame estimation.
  const FrameRegistrar registrar(reference.view(), options);
  const double prepare = seconds(t0);
  const std::vector<FrameTransform> truth =
      truthPath.empty() ? std::vector<FrameTransform>{}
                        : readTruth(truthPath, reference.width, reference.height);
  // The reference is written unchanged, so the output directory holds every index.
  if (!outDir.empty()) writeFrame(outDir + "/aligned_" + std::to_string(middle) + ".tif", reference, true);

  // All output and every running total below is shared by the threads and changed only while lock
  // is held; next hands out frame indices.
  std::mutex lock;
  std::atomic<size_t> next{0};
  double estimateSum = 0, errorSum = 0;
  int errorCount = 0, refused = 0;
  // Registers frame i (to the reference, or to `to` chained after
  // `toTransform`), reports and writes it; returns the frame's transform.
  auto handle = [&](size_t i, const FrameRegistrar& to, const FrameTransform& toTransform,
                    Frame& frame) {
    // The timed span covers registration plus any chaining, but not the warp.
    const auto t = std::chrono::steady_clock::now();
    FrameTransform found = to.registerFrame(frame.view());
    // When the registrar belongs to a neighbour frame, the result is composed with that
    // neighbour's transform so that it is relative to the reference.
    if (&to != &registrar) found = chainTransforms(toTransform, found, reference.width, reference.height);
    const double took = seconds(t);
    // Warping runs when frames are written and also under --warp, which does the same work without
    // writing.
    if (!outDir.empty() || warpOnly) {
      Frame aligned;
      aligned.width = reference.width;
      aligned.height = reference.height;
      aligned.pixels.resize(reference.pixels.size());
      warpFrame(frame.view(), found, aligned.pixels.data(), aligned.width, aligned.height);
      if (!outDir.empty()) writeFrame(outDir + "/aligned_" + std::to_string(i) + ".tif", aligned, true);
    }
    // The lock is taken only after registration and warping, so just the totals and printing are
    // serialised, and each frame's line prints whole.
    std::lock_guard<std::mutex> guard(lock);
    estimateSum += took;
    std::printf("%s: %s shift=%.2f,%.2f rotation=%.3f scale=%.5f correlation=%.3f %.3f s",
                files[i].c_str(), found.registered ? "registered" : "NOT REGISTERED", found.shiftX,
                found.shiftY, found.rotationDegrees, found.scale, found.correlation, took);
    if (!found.registered) ++refused;
    // An error is measured only when the truth file has a line for this list position.
    if (i < truth.size()) {
      const double error = meanCornerDistance(found, truth[i], reference.width, reference.height);
      std::printf(" error=%.3f px", error);
      errorSum += error;
      ++errorCount;
    }
    std::printf("\n");
    return found;
  };
  auto work = [&] {
    // Each thread claims the next unclaimed index, so each frame is handled by one thread; the
    // middle frame and unreadable files are skipped without a message.
    for (size_t i = next++; i < files.size(); i = next++) {
      if (i == middle) continue;
      Frame frame;
      if (readFrame(files[i], frame)) handle(i, registrar, identityTransform(), frame);
    }
  };
  // One side of the middle frame, outward, each frame to its neighbour.
  auto side = [&](int step) {
    // While this is empty, the first frame beside the middle registers directly to the reference
    // with the identity as its chained transform.
    std::unique_ptr<FrameRegistrar> neighbour;
    FrameTransform neighbourTransform = identityTransform();
    for (int i = static_cast<int>(middle) + step; i >= 0 && i < static_cast<int>(files.size()); i += step) {
      Frame frame;
      // A frame that cannot be read or registered ends this side, since the frames further out
      // have no neighbour to chain to; they are neither printed nor counted as refused.
      if (!readFrame(files[static_cast<size_t>(i)], frame)) break;
      const FrameTransform found =
          handle(static_cast<size_t>(i), neighbour ? *neighbour : registrar, neighbourTransform, frame);
      if (!found.registered) break;
      // The frame just registered becomes the registrar for the next frame outward.
      neighbour = std::make_unique<FrameRegistrar>(frame.view(), options);
      neighbourTransform = found;
    }
  };
  if (chain) {
    // The left side runs on a second thread while this thread walks the right side.
    std::thread left(side, -1);
    side(+1);
    left.join();
  }
  std::vector<std::thread> pool;
  // In chain mode no workers start. Otherwise at least one starts, so a --threads value of 0 or
  // below still gives one worker.
  for (int t = 0; t < (chain ? 0 : std::max(1, threads)); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  // Counts every frame except the reference, including skipped or refused ones; the max below
  // avoids division by zero when only one file is given.
  const int registered = static_cast<int>(files.size()) - 1;
  std::printf("reference prepared in %.3f s; estimation %.3f s per frame (sum over frames / %d)\n",
              prepare, estimateSum / std::max(registered, 1), registered);
  if (errorCount > 0) std::printf("mean corner error against the known transforms: %.3f px\n", errorSum / errorCount);
  std::printf("frames not registered: %d\nwhole run: %.2f s\n", refused, seconds(start));
  return 0;
}

// Registers each frame to the first argument with default options. For frames that are already
// aligned, the distance from the identity is the misalignment that remains. Unregistered frames
// are reported but left out of the mean, and unreadable frames are skipped without a message.
int residual(const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  Frame reference;
  if (!readFrame(args[0], reference)) return 1;
  const FrameRegistrar registrar(reference.view(), {});
  double sum = 0;
  int count = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    Frame frame;
    if (!readFrame(args[i], frame)) continue;
    const FrameTransform left = registrar.registerFrame(frame.view());
    if (!left.registered) {
      std::printf("%s: not registered\n", args[i].c_str());
      continue;
    }
    const double error = meanCornerDistance(left, identityTransform(), reference.width, reference.height);
    std::printf("%s: residual %.3f px\n", args[i].c_str(), error);
    sum += error;
    ++count;
  }
  if (count > 0) std::printf("mean residual: %.3f px over %d frames\n", sum / count, count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: align_residual make-set|ours|residual ...\n");
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  // An unknown command keeps status 2, so it gets the same wrong-arguments message as a bad
  // argument list.
  int status = 2;
  if (command == "make-set") status = makeSet(args);
  else if (command == "ours") status = ours(args);
  else if (command == "residual") status = residual(args);
  if (status == 2) std::fprintf(stderr, "align_residual: wrong arguments, see the comment at the top of align_residual.cpp\n");
  return status;
}
