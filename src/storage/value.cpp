/*
 * Converts a TFieldValue (blank, integer, real or text) to a string, integer, real, money amount
 * or boolean. Each converter tests the alternatives in turn with get_if and falls through to an
 * empty or zero result for a blank. Money and boolean build on ValueAsFloat, so text that does not
 * parse counts as 0 in every numeric conversion.
 */
#include "storage/value.h"

#include <charconv>
#include <cmath>

namespace kvf {

bool IsBlank(const TFieldValue& v) { return std::holds_alternative<std::monostate>(v); }

std::string ValueAsString(const TFieldValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // Plain to_chars with no format gives the shortest text that reads back to the same double,
    // and 64 bytes is enough for any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, r.ptr);
  }
  return {};
}

int64_t ValueAsInteger(const TFieldValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  // NaN and infinities give 0 and never reach RoundHalfEven.
  if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? RoundHalfEven(*d) : 0;
  if (const auto* s = std::get_if<std::string>(&v)) {
    int64_t n = 0;
    const auto r = std::from_chars(s->data(), s->data() + s->size(), n);
    // The whole text must be consumed, and from_chars skips no spaces, so "12abc" and " 12" both
    // give 0, as does a number out of int64_t range.
    return r.ec == std::errc() && r.ptr == s->data() + s->size() ? n : 0;
  }
  return 0;
}

double ValueAsFloat(const TFieldValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) {
    double d = 0;
    const auto r = std::from_chars(s->data(), s->data() + s->size(), d);
    return r.ec == std::errc() && r.ptr == s->data() + s->size() ? d : 0;
  }
  return 0;
}

TMoney ValueAsMoney(const TFieldValue& v) {
  // Integers go straight to TMoney::FromUnits rather than through ValueAsFloat's double.
  if (const auto* i = std::get_if<int64_t>(&v)) return TMoney::FromUnits(*i);
  return TMoney::FromDouble(ValueAsFloat(v));
}

// Text that fails to parse reads as 0 and so as false, while NaN compares unequal to 0 and so
// reads as true.
bool ValueAsBoolean(const TFieldValue& v) { return ValueAsFloat(v) != 0; }

}  // namespace kvf
