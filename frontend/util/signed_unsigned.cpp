/*
 * Each function checks the unsigned range first, then subtracts 2^n from values in the upper half
 * to get the two's-complement value.
 */
#include "frontend/util/signed_unsigned.h"

#include "frontend/util/app_error.h"

int32_t unsignedToLong(double value) {
  // The negated test also rejects NaN.
  if (!(value >= 0 && value < 4294967296.0)) throw makeAppError(AppErrorCode::Overflow, "unsignedToLong");
  // For example, 3000000000 - 4294967296 gives -1294967296.
  double v = value <= 2147483647.0 ? value : value - 4294967296.0;
  return static_cast<int32_t>(v);
}

int16_t unsignedToInteger(int32_t value) {
  if (value < 0 || value > 65535) throw makeAppError(AppErrorCode::Overflow, "unsignedToInteger");
  return static_cast<int16_t>(value <= 32767 ? value : value - 65536);
}

int8_t unsignedToByte(int16_t value) {
  if (value < 0 || value > 255) throw makeAppError(AppErrorCode::Overflow, "unsignedToByte");
  return static_cast<int8_t>(value <= 127 ? value : value - 256);
}
