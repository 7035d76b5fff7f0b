// Read-only access to a file by byte offsets (from 0), every read checked
// against the file size, for the metadata reader and the image probes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class BinaryFile {
 public:
  BinaryFile() = default;
  ~BinaryFile() { close(); }
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // Opens for binary reading; throws AppError (file not found, ...).
  void open(const std::string& path);
  void close();
  bool isOpen() const { return file_ != nullptr; }
  int64_t size() const { return size_; }

  // count bytes from offset position; throws AppErrorCode::InputPastEnd when
  // any of them lies outside the file. The position afterwards is right
  // after them.
  std::string readAt(int64_t position, int64_t count);
  std::string read(int64_t count) { return readAt(position_, count); }
  int64_t position() const { return position_; }
  void seek(int64_t position) { position_ = position; }

 private:
  // The last block read: directories lie close together, so most reads
  // are served from it without a system call.
  static constexpr int64_t BLOCK = 64 * 1024;
  std::string block_;
  int64_t blockStart_ = 0;  // 0-based file offset of block_

  std::FILE* file_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// Unsigned number of up to 4 bytes: order 1 little-endian, 0 big-endian.
uint32_t unsignedFromBytes(const std::string& bytes, int order);
