// Decimal numbers typed with either '.' or ',' as the decimal point.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/parse_decimal.h"

float parseDecimal(const char* text) {
  if (text == nullptr) return 0.0f;
  if (std::strchr(text, ',') == nullptr) return static_cast<float>(std::atof(text));
  // Only the first 63 characters take part, as with a short text field.
  std::string copy(text, strnlen(text, 63));
  size_t comma = copy.find(',');
  if (comma != std::string::npos) copy[comma] = '.';
  return static_cast<float>(std::atof(copy.c_str()));
}
