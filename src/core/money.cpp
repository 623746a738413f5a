/*
 * Fixed-point money kept as a signed 64-bit count with four decimal places (kScale raw units per
 * whole unit), where every operation checks for overflow and raises EKvfError instead of wrapping.
 * A double enters through its six-decimal text and Parse, so a decimal written by hand keeps its
 * exact value. Long double products and quotients are rounded half to even by RoundHalfEven.
 * ToString and Parse are the text forms of the same raw value.
 */
#include "core/money.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "core/error.h"

namespace kvf {

namespace {

// 2^63: the first magnitude a signed 64-bit integer cannot hold.
constexpr long double kLimit = 9223372036854775808.0L;

// Every overflow of a money operation ends here, with the operands written into the message.
[[noreturn]] void OutOfRange(const std::string& value) {
  throw EKvfError(fmt::format("Денежное значение вне допустимого диапазона: {}", value));
}

}  // namespace

// Rounds to the nearest integer, a tie going to the even one: 2.5 gives 2 and 3.5 gives 4. For
// -2.5 the floor is -3 and the remainder 0.5, and -3 is odd, so it gives -2. NaN, infinities and
// values outside the signed 64-bit range raise EKvfError.
int64_t RoundHalfEven(long double value) {
  if (!std::isfinite(value) || value >= kLimit - 1 || value < -kLimit)
    throw EKvfError(fmt::format("Числовое значение вне допустимого диапазона: {}", static_cast<double>(value)));
  const long double fl = std::floor(value);
  const long double diff = value - fl;
  auto result = static_cast<int64_t>(fl);
  if (diff > 0.5L || (diff == 0.5L && (result % 2 != 0))) ++result;
  return result;
}

TMoney TMoney::FromDouble(double value) {
  // The bound is checked on the scaled magnitude, so both the raw value and the text buffer below
  // can hold the result.
  if (!std::isfinite(value) || std::fabs(static_cast<long double>(value)) * kScale >= kLimit)
    OutOfRange(fmt::format("{}", value));
  // The decimal text of the double decides: 0.1 * 10000 must give exactly 1000.
  char text[64];  // |value| < 2^63 / 10^4: at most 15 digits, the point and 6 decimals
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  // Parse rounds the six decimals to four, half to even: 1.00015 is raw 10001 plus a tie, and
  // 10001 is odd, so the result is 10002. Scaling the double directly happens only when Parse
  // refuses the text.
  if (auto m = Parse(std::string_view(text, static_cast<size_t>(written.ptr - text)))) return *m;
  return FromRaw(RoundHalfEven(static_cast<long double>(value) * kScale));
}

TMoney TMoney::FromUnits(int64_t units) {
  int64_t raw = 0;
  // Whole units times kScale, refused when the product overflows.
  if (__builtin_mul_overflow(units, kScale, &raw)) OutOfRange(fmt::format("{}", units));
  return FromRaw(raw);
}

TMoney TMoney::operator-() const {
  // INT64_MIN has no positive counterpart, so its negation is refused.
  if (raw_ == INT64_MIN) OutOfRange("-(" + ToString() + ")");
  return FromRaw(-raw_);
}

TMoney TMoney::operator+(TMoney o) const {
  int64_t raw = 0;
  if (__builtin_add_overflow(raw_, o.raw_, &raw)) OutOfRange(ToString() + " + " + o.ToString());
  return FromRaw(raw);
}

TMoney TMoney::operator-(TMoney o) const {
  int64_t raw = 0;
  if (__builtin_sub_overflow(raw_, o.raw_, &raw)) OutOfRange(ToString() + " - " + o.ToString());
  return FromRaw(raw);
}

std::string TMoney::ToString() const {
  // The magnitude is made unsigned by negating raw+1 and adding one back, which also works for
  // INT64_MIN, where plain negation would overflow. Raw -5 gives mag 5 and the text "-0.0005".
  const uint64_t mag = raw_ < 0 ? static_cast<uint64_t>(-(raw_ + 1)) + 1 : static_cast<uint64_t>(raw_);
  char text[32];
  char* end = text;
  if (raw_ < 0) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, mag / kScale).ptr;
  const auto fraction = static_cast<unsigned>(mag % kScale);  // four digits, leading zeros kept
  *end++ = '.';
  *end++ = static_cast<char>('0' + fraction / 1000);
  *end++ = static_cast<char>('0' + fraction / 100 % 10);
  *end++ = static_cast<char>('0' + fraction / 10 % 10);
  *end++ = static_cast<char>('0' + fraction % 10);
  return std::string(text, end);
}

// Accepts optional spaces or tabs around the number, an optional sign, digits, and a point or
// comma followed by more digits. At least one digit must appear somewhere, so ".5" parses and "-"
// does not. Anything else, or a value past the range, gives nullopt.
std::optional<TMoney> TMoney::Parse(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t units = 0;
  int digits = 0;
  size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    units = units * 10 + (text[i] - '0');
    // Stops as soon as the whole part could no longer be scaled without overflow.
    if (units > INT64_MAX / kScale) return std::nullopt;
  }
  int64_t frac = 0;
  int fracDigits = 0;
  int roundDigit = -1;
  bool sticky = false;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
      const int d = text[i] - '0';
      // Past the fourth decimal only the fifth digit is kept, as the rounding digit. Any later
      // nonzero digit sets sticky, which pushes a tie upward.
      if (fracDigits < 4) { frac = frac * 10 + d; ++fracDigits; }
      else if (roundDigit < 0) roundDigit = d;
      else if (d != 0) sticky = true;
    }
  }
  if (i != text.size() || digits == 0) return std::nullopt;
  while (fracDigits < 4) { frac *= 10; ++fracDigits; }
  int64_t raw = 0;
  if (__builtin_mul_overflow(units, kScale, &raw) || __builtin_add_overflow(raw, frac, &raw)) return std::nullopt;
  // Rounds half to even on the fifth decimal, on the magnitude before the sign is applied.
  // "1.00005" stays 10000 because it is even, "1.00015" becomes 10002, and "1.000051" becomes
  // 10001 through sticky.
  if (roundDigit > 5 || (roundDigit == 5 && (sticky || raw % 2 != 0)))
    if (__builtin_add_overflow(raw, 1, &raw)) return std::nullopt;
  return FromRaw(negative ? -raw : raw);
}

TMoney TMoney::operator*(double factor) const {
  // The product is taken of the raw value, so raw 10000 times 0.5 is raw 5000. It is range-checked
  // before RoundHalfEven.
  const long double product = static_cast<long double>(raw_) * factor;
  if (!std::isfinite(product) || product >= kLimit || product < -kLimit)
    OutOfRange(fmt::format("{} * {}", ToString(), factor));
  return FromRaw(RoundHalfEven(product));
}

TMoney TMoney::operator/(double divisor) const {
  // A zero divisor is refused before dividing; any other divisor gets the same range check and
  // rounding as multiplication.
  if (divisor == 0) throw EKvfError("Деление на ноль");
  const long double quotient = static_cast<long double>(raw_) / divisor;
  if (!std::isfinite(quotient) || quotient >= kLimit || quotient < -kLimit)
    OutOfRange(fmt::format("{} / {}", ToString(), divisor));
  return FromRaw(RoundHalfEven(quotient));
}

}  // namespace kvf
