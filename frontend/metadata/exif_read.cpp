/*
 * Reads the TIFF structure of a JPEG's first APP1 Exif segment, or of a whole TIFF file, into an
 * ExifEntryCollection. parseExifData resets the per-parse counters, then readTIFFHeader finds the
 * header through determineTIFFHeaderPosition and takes its byte order and first IFD offset.
 * parseIFDChain follows each IFD's next link, and parseIFD descends into Exif and interoperability
 * sub-IFDs; both go through mayVisit. readIFDEntry decodes each 12-byte entry and loads its value
 * within mayLoadValue's byte budgets, and addEntry files it under a unique key. When a limit is
 * reached, cutOff_ ends the walk and keeps what was read; ExifEntry::decodeValues later turns the
 * stored bytes into text.
 */
#include "frontend/metadata/exif_read.h"

#include <algorithm>
#include <cstring>

#include "frontend/util/app_error.h"
#include "frontend/util/conversions.h"
#include "frontend/util/gui_services.h"

namespace {

// A byte's place in a file as messages give it: counted from 1.
std::string byteNumber(int64_t offset) { return std::to_string(offset + 1); }

// Tags whose value is the offset, from the TIFF header, of a sub-IFD that parseIFD walks in place.
constexpr int32_t TAG_EXIF_IFD = 34665;
constexpr int32_t TAG_INTEROP_IFD = 40965;
// Suffixed keys allowed per tag besides the plain one, so a tag seen more than 101 times keeps
// only its first 101 entries.
constexpr int MAX_DUPLICATE_KEYS = 100;

// Byte sizes of the TIFF field types 1 to 12 (BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE,
// UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE). Unknown types give 0, which callers read as
// a value with no decodable parts.
int bytesPerValue(int32_t dataType) {
  switch (dataType) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// Builds an integer from count bytes, taking the last byte first when order is 1 (little-endian).
// Example: bytes 01 02 give 513 with order 1 and 258 with order 0. The bytes from offset to
// offset+count-1 are indexed without a check, so callers must keep that range inside data.
uint64_t unsignedAt(const std::string& data, size_t offset, size_t count, int order) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t at = order == 1 ? offset + count - 1 - i : offset + i;
    value = (value << 8) | static_cast<unsigned char>(data[at]);
  }
  return value;
}

// Example: numerator 28 and denominator 10 give the two numbers joined by "/" unless evaluate is
// set, and then 2.8. A zero denominator evaluates to 0 instead of being divided by.
std::string rationalText(double numerator, double denominator, bool evaluate) {
  if (!evaluate) return formatDouble(numerator) + "/" + formatDouble(denominator);
  return formatDouble(denominator == 0 ? 0.0 : numerator / denominator);
}

}  // namespace

// ---- ExifEntry ------------------------------------------------------------

std::vector<std::string> ExifEntry::decodeValues(int32_t n) const {
  std::vector<std::string> values;
  // ASCII comes back whole as one text, NUL bytes included, whenever the count is non-zero; n only
  // decides whether that text is returned at all.
  if (dataType == 2) {
    if (n > 0 && componentCount != 0) values.push_back(data);
    return values;
  }
  int size = bytesPerValue(dataType);
  // An unknown type cannot be split into values, so a non-empty entry yields a single empty text.
  if (size == 0) {
    if (n > 0 && componentCount > 0) values.push_back("");
    return values;
  }
  // The count is capped by both the declared count and the bytes actually held, so an entry whose
  // value was not loaded (empty data) gives no values. Example: SHORT with count 3, 6 bytes of
  // data and n 1 gives k = 1.
  int64_t k = std::min<int64_t>(n, static_cast<uint32_t>(componentCount));
  k = std::min<int64_t>(k, static_cast<int64_t>(data.size() / size));
  for (int64_t i = 0; i < k; ++i) {
    size_t at = static_cast<size_t>(i) * size;
    switch (dataType) {
      // Unsigned types, and UNDEFINED bytes, widen directly. The signed types 6, 8 and 9 are first
      // narrowed to their own width so that the top bit becomes the sign. Example: SSHORT bytes FF
      // FF give 65535, which narrows to -1.
      case 1: case 7: case 3: case 4:
        values.push_back(formatInt(static_cast<int64_t>(unsignedAt(data, at, size, byteOrdering))));
        break;
      case 6:
        values.push_back(formatInt(static_cast<int8_t>(unsignedAt(data, at, 1, byteOrdering))));
        break;
      case 8:
        values.push_back(formatInt(static_cast<int16_t>(unsignedAt(data, at, 2, byteOrdering))));
        break;
      case 9:
        values.push_back(formatInt(static_cast<int32_t>(unsignedAt(data, at, 4, byteOrdering))));
        break;
      case 5:
        values.push_back(rationalText(static_cast<double>(unsignedAt(data, at, 4, byteOrdering)),
                                      static_cast<double>(unsignedAt(data, at + 4, 4, byteOrdering)),
                                      evaluateRationalValues));
        break;
      case 10:
        values.push_back(rationalText(static_cast<int32_t>(unsignedAt(data, at, 4, byteOrdering)),
                                      static_cast<int32_t>(unsignedAt(data, at + 4, 4, byteOrdering)),
                                      evaluateRationalValues));
        break;
      case 11: {
        // The byte-ordered integer is reinterpreted bit for bit, so the value follows the host's
        // float layout.
        uint32_t bits = static_cast<uint32_t>(unsignedAt(data, at, 4, byteOrdering));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(formatSingle(f));
        break;
      }
      case 12: {
        uint64_t bits = unsignedAt(data, at, 8, byteOrdering);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(formatDouble(d));
        break;
      }
    }
  }
  return values;
}

