/*
 * Produces zlib streams in two ways. Deflate hands the whole input to zlib in one call at its
 * fastest level, optionally with run-length matching only. DeflateRows writes a single fixed-code
 * block by hand, matching each position only against the previous byte or the byte one row
 * earlier, which suits data laid out in equal rows. TFixedCodes holds the code tables, built at
 * compile time; DistanceCode encodes the row distance, and TBitWriter packs codes
 * least-significant bit first before the Adler-32 trailer is appended.
 */
#include "core/deflate.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <zlib.h>

#include "core/error.h"

namespace kvf {

std::string Deflate(std::string_view data, TDeflate how) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, how == TDeflate::FastRuns ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
    throw EKvfError("Не удается сжать данные");
  // deflateBound gives room for the whole result, so one Z_FINISH call has to end the stream; any
  // other outcome is reported as a failure.
  std::string packed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  // The stream is freed before the result is checked, so a failure still releases zlib's state.
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw EKvfError("Не удается сжать данные");
  return packed;
}

namespace {

// Deflate's fixed codes (RFC 1951, 3.2.6), bit-reversed as the stream sends
// them first bit first.
struct TCode {
  uint16_t bits;
  uint8_t length;
};

constexpr uint16_t Reversed(uint16_t code, int length) {
  uint16_t r = 0;
  // Reverses the low `length` bits: code 0b0011 with length 4 becomes 0b1100.
  for (int i = 0; i < length; ++i) r = static_cast<uint16_t>(r << 1 | (code >> i & 1));
  return r;
}

struct TFixedCodes {
  std::array<TCode, 288> literal{};  // literals 0-255, end 256, lengths 257-285
  std::array<TCode, 30> distance{};
  // a match length 3..258 as its symbol and extra bits
  std::array<uint16_t, 259> lengthSymbol{};
  std::array<uint8_t, 259> lengthExtraBits{};
  std::array<uint16_t, 259> lengthExtra{};

  constexpr TFixedCodes() {
    for (int v = 0; v < 288; ++v) {
      if (v < 144) literal[v] = {Reversed(static_cast<uint16_t>(0x30 + v), 8), 8};
      else if (v < 256) literal[v] = {Reversed(static_cast<uint16_t>(0x190 + v - 144), 9), 9};
      else if (v < 280) literal[v] = {Reversed(static_cast<uint16_t>(v - 256), 7), 7};
      else literal[v] = {Reversed(static_cast<uint16_t>(0xC0 + v - 280), 8), 8};
    }
    for (int d = 0; d < 30; ++d) distance[d] = {Reversed(static_cast<uint16_t>(d), 5), 5};
    constexpr uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (int s = 0; s < 29; ++s) {
      // Each symbol covers base up to base + 2^extra - 1: length 13 falls in s = 9 (base 13, one
      // extra bit), giving symbol 266 with extra value 0, and 14 is symbol 266 with extra value 1.
      const int last = s == 28 ? 258 : base[s] + (1 << extra[s]) - 1;
      for (int n = base[s]; n <= last && n <= 258; ++n) {
        if (s == 27 && n == 258) break;  // 258 has a symbol of its own
        lengthSymbol[n] = static_cast<uint16_t>(257 + s);
        lengthExtraBits[n] = extra[s];
        lengthExtra[n] = static_cast<uint16_t>(n - base[s]);
      }
    }
  }
};
constexpr TFixedCodes kFixed;

// The distance's symbol and extra bits (1..32768).
void DistanceCode(size_t distance, int& symbol, int& extraBits, uint32_t& extra) {
  if (distance <= 4) {
    symbol = static_cast<int>(distance - 1);
    extraBits = 0;
    extra = 0;
    return;
  }
  const size_t d = distance - 1;
  // For distances above 4, the top bit of distance - 1 and the bit below it pick the symbol:
  // distance 7 gives d = 6, top 2 and second 1, so symbol 5 with one extra bit of value 0.
  const int top = 31 - __builtin_clz(static_cast<uint32_t>(d));  // >= 2
  const int second = static_cast<int>(d >> (top - 1) & 1);
  symbol = top * 2 + second;
  extraBits = top - 1;
  extra = static_cast<uint32_t>(d & ((size_t{1} << extraBits) - 1));
}

class TBitWriter {
 public:
  explicit TBitWriter(std::string& out) : out_(out) {}
  // New bits go above the pending ones; at most 31 are pending before a call, so the 64-bit
  // accumulator never overflows, and each full 32 bits leave as four bytes, low byte first.
  void Put(uint32_t bits, int count) {  // count <= 32
    acc_ |= static_cast<uint64_t>(bits) << used_;
    used_ += count;
    if (used_ >= 32) {
      const uint32_t word = static_cast<uint32_t>(acc_);
      char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                       static_cast<char>(word >> 24)};
      out_.append(bytes, 4);
      acc_ >>= 32;
      used_ -= 32;
    }
  }
  void Finish() {
    while (used_ > 0) {
      out_ += static_cast<char>(acc_);
      acc_ >>= 8;
      used_ = used_ > 8 ? used_ - 8 : 0;
    }
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  int used_ = 0;
};

// How many bytes from `at` repeat those `distance` before, at most `limit`.
size_t MatchLength(const uint8_t* at, size_t distance, size_t limit) {
  const uint8_t* from = at - distance;
  size_t n = 0;
  while (n + 8 <= limit) {
    uint64_t a, b;
    std::memcpy(&a, at + n, 8);
    std::memcpy(&b, from + n, 8);
    // With a little-endian load, the lowest differing bit lies in the first differing byte, so
    // dividing its index by 8 gives the bytes still matched.
    if (a != b) return n + static_cast<size_t>(__builtin_ctzll(a ^ b) / 8);
    n += 8;
  }
  while (n < limit && at[n] == from[n]) ++n;
  return n;
}

}  // namespace

