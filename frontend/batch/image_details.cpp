/*
 * Reads the list columns of one image file with one of two readers, chosen by its name. Camera raw
 * names go to the raw converter's metadata. Other names go to the image probe for size and offsets
 * and to the Exif formatter for shooting data. A TIFF- or JPEG-looking name that the probe cannot
 * size is tried again through the raw converter.
 */
#include "frontend/batch/image_details.h"

#include <algorithm>
#include <cctype>

#include "frontend/metadata/exif_formatter.h"
#include "frontend/metadata/image_probes.h"
#include "frontend/engine_client/raw_utils.h"
#include "frontend/util/gui_services.h"

// Only the size counts: a file with shooting data but a zero width or height is unreadable.
bool isReadableImage(const ImageDetails& columns) { return columns.width > 0 && columns.height > 0; }

bool isRawFileName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // This is a substring test, not an end match: "x.TIFF", "a.tiff" and "a.jpg.nef" all count as
  // not raw.
  for (const char* ext : {".tif", ".jpg", ".jpeg"})
    if (lower.find(ext) != std::string::npos) return false;
  return true;
}

namespace {

// This path leaves xOffset and yOffset at 0; offsets come only from imageDimensions.
ImageDetails rawColumns(const std::string& name) {
  ImageDetails c;
  RawUtils raw;
  raw.readRawMetadata(name);
  c.width = raw.width;
  c.height = raw.height;
  c.aperture = raw.aperture;
  c.shutter = raw.shutter;
  c.focalLength = raw.focalLength;
  c.date = raw.timestamp;
  return c;
}

ImageDetails probedColumns(const std::string& name) {
  ImageDetails c;
  imageDimensions(name, c.width, c.height, c.xOffset, c.yOffset);
  ExifFormatter formatter;
  formatter.readFile(name);
  c.aperture = formatter.getAperture();
  c.shutter = formatter.getShutterSpeed();
  c.focalLength = formatter.getFocalLength();
  c.date = formatter.getDate();
  return c;
}

}  // namespace

ImageDetails readImageDetails(const std::string& name) {
  ImageDetails c = isRawFileName(name) ? rawColumns(name) : probedColumns(name);
  // A camera raw file whose name holds ".tif" or ".jpg" somewhere (photo.tif.cr2).
  if (!isReadableImage(c) && !isRawFileName(name)) c = rawColumns(name);
  // Every file is logged, whether readable or not, after the possible second reading.
  debugLog(name + ": " + std::to_string(c.width) + "x" + std::to_string(c.height) + "+" +
           std::to_string(c.xOffset) + "+" + std::to_string(c.yOffset));
  return c;
}

ImageRow makeImageRow(const std::string& name, int32_t batchID, const ImageDetails& details) {
  return ImageRow{name, batchID, true, details};
}
