// Exact integer division by small divisors through a reciprocal table,
// for the normalised pyramid filters: one multiply instead of a division
// per component.
#pragma once

#include <array>
#include <cstdint>

class SmallDivider {
 public:
  static constexpr int MAX_DIVISOR = 512;
  // Largest |numerator| for which divide() is exact (2^24 - 1).
  static constexpr int32_t MAX_NUMERATOR = (1 << 24) - 1;

  constexpr SmallDivider() : magic_() {
    // magic = ceil(2^33 / d): for 0 <= n < 2^24 and d <= 2^9 the rounding
    // error of n * magic / 2^33 stays below 1 / d, so its floor is n / d.
    magic_[0] = 0;
    for (uint64_t d = 1; d <= MAX_DIVISOR; ++d) magic_[d] = ((uint64_t{1} << SHIFT) + d - 1) / d;
  }

  // n / d truncated toward zero, as the built-in division does, for
  // |n| <= MAX_NUMERATOR and 1 <= d <= MAX_DIVISOR; d == 0 gives 0.
  int32_t divide(int32_t n, int32_t d) const {
    const uint32_t sign = static_cast<uint32_t>(n >> 31);  // 0 or all ones
    const uint32_t magnitude = (static_cast<uint32_t>(n) ^ sign) - sign;
    const uint32_t q = static_cast<uint32_t>((uint64_t{magnitude} * magic_[d]) >> SHIFT);
    return static_cast<int32_t>((q ^ sign) - sign);
  }

 private:
  static constexpr int SHIFT = 33;
  std::array<uint64_t, MAX_DIVISOR + 1> magic_;
};

inline constexpr SmallDivider kSmallDivider{};
