// Test fixtures for the metadata reader and the image probes: TIFF
// structures (little- or big-endian) with any tags, laid out by hand so a
// test controls every byte, and JPEG files wrapping them in an Exif APP1
// segment. Also plain RGB TIFF images and a tiny DNG that the engine and
// dcraw read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace metafix {

enum Type : uint16_t {
  BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SBYTE = 6,
  UNDEFINED = 7, SSHORT = 8, SLONG = 9, SRATIONAL = 10, FLOAT = 11, DOUBLE = 12,
};

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint64_t> values;  // numbers (rationals: numerator, denominator pairs)
  std::string bytes;             // ASCII / BYTE / UNDEFINED values as bytes
  int subIfd = -1;               // a pointer entry: index of the IFD it points to
  int dataBlock = -1;            // a LONG whose value is the offset of a data block
};

inline Entry ascii(uint16_t tag, const std::string& text) {  // NUL added
  return Entry{tag, ASCII, static_cast<uint32_t>(text.size() + 1), {}, text + std::string(1, '\0')};
}
inline Entry bytesEntry(uint16_t tag, uint16_t type, const std::string& bytes) {
  return Entry{tag, type, static_cast<uint32_t>(bytes.size()), {}, bytes};
}
inline Entry shorts(uint16_t tag, std::vector<uint64_t> v) {
  uint32_t n = static_cast<uint32_t>(v.size());
  return Entry{tag, SHORT, n, std::move(v), ""};
}
inline Entry longs(uint16_t tag, std::vector<uint64_t> v) {
  uint32_t n = static_cast<uint32_t>(v.size());
  return Entry{tag, LONG, n, std::move(v), ""};
}
inline Entry rational(uint16_t tag, uint32_t num, uint32_t den) {
  return Entry{tag, RATIONAL, 1, {num, den}, ""};
}
inline Entry srational(uint16_t tag, int32_t num, int32_t den) {
  return Entry{tag, SRATIONAL, 1, {static_cast<uint32_t>(num), static_cast<uint32_t>(den)}, ""};
}
inline Entry pointer(uint16_t tag, int ifdIndex) {
  Entry e{tag, LONG, 1, {0}, ""};
  e.subIfd = ifdIndex;
  return e;
}

