// Picture rows packed by our own deflate come back byte for byte through
// zlib's inflate, whatever the rows hold.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

#include "core/deflate.h"

namespace kvf {
namespace {

std::string Inflated(const std::string& packed, size_t size) {
  std::string out(size + 16, '\0');  // room for more than there should be
  uLongf length = static_cast<uLongf>(out.size());
  const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
  if (result != Z_OK) return "zlib: " + std::to_string(result);
  out.resize(length);
  return out;
}

TEST(DeflateRows, InflatesBackByteForByte) {
  std::mt19937 random(7);
  auto noise = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  // a drawing: white rows, a frame, a few lines of text-like noise
  std::string drawing;
  for (int y = 0; y < 120; ++y) {
    std::string row(1, '\0');
    row += std::string(200, y % 40 == 0 ? '\1' : '\0');
    row[5] = row[195] = '\1';
    if (y >= 60 && y < 70) row.replace(20, 50, noise(50));
    drawing += row;
  }
  struct Case {
    const char* name;
    std::string data;
    size_t rowLength;
  };
  const Case cases[] = {
      {"nothing", "", 10},
      {"one byte", "x", 1},
      {"two bytes alike", "xx", 1},
      {"a run of each length around the longest match", std::string(258 * 3 + 2, '\7') + "a" + std::string(259, 'b'), 100},
      {"every byte value, so every literal code", noise(0) + [] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
         return s;
       }(), 16},
      {"noise", noise(5000), 50},
      {"a drawing of 201-byte rows", drawing, 201},
      {"rows longer than the window", std::string(40000, 'a') + noise(100) + std::string(40000, 'a') + noise(100), 40100},
      {"the farthest distance", noise(32768) + noise(0) + std::string(1, 'q'), 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Inflated(DeflateRows(c.data, c.rowLength), c.data.size()), c.data);
  }
  // rows repeating one above at the farthest distance zlib allows
  std::string repeated = noise(32768);
  repeated += repeated.substr(0, 1000);
  EXPECT_EQ(Inflated(DeflateRows(repeated, 32768), repeated.size()), repeated);
  // the repeat costs bits, not bytes
  EXPECT_LT(DeflateRows(repeated, 32768).size(), DeflateRows(repeated.substr(0, 32768), 32768).size() + 20);
}

}  // namespace
}  // namespace kvf
