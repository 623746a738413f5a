/*
 * Converts text between UTF-8, used inside the program, and Windows-1251, and provides case
 * mapping and comparison by Windows-1251 rules. kHigh maps the upper half of the code page to code
 * points and ByteOf inverts it, while NextCodePoint and AppendUtf8 decode and encode UTF-8; the
 * conversions, case functions and comparisons build on these. Most functions first check whether
 * the text is pure ASCII, where both encodings agree byte for byte and a plain copy or byte loop
 * is enough. A table of UTF-8 sequences, built once, serves the Windows-1251 to UTF-8 direction.
 */
#include "core/cp1251.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kvf {
namespace {

// Code points of the bytes 0x80..0xFF; 0 marks the one unassigned byte (0x98).
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// ASCII maps to itself, and А..я form one contiguous run at 0xC0..0xFF, so U+0416 gives 0x16 +
// 0xC0 = 0xD6; any other code point is searched linearly in kHigh, and -1 means no byte exists.
int ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

// Lower-case а..я sit 0x20 above А..Я, and U+0450..U+045F sit 0x50 above U+0400..U+040F, so U+0451
// becomes U+0401.
char32_t UpperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c == 0x0491) return 0x0490;
  return c;
}

char32_t LowerOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c == 0x0490) return 0x0491;
  return c;
}

template <typename F>
std::string MapCase(std::string_view utf8, F f) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) AppendUtf8(out, f(NextCodePoint(utf8, pos)));
  return out;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t cp = 0;
  // The lead byte's top bits give the number of continuation bytes, and its low bits give the
  // start of the value.
  if (b0 < 0x80) { ++pos; return b0; }
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
  else { ++pos; return 0xFFFD; }
  // A truncated or broken sequence advances past the lead byte only, so the next call starts over
  // at the following byte and each bad byte yields one U+FFFD.
  if (pos + extra >= s.size()) { ++pos; return 0xFFFD; }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

// Picks 1 to 4 bytes by range: U+0416 gives 0xD0 0x96, that is 0xC0 | 0x10 and 0x80 | 0x16.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0, pos = 0;
  while (pos < utf8.size()) { NextCodePoint(utf8, pos); ++n; }
  return n;
}

namespace {
bool IsAscii(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {  // eight bytes a step
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    // The mask tests the top bit of all eight bytes at once; the loop below handles the last 0..7
    // bytes.
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}
}  // namespace

char* WriteCp1251(char* to, std::string_view utf8) {
  if (IsAscii(utf8)) {
    if (!utf8.empty()) std::memcpy(to, utf8.data(), utf8.size());
    return to + utf8.size();
  }
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      *to++ = static_cast<char>(b);
      ++pos;
      continue;
    }
    if ((b == 0xD0 || b == 0xD1) && pos + 1 < utf8.size()) {  // А..я, the most of a Russian text
      const auto b1 = static_cast<unsigned char>(utf8[pos + 1]);
      // For "Ж", bytes D0 96, (0x10 << 6) | 0x16 = 0x416, which is written as 0xD6; ё (D1 91 =
      // U+0451) is outside the range and takes the general path below.
      const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (b1 & 0x3F);
      if ((b1 & 0xC0) == 0x80 && cp >= 0x0410 && cp <= 0x044F) {
        *to++ = static_cast<char>(cp - 0x0410 + 0xC0);
        pos += 2;
        continue;
      }
    }
    // Each code point consumes at least one input byte and writes exactly one, so the output never
    // outgrows the input; unmapped characters and U+FFFD become '?'.
    const int byte = ByteOf(NextCodePoint(utf8, pos));
    *to++ = byte < 0 ? '?' : static_cast<char>(byte);
  }
  return to;
}

void AppendCp1251(std::string& out, std::string_view utf8) {
  const size_t start = out.size();
  out.resize(start + utf8.size());  // never more bytes than the UTF-8 has
  // Shrinks the string to the end pointer that WriteCp1251 returns, measured from the string's
  // start.
  out.resize(static_cast<size_t>(WriteCp1251(out.data() + start, utf8) - out.data()));
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  AppendCp1251(out, utf8);
  return out;
}