std::string DeflateRows(std::string_view data, size_t rowLength) {
  std::string out;
  out.reserve(data.size() / 16 + 64);
  out += '\x78';  // deflate, 32 KB window
  out += '\x01';  // no dictionary, fastest; (0x7801 % 31 == 0)
  TBitWriter bits(out);
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // of fixed codes
  const auto* const bytes = reinterpret_cast<const uint8_t*>(data.data());
  const size_t size = data.size();
  // A row length outside 1..32768 turns the row match off; a length of 1 would duplicate the run
  // match, so only rows longer than 1 get their own distance code, worked out once.
  const size_t row = rowLength >= 1 && rowLength <= 32768 ? rowLength : 0;
  int rowSymbol = 0, rowExtraBits = 0;
  uint32_t rowExtra = 0;
  if (row > 1) DistanceCode(row, rowSymbol, rowExtraBits, rowExtra);
  size_t i = 0;
  while (i < size) {
    const size_t limit = size - i < 258 ? size - i : 258;
    // Matches may overlap the bytes being encoded: after one byte, nine more equal bytes form a
    // single match of length 9 at distance 1.
    const size_t run = i >= 1 ? MatchLength(bytes + i, 1, limit) : 0;
    const size_t above = row > 1 && i >= row && run < limit ? MatchLength(bytes + i, row, limit) : 0;
    // On a tie the run wins, since its distance code is 5 bits with no extra bits.
    const size_t length = run >= above ? run : above;
    if (length < 3) {
      const TCode& c = kFixed.literal[bytes[i]];
      bits.Put(c.bits, c.length);
      ++i;
      continue;
    }
    const TCode& c = kFixed.literal[kFixed.lengthSymbol[length]];
    bits.Put(c.bits, c.length);
    if (kFixed.lengthExtraBits[length]) bits.Put(kFixed.lengthExtra[length], kFixed.lengthExtraBits[length]);
    if (run >= above) {
      bits.Put(kFixed.distance[0].bits, 5);
    } else {
      bits.Put(kFixed.distance[rowSymbol].bits, 5);
      if (rowExtraBits) bits.Put(rowExtra, rowExtraBits);
    }
    i += length;
  }
  bits.Put(kFixed.literal[256].bits, kFixed.literal[256].length);
  bits.Finish();
  // The zlib trailer is the Adler-32 of the uncompressed data, high byte first.
  const uint32_t check = static_cast<uint32_t>(adler32_z(adler32(0, nullptr, 0), bytes, size));
  out += static_cast<char>(check >> 24);
  out += static_cast<char>(check >> 16);
  out += static_cast<char>(check >> 8);
  out += static_cast<char>(check);
  return out;
}

}  // namespace kvf
