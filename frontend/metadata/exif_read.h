// Reader of the TIFF-structured metadata in JPEG (Exif APP1) and TIFF
// files: walks the IFD chain with the Exif and interoperability sub-IFDs
// and collects every entry. Every read is checked against the file size,
// and a chain that loops or grows without end is cut off.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/metadata/binary_file.h"

class ExifEntry {
 public:
  int32_t tagNumber = 0;
  int32_t dataType = 0;
  int32_t componentCount = 0;
  std::string data;          // value bytes as stored (not byte-swapped)
  int32_t byteOrdering = 1;  // 1 "II" little-endian, 0 "MM" big-endian
  bool evaluateRationalValues = false;

  // The first min(n, componentCount) values as text (ASCII: one text).
  std::vector<std::string> decodeValues(int32_t n) const;
  // The first value, or "" when there is none.
  std::string formattedString() const;
};

// Entries in file order under unique text keys ("271", "271:1", ...).
class ExifEntryCollection {
 public:
  // False (and nothing added) when the key is taken.
  bool add(const std::string& key, const ExifEntry& entry);
  bool contains(const std::string& key) const { return index_.count(key) != 0; }
  const ExifEntry* find(const std::string& key) const;
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear();
  const std::pair<std::string, ExifEntry>& at(size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::pair<std::string, ExifEntry>> items_;
  std::unordered_map<std::string, size_t> index_;
};

class ExifReader {
 public:
  std::string filename;

  // Reads filename; true when the header and the IFD chain were read.
  // Entries found before a failure stay in IFDEntries. The collection is
  // not cleared between parses.
  bool parseExifData();
  const ExifEntryCollection& IFDEntries() const { return entries_; }
  ExifEntryCollection& IFDEntries() { return entries_; }

  const std::string& lastError() const { return lastError_; }
  bool isValid() const { return isValid_; }
  int32_t byteOrdering() const { return byteOrdering_; }
  int64_t tiffHeaderPosition() const { return tiffHeaderPosition_; }

  // Limits that cut a hostile file's walk short (with a log line).
  static constexpr int MAX_IFDS = 256;        // IFDs per parse, sub-IFDs included
  static constexpr int MAX_ENTRIES = 16384;   // entries per parse
  // Loaded out-of-line values per parse add up to at most MAX_VALUE_BYTES.
  // Values the front end has no use for (an editor's layer data, ICC
  // profiles, thumbnails) are loaded only up to MAX_OTHER_VALUE_BYTES each
  // and half of that budget together; beyond that their entries are kept
  // with empty data and the walk goes on. Every value must lie inside
  // the file, loaded or not.
  static constexpr int64_t MAX_VALUE_BYTES = int64_t(16) << 20;
  static constexpr int64_t MAX_OTHER_VALUE_BYTES = int64_t(64) << 10;

 private:
  int getFileType();  // 2 TIFF, 1 JPEG, 0 other
  bool determineTIFFHeaderPosition();
  bool readTIFFHeader();
  bool parseIFDChain();
  bool parseIFD(int64_t position);
  ExifEntry readIFDEntry();
  void addEntry(const ExifEntry& entry);
  // Whether a value of that size is loaded; counts it when it is.
  bool mayLoadValue(int32_t tag, int64_t size);
  uint32_t readShort();
  uint32_t readLong();
  // False (with a log line) when the IFD was read before or too many were.
  bool mayVisit(int64_t position);

  BinaryFile file_;
  int32_t byteOrdering_ = 0;
  int64_t tiffHeaderPosition_ = 0;
  int64_t firstIFDOffset_ = 0;
  std::string lastError_;
  bool isValid_ = false;
  bool cutOff_ = false;  // a limit was reached: the walk ends, what was read stays
  ExifEntryCollection entries_;
  std::vector<int64_t> visitedIFDs_;
  int64_t entriesRead_ = 0;
  int64_t valueBytesRead_ = 0;
  int64_t otherValueBytesRead_ = 0;
};

// Byte size of an entry's value: componentCount x bytes per value of its
// dataType (0 for an unknown type).
int64_t entryDataSize(const ExifEntry& entry);

// Whether the front end shows or uses the tag's value (size, placement,
// exposure data, dates).
bool isShownOrUsedTag(int32_t tag);

// Text of bytes as two-digit upper-case hex numbers, each followed by a blank.
std::string hexBytes(const std::string& bytes);
