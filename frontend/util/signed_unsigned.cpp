#include "frontend/util/signed_unsigned.h"

#include "frontend/util/app_error.h"

int32_t unsignedToLong(double value) {
  if (!(value >= 0 && value < 4294967296.0)) throw makeAppError(ERR_OVERFLOW, "unsignedToLong");
  double v = value <= 2147483647.0 ? value : value - 4294967296.0;
  return static_cast<int32_t>(v);
}

int16_t unsignedToInteger(int32_t value) {
  if (value < 0 || value > 65535) throw makeAppError(ERR_OVERFLOW, "unsignedToInteger");
  return static_cast<int16_t>(value <= 32767 ? value : value - 65536);
}

int8_t unsignedToByte(int16_t value) {
  if (value < 0 || value > 255) throw makeAppError(ERR_OVERFLOW, "unsignedToByte");
  return static_cast<int8_t>(value <= 127 ? value : value - 256);
}
