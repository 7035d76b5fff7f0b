/*
 * Reads rows of an uncompressed, contiguous, strip-organised TIFF in native byte order straight
 * from its file with pread, without going through libtiff's decoding. The constructor checks the
 * layout and records each strip's offset, and available_ becomes true only when every check
 * passes. read then copies any run of rows, even one spanning strips, and must only be used when
 * available_ is true, since otherwise no offsets were stored.
 */
#include "engine/io/tiff_direct_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/base/engine_error.h"

TiffDirectRows::TiffDirectRows(TIFF* handle) {
  uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  TIFFGetFieldDefaulted(handle, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(handle, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(handle, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (compression != COMPRESSION_NONE || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(handle) ||
      TIFFIsByteSwapped(handle) || width == 0 || height == 0 || rowsPerStrip == 0)
    return;
  // A RowsPerStrip larger than the image is clamped, so that the whole image then counts as one
  // strip.
  rowsPerStrip_ = std::min(rowsPerStrip, height);
  rows_ = height;
  rowBytes_ = static_cast<size_t>(TIFFScanlineSize64(handle));
  const uint32_t strips = TIFFNumberOfStrips(handle);
  // The strip count must be height / rowsPerStrip rounded up; example: 1000 rows at 64 per strip
  // need 16 strips, the last holding 40 rows.
  if (rowBytes_ == 0 || strips != (height + rowsPerStrip_ - 1) / rowsPerStrip_) return;
  // Every strip must hold its rows whole, as libtiff would read them.
  for (uint32_t s = 0; s < strips; ++s) {
    const uint32_t rows = std::min(rowsPerStrip_, height - s * rowsPerStrip_);
    if (TIFFGetStrileByteCount(handle, s) < static_cast<uint64_t>(rows) * rowBytes_) return;
    stripOffsets_.push_back(TIFFGetStrileOffset(handle, s));
  }
  fd_ = TIFFFileno(handle);
  available_ = fd_ >= 0;
}

namespace {

[[noreturn]] void failAt(uint32_t row) { throw rowReadError(row); }

}  // namespace

void TiffDirectRows::read(uint32_t first, uint32_t count, void* buffer) const {
  auto* out = static_cast<char*>(buffer);
  for (uint32_t row = first; row < first + count;) {
    if (row >= rows_) failAt(row);
    const uint32_t strip = row / rowsPerStrip_;
    const uint32_t within = row - strip * rowsPerStrip_;
    // Each pass takes as many rows as the current strip, the request and the image all allow, so a
    // request that crosses a strip boundary becomes one pread run per strip.
    const uint32_t rows = std::min({rowsPerStrip_ - within, first + count - row, rows_ - row});
    const size_t bytes = rows * rowBytes_;
    const auto start = static_cast<off_t>(stripOffsets_[strip] + within * rowBytes_);
    for (size_t done = 0; done < bytes;) {
      const ssize_t got = pread(fd_, out + done, bytes - done, start + static_cast<off_t>(done));
      // Interrupted reads are retried and short reads continue where they stopped; end of file or
      // any other error throws with the row that the missing bytes belong to.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) failAt(row + static_cast<uint32_t>(done / rowBytes_));
      done += static_cast<size_t>(got);
    }
    out += bytes;
    row += rows;
  }
}
