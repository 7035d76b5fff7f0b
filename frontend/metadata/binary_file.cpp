#include "frontend/metadata/binary_file.h"

#include <cerrno>

#include "frontend/util/app_error.h"

void cBinaryFile::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    int number = errno == ENOENT ? ERR_FILE_NOT_FOUND
               : errno == EACCES ? ERR_PERMISSION_DENIED
                                 : ERR_PATH_FILE_ACCESS;
    throw makeAppError(number);
  }
  if (std::fseek(file_, 0, SEEK_END) != 0 || (size_ = std::ftell(file_)) < 0) {
    close();
    throw makeAppError(ERR_PATH_FILE_ACCESS);  // a folder or a pipe
  }
  position_ = 1;
}

void cBinaryFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
}

std::string cBinaryFile::readAt(int64_t position, int64_t count) {
  if (file_ == nullptr) throw makeAppError(ERR_PATH_FILE_ACCESS);
  if (position < 1 || count < 0 || count > size_ || position - 1 > size_ - count)
    throw cAppError(ERR_INPUT_PAST_END, "Input past end of file");
  std::string bytes(static_cast<size_t>(count), '\0');
  if (count > 0 &&
      (std::fseek(file_, static_cast<long>(position - 1), SEEK_SET) != 0 ||
       std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size()))
    throw cAppError(ERR_INPUT_PAST_END, "Input past end of file");
  position_ = position + count;
  return bytes;
}

uint32_t unsignedFromBytes(const std::string& bytes, int order) {
  uint32_t value = 0;
  size_t n = bytes.size() < 4 ? bytes.size() : 4;
  for (size_t i = 0; i < n; ++i) {
    size_t at = order == 1 ? n - 1 - i : i;
    value = (value << 8) | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}
