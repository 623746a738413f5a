#pragma once
// Single-precision values of the stored records (quantities, lengths, rates)
// taken as the decimals they were written as: 0.89f is 0.889999985... as a
// double and would print and add up so.
#include <charconv>
#include <cmath>

namespace kvf {

// The shortest decimal that reads back to `f`, as a double.
inline double FloatDecimal(float f) {
  // Whole numbers below 2^24 are their own shortest decimal (counts, most quantities).
  if (std::fabs(f) < 16777216.0f && f == std::trunc(f)) return static_cast<double>(f);
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
  double d = 0;
  std::from_chars(buf, end, d);
  return d;
}

// `value` rounded to `decimals` places (halves away from zero).
inline double RoundDecimals(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace kvf
