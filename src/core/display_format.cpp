/*
 * Holds one shared set of display formats and turns numbers into text with them, and typed text
 * back into plain numbers. Every formatter reads the same object through Formats(), and
 * SetDisplayFormats replaces it whole, so text made before and after a change can differ. Amounts
 * are handled as whole ten-thousandths from TMoney::Raw() and rounded in integers, never through
 * doubles.
 */
#include "core/display_format.h"

#include <charconv>
#include <cstdlib>

#include "core/text_utils.h"

namespace kvf {
namespace {

TDisplayFormats& Formats() {
  // Built on first call with TDisplayFormats' defaults; SetDisplayFormats assigns into this same
  // object.
  static TDisplayFormats formats;
  return formats;
}

// "1234567" -> "1 234 567" with the separator.
std::string Grouped(std::string_view digits, const std::string& separator) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes before digit i when the digits left are a multiple of three, never before
    // the first: for "1234567" (n = 7) it lands before i = 1 and i = 4.
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace

const TDisplayFormats& DisplayFormats() { return Formats(); }
void SetDisplayFormats(const TDisplayFormats& formats) { Formats() = formats; }

TDisplayFormats MainWindowFormats() { return {',', " ", " "}; }

std::string FormatFloatDisplay(double value) {
  char buf[64];
  // Without a format argument to_chars gives the shortest text that reads back, which may use an
  // exponent ("1e+20").
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, r.ptr);
  for (char& c : text)
    if (c == '.') c = Formats().DecimalSeparator;
  return text;
}

std::string FormatMoneyDisplay(TMoney amount, int decimals, bool withCurrency) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  int64_t raw = amount.Raw();
  const bool negative = raw < 0;
  // Rounded to the shown places, halves away from zero as amounts are printed.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  uint64_t unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  // Raw 12345 (1.2345) with 2 places: unit 100, (12345 + 50) / 100 = 123, shown "1,23"; raw 12350
  // gives 124, "1,24".
  magnitude = (magnitude + unit / 2) / unit;
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const std::string whole = std::to_string(magnitude / scale);
  // The sign follows the rounded value: raw -1 with 2 places rounds to 0 and prints "0,00", not
  // "-0,00".
  std::string text = negative && magnitude != 0 ? "-" : "";
  text += Grouped(whole, Formats().ThousandSeparator);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % scale);
    text += Formats().DecimalSeparator;
    // The fraction is left-padded to `decimals` digits: 5 hundredths gives "05".
    text += std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  if (withCurrency) text += Formats().CurrencyString;
  return text;
}

std::string NumberInputText(std::string_view text) {
  std::string t = Trim(text);
  std::string out;
  const std::string& group = Formats().ThousandSeparator;
  for (size_t i = 0; i < t.size();) {
    // The empty check matters: comparing an empty separator matches at every position and would
    // never advance i.
    if (!group.empty() && t.compare(i, group.size(), group) == 0) {
      i += group.size();
      continue;
    }
    if (t.compare(i, 2, "\xC2\xA0") == 0) {  // a no-break space pasted from elsewhere
      i += 2;
      continue;
    }
    const char c = t[i++];
    if (c == ' ') continue;
    out += c == ',' || c == Formats().DecimalSeparator ? '.' : c;
  }
  double probe = 0;
  const auto r = std::from_chars(out.data(), out.data() + out.size(), probe);
  // from_chars must consume all of `out`; "1.2.3" stops at the second dot, so the caller gets its
  // untrimmed text back.
  return !out.empty() && r.ec == std::errc() && r.ptr == out.data() + out.size() ? out : std::string(text);
}

}  // namespace kvf