std::string ExifEntry::formattedString() const {
  // Decodes only one value, so a long array costs no more than its first element.
  auto values = decodeValues(1);
  return values.empty() ? std::string() : values[0];
}

// ---- ExifEntryCollection ----------------------------------------------------

bool ExifEntryCollection::add(const std::string& key, const ExifEntry& entry) {
  // index_ maps each key to its slot in items_, which keeps file order; a taken key leaves both
  // containers untouched.
  if (index_.count(key) != 0) return false;
  index_.emplace(key, items_.size());
  items_.emplace_back(key, entry);
  return true;
}

const ExifEntry* ExifEntryCollection::find(const std::string& key) const {
  auto it = index_.find(key);
  // The pointer points into items_, so it is invalid after a later add that grows the vector, or
  // after a clear.
  return it == index_.end() ? nullptr : &items_[it->second].second;
}

void ExifEntryCollection::clear() {
  items_.clear();
  index_.clear();
}

// ---- helpers ------------------------------------------------------------------

bool isShownOrUsedTag(int32_t tag) {
  switch (tag) {
    case 256: case 257:            // ImageWidth, ImageLength
    case 282: case 283:            // XResolution, YResolution
    case 286: case 287:            // XPosition, YPosition
    case 306:                      // DateTime
    case 33434: case 33437:        // ExposureTime, FNumber
    case 36867: case 36868:        // DateTimeOriginal, DateTimeDigitized
    case 37377: case 37378:        // ShutterSpeedValue, ApertureValue
    case 37386:                    // focalLength
      return true;
    default:
      return false;
  }
}

// The count is widened as unsigned, so a stored 0xFFFFFFFF means 4294967295 components rather than
// -1, and the product still fits in int64 for 8-byte types. Example: SHORT with count 3 gives 6.
int64_t entryDataSize(const ExifEntry& entry) {
  return static_cast<int64_t>(static_cast<uint32_t>(entry.componentCount)) *
         bytesPerValue(entry.dataType);
}

std::string hexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
    text += ' ';
  }
  return text;
}

// ---- ExifReader ----------------------------------------------------------------

int ExifReader::getFileType() {
  // Asks for no more than the file holds, so files under 4 bytes are still classified. TIFF needs
  // all four header bytes; JPEG needs only the start-of-image pair.
  std::string head = file_.readAt(0, std::min<int64_t>(4, file_.size()));
  if (head.size() == 4 &&
      ((head.compare(0, 2, "II") == 0 && head[2] == 42 && head[3] == 0) ||
       (head.compare(0, 2, "MM") == 0 && head[2] == 0 && head[3] == 42)))
    return 2;
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
      static_cast<unsigned char>(head[1]) == 0xD8)
    return 1;
  return 0;
}

bool ExifReader::determineTIFFHeaderPosition() {
  try {
    int type = getFileType();
    if (type == 2) {
      tiffHeaderPosition_ = 0;
      return true;
    }
    if (type != 1) return false;
    // Walks the segment headers from just after start-of-image. Each header is the 2-byte marker
    // followed by a big-endian length that counts its own 2 bytes but not the marker.
    int64_t position = 2;
    for (;;) {
      std::string header = file_.readAt(position, 4);
      debugLog(byteNumber(position) + ": " + hexBytes(header));
      if (static_cast<unsigned char>(header[0]) != 0xFF) {
        lastError_ = "Found Invalid JPEG Marker at byte " + byteNumber(position);
        return false;
      }
      uint32_t marker = unsignedFromBytes(header.substr(0, 2), 0);
      uint32_t length = unsignedFromBytes(header.substr(2, 2), 0);
      if (marker == 0xFFE1) break;  // only the first APP1 segment counts
      position += 2 + length;       // at least 2 further: the walk always ends
    }
    // The signature sits 4 bytes past the APP1 marker, and the TIFF header follows its 6 bytes.
    // Example: an APP1 at offset 2 puts the TIFF header at offset 12.
    std::string signature = file_.readAt(position + 4, 6);
    if (signature.compare(0, 4, "Exif") == 0) {
      tiffHeaderPosition_ = position + 4 + 6;
      return true;
    }
    // A first APP1 that is not Exif ends the search with the same error text as a caught read
    // error.
    debugLog("determineTIFFHeaderPosition: 0: not an Exif segment");
  } catch (const AppError& e) {
    debugLog("determineTIFFHeaderPosition: " + std::to_string(e.number()) + ": " + e.description());
  }
  lastError_ = "Could not locate start of EXIF block";
  return false;
}

