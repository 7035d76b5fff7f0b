/*
 * Tells a file's format from its leading bytes and reads its pixel size from headers alone. For a
 * JPEG it walks the segments to the first start-of-frame; for a TIFF it reads tags through
 * ExifFormatter, which also gives placement offsets; for a BMP it reads the fixed info header.
 * imageDimensions tries the probes in that order, and each probe opens its own BinaryFile. Caught
 * read errors become a false result with a log line.
 */
#include "frontend/metadata/image_probes.h"

#include <algorithm>

#include "frontend/metadata/binary_file.h"
#include "frontend/metadata/exif_formatter.h"
#include "frontend/util/app_error.h"
#include "frontend/util/gui_services.h"

namespace {

bool startsWithSOI(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Takes the 4 bytes at at as little-endian (order 1) and reinterprets them as signed.
int32_t int32LittleEndian(const std::string& bytes, size_t at) {
  return static_cast<int32_t>(unsignedFromBytes(bytes.substr(at, 4), 1));
}

}  // namespace

namespace {

// Every start-of-frame marker holds the size the same way: baseline (C0),
// extended (C1), progressive (C2), lossless (C3) and their arithmetic and
// hierarchical forms. C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic conditioning) are other segments. Cameras and editors write
// progressive files too, and the engine reads them all.
bool isFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace


bool looksLikeJpeg(const std::string& path) {
  try {
    BinaryFile file;
    file.open(path);
    return startsWithSOI(file.readAt(0, 2));
  } catch (const AppError& e) {
    debugLog("isJPEG error: " + std::to_string(e.number()));
    return false;
  }
}

bool jpegDimensions(const std::string& path, int32_t& width, int32_t& height) {
  try {
    BinaryFile file;
    file.open(path);
    int64_t length = file.size();
    // Asks for no more bytes than the file holds before comparing the start-of-image pair.
    if (!startsWithSOI(file.readAt(0, std::min<int64_t>(2, length)))) {
      debugLog(path + " is not a jpeg file");
      return false;
    }
    int64_t position = 2;
    for (;;) {
      std::string header = file.readAt(position, 4);
      if (static_cast<unsigned char>(header[0]) != 0xFF) {
        debugLog("JPEG: Error parsing file");
        return false;
      }
      // The five bytes after this header hold the precision, then height and width, each
      // big-endian (order 0).
      if (isFrameHeader(static_cast<unsigned char>(header[1]))) {
        std::string frame = file.read(5);
        height = static_cast<int32_t>(unsignedFromBytes(frame.substr(1, 2), 0));
        width = static_cast<int32_t>(unsignedFromBytes(frame.substr(3, 2), 0));
        debugLog("JPEG:  dimensions=" + std::to_string(width) + "x" + std::to_string(height));
        return true;
      }
      // The length counts its own 2 bytes. Example: a segment at 2 with length 16 puts the next
      // header at 20.
      const int64_t segmentLength = unsignedFromBytes(header.substr(2, 2), 0);
      const int64_t next = position + 2 + segmentLength;  // always further on
      // Room for the next segment's header and a frame header's first byte.
      if (next + 5 < length) {
        position = next;
      } else {
        debugLog("JPEG: Unexpected end of file");
        return false;
      }
    }
  } catch (const AppError& e) {
    debugLog("Error getting JPEG dimensions: " + std::to_string(e.number()) + ": " + e.description());
    return false;
  }
}



bool looksLikeTiff(const std::string& path) {
  try {
    BinaryFile file;
    file.open(path);
    std::string head = file.readAt(0, 4);
    return (head.compare(0, 2, "II") == 0 && head[2] == 0x2A && head[3] == 0) ||
           (head.compare(0, 2, "MM") == 0 && head[2] == 0 && head[3] == 0x2A);
  } catch (const AppError&) {
    return false;
  }
}



bool looksLikeBmp(const std::string& path) {
  try {
    BinaryFile file;
    file.open(path);
    return file.readAt(0, 14).compare(0, 2, "BM") == 0;
  } catch (const AppError& e) {
    debugLog("isBMP error: " + std::to_string(e.number()) + ", " + e.description());
    return false;
  }
}

bool bmpDimensions(const std::string& path, int32_t& width, int32_t& height) {
  try {
    BinaryFile file;
    file.open(path);
    // A 14-byte file header comes first, then the 40-byte info header. Width sits at byte 18 and
    // height at byte 22, both little-endian and signed.
    std::string headers = file.readAt(0, 14 + 40);
    width = int32LittleEndian(headers, 14 + 4);
    height = int32LittleEndian(headers, 14 + 8);
    return true;
  } catch (const AppError& e) {
    debugLog("getBMPDimensions error: " + std::to_string(e.number()) + ", " + e.description());
    return false;
  }
}


bool imageDimensions(const std::string& path, int32_t& width, int32_t& height,
                     int32_t& xOffset, int32_t& yOffset) {
  // All outputs are zeroed first, so a failed or non-matching probe reports 0 x 0 at 0,0.
  width = 0;
  height = 0;
  xOffset = 0;
  yOffset = 0;
  bool result = false;
  // JPEG is tested first, then TIFF, then BMP; only the TIFF branch can set offsets.
  if (looksLikeJpeg(path)) {
    result = jpegDimensions(path, width, height);
  } else if (looksLikeTiff(path)) {
    ExifFormatter formatter;
    result = formatter.readFile(path);
    if (result) {
      width = formatter.getWidth();
      height = formatter.getHeight();
      formatter.getOffsets(xOffset, yOffset);
    }
  } else if (looksLikeBmp(path)) {
    result = bmpDimensions(path, width, height);
  }
  debugLog("getImageDimensionsEx: " + std::string(result ? "True" : "False") + ": " +
           std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(xOffset) +
           "+" + std::to_string(yOffset));
  return result;
}
