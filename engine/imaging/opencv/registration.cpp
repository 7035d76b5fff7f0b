#include "engine/imaging/opencv/opencv_registration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace {

constexpr int kGreyLevels = WORK_MAX + 1;
// Longest side of the coarsest reduced copy: small enough for a quick
// search over large motions, large enough for reliable features.
constexpr int kCoarseSide = 640;
// Frames smaller than this on either side carry too little to register.
constexpr int kMinSide = 32;
// Spread of the coarse grey values below which a frame counts as flat.
constexpr double kMinDetail = WORK_MAX * 0.004;
// Frames are compared on their detail: grey minus its local mean over
// this radius (pixels of each reduced copy). Takes away light falloff and
// other smooth brightness differences, which would otherwise dominate the
// comparison and let unrelated frames match.
constexpr double kDetailSigma = 6.0;
// A pixel with a channel this close to full scale is clipped: its detail
// is lost, and the edge of a clipped area is a contour of brightness, not
// of the scene. Clipped pixels take no part in local means, and they and
// their closest neighbours none in the comparison.
constexpr int kClipLevel = WORK_MAX - 64;
constexpr int kClipReach = 8;
// The image border band where the comparison's own smoothing sees
// mirrored content, the same in every frame; left out, as it would pull
// every estimate toward no motion.
constexpr int kBorder = 4;
// A coarse match this good needs no other starting point.
constexpr double kConvincing = 0.7;

// Grey values of a frame (0..WORK_MAX, whole numbers) and, when some
// pixels are uncovered, a mask of the covered ones. Uncovered pixels get
// the mean grey so that reduced copies do not smear black into the edges.
struct GreyFrame {
  cv::Mat grey;     // CV_32F
  cv::Mat mask;     // CV_8U, 255 = covered; empty when everything is covered
  cv::Mat clipped;  // CV_8U, 255 = clipped; empty when nothing is clipped
};

