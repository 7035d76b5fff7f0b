// Every range of rows is encoded by libtiff itself into a TIFF held in
// memory with the same tags as the real file; the strips it produced are
// then copied raw into the real file in row order.
#include "engine/io/tiff_strips.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/parallel_rows.h"

namespace {

struct MemoryFile {
  std::vector<uint8_t> bytes;
  uint64_t position = 0;
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t memoryRead(thandle_t handle, void* buffer, tmsize_t size) {
  MemoryFile& file = fileOf(handle);
  if (size <= 0 || file.position >= file.bytes.size()) return 0;
  const auto count = static_cast<size_t>(
      std::min<uint64_t>(static_cast<uint64_t>(size), file.bytes.size() - file.position));
  std::memcpy(buffer, file.bytes.data() + file.position, count);
  file.position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t memoryWrite(thandle_t handle, void* buffer, tmsize_t size) {
  MemoryFile& file = fileOf(handle);
  if (size <= 0) return 0;
  const uint64_t end = file.position + static_cast<uint64_t>(size);
  if (end > file.bytes.size()) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.position, buffer, static_cast<size_t>(size));
  file.position = end;
  return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = fileOf(handle);
  if (whence == SEEK_CUR) offset += file.position;
  else if (whence == SEEK_END) offset += file.bytes.size();
  file.position = offset;
  return offset;
}

int memoryClose(thandle_t) { return 0; }
toff_t memorySize(thandle_t handle) { return fileOf(handle).bytes.size(); }
int memoryMap(thandle_t, void**, toff_t*) { return 0; }
void memoryUnmap(thandle_t, void*, toff_t) {}

template <typename T>
void copyTag(TIFF* from, TIFF* to, ttag_t tag) {
  T value{};
  if (TIFFGetField(from, tag, &value) == 1) TIFFSetField(to, tag, value);
}

// A memory TIFF of `rows` rows that encodes exactly as `like` does.
TIFF* openLike(TIFF* like, MemoryFile& file, int rows) {
  TIFF* handle = TIFFClientOpen("strip encoder", "w", &file, memoryRead, memoryWrite, memorySeek,
                                memoryClose, memorySize, memoryMap, memoryUnmap);
  if (handle == nullptr) return nullptr;
  copyTag<uint32_t>(like, handle, TIFFTAG_IMAGEWIDTH);
  TIFFSetField(handle, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(rows));
  TIFFSetField(handle, TIFFTAG_ROWSPERSTRIP, 1u);
  copyTag<uint16_t>(like, handle, TIFFTAG_BITSPERSAMPLE);
  copyTag<uint16_t>(like, handle, TIFFTAG_SAMPLESPERPIXEL);
  copyTag<uint16_t>(like, handle, TIFFTAG_PHOTOMETRIC);
  copyTag<uint16_t>(like, handle, TIFFTAG_PLANARCONFIG);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(like, TIFFTAG_COMPRESSION, &compression);
  TIFFSetField(handle, TIFFTAG_COMPRESSION, compression);
  if (compression != COMPRESSION_NONE) copyTag<uint16_t>(like, handle, TIFFTAG_PREDICTOR);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(like, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1 && extraCount > 0) {
    const std::vector<uint16_t> copy(extra, extra + extraCount);
    TIFFSetField(handle, TIFFTAG_EXTRASAMPLES, extraCount, copy.data());
  }
  return handle;
}

// The strips of one range of rows, held until they are written.
struct EncodedRange {
  MemoryFile file;
  std::vector<std::pair<uint64_t, uint64_t>> strips;  // offset, size per row
  bool ok = false;
};

void encodeRange(TIFF* like, int first, int count, size_t rowBytes, size_t bufferBytes,
                 const RowMaker& makeRow, EncodedRange& range) {
  TIFF* handle = openLike(like, range.file, count);
  if (handle == nullptr) return;
  std::vector<uint8_t> row(std::max(rowBytes, bufferBytes));
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    makeRow(first + i, row.data());
    ok = TIFFWriteEncodedStrip(handle, static_cast<uint32_t>(i), row.data(),
                               static_cast<tmsize_t>(rowBytes)) >= 0;
  }
  for (int i = 0; i < count && ok; ++i) {
    int error = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(handle, static_cast<uint32_t>(i), &error);
    const uint64_t size = TIFFGetStrileByteCountWithErr(handle, static_cast<uint32_t>(i), &error);
    ok = error == 0 && offset + size <= range.file.bytes.size();
    range.strips.emplace_back(offset, size);
  }
  TIFFCleanup(handle);
  range.ok = ok;
}

}  // namespace

