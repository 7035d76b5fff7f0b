// Reinterpreting unsigned binary metadata values as signed ones. A value
// outside the input range raises AppError AppErrorCode::Overflow.
#pragma once

#include <cstdint>

// 0 <= value < 4294967296 -> 32-bit signed (4294967295 -> -1).
int32_t unsignedToLong(double value);
// 0..65535 -> 16-bit signed (65535 -> -1).
int16_t unsignedToInteger(int32_t value);
// 0..255 -> 8-bit signed (255 -> -1).
int8_t unsignedToByte(int16_t value);