GreyFrame greyOf(const WorkImageView& view) {
  GreyFrame out;
  out.grey.create(view.height, view.width, CV_32F);
  cv::Mat mask(view.height, view.width, CV_8U);
  cv::Mat clipped(view.height, view.width, CV_8U);
  double sum = 0;
  int64_t covered = 0;
  int64_t clippedCount = 0;
  for (int y = 0; y < view.height; ++y) {
    const WorkPixel* row = view.pixels + static_cast<size_t>(y) * view.width;
    float* g = out.grey.ptr<float>(y);
    uint8_t* m = mask.ptr<uint8_t>(y);
    uint8_t* c = clipped.ptr<uint8_t>(y);
    for (int x = 0; x < view.width; ++x) {
      const WorkPixel& p = row[x];
      const bool clip = p.a != 0 && (view.ycc ? p.g >= kClipLevel
                                              : std::max({p.r, p.g, p.b}) >= kClipLevel);
      c[x] = clip ? 255 : 0;
      clippedCount += clip;
      const int luma = view.ycc ? p.g : (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000;
      const int v = std::clamp(luma, 0, WORK_MAX);
      g[x] = static_cast<float>(v);
      m[x] = p.a != 0 ? 255 : 0;
      if (p.a != 0) {
        sum += v;
        ++covered;
      }
    }
  }
  if (covered < static_cast<int64_t>(view.width) * view.height) {
    const float mean = covered > 0 ? static_cast<float>(std::round(sum / covered)) : 0.0f;
    out.grey.setTo(mean, mask == 0);
    out.mask = mask;
  }
  if (clippedCount > 0) out.clipped = clipped;
  return out;
}

// Cumulative share of covered pixels at or below each grey value.
std::vector<double> cumulativeHistogram(const GreyFrame& frame) {
  std::vector<double> cdf(kGreyLevels, 0.0);
  double total = 0;
  for (int y = 0; y < frame.grey.rows; ++y) {
    const float* g = frame.grey.ptr<float>(y);
    const uint8_t* m = frame.mask.empty() ? nullptr : frame.mask.ptr<uint8_t>(y);
    for (int x = 0; x < frame.grey.cols; ++x) {
      if (m && m[x] == 0) continue;
      cdf[static_cast<size_t>(g[x])] += 1;
      total += 1;
    }
  }
  double run = 0;
  for (double& c : cdf) {
    run += c;
    c = total > 0 ? run / total : 0;
  }
  return cdf;
}

// Replaces every grey value of the frame by the reference grey value of
// the same rank, so that frames of different exposure (clipping included)
// look alike before they are compared.
void matchBrightness(GreyFrame& frame, const std::vector<double>& referenceCdf) {
  const std::vector<double> cdf = cumulativeHistogram(frame);
  std::vector<float> lut(kGreyLevels);
  size_t r = 0;
  double below = 0;
  for (size_t v = 0; v < lut.size(); ++v) {
    const double rank = (below + cdf[v]) / 2;  // middle of this value's share
    below = cdf[v];
    while (r + 1 < referenceCdf.size() && referenceCdf[r] < rank) ++r;
    const double lower = r > 0 ? referenceCdf[r - 1] : 0.0;
    const double width = referenceCdf[r] - lower;
    const double within = width > 0 ? std::clamp((rank - lower) / width, 0.0, 1.0) : 0.5;
    lut[v] = static_cast<float>(r - 0.5 + within);
  }
  for (int y = 0; y < frame.grey.rows; ++y) {
    float* g = frame.grey.ptr<float>(y);
    for (int x = 0; x < frame.grey.cols; ++x) g[x] = lut[static_cast<size_t>(g[x])];
  }
}

// Reduced copies of a grey frame, halved per level; detail[i] belongs to
// level first + i (level k has 2^-k of the full width).
struct Pyramid {
  int first = 0;
  std::vector<cv::Mat> detail;
  std::vector<cv::Mat> mask;       // pixels to compare (CV_8U, 255 = use)
  std::vector<cv::Mat> clipReach;  // pixels not compared but for the border; may be empty
};

cv::Mat reduceMask(const cv::Mat& mask) {
  if (mask.empty()) return {};
  cv::Mat half;
  cv::pyrDown(mask, half);
  // A reduced pixel counts as covered only if all its sources were.
  cv::threshold(half, half, 254, 255, cv::THRESH_BINARY);
  return half;
}

// Grey minus its local mean, the mean taken over the usable pixels only
// (not uncovered, not clipped, not beyond the border), so that none of
// these leaves a false edge behind.
cv::Mat detailOf(const cv::Mat& grey, const cv::Mat& usable) {
  cv::Mat weight, weighted, mean;
  usable.convertTo(weight, CV_32F, 1.0 / 255);
  cv::GaussianBlur(grey.mul(weight), weighted, cv::Size(), kDetailSigma, 0, cv::BORDER_CONSTANT);
  cv::GaussianBlur(weight, weight, cv::Size(), kDetailSigma, 0, cv::BORDER_CONSTANT);
  cv::max(weight, 1e-3, weight);
  cv::divide(weighted, weight, mean);
  cv::Mat detail = grey - mean;
  detail.setTo(0, usable == 0);
  return detail;
}

// Covered, unclipped pixels: those whose grey value means something.
cv::Mat usablePixels(const cv::Mat& mask, const cv::Mat& clipped, cv::Size size) {
  cv::Mat usable = mask.empty() ? cv::Mat(size, CV_8U, cv::Scalar(255)) : mask.clone();
  if (!clipped.empty()) usable.setTo(0, clipped);
  return usable;
}

// The pixels that the comparison uses: usable ones away from unusable ones
// and from the border.
cv::Mat comparisonMask(const cv::Mat& usable) {
  cv::Mat inner;
  cv::erode(usable, inner,
            cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kClipReach + 1, 2 * kClipReach + 1)),
            cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  const cv::Size size = usable.size();
  cv::Mat band = cv::Mat::zeros(size, CV_8U);
  if (size.width > 2 * kBorder && size.height > 2 * kBorder)
    band(cv::Rect(kBorder, kBorder, size.width - 2 * kBorder, size.height - 2 * kBorder)) = 255;
  return inner & band;
}