// Builds a TIFF structure: header, the IFDs in the order given, each
// followed by its out-of-line values, then the data blocks.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool littleEndian = true) : le_(littleEndian) {}
  int addIfd(std::vector<Entry> entries) {
    ifds_.push_back(std::move(entries));
    next_.push_back(-2);  // -2: the following IFD (or none for the last)
    return static_cast<int>(ifds_.size()) - 1;
  }
  // Makes IFD from's next-IFD offset point at IFD to (-1: end of chain).
  void setNext(int from, int to) { next_[from] = to; }
  int addDataBlock(const std::string& bytes) {
    blocks_.push_back(bytes);
    return static_cast<int>(blocks_.size()) - 1;
  }
  // The first IFD's offset (default: the first IFD).
  void setFirstIfd(int index) { first_ = index; }

  std::string build() const {
    // Pass 1: offsets.
    std::vector<uint32_t> ifdOffset(ifds_.size()), blockOffset(blocks_.size());
    uint32_t pos = 8;
    for (size_t i = 0; i < ifds_.size(); ++i) {
      ifdOffset[i] = pos;
      pos += 2 + 12 * static_cast<uint32_t>(ifds_[i].size()) + 4;
      for (const auto& e : ifds_[i]) {
        uint32_t size = valueSize(e);
        if (size > 4) pos += (size + 1) & ~1u;
      }
    }
    for (size_t i = 0; i < blocks_.size(); ++i) {
      blockOffset[i] = pos;
      pos += (static_cast<uint32_t>(blocks_[i].size()) + 1) & ~1u;
    }
    // Pass 2: bytes.
    std::string out = le_ ? std::string("II") : std::string("MM");
    put(out, 42, 2);
    put(out, ifds_.empty() ? 0 : ifdOffset[first_], 4);
    for (size_t i = 0; i < ifds_.size(); ++i) {
      std::string values;
      uint32_t valuesAt = ifdOffset[i] + 2 + 12 * static_cast<uint32_t>(ifds_[i].size()) + 4;
      put(out, ifds_[i].size(), 2);
      for (const auto& e : ifds_[i]) {
        std::string v = valueBytes(e, ifdOffset, blockOffset);
        put(out, e.tag, 2);
        put(out, e.type, 2);
        put(out, e.count, 4);
        if (v.size() > 4) {
          put(out, valuesAt + values.size(), 4);
          values += v;
          if (values.size() % 2) values += '\0';
        } else {
          out += v + std::string(4 - v.size(), '\0');
        }
      }
      int next = next_[i] == -2 ? (i + 1 < ifds_.size() ? static_cast<int>(i) + 1 : -1) : next_[i];
      put(out, next < 0 ? 0 : ifdOffset[next], 4);
      out += values;
    }
    for (const auto& b : blocks_) {
      out += b;
      if (b.size() % 2) out += '\0';
    }
    return out;
  }

 private:
  static uint32_t unitSize(uint16_t type) {
    switch (type) {
      case BYTE: case ASCII: case SBYTE: case UNDEFINED: return 1;
      case SHORT: case SSHORT: return 2;
      case LONG: case SLONG: case FLOAT: return 4;
      case RATIONAL: case SRATIONAL: case DOUBLE: return 8;
      default: return 0;
    }
  }
  static uint32_t valueSize(const Entry& e) { return unitSize(e.type) * e.count; }
  void put(std::string& out, uint64_t v, int n) const {
    for (int i = 0; i < n; ++i) {
      int shift = le_ ? 8 * i : 8 * (n - 1 - i);
      out += static_cast<char>((v >> shift) & 0xFF);
    }
  }
  std::string valueBytes(const Entry& e, const std::vector<uint32_t>& ifdOffset,
                         const std::vector<uint32_t>& blockOffset) const {
    if (!e.bytes.empty() || e.values.empty()) return e.bytes;
    std::string v;
    uint32_t unit = unitSize(e.type);
    if (e.type == RATIONAL || e.type == SRATIONAL) unit = 4;
    for (uint64_t x : e.values) {
      if (e.subIfd >= 0) x = ifdOffset[e.subIfd];
      if (e.dataBlock >= 0) x = blockOffset[e.dataBlock];
      put(v, x, static_cast<int>(unit));
    }
    return v;
  }

  bool le_;
  std::vector<std::vector<Entry>> ifds_;
  std::vector<int> next_;
  std::vector<std::string> blocks_;
  int first_ = 0;
};

// JPEG segments.
inline std::string segment(uint8_t marker, const std::string& payload) {
  size_t length = payload.size() + 2;
  std::string s = {'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                   static_cast<char>(length & 0xFF)};
  return s + payload;
}
inline std::string exifApp1(const std::string& tiff) {
  return segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}
// A frame header of the given kind (0xC0 baseline, 0xC2 progressive).
inline std::string frameHeader(uint8_t marker, int width, int height) {
  std::string p = {8, static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                   static_cast<char>(width >> 8), static_cast<char>(width & 0xFF), 3,
                   1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  return segment(marker, p);
}
// SOI, the segments, a frame header, a little scan data and EOI.
inline std::string jpegFile(const std::string& segmentsBeforeFrame, uint8_t frame = 0xC0,
                            int width = 640, int height = 480) {
  return std::string("\xFF\xD8", 2) + segmentsBeforeFrame + frameHeader(frame, width, height) +
         segment(0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10)) +
         std::string(64, '\x55') + std::string("\xFF\xD9", 2);
}

// An uncompressed RGB 8-bit TIFF image (one strip), little-endian; pixel
// (x, y) = fill(x, y) as r, g, b.
template <typename Fill>
std::string rgbTiff(int width, int height, Fill fill, std::vector<Entry> extra = {}) {
  std::string pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto rgb = fill(x, y);
      pixels += static_cast<char>(rgb[0]);
      pixels += static_cast<char>(rgb[1]);
      pixels += static_cast<char>(rgb[2]);
    }
  TiffBuilder b(true);
  int block = b.addDataBlock(pixels);
  Entry strip = longs(273, {0});
  strip.dataBlock = block;
  std::vector<Entry> entries = {
      longs(256, {static_cast<uint64_t>(width)}), longs(257, {static_cast<uint64_t>(height)}),
      shorts(258, {8, 8, 8}), shorts(259, {1}), shorts(262, {2}), strip, shorts(277, {3}),
      longs(278, {static_cast<uint64_t>(height)}), longs(279, {pixels.size()}), shorts(284, {1})};
  entries.insert(entries.end(), extra.begin(), extra.end());
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& c) { return a.tag < c.tag; });
  b.addIfd(entries);
  return b.build();
}

}  // namespace metafix

