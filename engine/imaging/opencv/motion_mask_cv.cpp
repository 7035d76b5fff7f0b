// The OpenCV side of motion mask cleaning (see motion_mask.h).
#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/imaging/opencv/opencv_registration.h"

namespace {

// Elliptical element of side 2 * radius + 1, so radius 3 gives a 7x7 disc.
cv::Mat disc(int radius) {
  return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
}

// Drops the 8-connected regions of fewer than minArea pixels.
void dropSmallRegions(cv::Mat& mask, int minArea) {
  cv::Mat labels, stats, centroids;
  // Label 0 is the background and is included in count.
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  // Entries start at 0, so the background stays 0 and kept regions become 1, keeping the mask at
  // 0/1.
  std::vector<uint8_t> keep(static_cast<size_t>(count), 0);
  for (int label = 1; label < count; ++label)
    keep[static_cast<size_t>(label)] = stats.at<int>(label, cv::CC_STAT_AREA) >= minArea ? 1 : 0;
  for (int y = 0; y < mask.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    uint8_t* out = mask.ptr<uint8_t>(y);
    for (int x = 0; x < mask.cols; ++x) out[x] = keep[static_cast<size_t>(label[x])];
  }
}

}  // namespace

// The steps run in a fixed order: binarise, open, close, drop small regions, grow, feather.
// Closing after opening fills holes without bringing speckle back.
void cleanMotionMaskWithOpenCV(const uint8_t* raw, int width, int height,
                               const MotionMaskCleanup& cleanup, uint16_t* soft) {
  // For an empty size, soft is left untouched.
  if (width <= 0 || height <= 0) return;
  cv::Mat mask(height, width, CV_8U);
  // Wraps raw without copying; it is only read.
  const cv::Mat in(height, width, CV_8U, const_cast<uint8_t*>(raw));
  cv::compare(in, 0, mask, cv::CMP_NE);
  // compare writes 255; reducing to 1 lets convertTo below map marked pixels to exactly 65535.
  mask &= 1;
  if (cleanup.openRadius > 0) cv::morphologyEx(mask, mask, cv::MORPH_OPEN, disc(cleanup.openRadius));
  if (cleanup.closeRadius > 0)
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, disc(cleanup.closeRadius));
  if (cleanup.minArea > 1) dropSmallRegions(mask, cleanup.minArea);
  if (cleanup.growRadius > 0) cv::dilate(mask, mask, disc(cleanup.growRadius));
  cv::Mat level;
  mask.convertTo(level, CV_32F, 65535.0);
  if (cleanup.featherSigma > 0)
    cv::GaussianBlur(level, level, cv::Size(0, 0), cleanup.featherSigma, cleanup.featherSigma,
                     cv::BORDER_REPLICATE);
  // The blur spreads the edge outward; the region itself stays fully
  // marked so that nothing of a moved object shows through at its rim.
  for (int y = 0; y < height; ++y) {
    const float* v = level.ptr<float>(y);
    const uint8_t* inside = mask.ptr<uint8_t>(y);
    uint16_t* out = soft + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x)
      out[x] = inside[x] ? 65535
                         : static_cast<uint16_t>(std::clamp(std::lround(2.0f * v[x]), 0L, 65535L));
  }
}
