/*
 * Opens a file for binary reading, records its size, and serves reads at byte offsets through one
 * cached block of 64 KiB. A read inside the cached block is copied from it, a short read outside
 * it loads a new block, and a read longer than a block goes straight to the file. close empties
 * the cache, so a reopened file is never served bytes of the previous one.
 */
#include "frontend/metadata/binary_file.h"

#include <algorithm>
#include <cerrno>

#include "frontend/util/app_error.h"

void BinaryFile::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    // ENOENT and EACCES get their own codes; any other fopen failure is a general access error.
    AppErrorCode number = errno == ENOENT ? AppErrorCode::FileNotFound
               : errno == EACCES ? AppErrorCode::PermissionDenied
                                 : AppErrorCode::PathFileAccess;
    throw makeAppError(number);
  }
  // The size comes from seeking to the end; ftell gives a negative value when the size cannot be
  // told.
  if (std::fseek(file_, 0, SEEK_END) != 0 || (size_ = std::ftell(file_)) < 0) {
    close();
    throw makeAppError(AppErrorCode::PathFileAccess);  // a folder or a pipe
  }
  position_ = 0;
}

void BinaryFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
  block_.clear();
  blockStart_ = 0;
}

std::string BinaryFile::readAt(int64_t position, int64_t count) {
  if (file_ == nullptr) throw makeAppError(AppErrorCode::PathFileAccess);
  // Checks bounds without overflow: count is compared with size_ first, so size_ - count cannot go
  // negative. With a size of 100, position 95 and count 5 pass, and count 6 throws; count 0 at
  // position 100 returns an empty string.
  if (position < 0 || count < 0 || count > size_ || position > size_ - count)
    throw AppError(AppErrorCode::InputPastEnd, "Input past end of file");
  const int64_t offset = position;
  std::string bytes;
  if (offset >= blockStart_ && offset + count <= blockStart_ + static_cast<int64_t>(block_.size())) {
    bytes = block_.substr(static_cast<size_t>(offset - blockStart_), static_cast<size_t>(count));
  } else if (count <= BLOCK) {
    // The block starts at a multiple of BLOCK, unless the read would cross its end. Offset 65530
    // with count 10 ends at 65540, past 0 + 65536, so the block starts at 65530 instead.
    int64_t start = offset - offset % BLOCK;
    if (offset + count > start + BLOCK) start = offset;
    // Near the end of the file the block is only as long as the bytes left.
    std::string block(static_cast<size_t>(std::min(BLOCK, size_ - start)), '\0');
    if (std::fseek(file_, static_cast<long>(start), SEEK_SET) != 0 ||
        std::fread(block.data(), 1, block.size(), file_) != block.size())
      throw AppError(AppErrorCode::InputPastEnd, "Input past end of file");
    block_.swap(block);
    blockStart_ = start;
    bytes = block_.substr(static_cast<size_t>(offset - blockStart_), static_cast<size_t>(count));
  } else {
    bytes.assign(static_cast<size_t>(count), '\0');
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      throw AppError(AppErrorCode::InputPastEnd, "Input past end of file");
  }
  // The position moves past the bytes even when they came from the cached block.
  position_ = position + count;
  return bytes;
}

uint32_t unsignedFromBytes(const std::string& bytes, int order) {
  uint32_t value = 0;
  // Only the first 4 bytes count, and empty input gives 0. Bytes 01 02 give 0x0201 with order 1
  // and 0x0102 with order 0.
  size_t n = bytes.size() < 4 ? bytes.size() : 4;
  for (size_t i = 0; i < n; ++i) {
    size_t at = order == 1 ? n - 1 - i : i;
    value = (value << 8) | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}