int writeCompressedRows(TIFF* handle, int height, size_t rowBytes, size_t bufferBytes,
                        const RowMaker& makeRow) {
  // About 1 MB of raw rows per core and block keeps the encoded copies small.
  const int threads = rowRangeThreads();
  const int rowsPerPart = static_cast<int>(
      std::clamp<size_t>((size_t{1} << 20) / std::max<size_t>(rowBytes, 1), 1, 4096));
  const int blockRows = rowsPerPart * threads;
  for (int blockStart = 0; blockStart < height; blockStart += blockRows) {
    const int rows = std::min(blockRows, height - blockStart);
    // Chunks of a few rows are taken in turn by the cores, so that one
    // core does not wait for another whose rows happen to encode slower.
    const int chunkRows = std::max(1, rowsPerPart / 8);
    const int chunks = (rows + chunkRows - 1) / chunkRows;
    std::vector<EncodedRange> encoded(static_cast<size_t>(chunks));
    std::atomic<int> nextChunk{0};
    // One range per worker; a small block stays in the calling thread.
    const int workers = std::min(threads, chunks);
    forRowRanges(workers, static_cast<size_t>(rows) * rowBytes * 8 / workers, [&](int, int) {
      for (int c = nextChunk++; c < chunks; c = nextChunk++) {
        const int first = c * chunkRows;
        encodeRange(handle, blockStart + first, std::min(chunkRows, rows - first), rowBytes,
                    bufferBytes, makeRow, encoded[static_cast<size_t>(c)]);
      }
    });
    int y = blockStart;
    for (const EncodedRange& range : encoded) {
      if (!range.ok) return y;
      for (const auto& [offset, size] : range.strips) {
        void* data = const_cast<uint8_t*>(range.file.bytes.data() + offset);
        if (TIFFWriteRawStrip(handle, static_cast<uint32_t>(y), data,
                              static_cast<tmsize_t>(size)) < 0)
          return y;
        ++y;
      }
    }
  }
  return -1;
}

// Uncompressed strips: rows are made straight into a buffer of several
// strips, on every core, and each strip is written as it stands. A row may
// use the start of the next row's place while it is converted, so the last
// row of each part is made in a spare buffer of its own and copied into
// place: parts never write into each other's rows.
int writeRawStrips(TIFF* handle, int height, uint32_t rowsPerStrip, size_t rowBytes,
                   size_t bufferBytes, const RowMaker& makeRow) {
  const size_t perStrip = std::max<uint32_t>(rowsPerStrip, 1);
  const size_t stripBytes = perStrip * rowBytes;
  constexpr size_t kBatchBytes = size_t{4} << 20;
  const size_t stripsPerBatch = std::max<size_t>(1, kBatchBytes / std::max<size_t>(stripBytes, 1));
  const int batchRows = static_cast<int>(
      std::min<size_t>(stripsPerBatch * perStrip, static_cast<size_t>(std::max(height, 1))));
  std::vector<uint8_t> batch((static_cast<size_t>(batchRows) - 1) * rowBytes +
                             std::max(bufferBytes, rowBytes));
  uint32_t index = 0;
  for (int top = 0; top < height; top += batchRows) {
    const int rows = std::min(batchRows, height - top);
    forRowRanges(rows, rowBytes, [&](int begin, int end) {
      for (int r = begin; r < end - 1; ++r)
        makeRow(top + r, batch.data() + static_cast<size_t>(r) * rowBytes);
      const auto last = std::make_unique_for_overwrite<uint8_t[]>(std::max(bufferBytes, rowBytes));
      makeRow(top + end - 1, last.get());
      std::memcpy(batch.data() + static_cast<size_t>(end - 1) * rowBytes, last.get(), rowBytes);
    });
    for (int first = 0; first < rows; first += static_cast<int>(perStrip), ++index) {
      const int stripRows = std::min(static_cast<int>(perStrip), rows - first);
      if (TIFFWriteRawStrip(handle, index, batch.data() + static_cast<size_t>(first) * rowBytes,
                            static_cast<tmsize_t>(static_cast<size_t>(stripRows) * rowBytes)) < 0)
        return top + first;
    }
  }
  return -1;
}
