/*
 * Reads a file's EXIF entries with readFile into IFDEntries, then turns tag values into display
 * text or numbers. The values are shutter speed, aperture, focal length, date, size and offsets.
 * If extractEXIFFromRaw is set and the file holds none of the useful tags, readFile also merges
 * the entries of a raw file with the same base name, found beside the image or one folder up. Each
 * getter sets evaluateRationalValues before looking tags up. Most getters log a failed conversion
 * and return "", 0 or false instead.
 */
#include "frontend/metadata/exif_formatter.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"
#include "frontend/util/file_checker.h"
#include "frontend/util/gui_services.h"
#include "frontend/util/utilities.h"

namespace {

enum Tag : int32_t {
  IMAGE_WIDTH = 256,
  IMAGE_LENGTH = 257,
  X_RESOLUTION = 282,
  Y_RESOLUTION = 283,
  X_POSITION = 286,
  Y_POSITION = 287,
  DATE_TIME = 306,
  EXPOSURE_TIME = 33434,
  F_NUMBER = 33437,
  DATE_TIME_ORIGINAL = 36867,
  DATE_TIME_DIGITIZED = 36868,
  SHUTTER_SPEED_VALUE = 37377,
  APERTURE_VALUE = 37378,
  FOCAL_LENGTH = 37386,
};

// A finite number rounded (ties to even) as an int32, else an overflow error.
int64_t roundedWhole(double value) {
  if (!std::isfinite(value)) throw makeAppError(AppErrorCode::Overflow);
  return toInt32Rounded(value);
}

// The value rounded to one decimal, ties to even (3.99985 -> 4, 5.6566 -> 5.7).
std::string oneDecimalText(double value) {
  if (!std::isfinite(value)) throw makeAppError(AppErrorCode::Overflow);
  return formatDouble(roundHalfEven(value * 10) / 10);
}

}  // namespace

bool ExifFormatter::readFile(const std::string& aFileName) {
  // The result comes from the first parse only, so a file read only through its raw proxy still
  // returns false.
  bool result = false;
  try {
    ExifReader reader;
    reader.filename = aFileName;
    result = reader.parseExifData();
    // A failed parse empties the entries, so values of an earlier file do not linger.
    IFDEntries = result ? reader.IFDEntries() : ExifEntryCollection();
    if (extractEXIFFromRaw != 0 && !containsUsefulEXIFTags(IFDEntries)) {
      std::string proxy = getLikelyRawFileLocation(aFileName);
      if (!proxy.empty()) {
        debugLog("Trying to read data from proxy file: " + proxy);
        reader.filename = proxy;
        reader.parseExifData();
        for (const auto& item : reader.IFDEntries())
          IFDEntries.add(std::to_string(item.second.tagNumber), item.second);
      }
    }
  } catch (const std::exception& e) {
    // Any exception is only logged; the result keeps the value it had when the exception was
    // thrown.
    debugLog(std::string("Error in ReadFile: 0: ") + e.what());
  }
  return result;
}

std::string ExifFormatter::getFormattedValueForTag(int32_t aTag) {
  // The first entry with the tag wins. The flag is set on a copy, so the stored entry is
  // unchanged; a missing tag gives "".
  for (const auto& item : IFDEntries) {
    if (item.second.tagNumber != aTag) continue;
    ExifEntry entry = item.second;
    entry.evaluateRationalValues = evaluateRationalValues;
    return entry.formattedString();
  }
  return "";
}

std::string ExifFormatter::getShutterSpeed() {
  evaluateRationalValues = true;
  try {
    std::string s = getFormattedValueForTag(EXPOSURE_TIME);
    if (!s.empty()) {
      float t = static_cast<float>(parseLeadingNumber(s));
      // Times under half a second become a reciprocal: t = 0.004 gives 1/t = 250 and "1/250".
      // Longer times keep one decimal: 1.3 gives "1.3".
      if (t < 0.5f) {
        // Zero or a negative time is caught below and ends as "".
        if (t <= 0) throw AppError(AppErrorCode::DivisionByZero, "Division by zero");
        return "1/" + formatInt(roundedWhole(1.0f / t));
      }
      return oneDecimalText(t);
    }
    // Without an exposure time, the APEX value a stands for 2^-a seconds: a = 8 gives 2^8 = 256
    // and "1/256", and a = -1 gives 2 seconds.
    std::string apex = getFormattedValueForTag(SHUTTER_SPEED_VALUE);
    if (apex.empty()) return "";
    double a = parseLeadingNumber(apex);
    if (a > 0) return "1/" + formatInt(roundedWhole(std::pow(2.0, a)));
    double seconds = std::pow(2.0, -a);
    if (!std::isfinite(seconds)) throw makeAppError(AppErrorCode::Overflow);
    return formatDouble(seconds);
  } catch (const AppError& e) {
    debugLog("getShutterSpeed: " + std::to_string(e.number()) + ": " + e.description());
    return "";
  }
}