Pyramid buildPyramid(GreyFrame frame, int first, int last) {
  Pyramid p;
  p.first = first;
  cv::Mat grey = std::move(frame.grey);
  cv::Mat mask = std::move(frame.mask);
  cv::Mat clipped = std::move(frame.clipped);
  for (int level = 0; level <= last; ++level) {
    if (level >= first) {
      const cv::Mat usable = usablePixels(mask, clipped, grey.size());
      cv::Mat compared = comparisonMask(usable);
      p.detail.push_back(detailOf(grey, usable));
      // The reference's unusable pixels reach the comparison through the
      // frame mask (see maskBoth); an all-usable frame needs none.
      cv::Mat excluded;
      if (!mask.empty() || !clipped.empty()) excluded = compared == 0;
      p.mask.push_back(compared);
      p.clipReach.push_back(excluded);
    }
    if (level == last) break;
    cv::Mat half;
    cv::pyrDown(grey, half);
    grey = half;
    mask = reduceMask(mask);
    if (!clipped.empty()) {
      cv::pyrDown(clipped, half);
      clipped = half > 0;  // clipped if any source was
    }
  }
  return p;
}

// Detail as 8-bit grey with a contrast fixed by its own spread, the form
// the feature detector needs, alike for dark and bright frames.
cv::Mat detail8Bit(const cv::Mat& detail, const cv::Mat& mask) {
  cv::Scalar mean, deviation;
  cv::meanStdDev(detail, mean, deviation, mask);
  cv::Mat out;
  detail.convertTo(out, CV_8U, 40.0 / std::max(deviation[0], 1e-3), 128);
  return out;
}

struct Features {
  std::vector<cv::KeyPoint> points;
  cv::Mat descriptors;
};

Features detectFeatures(const cv::Mat& grey8, const cv::Mat& mask) {
  Features f;
  cv::Ptr<cv::ORB> orb = cv::ORB::create(2000, 1.2f, 6, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 8);
  orb->detectAndCompute(grey8, mask, f.points, f.descriptors);
  return f;
}

// The similarity nearest to an affine warp, keeping where the centre goes.
void keepSimilarity(cv::Mat& warp, cv::Size size) {
  const double a = (warp.at<float>(0, 0) + warp.at<float>(1, 1)) / 2;
  const double b = (warp.at<float>(1, 0) - warp.at<float>(0, 1)) / 2;
  const double cx = (size.width - 1) / 2.0, cy = (size.height - 1) / 2.0;
  const double mx = warp.at<float>(0, 0) * cx + warp.at<float>(0, 1) * cy + warp.at<float>(0, 2);
  const double my = warp.at<float>(1, 0) * cx + warp.at<float>(1, 1) * cy + warp.at<float>(1, 2);
  warp.at<float>(0, 0) = static_cast<float>(a);
  warp.at<float>(0, 1) = static_cast<float>(-b);
  warp.at<float>(1, 0) = static_cast<float>(b);
  warp.at<float>(1, 1) = static_cast<float>(a);
  warp.at<float>(0, 2) = static_cast<float>(mx - (a * cx - b * cy));
  warp.at<float>(1, 2) = static_cast<float>(my - (b * cx + a * cy));
}

// A warp of level k as a warp of level k - 1 (coordinates doubled).
cv::Mat doubled(const cv::Mat& warp) {
  cv::Mat w = warp.clone();
  w.at<float>(0, 2) *= 2;
  w.at<float>(1, 2) *= 2;
  if (w.rows == 3) {
    w.at<float>(2, 0) /= 2;
    w.at<float>(2, 1) /= 2;
  }
  return w;
}

