// Writing whole images as TIFF files, with per-row layout conversion:
// uncompressed files strip by strip, compressed ones with one-row strips
// encoded on every core, others row by row.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/console.h"
#include "engine/base/fatal_error.h"
#include "engine/base/tracked_alloc.h"
#include "engine/imaging/pixel_convert.h"
#include "engine/io/tiff_io.h"
#include "engine/io/tiff_strips.h"

namespace {

struct FileLayout {
  uint16_t samples;
  uint16_t bits;
};

FileLayout fileLayoutOf(int outBytes) {
  switch (outBytes) {
    case 1: return {1, 8};
    case 2: return {1, 16};
    case 3: return {3, 8};
    case 4: return {4, 8};
    case 6: return {3, 16};
    case 8: return {4, 16};
    default:
      consolePrintf("Unsupported bit depth conversion request: in=%d, out=%d\n", outBytes, outBytes);
      fatalError("Unsupported image type\n");
  }
}

void setTiffSamplesPerPixel(TIFF* handle, uint16_t samples) {
  uint16_t photometric = 0;
  TIFFGetField(handle, TIFFTAG_PHOTOMETRIC, &photometric);
  tiffDebugLog("setTiffSamplesPerPixel: %d", samples);
  TIFFSetField(handle, TIFFTAG_SAMPLESPERPIXEL, samples);
  if (photometric == PHOTOMETRIC_RGB && samples == 4) {
    const uint16_t associated[1] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(handle, TIFFTAG_EXTRASAMPLES, 1, associated);
  }
  if (samples == 4) {
    const uint16_t unassociated[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(handle, TIFFTAG_EXTRASAMPLES, 1, unassociated);
  }
}

// Rows made one at a time into row, written through libtiff's encoder.
// Returns -1, or the row that could not be written.
int writeScanlines(TIFF* handle, int height, void* row, const RowMaker& makeRow) {
  for (int y = 0; y < height; ++y) {
    makeRow(y, row);
    if (TIFFWriteScanline(handle, row, static_cast<uint32_t>(y), 0) < 0) return y;
  }
  return -1;
}

// A file that could not be written completely must not be mistaken for a
// result: it is removed and the run ends with the reason (reason: the
// errno of the failed write, 0 when unknown).
[[noreturn]] void abandonFile(TIFF* handle, const std::string& path, void* rowBuffer, int reason) {
  closeTrackedTiff(handle);
  std::remove(path.c_str());
  trackedFree(rowBuffer);
  fatalError("Cannot write TIFF file " + path +
             (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
}

void writeTiffFile(const std::string& path, const void* pixels, int width, int height,
                   int inBytes, int outBytes, int offsetMode, int factor, int convMode,
                   const Region* region, int compression, uint32_t rowsPerStrip,
                   const std::string* description = nullptr) {
  const FileLayout layout = fileLayoutOf(outBytes);
  if (offsetMode != 0 && outBytes != 8) fatalError("Unsupported bit shift operation\n");
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(inBytes);
  void* row = trackedAlloc(static_cast<size_t>(width) *
                           static_cast<size_t>(inBytes > outBytes ? inBytes : outBytes));
  TIFF* handle = nullptr;
  try {
    handle = openTrackedTiff(path, "w");
  } catch (const EngineError&) {
    _TIFFfree(row);  // quietly: the run ends with this error, -dm traces no release
    throw;
  }

  TIFFSetField(handle, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(handle, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(handle, TIFFTAG_PHOTOMETRIC,
               outBytes <= 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(handle, TIFFTAG_BITSPERSAMPLE, layout.bits);
  setTiffSamplesPerPixel(handle, layout.samples);

  tiffDebugLog("Setting dimensions: %dx%d", width, height);
  TIFFSetField(handle, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(handle, TIFFTAG_IMAGEWIDTH, width);

  const Region& place = *region;
  TIFFSetField(handle, TIFFTAG_XPOSITION, place.x / 150.0f);
  TIFFSetField(handle, TIFFTAG_YPOSITION, place.y / 150.0f);
  TIFFSetField(handle, TIFFTAG_XRESOLUTION, 150.0f);
  TIFFSetField(handle, TIFFTAG_YRESOLUTION, 150.0f);
  if (description != nullptr) TIFFSetField(handle, TIFFTAG_IMAGEDESCRIPTION, description->c_str());

  if (compression != TIFF_COMPRESSION_NONE) {
    if (TIFFSetField(handle, TIFFTAG_COMPRESSION, compression) != 1) {
      closeTrackedTiff(handle);
      std::remove(path.c_str());
      fatalError("Unsupported TIFF compression " + std::to_string(compression));
    }
    TIFFSetField(handle, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  } else {
    // libtiff would store its default Compression 1; no tag means the same.
    TIFFUnsetField(handle, TIFFTAG_COMPRESSION);
  }

  const auto* source = static_cast<const uint8_t*>(pixels);
  const size_t outRowBytes = static_cast<size_t>(width) * static_cast<size_t>(outBytes);
  // One row in the file's layout at out (room for rowBytes): converted
  // and offset on the way from the source, without a copy when only the
  // offset applies.
  auto makeRow = [&](int y, void* out) {
    const uint8_t* from = source + static_cast<size_t>(y) * rowBytes;
    if (convMode == 0 && offsetMode != 0) {
      offsetSigned(reinterpret_cast<const WorkPixel*>(from), width, 1, static_cast<WorkPixel*>(out),
                   offsetMode);
      return;
    }
    std::memcpy(out, from, rowBytes);
    if (convMode != 0) convertPixels(out, inBytes, width, 1, out, outBytes, factor, convMode);
    if (offsetMode != 0) {
      auto* work = static_cast<WorkPixel*>(out);
      offsetSigned(work, width, 1, work, offsetMode);
    }
  };
  errno = 0;
  const int failedRow =
      compression == TIFF_COMPRESSION_NONE
          ? writeRawStrips(handle, height, rowsPerStrip, outRowBytes, std::max(rowBytes, outRowBytes),
                           makeRow)
      : rowsPerStrip == 1
          ? writeCompressedRows(handle, height, outRowBytes, std::max(rowBytes, outRowBytes), makeRow)
          : writeScanlines(handle, height, row, makeRow);
  if (failedRow >= 0) {
    const int reason = errno;
    consolePrintf("Error writing scanline %d\n", failedRow);
    abandonFile(handle, path, row, reason);
  }
  // The directory is written last; a failure there also leaves no file.
  errno = 0;
  if (TIFFFlush(handle) != 1) {
    const int reason = errno;
    consolePrintf("Error writing TIFF directory of %s\n", path.c_str());
    abandonFile(handle, path, row, reason);
  }
  closeTrackedTiff(handle);
  trackedFree(row);
}

}  // namespace

void writeTiffImage(const std::string& path, const void* pixels, int width, int height,
                    int inBytes, int outBytes, int offsetMode, int factor, int convMode,
                    const Region* region, const TiffWriteSettings& settings) {
  writeTiffFile(path, pixels, width, height, inBytes, outBytes, offsetMode, factor, convMode,
                region != nullptr ? region : &settings.canvas, settings.compression, 1);
}

void writeDescribedTiffImage(const std::string& path, const void* pixels, int width, int height,
                             int pixelBytes, const Region& region,
                             const std::string& description, int compression) {
  writeTiffFile(path, pixels, width, height, pixelBytes, pixelBytes, 0, 0, 0, &region,
                compression, 1, &description);
}

void writeTemporaryTiffImage(const std::string& path, const void* pixels, int width, int height,
                             int inBytes, int outBytes, int offsetMode, int factor,
                             int convMode, const TiffWriteSettings& settings) {
  // Compressing a file that is read once and deleted costs more time than
  // the disk traffic it saves; files kept with -d follow --compression.
  // Strips of about 256 KB: one system call moves many rows.
  const size_t rowBytes = static_cast<size_t>(width > 0 ? width : 1) * static_cast<size_t>(outBytes);
  const auto rowsPerStrip = static_cast<uint32_t>(std::max<size_t>(1, (size_t{256} << 10) / rowBytes));
  writeTiffFile(path, pixels, width, height, inBytes, outBytes, offsetMode, factor, convMode,
                &settings.canvas,
                settings.debugFiles ? settings.compression : TIFF_COMPRESSION_NONE,
                rowsPerStrip);
}

void writeRawImage(const std::string& path, const void* pixels, int width, int height,
                   int pixelBytes, const TiffWriteSettings& settings) {
  writeTiffImage(path, pixels, width, height, pixelBytes, pixelBytes, 0, 0, 0, nullptr, settings);
}

void writeWorkImage8(const std::string& path, const WorkPixel* pixels, int width, int height,
                     const TiffWriteSettings& settings, bool temporary) {
  if (temporary) writeTemporaryTiffImage(path, pixels, width, height, 8, 4, 0, 64, 2, settings);
  else writeTiffImage(path, pixels, width, height, 8, 4, 0, 64, 2, nullptr, settings);
}

void writeWorkImage16(const std::string& path, const WorkPixel* pixels, int width, int height,
                      const TiffWriteSettings& settings, bool temporary) {
  if (temporary) writeTemporaryTiffImage(path, pixels, width, height, 8, 8, 0, 4, 1, settings);
  else writeTiffImage(path, pixels, width, height, 8, 8, 0, 4, 1, nullptr, settings);
}
