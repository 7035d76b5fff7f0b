/*
 * Builds a box-filtered thumbnail of a TIFF's first page. It opens the file with silent per-file
 * error and warning handlers, then sets up a TIFFRGBAImage reader. It decodes bands of whole rows
 * and adds each frame pixel's R, G, B and A into the sums of the thumbnail cell it falls in,
 * counting the pixels per cell. Once every band is read, each cell's sums are divided by its
 * count. Memory is one band plus the thumbnail-sized sums and counts.
 */
#include "frontend/metadata/tiff_thumbnail.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>

namespace {

// Per-file handlers: the process-wide ones are shared with other threads.
int ignoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets the unique_ptr close the handle on every early return.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

}  // namespace

std::optional<ThumbnailPixels> readTiffThumbnail(const std::string& path, int maxWidth, int maxHeight) {
  // Keeps scale positive, so the thumbnail size below is at least 1 × 1.
  if (maxWidth <= 0 || maxHeight <= 0) return std::nullopt;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(path.c_str(), "r", options));
  // The options matter only to TIFFOpenExt, so they are freed straight after the open.
  TIFFOpenOptionsFree(options);
  if (!tif) return std::nullopt;

  char message[1024] = {};
  // Refuses layouts the RGBA reader cannot convert. The reason written into message is not used.
  if (!TIFFRGBAImageOK(tif.get(), message)) return std::nullopt;
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif.get(), 0, message)) return std::nullopt;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  if (width <= 0 || height <= 0) {
    TIFFRGBAImageEnd(&image);
    return std::nullopt;
  }

  ThumbnailPixels out;
  // Example: a 6000 × 4000 frame into 160 × 160 gives min(1, 0.0267, 0.04) = 0.0267, so the
  // thumbnail is 160 × 107. The 1.0 term means a small frame is never enlarged.
  const double scale = std::min({1.0, double(maxWidth) / width, double(maxHeight) / height});
  // A very thin frame still gets one pixel: 10000 × 1 into 100 × 100 gives 0.01 + 0.5, which is 0,
  // raised to 1.
  out.width = std::max(1, static_cast<int>(width * scale + 0.5));
  out.height = std::max(1, static_cast<int>(height * scale + 0.5));
  // The sums are 64-bit so a cell covering many frame pixels cannot overflow.
  std::vector<uint64_t> sums(static_cast<size_t>(out.width) * out.height * 4, 0);
  std::vector<uint32_t> counts(static_cast<size_t>(out.width) * out.height, 0);

  // A band of whole rows at a time, about a million pixels, in whole strips
  // or tiles so none is decoded twice; the reader fills it bottom row first.
  uint32_t unit = 0;
  if (TIFFIsTiled(tif.get())) TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &unit);
  else TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &unit);
  // A missing tile length (0) becomes 1, and a strip taller than the image is cut to its height.
  const int64_t unitRows = std::clamp<int64_t>(unit, 1, height);
  const int64_t wanted = std::max<int64_t>(1, (1 << 20) / width);
  // Example: width 6000 gives 1048576 / 6000 = 174 wanted rows. With 16-row strips that rounds up
  // to 176, capped at the frame height.
  const int bandRows = static_cast<int>(std::min<int64_t>(height, (wanted + unitRows - 1) / unitRows * unitRows));
  std::vector<uint32_t> band(static_cast<size_t>(width) * bandRows);
  // The thumbnail column of every frame column, worked out once.
  std::vector<int> columnOf(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    columnOf[x] = std::min(out.width - 1, static_cast<int>(int64_t(x) * out.width / width));
  bool ok = true;
  for (int top = 0; top < height && ok; top += bandRows) {
    const int rows = std::min(bandRows, height - top);
    // The reader starts at row_offset. col_offset is set to 0 on each pass so every band starts at
    // the left edge.
    image.row_offset = top;
    image.col_offset = 0;
    ok = TIFFRGBAImageGet(&image, band.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(rows)) != 0;
    for (int r = 0; r < rows && ok; ++r) {
      // Example: with 176 rows in the band, frame row top + 0 is read from band row 175.
      const uint32_t* line = band.data() + static_cast<size_t>(rows - 1 - r) * width;
      // Maps the frame row to a thumbnail row the same way columnOf maps columns.
      const int oy = std::min(out.height - 1, static_cast<int>(int64_t(top + r) * out.height / height));
      for (int x = 0; x < width; ++x) {
        const size_t o = static_cast<size_t>(oy) * out.width + columnOf[x];
        const uint32_t p = line[x];
        sums[o * 4 + 0] += TIFFGetR(p);
        sums[o * 4 + 1] += TIFFGetG(p);
        sums[o * 4 + 2] += TIFFGetB(p);
        sums[o * 4 + 3] += TIFFGetA(p);
        ++counts[o];
      }
    }
  }
  // Ends the reader before the failure check, so its state is released on both outcomes.
  TIFFRGBAImageEnd(&image);
  if (!ok) return std::nullopt;

  out.rgba.resize(sums.size());
  // A count of zero gives a 0 byte instead of a division by zero.
  for (size_t o = 0; o < counts.size(); ++o)
    for (size_t c = 0; c < 4; ++c)
      out.rgba[o * 4 + c] = static_cast<uint8_t>(counts[o] == 0 ? 0 : sums[o * 4 + c] / counts[o]);
  return out;
}
