// TIFF file access: tracked handles, row transfer that fails loudly,
// the canvas-offset convention (150 pixels per inch) and the debug log.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/options/option_table.h"
#include "engine/imaging/pixel.h"

// TIFF compression codes of the --compression option.
constexpr int TIFF_COMPRESSION_NONE = 1;
constexpr int TIFF_COMPRESSION_LZW = 5;
constexpr int TIFF_COMPRESSION_DEFLATE_OLD = 32946;

// The code of a --compression name (exact, case-sensitive); 0 for any
// other text.
constexpr int tiffCompressionNamed(std::string_view name) {
  if (name == kCompressionNames[0]) return TIFF_COMPRESSION_LZW;
  if (name == kCompressionNames[1]) return TIFF_COMPRESSION_DEFLATE_OLD;
  if (name == kCompressionNames[2]) return TIFF_COMPRESSION_NONE;
  return 0;
}

// The code the engine writes with unless told otherwise.
constexpr int kDefaultTiffCompression =
    tiffCompressionNamed(kCompressionNames[engineDefault<std::size_t>(OptionId::Compression)]);

// How the engine writes TIFF files: the compression of kept files, the
// canvas region stored when a write names none, and whether temporary
// files are kept (-d), which then follow the compression too.
struct TiffWriteSettings {
  int compression = kDefaultTiffCompression;
  Region canvas;
  bool debugFiles = false;
};

// Installs an empty libtiff warning handler (errors still print).
void silenceTiffWarnings();

TIFF* openTrackedTiff(const std::string& path, const char* mode);
void closeTrackedTiff(TIFF* handle);
// Throws rowReadError(row) when the row cannot be read.
void readScanlineOrFail(TIFF* handle, void* buffer, uint32_t row);
Region readRegion(TIFF* handle);
int tiffPixelBytes(TIFF* handle);
int tiffBitsPerSample(TIFF* handle);

// Writes a new TIFF of layout outBytes from pixels of layout inBytes.
// region == nullptr stores settings.canvas.
void writeTiffImage(const std::string& path, const void* pixels, int width, int height,
                    int inBytes, int outBytes, int offsetMode, int factor, int convMode,
                    const Region* region, const TiffWriteSettings& settings);
// writeTiffImage of pixels in their own layout, with description stored
// in the ImageDescription tag, compressed with compression.
void writeDescribedTiffImage(const std::string& path, const void* pixels, int width, int height,
                             int pixelBytes, const Region& region,
                             const std::string& description, int compression);
// writeTiffImage for a file of the run that is deleted at its end (pyramid
// levels, weight maps): stored uncompressed, except with -d (debugFiles),
// which keeps such files and then uses the compression option. The canvas
// region of the settings is stored.
void writeTemporaryTiffImage(const std::string& path, const void* pixels, int width, int height,
                             int inBytes, int outBytes, int offsetMode, int factor,
                             int convMode, const TiffWriteSettings& settings);
void writeRawImage(const std::string& path, const void* pixels, int width, int height,
                   int pixelBytes, const TiffWriteSettings& settings);
// Working pixels as 8- or 16-bit RGBA; temporary: through
// writeTemporaryTiffImage (a file the run deletes).
void writeWorkImage8(const std::string& path, const WorkPixel* pixels, int width, int height,
                     const TiffWriteSettings& settings, bool temporary = false);
void writeWorkImage16(const std::string& path, const WorkPixel* pixels, int width, int height,
                      const TiffWriteSettings& settings, bool temporary = false);

// Reads a whole TIFF into buffer (width x height x layout bytes); the
// region and layout are returned through the pointers when given.
// Files of other layouts (tiles, separate planes, 2 samples, depths other
// than 8 or 16 bits, palette or CMYK colour) end the run with a message.
void readTiffImage(const std::string& path, void* buffer, Region* region, int* pixelBytes);

// The layout code of an open file the engine can read whole, or a fatal
// error naming path and the reason when it cannot.
int checkTiffLayout(TIFF* handle, const std::string& path);

void tiffDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when TIFFCUT names a log file.
bool tiffDebugLogEnabled();
