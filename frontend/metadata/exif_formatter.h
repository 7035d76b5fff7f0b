// The few metadata values the front end shows (aperture, shutter, focal
// length, date) and uses (a TIFF's size and canvas offset), as texts.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/metadata/exif_read.h"

class ExifFormatter {
 public:
  ExifEntryCollection IFDEntries;
  bool evaluateRationalValues = false;
  // Program setting: when non-zero, a file without useful Exif tags takes
  // them from a raw file of the same name beside it.
  int32_t extractEXIFFromRaw = 0;

  bool readFile(const std::string& aFileName);
  std::string getFormattedValueForTag(int32_t aTag);
  std::string getAperture();
  std::string getShutterSpeed();
  std::string getFocalLength();
  std::string getDate();
  int32_t getWidth();
  int32_t getHeight();
  bool getOffsets(int32_t& xOffset, int32_t& yOffset);

  static bool containsUsefulEXIFTags(const ExifEntryCollection& entries);
  static std::string getLikelyRawFileLocation(const std::string& aFileName);

 private:
  int32_t getIntegerTag(int32_t tag, const char* what);
};
