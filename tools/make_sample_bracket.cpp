// Renders a synthetic exposure bracket of one high-contrast scene (a dim
// room with a bright window) into a folder, for the demo when the sample
// photographs are absent and for benchmarks of large brackets.
//
//   make-sample-bracket [--width W] [--height H] [--count N] [--spacing S]
//                       [--format jpg|tif] FOLDER
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/io/jpeg_io.h"
#include "engine/io/tiff_io.h"

namespace {

struct Options {
  int width = 752;
  int height = 500;
  int count = 4;
  double spacing = 1.5;  // stops between neighbouring frames
  std::string format = "jpg";
  std::string folder;
};

[[noreturn]] void usage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "make-sample-bracket: %s\n", message);
  std::fprintf(stderr,
               "usage: make-sample-bracket [--width W] [--height H] [--count N] "
               "[--spacing STOPS] [--format jpg|tif] FOLDER\n");
  std::exit(2);
}

int positive(const char* text, const char* what) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v <= 0 || v > 100000) usage(what);
  return static_cast<int>(v);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--width") o.width = positive(value(), "width must be a positive number");
    else if (a == "--height") o.height = positive(value(), "height must be a positive number");
    else if (a == "--count") o.count = positive(value(), "count must be a positive number");
    else if (a == "--spacing") o.spacing = std::atof(value());
    else if (a == "--format") o.format = value();
    else if (a == "-h" || a == "--help") usage(nullptr);
    else if (!a.empty() && a[0] == '-') usage(("unknown option " + a).c_str());
    else if (o.folder.empty()) o.folder = a;
    else usage("only one folder");
  }
  if (o.folder.empty()) usage("no folder given");
  if (o.format != "jpg" && o.format != "tif") usage("format must be jpg or tif");
  return o;
}

// Scene radiance (linear light, 1.0 = white in the middle frame) of pixel
// (x, y), channel c: a dim textured room, a window about 30 times brighter
// with a view, and a few coloured objects.
float radiance(int x, int y, int c, int width, int height) {
  const float u = static_cast<float>(x) / static_cast<float>(width);
  const float v = static_cast<float>(y) / static_cast<float>(height);
  const float tint[3][3] = {{1.0f, 0.85f, 0.7f}, {0.6f, 0.8f, 1.0f}, {0.9f, 0.3f, 0.2f}};
  // Fine texture so that contrast and pyramids have something to work on.
  const float texture = 0.8f + 0.2f * std::sin(static_cast<float>(x) * 0.7f) *
                                   std::sin(static_cast<float>(y) * 0.5f);
  float value;
  const float* colour = tint[0];
  if (u > 0.55f && u < 0.9f && v > 0.12f && v < 0.6f) {
    // The window: sky above, trees below, frame bars in between.
    const bool bar = std::fabs(u - 0.725f) < 0.008f || std::fabs(v - 0.36f) < 0.01f;
    colour = tint[1];
    value = bar ? 0.05f : (v < 0.36f ? 12.0f : 4.0f + 3.0f * std::sin(u * 90.0f)) * texture;
  } else {
    value = (0.04f + 0.25f * v + 0.15f * (1 - u)) * texture;
    const float dx = u - 0.25f, dy = v - 0.7f;
    if (dx * dx + dy * dy < 0.01f) {
      colour = tint[2];
      value *= 2.0f;
    }
  }
  return value * colour[c];
}

}  // namespace

// A file that cannot be written ends the tool as it ends the engine.
int main(int argc, char** argv) try {
  const Options o = parse(argc, argv);
  if (mkdir(o.folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make-sample-bracket: cannot create %s: %s\n", o.folder.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // Gamma encoding through a table: the linear value in 1/65535 steps.
  std::vector<uint8_t> encode(65536);
  for (int i = 0; i < 65536; ++i)
    encode[static_cast<size_t>(i)] =
        static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 65535.0, 1 / 2.2)));

  const size_t pixels = static_cast<size_t>(o.width) * static_cast<size_t>(o.height);
  std::vector<float> scene(pixels * 3);
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x)
      for (int c = 0; c < 3; ++c)
        scene[(static_cast<size_t>(y) * o.width + x) * 3 + c] = radiance(x, y, c, o.width, o.height);

  std::vector<uint8_t> frame(pixels * 3);
  for (int k = 0; k < o.count; ++k) {
    const double stops = (k - (o.count - 1) / 2.0) * o.spacing;
    const float gain = static_cast<float>(std::pow(2.0, stops));
    for (size_t i = 0; i < frame.size(); ++i) {
      const float linear = std::fmin(1.0f, scene[i] * gain);
      frame[i] = encode[static_cast<size_t>(linear * 65535.0f)];
    }
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%02d.%s", k + 1, o.format.c_str());
    const std::string path = o.folder + name;
    if (o.format == "jpg") {
      if (writeJpeg(path, frame.data(), o.width, o.height, 92, 0) != 0) return 1;
    } else {
      const Region region{0, 0, o.width, o.height};
      writeTiffImage(path, frame.data(), o.width, o.height, 3, 3, 0, 0, 0, &region, TiffWriteSettings{});
    }
    std::printf("%s (%+.2f stops)\n", path.c_str(), stops);
  }
  return 0;
} catch (const EngineError& error) {
  printEngineError(error);
  return error.status();
}