cv::Mat asPerspective(const cv::Mat& affine) {
  cv::Mat w = cv::Mat::eye(3, 3, CV_32F);
  affine.copyTo(w.rowRange(0, 2));
  return w;
}

// Composes a warp (2x3 or 3x3) with a shift of both template axes by d.
cv::Mat shiftedTemplate(const cv::Mat& warp, double d) {
  cv::Mat w = warp.clone();
  for (int r = 0; r < warp.rows; ++r)
    w.at<float>(r, 2) += static_cast<float>(d * (warp.at<float>(r, 0) + warp.at<float>(r, 1)));
  return w;
}

// The frame mask less what the reference's unreliable pixels become in the
// frame under the warp: the comparison can mask the frame only, so
// clipped reference areas are left out through the frame.
cv::Mat maskBoth(const cv::Mat& frameMask, const cv::Mat& referenceExclude, const cv::Mat& warp) {
  if (referenceExclude.empty()) return frameMask;
  cv::Mat excluded;
  if (warp.rows == 3)
    cv::warpPerspective(referenceExclude, excluded, warp, frameMask.size(), cv::INTER_NEAREST);
  else
    cv::warpAffine(referenceExclude, excluded, warp, frameMask.size(), cv::INTER_NEAREST);
  cv::Mat mask = frameMask.clone();
  mask.setTo(0, excluded);
  return mask;
}

// One run of the correlation maximisation; the correlation reached, or -1
// when it diverges (no match). The reference's border band is left out by
// comparing only its inner part (with the warp adjusted to match).
double refine(const cv::Mat& reference, const cv::Mat& referenceExclude, const cv::Mat& frame,
              const cv::Mat& frameMask, cv::Mat& warp, int iterations) {
  if (reference.cols <= 2 * kBorder || reference.rows <= 2 * kBorder) return -1;
  const int motion = warp.rows == 3 ? cv::MOTION_HOMOGRAPHY : cv::MOTION_AFFINE;
  // Stops once an iteration gains less correlation than this: below it
  // the estimate moves by well under a hundredth of a pixel.
  const cv::TermCriteria stop(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, iterations, 1e-5);
  const cv::Mat inner = reference(cv::Rect(kBorder, kBorder, reference.cols - 2 * kBorder,
                                           reference.rows - 2 * kBorder));
  const cv::Mat mask = maskBoth(frameMask, referenceExclude, warp);
  cv::Mat trial = shiftedTemplate(warp, kBorder);
  try {
    const double rho = cv::findTransformECC(inner, frame, trial, motion, stop, mask, 5);
    if (!std::isfinite(rho) || !cv::checkRange(trial)) return -1;
    warp = shiftedTemplate(trial, -kBorder);
    return rho;
  } catch (const cv::Exception& error) {
    // A search that fails is no match; memory that runs out is not.
    if (isOutOfMemory(error)) throw;
    return -1;
  }
}

// Starting point from a match of features, which finds large turns and
// scale changes; empty when too few features match.
cv::Mat featureCandidate(const Features& refFeatures, const cv::Mat& frameDetail,
                         const cv::Mat& frameMask) {
  const Features frameFeatures = detectFeatures(detail8Bit(frameDetail, frameMask), frameMask);
  if (refFeatures.points.size() < 10 || frameFeatures.points.size() < 10) return {};
  cv::BFMatcher matcher(cv::NORM_HAMMING, true);
  std::vector<cv::DMatch> matches;
  matcher.match(refFeatures.descriptors, frameFeatures.descriptors, matches);
  if (matches.size() < 10) return {};
  std::vector<cv::Point2f> from, to;
  for (const cv::DMatch& m : matches) {
    from.push_back(refFeatures.points[static_cast<size_t>(m.queryIdx)].pt);
    to.push_back(frameFeatures.points[static_cast<size_t>(m.trainIdx)].pt);
  }
  std::vector<uint8_t> inliers;
  const cv::Mat found = cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, 3.0, 2000, 0.99, 10);
  if (found.empty() || std::count(inliers.begin(), inliers.end(), uint8_t{1}) < 10) return {};
  cv::Mat warp;
  found.convertTo(warp, CV_32F);
  return warp;
}

