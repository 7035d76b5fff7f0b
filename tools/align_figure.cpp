// Puts the same detail of two fusion results side by side, enlarged, for
// the README's alignment figure: the left one fused as shot, the right one
// aligned. Each result's place on the canvas (a cropped result starts
// further in) is taken from the file, so both show the same scene.
//
//   align-figure BEFORE.tif AFTER.tif OUT.png X Y WIDTH HEIGHT [ZOOM]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/base/engine_error.h"
#include "engine/io/image_format.h"

namespace {

// The detail (x, y, w, h in canvas coordinates) of the result in path.
cv::Mat canvasDetail(const std::string& path, int x, int y, int w, int h) {
  Region region;
  int layout = 0, bits = 0;
  getImageInfo(path, region, layout, bits, RawSettings{});
  const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
  if (image.empty()) throw EngineError("cannot read " + path, 1);
  const cv::Rect detail(x - region.x, y - region.y, w, h);
  if ((detail & cv::Rect(0, 0, image.cols, image.rows)) != detail)
    throw EngineError("the detail lies outside " + path, 1);
  return image(detail).clone();
}

void label(cv::Mat& image, const std::string& text) {
  const cv::Point at(8, image.rows - 10);
  cv::putText(image, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0, 0, 0), 3, cv::LINE_AA);
  cv::putText(image, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(255, 255, 255), 1,
              cv::LINE_AA);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr, "usage: %s BEFORE.tif AFTER.tif OUT.png X Y WIDTH HEIGHT [ZOOM]\n", argv[0]);
    return 2;
  }
  const int x = std::atoi(argv[4]), y = std::atoi(argv[5]);
  const int w = std::atoi(argv[6]), h = std::atoi(argv[7]);
  const int zoom = argc == 9 ? std::atoi(argv[8]) : 2;
  if (w <= 0 || h <= 0 || zoom < 1) {
    std::fprintf(stderr, "align-figure: the detail's size and the zoom must be positive\n");
    return 2;
  }
  cv::Mat before, after;
  cv::resize(canvasDetail(argv[1], x, y, w, h), before, {}, zoom, zoom, cv::INTER_NEAREST);
  cv::resize(canvasDetail(argv[2], x, y, w, h), after, {}, zoom, zoom, cv::INTER_NEAREST);
  label(before, "as shot");
  label(after, "--align");
  const cv::Mat gap(before.rows, 6, before.type(), cv::Scalar(255, 255, 255));
  cv::Mat figure;
  cv::hconcat(std::vector<cv::Mat>{before, gap, after}, figure);
  if (!cv::imwrite(argv[3], figure)) {
    std::fprintf(stderr, "align-figure: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
} catch (const EngineError& e) {
  std::fprintf(stderr, "align-figure: %s\n", e.what());
  return 1;
}
