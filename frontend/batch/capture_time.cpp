/*
 * Turns a frame's stored date text into seconds on the camera's clock. The Exif date is read
 * first, and only raw files without one ask the raw reader. Either of two text forms is then
 * parsed, and the calendar date is counted in days from 1970.
 */
#include "frontend/batch/capture_time.h"

#include <cstdio>
#include <cstring>

#include "frontend/metadata/exif_formatter.h"
#include "frontend/batch/image_scan.h"
#include "frontend/engine_client/raw_utils.h"

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at a year's end. For example, 1970-01-01
  // gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4*146097+135080-719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> secondsOf(int year, int month, int day, int hour, int minute, int second) {
  // Only field ranges are checked. The day is bounded by 1..31, not by its month, and a second of
  // 60 is accepted.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60)
    return std::nullopt;
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
         hour * 3600 + minute * 60 + second;
}

}  // namespace

std::optional<int64_t> parseCaptureTime(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  char s1 = 0, s2 = 0;
  // sscanf returns 8 only when all eight fields matched (%n is not counted). Both separators must
  // agree, both ':' or both '-', so "2015:06-30 ..." is rejected.
  if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d %2d:%2d:%2d%n", &year, &s1, &month, &s2, &day, &hour,
                  &minute, &second, &used) == 8 &&
      ((s1 == ':' && s2 == ':') || (s1 == '-' && s2 == '-')))
    return secondsOf(year, month, day, hour, minute, second);
  // The converter's form, as ctime writes it: "Sat Jun 30 05:35:02 2015".
  char weekday[4] = {}, monthName[4] = {};
  // The weekday is read but not checked. The month name must match one of the names exactly,
  // including case, else nothing is returned.
  if (std::sscanf(text.c_str(), "%3s %3s %d %d:%d:%d %d", weekday, monthName, &day, &hour, &minute,
                  &second, &year) == 7) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
      if (std::strcmp(monthName, names[m]) == 0) return secondsOf(year, m + 1, day, hour, minute, second);
  }
  return std::nullopt;
}

std::optional<CaptureTime> readCaptureTime(const std::string& path) {
  ExifFormatter formatter;
  formatter.readFile(path);
  std::string text = formatter.getDate();
  // An empty Exif date on a raw name falls back to the raw reader. A failed read leaves the text
  // empty, which parses to nothing.
  if (text.empty() && imageKindOfName(path) == ImageKind::Raw) {
    // Raw formats not built like TIFF: ask the engine, which asks the converter.
    RawUtils raw;
    if (raw.readRawMetadata(path)) text = raw.timestamp;
  }
  std::optional<int64_t> seconds = parseCaptureTime(text);
  if (!seconds) return std::nullopt;
  // The text as stored is kept beside the seconds; batchListing prints it.
  return CaptureTime{*seconds, text};
}
