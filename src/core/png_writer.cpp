#include "core/png_writer.h"

#include <array>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "core/deflate.h"
#include "core/error.h"

namespace kvf {
namespace {

void PutU32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

// The palette of the picture and each pixel's index in it; false when it has
// more than 256 colours.
class TPaletteMap {
 public:
  // The colour's index, -1 when the palette is full.
  int Add(uint32_t colour) {
    size_t slot = (colour * 2654435761u) >> 23 & (kSlots - 1);
    while (used_[slot]) {
      if (keys_[slot] == colour) return values_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    if (colours.size() == 256) return -1;
    used_[slot] = true;
    keys_[slot] = colour;
    values_[slot] = static_cast<uint8_t>(colours.size());
    colours.push_back(colour);
    return values_[slot];
  }
  std::vector<uint32_t> colours;

 private:
  static constexpr size_t kSlots = 512;  // twice the palette: short probes
  std::array<bool, kSlots> used_{};
  std::array<uint32_t, kSlots> keys_{};
  std::array<uint8_t, kSlots> values_{};
};

}  // namespace

std::string EncodePng(const uint32_t* pixels, int width, int height, size_t stride) {
  if (width <= 0 || height <= 0) throw EKvfError("Пустой рисунок");
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // Rows of palette indices, each behind its filter byte (0: none, the rule for palette images).
  std::vector<uint8_t> raw((w + 1) * h);
  TPaletteMap palette;
  bool indexed = true;
  uint32_t lastColour = 0;  // runs of a few colours take turns: the last one is asked first
  int lastIndex = -1;
  for (size_t y = 0; y < h && indexed; ++y) {
    const uint32_t* const row = pixels + y * stride;
    const uint32_t* const above = y > 0 ? row - stride : nullptr;
    uint8_t* const out = &raw[y * (w + 1)];
    out[0] = 0;
    for (size_t x = 0; x < w;) {
      if (above) {  // a stretch as in the row above: its indices
        size_t same = x;
        while (same + 4 <= w && std::memcmp(row + same, above + same, 4 * sizeof(uint32_t)) == 0) same += 4;
        while (same < w && row[same] == above[same]) ++same;
        if (same > x) {
          std::memcpy(out + 1 + x, out + 1 + x - (w + 1), same - x);
          x = same;
          continue;
        }
      }
      // a run of one colour: its colour is looked up once
      const uint32_t colour = row[x] & 0xFFFFFFu;
      const int index = lastIndex >= 0 && colour == lastColour ? lastIndex : palette.Add(colour);
      if (index < 0) {
        indexed = false;
        break;
      }
      lastColour = colour;
      lastIndex = index;
      size_t end = x + 1;
      while (end < w && (row[end] & 0xFFFFFFu) == colour) ++end;
      std::memset(out + 1 + x, index, end - x);
      x = end;
    }
  }
  if (!indexed) {  // 24-bit colour, each row against the pixel on its left (filter 1)
    raw.assign((w * 3 + 1) * h, 0);
    for (size_t y = 0; y < h; ++y) {
      const uint32_t* row = pixels + y * stride;
      uint8_t* out = &raw[y * (w * 3 + 1)];
      *out++ = 1;
      uint8_t left[3] = {0, 0, 0};
      for (size_t x = 0; x < w; ++x) {
        const uint8_t rgb[3] = {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                                static_cast<uint8_t>(row[x])};
        for (int c = 0; c < 3; ++c) {
          *out++ = static_cast<uint8_t>(rgb[c] - left[c]);
          left[c] = rgb[c];
        }
      }
    }
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header += static_cast<char>(8);                  // bits per sample
  header += static_cast<char>(indexed ? 3 : 2);    // palette or RGB
  header += std::string(3, '\0');                  // deflate, adaptive filters, no interlace
  Chunk(png, "IHDR", header);
  if (indexed) {
    std::string plte;
    for (uint32_t c : palette.colours) {
      plte += static_cast<char>(c >> 16);
      plte += static_cast<char>(c >> 8);
      plte += static_cast<char>(c);
    }
    Chunk(png, "PLTE", plte);
  }
  // Runs of one colour and rows like the one above make most of a drawing:
  // matching just those packs it about as well as zlib's default, in far less time.
  const std::string_view rows(reinterpret_cast<const char*>(raw.data()), raw.size());
  Chunk(png, "IDAT", indexed ? DeflateRows(rows, w + 1) : Deflate(rows, TDeflate::FastRuns));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace kvf