bool ExifReader::readTIFFHeader() {
  if (!determineTIFFHeaderPosition()) return false;
  try {
    std::string header = file_.readAt(tiffHeaderPosition_, 8);
    // Anything other than "II" counts as big-endian; every later multi-byte read uses this order.
    byteOrdering_ = header.compare(0, 2, "II") == 0 ? 1 : 0;
    firstIFDOffset_ = unsignedFromBytes(header.substr(4, 4), byteOrdering_);
    return true;
  } catch (const AppError& e) {
    lastError_ = "Could not parse EXIF header: " + e.description();
    debugLog(lastError_);
    return false;
  }
}

uint32_t ExifReader::readShort() { return unsignedFromBytes(file_.read(2), byteOrdering_); }
uint32_t ExifReader::readLong() { return unsignedFromBytes(file_.read(4), byteOrdering_); }

// visitedIFDs_ lists every IFD start of this parse, chain and sub-IFDs alike, so a link back to
// any of them stops the walk instead of looping. A repeat stops the walk without setting cutOff_;
// only the count limit sets it.
bool ExifReader::mayVisit(int64_t position) {
  if (std::find(visitedIFDs_.begin(), visitedIFDs_.end(), position) != visitedIFDs_.end()) {
    debugLog("IFD at " + byteNumber(position) + " was read before: the IFD walk stops there");
    return false;
  }
  if (static_cast<int>(visitedIFDs_.size()) >= MAX_IFDS) {
    debugLog("More than " + std::to_string(MAX_IFDS) + " IFDs: the IFD walk stops at " +
             byteNumber(position));
    cutOff_ = true;
    return false;
  }
  visitedIFDs_.push_back(position);
  return true;
}

bool ExifReader::parseIFDChain() {
  try {
    // IFD offsets count from the TIFF header, not from the start of the file.
    int64_t position = tiffHeaderPosition_ + firstIFDOffset_;
    while (position >= 0 && !cutOff_) {
      if (!mayVisit(position)) break;
      if (!parseIFD(position)) return false;
      // After a cut-off inside parseIFD the file position is in the middle of an IFD, so the
      // next-IFD link must not be read.
      if (cutOff_) break;
      // parseIFD leaves the position just after its last entry, where the 4-byte link to the next
      // IFD sits; a zero link ends the chain.
      uint32_t next = readLong();
      position = next > 0 ? tiffHeaderPosition_ + next : -1;
    }
    return true;
  } catch (const AppError& e) {
    lastError_ = "Error parsing IFD Entries: " + e.description();
    return false;
  }
}

bool ExifReader::parseIFD(int64_t position) {
  file_.seek(position);
  uint32_t count = readShort();
  debugLog("******Parsing IFD starting at " + byteNumber(position) + " (" + std::to_string(count) +
           " entries), ends at " + byteNumber(position + 12 * int64_t(count)));
  // Each entry occupies 12 bytes after the IFD's 2-byte count.
  for (uint32_t i = 1; i <= count; ++i) {
    try {
      // The limit is checked before reading, so exactly MAX_ENTRIES entries are kept. Returning
      // true with cutOff_ set lets the callers keep the partial result.
      if (entriesRead_ >= MAX_ENTRIES) {
        debugLog("More than " + std::to_string(MAX_ENTRIES) + " IFD entries: the IFD walk stops");
        cutOff_ = true;
        return true;
      }
      ExifEntry entry = readIFDEntry();
      ++entriesRead_;
      addEntry(entry);
      if (entry.tagNumber == TAG_EXIF_IFD || entry.tagNumber == TAG_INTEROP_IFD) {
        // The sub-IFD is parsed by recursion, and mayVisit bounds the depth through MAX_IFDS.
        // Seeking back to resume lets this loop go on with the next entry of the outer IFD.
        int64_t resume = file_.position();
        int64_t sub = tiffHeaderPosition_ + unsignedFromBytes(entry.data.substr(0, 4), entry.byteOrdering);
        if (mayVisit(sub)) {
          if (!parseIFD(sub)) return false;
        }
        file_.seek(resume);
        if (cutOff_) return true;
      }
    } catch (const AppError& e) {
      // A failed entry fails the whole parse, but entries added before it stay in the collection.
      lastError_ = "Error (" + e.description() + ") parsing IFD starting at " +
                   byteNumber(position) + ", entry # " + std::to_string(i);
      debugLog(lastError_);
      return false;
    }
  }
  return true;
}