// Starting point from phase correlation: a pure shift, found quickly,
// enough for most hand-held frames.
cv::Mat shiftCandidate(const cv::Mat& refDetail, const cv::Mat& frameDetail) {
  if (refDetail.size() != frameDetail.size()) return {};
  cv::Mat window;
  cv::createHanningWindow(window, refDetail.size(), CV_32F);
  // Copies: phaseCorrelate applies the window in place when the size
  // suits its transform, which would wear down the reference.
  const cv::Point2d shift = cv::phaseCorrelate(refDetail.clone(), frameDetail.clone(), window);
  cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
  warp.at<float>(0, 2) = static_cast<float>(shift.x);
  warp.at<float>(1, 2) = static_cast<float>(shift.y);
  return warp;
}

double standardDeviation(const cv::Mat& grey, const cv::Mat& mask) {
  cv::Scalar mean, deviation;
  cv::meanStdDev(grey, mean, deviation, mask.empty() ? cv::noArray() : cv::InputArray(mask));
  return deviation[0];
}

// Share of the reference's pixels that the frame covers under t.
double overlapShare(const FrameTransform& t, int frameWidth, int frameHeight, int width,
                    int height) {
  const int step = std::max(1, height / 256);
  double covered = 0;
  int rows = 0;
  for (int y = 0; y < height; y += step, ++rows) {
    const ColumnSpan span = coveredColumns(t, frameWidth, frameHeight, y, width);
    if (span.last >= span.first) covered += span.last - span.first + 1;
  }
  return covered / (static_cast<double>(rows) * width);
}

FrameTransform notRegistered() {
  FrameTransform t = identityTransform();
  t.registered = false;
  t.correlation = 0;
  return t;
}

}  // namespace

bool isOutOfMemory(const cv::Exception& error) {
  if (error.code == cv::Error::StsNoMem) return true;
  // A parallel loop passes its body's failure on as a general error that
  // quotes the original one.
  const std::string& text = error.err;
  return text.find("Insufficient memory") != std::string::npos ||
         text.find("bad_alloc") != std::string::npos;
}

struct PreparedReference {
  RegistrationOptions options;
  int width = 0;
  int height = 0;
  int coarsest = 0;
  bool usable = false;
  std::vector<double> cdf;
  Pyramid pyramid;
  Features coarseFeatures;
};

PreparedReference* prepareReference(const WorkImageView& reference,
                                    const RegistrationOptions& options) {
  auto prepared = std::make_unique<PreparedReference>();
  PreparedReference& r = *prepared;
  r.options = options;
  r.width = reference.width;
  r.height = reference.height;
  if (r.width < kMinSide || r.height < kMinSide || reference.pixels == nullptr)
    return prepared.release();
  int finest = 0;
  while ((static_cast<int64_t>(r.width) >> finest) * (r.height >> finest) >
             options.refinePixelLimit &&
         std::min(r.width, r.height) >> (finest + 1) >= kMinSide)
    ++finest;
  r.coarsest = finest;
  while (std::max(r.width, r.height) >> r.coarsest > kCoarseSide &&
         std::min(r.width, r.height) >> (r.coarsest + 1) >= kMinSide)
    ++r.coarsest;
  GreyFrame grey = greyOf(reference);
  r.cdf = cumulativeHistogram(grey);
  r.pyramid = buildPyramid(std::move(grey), finest, r.coarsest);
  const cv::Mat& coarseMask = r.pyramid.mask.back();
  r.usable = standardDeviation(r.pyramid.detail.back(), coarseMask) >= kMinDetail;
  if (r.usable) {
    r.coarseFeatures =
        detectFeatures(detail8Bit(r.pyramid.detail.back(), coarseMask), coarseMask);
  }
  return prepared.release();
}