std::string ExifFormatter::getAperture() {
  evaluateRationalValues = true;
  try {
    std::string fNumber = getFormattedValueForTag(F_NUMBER);
    if (!fNumber.empty()) return fNumber;
    std::string apex = getFormattedValueForTag(APERTURE_VALUE);
    if (apex.empty()) return "";
    // The APEX aperture value av gives an f-number of about sqrt(2)^av: av = 5 gives 5.6566 and
    // "5.7".
    return oneDecimalText(std::pow(1.4142, parseLeadingNumber(apex)));
  } catch (const AppError& e) {
    debugLog("getAperture: " + std::to_string(e.number()) + ": " + e.description());
    return "";
  }
}

std::string ExifFormatter::getFocalLength() {
  evaluateRationalValues = true;
  return getFormattedValueForTag(FOCAL_LENGTH);
}

std::string ExifFormatter::getDate() {
  evaluateRationalValues = true;
  // The other two dates are only logged; only DateTimeOriginal is returned, "" when absent.
  debugLog("DateTime: " + trimAtNull(getFormattedValueForTag(DATE_TIME)));
  std::string original = trimAtNull(getFormattedValueForTag(DATE_TIME_ORIGINAL));
  debugLog("DateTimeOriginal: " + original);
  debugLog("DateTimeDigitized: " + trimAtNull(getFormattedValueForTag(DATE_TIME_DIGITIZED)));
  return original;
}

int32_t ExifFormatter::getIntegerTag(int32_t tag, const char* what) {
  evaluateRationalValues = true;
  try {
    // Any AppError from parsing or rounding gives 0, so 0 also stands for an unreadable value.
    return toInt32Rounded(parseWholeNumber(getFormattedValueForTag(tag)));
  } catch (const AppError& e) {
    debugLog(std::string(what) + ": " + std::to_string(e.number()) + ": " + e.description());
    return 0;
  }
}

int32_t ExifFormatter::getWidth() { return getIntegerTag(IMAGE_WIDTH, "getWidth"); }
int32_t ExifFormatter::getHeight() { return getIntegerTag(IMAGE_LENGTH, "getHeight"); }

bool ExifFormatter::getOffsets(int32_t& xOffset, int32_t& yOffset) {
  evaluateRationalValues = true;
  try {
    // All four values are converted before either output is written, so a failure leaves xOffset
    // and yOffset unchanged.
    float xPosition = mcSng(getFormattedValueForTag(X_POSITION));
    float yPosition = mcSng(getFormattedValueForTag(Y_POSITION));
    float xResolution = mcSng(getFormattedValueForTag(X_RESOLUTION));
    float yResolution = mcSng(getFormattedValueForTag(Y_RESOLUTION));
    // Position times resolution gives pixels. The 0.49 makes almost any fraction round up: 150.2
    // becomes 150.69 and rounds to 151, while an exact 150 stays 150.
    float x = xPosition * xResolution + 0.49f;
    float y = yPosition * yResolution + 0.49f;
    int32_t xo = static_cast<int32_t>(roundedWhole(x));
    int32_t yo = static_cast<int32_t>(roundedWhole(y));
    xOffset = xo;
    yOffset = yo;
    return true;
  } catch (const AppError& e) {
    debugLog("getOffsets: " + std::to_string(e.number()) + ": " + e.description());
    return false;
  }
}

bool ExifFormatter::containsUsefulEXIFTags(const ExifEntryCollection& entries) {
  for (const auto& item : entries) {
    int32_t tag = item.second.tagNumber;
    // The ranges are ExifVersion to DateTimeDigitized, ShutterSpeedValue to FocalLength, and the
    // focal-plane resolutions and unit. A file with only size tags counts as having none of them.
    if ((tag >= 36864 && tag <= 36868) || (tag >= 37377 && tag <= 37386) ||
        (tag >= 41486 && tag <= 41488)) {
      debugLog("Found useful EXIF tag: " + std::to_string(tag));
      return true;
    }
  }
  return false;
}

std::string ExifFormatter::getLikelyRawFileLocation(const std::string& aFileName) {
  // A name without folder looks in the current folder only.
  std::string folder = FileChecker::pathName(aFileName);
  if (!folder.empty() || aFileName.rfind('/', 0) == 0) folder = addTrailingSlash(folder);
  std::string base = FileChecker::removeExtension(FileChecker::shortName(aFileName));
  std::vector<std::string> folders = {folder};
  // The parent folder is searched second; it is skipped for a name without a folder, for the root,
  // and when it equals the folder. "/a/b/x.jpg" tries "/a/b/x.dng" and the other extensions first,
  // then "/a/x.dng" and so on.
  if (!folder.empty() && folder != "/") {
    std::string parent = addTrailingSlash(FileChecker::removeLastPathComponent(folder));
    if (parent != folder) folders.push_back(parent);
  }
  // Linux names are case-sensitive: the camera's upper-case form is tried too.
  static const char* const extensions[] = {".dng", ".DNG", ".cr2", ".CR2", ".crw", ".CRW"};
  for (const auto& f : folders)
    for (const char* ext : extensions) {
      std::string candidate = f + base + ext;
      std::error_code ec;
      // A filesystem error is stored in ec instead of being thrown and counts as no file; the
      // first regular file found is returned.
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
  return "";
}
