#include "engine/imaging/opencv/opencv_registration.h"

#include <algorithm>
#include <cstdlib>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// An interpolated alpha further than this from ALPHA_OPAQUE had an
// uncovered pixel among its sources. Source positions are quantised to
// 1/32 pixel, so any source that takes part at all has a weight of at
// least about 1/2000 (bicubic, both axes at their smallest tap): several
// alpha steps, far above the rounding of an all-covered neighbourhood.
// The outer taps of the Lanczos filter can weigh less; such a source
// changes the colour by as few steps as it changes the alpha.
constexpr int kAlphaTolerance = 2;

}  // namespace

void warpWithOpenCV(const WorkImageView& frame, const FrameTransform& t, WorkPixel* canvas,
                    int canvasWidth, int canvasHeight, WarpFilter filter) {
  if (canvasWidth <= 0 || canvasHeight <= 0) return;
  cv::Mat out(canvasHeight, canvasWidth, CV_16SC4, canvas);
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) {
    out.setTo(cv::Scalar::all(0));
    return;
  }
  const cv::Mat in(frame.height, frame.width, CV_16SC4, const_cast<WorkPixel*>(frame.pixels));
  const int interpolation = filter == WarpFilter::lanczos   ? cv::INTER_LANCZOS4
                            : filter == WarpFilter::bicubic ? cv::INTER_CUBIC
                                                            : cv::INTER_LINEAR;
  const int flags = interpolation | cv::WARP_INVERSE_MAP;
  // Edge pixels are repeated outward so that interpolation near the frame
  // border sees no black; what lies outside is cut away below.
  const bool affine = t.matrix[2][0] == 0 && t.matrix[2][1] == 0 && t.matrix[2][2] == 1;
  if (affine) {
    const cv::Matx23d m(t.matrix[0][0], t.matrix[0][1], t.matrix[0][2], t.matrix[1][0],
                        t.matrix[1][1], t.matrix[1][2]);
    cv::warpAffine(in, out, m, out.size(), flags, cv::BORDER_REPLICATE);
  } else {
    const cv::Matx33d m(&t.matrix[0][0]);
    cv::warpPerspective(in, out, m, out.size(), flags, cv::BORDER_REPLICATE);
  }
  const WorkPixel none{0, 0, 0, 0};
  for (int y = 0; y < canvasHeight; ++y) {
    WorkPixel* row = canvas + static_cast<size_t>(y) * canvasWidth;
    const ColumnSpan span = coveredColumns(t, frame.width, frame.height, y, canvasWidth);
    const int first = std::clamp(span.first, 0, canvasWidth);
    const int last = std::max(span.last, first - 1);
    std::fill(row, row + first, none);
    for (int x = first; x <= last; ++x) {
      WorkPixel& p = row[x];
      if (std::abs(p.a - ALPHA_OPAQUE) > kAlphaTolerance) {
        p = none;
        continue;
      }
      p.r = static_cast<int16_t>(std::clamp<int>(p.r, 0, WORK_MAX));
      p.g = static_cast<int16_t>(std::clamp<int>(p.g, 0, WORK_MAX));
      p.b = static_cast<int16_t>(std::clamp<int>(p.b, 0, WORK_MAX));
      p.a = ALPHA_OPAQUE;
    }
    std::fill(row + last + 1, row + canvasWidth, none);
  }
}
