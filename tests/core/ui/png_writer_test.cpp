// PNG pictures read back by Qt pixel for pixel: palette images up to 256
// colours, 24-bit colour beyond, rows of any stride.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <vector>

#include "core/png_writer.h"

namespace kvf {
namespace {

TEST(PngWriter, ReadsBackPixelForPixel) {
  struct Case {
    const char* name;
    int width, height;
    // Stride is the row length in pixels and may exceed the width; palette says whether Qt should
    // load the result as Indexed8.
    size_t stride;
    std::function<uint32_t(int x, int y)> pixel;
    bool palette;
  };
  // The cases sit on either side of the 256-colour limit: the sketch has four colours, the third
  // case fills a palette exactly, and 257 colours, one more, must come out as 24-bit colour.
  const Case cases[] = {
      {"sketch: white ground, black and blue lines, grey edges", 37, 23, 40,
       [](int x, int y) -> uint32_t {
         if (x == y) return 0xFF000000u;
         if (x == y + 1) return 0xFF808080u;
         return y == 5 ? 0xFF0000FFu : 0xFFFFFFFFu;
       },
       true},
      {"one colour", 1, 1, 1, [](int, int) { return 0xFF123456u; }, true},
      {"exactly 256 colours", 256, 3, 256, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x) << 8; }, true},
      {"257 colours", 257, 3, 260, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x) * 0x010101u / 2; },
       false},
      {"a gradient", 300, 200, 300,
       [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x % 256) << 16 | static_cast<uint32_t>(y) << 8 | 7u; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pixels(c.stride * static_cast<size_t>(c.height), 0xFFABCDEFu);  // the gaps are never read
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels[static_cast<size_t>(y) * c.stride + static_cast<size_t>(x)] = c.pixel(x, y);
    // Rows are passed with their stride, and only the first width pixels of each row belong to the
    // image.
    const std::string png = EncodePng(pixels.data(), c.width, c.height, c.stride);
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(back.format() == QImage::Format_Indexed8, c.palette);
    ASSERT_EQ(back.width(), c.width);
    ASSERT_EQ(back.height(), c.height);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) wrong += back.pixel(x, y) != c.pixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kvf