namespace metafix {

// A tiny 16-bit Bayer (RGGB) DNG that dcraw identifies and converts, with
// shooting data in its Exif IFD: 1/200 s, f/8, 50 mm, ISO 100.
inline std::string tinyDng(int width = 64, int height = 48) {
  std::string pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t v = static_cast<uint16_t>(2000 + (x * 40000) / width + (y * 20000) / height);
      pixels += static_cast<char>(v & 0xFF);
      pixels += static_cast<char>(v >> 8);
    }
  TiffBuilder b(true);
  int block = b.addDataBlock(pixels);
  Entry strip = longs(273, {0});
  strip.dataBlock = block;
  std::vector<Entry> ifd0 = {
      longs(254, {0}), longs(256, {static_cast<uint64_t>(width)}),
      longs(257, {static_cast<uint64_t>(height)}), shorts(258, {16}), shorts(259, {1}),
      shorts(262, {32803}), ascii(271, "Orvane"), ascii(272, "Test Camera"), strip,
      shorts(277, {1}), longs(278, {static_cast<uint64_t>(height)}), longs(279, {pixels.size()}),
      shorts(284, {1}), ascii(306, "2024:05:01 10:30:00"), shorts(33421, {2, 2}),
      bytesEntry(33422, BYTE, std::string("\0\1\1\2", 4)), pointer(34665, 1),
      bytesEntry(50706, BYTE, std::string("\1\4\0\0", 4)), ascii(50708, "Orvane Test Camera"),
      Entry{50721, SRATIONAL, 9, {1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1}, ""},
      Entry{50728, RATIONAL, 3, {1, 1, 1, 1, 1, 1}, ""}};
  b.addIfd(ifd0);
  b.addIfd({rational(33434, 1, 200), rational(33437, 8, 1), shorts(34855, {100}),
            rational(37386, 50, 1)});
  b.setNext(0, -1);
  b.setNext(1, -1);
  return b.build();
}

// A DNG as cameras and converters write them: IFD0 holds a 32 × 24 RGB
// preview (left half red, right half blue) with orientation tag value
// orientation, its SubIFD the raw data.
inline std::string dngWithPreview(uint64_t orientation = 1) {
  const int width = 64, height = 48;
  std::string pixels;
  for (int i = 0; i < width * height; ++i) pixels += std::string("\xB8\x0B", 2);
  std::string preview;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) preview += x < 16 ? std::string("\xFA\x14\x0A", 3) : std::string("\x0A\x14\xF0", 3);
  TiffBuilder b(true);
  Entry rawStrip = longs(273, {0});
  rawStrip.dataBlock = b.addDataBlock(pixels);
  Entry previewStrip = longs(273, {0});
  previewStrip.dataBlock = b.addDataBlock(preview);
  b.addIfd({longs(254, {1}), longs(256, {32}), longs(257, {24}), shorts(258, {8, 8, 8}), shorts(259, {1}),
            shorts(262, {2}), ascii(271, "Orvane"), ascii(272, "Test Camera"), previewStrip,
            shorts(274, {orientation}), shorts(277, {3}), longs(278, {24}), longs(279, {preview.size()}),
            shorts(284, {1}), pointer(330, 1), bytesEntry(50706, BYTE, std::string("\1\4\0\0", 4)),
            ascii(50708, "Orvane Test Camera"),
            Entry{50721, SRATIONAL, 9, {1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1}, ""},
            Entry{50728, RATIONAL, 3, {1, 1, 1, 1, 1, 1}, ""}});
  b.addIfd({longs(254, {0}), longs(256, {static_cast<uint64_t>(width)}), longs(257, {static_cast<uint64_t>(height)}),
            shorts(258, {16}), shorts(259, {1}), shorts(262, {32803}), rawStrip, shorts(277, {1}),
            longs(278, {static_cast<uint64_t>(height)}), longs(279, {pixels.size()}), shorts(284, {1}),
            shorts(33421, {2, 2}), bytesEntry(33422, BYTE, std::string("\0\1\1\2", 4))});
  b.setNext(0, -1);
  b.setNext(1, -1);
  return b.build();
}

}  // namespace metafix