ExifEntry ExifReader::readIFDEntry() {
  std::string raw = file_.read(12);
  int64_t end = file_.position();
  ExifEntry entry;
  // Entry layout: tag (2 bytes), type (2), count (4), then the value itself when it fits in 4
  // bytes, or otherwise its offset from the TIFF header.
  entry.tagNumber = static_cast<int32_t>(unsignedFromBytes(raw.substr(0, 2), byteOrdering_));
  entry.dataType = static_cast<int32_t>(unsignedFromBytes(raw.substr(2, 2), byteOrdering_));
  entry.componentCount = static_cast<int32_t>(unsignedFromBytes(raw.substr(4, 4), byteOrdering_));
  entry.byteOrdering = byteOrdering_;
  int64_t size = entryDataSize(entry);
  // Values longer than 4 bytes are stored elsewhere. The check below compares position with the
  // file size minus size, which cannot overflow: in a 1000-byte file, an 8-byte value at 995 is
  // rejected because 995 > 992.
  if (size > 4) {
    int64_t offset = unsignedFromBytes(raw.substr(8, 4), byteOrdering_);
    int64_t position = tiffHeaderPosition_ + offset;
    // A value must lie inside the file, whether it is loaded or not.
    if (size > file_.size() || position > file_.size() - size)
      throw AppError(AppErrorCode::InputPastEnd, "Input past end of file");
    if (mayLoadValue(entry.tagNumber, size)) {
      entry.data = file_.readAt(position, size);
    } else {
      debugLog("Value of tag " + std::to_string(entry.tagNumber) + " (" + std::to_string(size) +
               " bytes) is not loaded");
    }
    // Returns to the byte after this entry, so the next entry read, and parseIFDChain's link read,
    // start there.
    file_.seek(end);
  } else {
    // Inline values are left-aligned in the 4-byte field, so a single SHORT takes the first 2
    // bytes. An unknown type has size 0 and keeps empty data.
    entry.data = raw.substr(8, static_cast<size_t>(size));
  }
  return entry;
}

bool ExifReader::mayLoadValue(int32_t tag, int64_t size) {
  // Other values may fill only half of the budget, so the used ones always
  // find room.
  const bool used = isShownOrUsedTag(tag);
  // Example: a 100 KiB ICC profile exceeds MAX_OTHER_VALUE_BYTES and is skipped. After 128 unused
  // values of 64 KiB the 8 MiB half is full, so the next one is refused. Shown tags are limited
  // only by the 16 MiB total.
  if (!used && (size > MAX_OTHER_VALUE_BYTES || otherValueBytesRead_ + size > MAX_VALUE_BYTES / 2))
    return false;
  if (valueBytesRead_ + size > MAX_VALUE_BYTES) return false;
  // Bytes are counted only when the value is loaded, so refused values spend none of the budget.
  valueBytesRead_ += size;
  if (!used) otherValueBytesRead_ += size;
  return true;
}

void ExifReader::addEntry(const ExifEntry& entry) {
  // Tag numbers become decimal text. A repeat of a tag, such as an ImageWidth in a second IFD,
  // becomes "256:1", then "256:2", so the first one in file order keeps the plain key.
  std::string key = std::to_string(entry.tagNumber);
  if (entries_.add(key, entry)) return;
  for (int i = 1; i <= MAX_DUPLICATE_KEYS; ++i)
    if (entries_.add(key + ":" + std::to_string(i), entry)) return;
  // All keys of this tag are taken: the entry is dropped.
}

// Resets the per-parse state, so the limits and the visited list apply to this call alone.
// filename must be set before calling.
bool ExifReader::parseExifData() {
  std::string reason;
  isValid_ = false;
  cutOff_ = false;
  visitedIFDs_.clear();
  entriesRead_ = 0;
  valueBytesRead_ = 0;
  otherValueBytesRead_ = 0;
  try {
    file_.open(filename);
    // readTIFFHeader must run first because it sets tiffHeaderPosition_, byteOrdering_ and
    // firstIFDOffset_, which the chain walk uses.
    if (readTIFFHeader() && parseIFDChain()) {
      file_.close();
      isValid_ = true;
      return true;
    }
    // lastError_ holds the failing step's own message, and it becomes the reason in the final
    // text.
    reason = lastError_;
  } catch (const AppError& e) {
    reason = e.description();
  }
  lastError_ = "Could not parse Exif Data: " + reason;
  debugLog(lastError_);
  file_.close();
  return false;
}