void releaseReference(PreparedReference* reference) { delete reference; }

bool referenceUsable(const PreparedReference& reference) { return reference.usable; }

FrameTransform registerToReference(const PreparedReference& r, const WorkImageView& frame) {
  const RegistrationOptions& options = r.options;
  if (!r.usable || frame.pixels == nullptr || frame.width < kMinSide || frame.height < kMinSide)
    return notRegistered();
  GreyFrame grey = greyOf(frame);
  matchBrightness(grey, r.cdf);
  const Pyramid p = buildPyramid(std::move(grey), r.pyramid.first, r.coarsest);
  const size_t coarse = p.detail.size() - 1;
  if (standardDeviation(p.detail[coarse], p.mask[coarse]) < kMinDetail) return notRegistered();

  // Coarse search: the best of the starting points after refinement on the
  // smallest copies.
  const std::vector<cv::Mat>& ref = r.pyramid.detail;
  const std::vector<cv::Mat>& refExclude = r.pyramid.clipReach;
  const cv::Size coarseSize = ref[coarse].size();
  cv::Mat warp;
  double rho = -1;
  // Starting points, cheapest first; the next is tried only while no
  // convincing match has been found.
  for (int attempt = 0; attempt < 3 && rho < kConvincing; ++attempt) {
    cv::Mat candidate =
        attempt == 0   ? shiftCandidate(ref[coarse], p.detail[coarse])
        : attempt == 1 ? featureCandidate(r.coarseFeatures, p.detail[coarse], p.mask[coarse])
                       : cv::Mat(cv::Mat::eye(2, 3, CV_32F));
    if (candidate.empty()) continue;
    const double c = refine(ref[coarse], refExclude[coarse], p.detail[coarse], p.mask[coarse],
                            candidate, 100);
    if (c > rho) {
      rho = c;
      warp = candidate;
    }
  }
  if (rho < 0) return notRegistered();
  keepSimilarity(warp, coarseSize);
  if (options.model == MotionModel::perspective) {
    warp = asPerspective(warp);
    rho = refine(ref[coarse], refExclude[coarse], p.detail[coarse], p.mask[coarse], warp, 100);
    if (rho < 0) return notRegistered();
  }

  // Refinement on ever larger copies; each starts close to the answer.
  for (size_t level = coarse; level-- > 0;) {
    warp = doubled(warp);
    const int iterations = level == 0 ? 30 : 50;
    const double c =
        refine(ref[level], refExclude[level], p.detail[level], p.mask[level], warp, iterations);
    if (c < 0) return notRegistered();
    rho = c;
    if (options.model == MotionModel::similarity) keepSimilarity(warp, ref[level].size());
  }

  // Back to full-resolution coordinates.
  const double factor = std::ldexp(1.0, r.pyramid.first);
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int row = 0; row < warp.rows; ++row)
    for (int col = 0; col < 3; ++col) m[row][col] = warp.at<float>(row, col);
  m[0][2] *= factor;
  m[1][2] *= factor;
  m[2][0] /= factor;
  m[2][1] /= factor;
  FrameTransform t = transformFromMatrix(m, r.width, r.height);
  t.correlation = rho;
  const bool plausible = t.scale > 0.5 && t.scale < 2 && std::isfinite(t.shiftX) &&
                         std::isfinite(t.shiftY);
  if (!plausible || rho < options.minCorrelation ||
      overlapShare(t, frame.width, frame.height, r.width, r.height) < options.minOverlap) {
    FrameTransform refused = notRegistered();
    refused.correlation = rho;  // how close it came, for diagnostics
    return refused;
  }
  return t;
}