void AssignCp1251AsUtf8(std::string& out, std::string_view cp1251) {
  if (IsAscii(cp1251)) {
    out.assign(cp1251);
    return;
  }
  // The UTF-8 of each upper byte, worked out once: a document is mostly Cyrillic.
  struct TSequence {
    char bytes[3];
    uint8_t size;
  };
  // Built once on first use; each entry is at most three bytes, because every value in kHigh is
  // below U+10000, and the unassigned byte becomes '?'.
  static const std::array<TSequence, 128> kUtf8 = [] {
    std::array<TSequence, 128> table{};
    for (size_t i = 0; i < table.size(); ++i) {
      std::string one;
      AppendUtf8(one, kHigh[i] == 0 ? U'?' : kHigh[i]);
      std::copy(one.begin(), one.end(), table[i].bytes);
      table[i].size = static_cast<uint8_t>(one.size());
    }
    return table;
  }();
  auto convert = [&](char* to) {
    for (const char ch : cp1251) {
      const auto b = static_cast<unsigned char>(ch);
      if (b < 0x80) {
        *to++ = ch;
      } else {
        const TSequence& seq = kUtf8[b - 0x80];
        std::memcpy(to, seq.bytes, 3);  // the buffer has room for three a byte
        to += seq.size;
      }
    }
    return to;
  };
  // A short text goes through a buffer on the stack, so the string gets its
  // exact size (and keeps a few words in its own buffer); a long one is made in
  // place, three bytes a byte at most.
  char buffer[256];
  // Up to 85 input bytes use the 256-byte buffer (85 × 3 = 255); 86 bytes take the in-place path.
  if (cp1251.size() * 3 <= sizeof buffer) {
    out.assign(buffer, static_cast<size_t>(convert(buffer) - buffer));
    return;
  }
  out.resize(cp1251.size() * 3);
  out.resize(static_cast<size_t>(convert(out.data()) - out.data()));
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  AssignCp1251AsUtf8(out, cp1251);
  return out;
}

std::string AnsiUpperCase(std::string_view utf8) {
  if (IsAscii(utf8)) {  // names and codes: no case tables
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  }
  return MapCase(utf8, UpperOf);
}
std::string AnsiLowerCase(std::string_view utf8) { return MapCase(utf8, LowerOf); }

bool SameTextI(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {  // names and codes: no case tables, no copies
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
      const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
      if (x != y) return false;
    }
    return true;
  }
  // Non-ASCII text is compared through its upper-cased forms, which costs two copies.
  return AnsiUpperCase(a) == AnsiUpperCase(b);
}

int CompareCp1251(std::string_view a, std::string_view b) {
  // Latin text is its own Windows-1251: a common Latin start decides where
  // Latin follows it in both (articles are mostly Latin), else the two are
  // converted.
  size_t i = 0;
  const size_t n = std::min(a.size(), b.size());
  while (i < n && a[i] == b[i] && static_cast<unsigned char>(a[i]) < 0x80) ++i;
  const bool latinA = i == a.size() || static_cast<unsigned char>(a[i]) < 0x80;
  const bool latinB = i == b.size() || static_cast<unsigned char>(b[i]) < 0x80;
  if (latinA && latinB) {
    // When one text has ended, "ab" against "abc" stops at i = 2 == a.size() and gives -1; equal
    // texts give 0.
    if (i == a.size() || i == b.size()) return i == a.size() ? (i == b.size() ? 0 : -1) : 1;
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  // A non-ASCII byte at the difference needs the real code-page order: "abЖ" against "abz"
  // converts Ж to 0xD6, which is above 'z' (0x7A), so the result is 1.
  const std::string x = Utf8ToCp1251(a), y = Utf8ToCp1251(b);
  const int c = std::string_view(x).compare(y);  // char_traits<char> compares as unsigned
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace kvf
