#pragma once
// PNG files of drawn pictures (sketches): lines and text on a white ground
// have few colours, so a picture of at most 256 colours is written as a
// palette image, any other as 24-bit colour; both losslessly, compressed for
// speed (a sketch is written for every position of an order).
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvf {

// `pixels`: `height` rows of `width` pixels 0xAARRGGBB (alpha ignored), one
// row every `stride` pixels. The PNG file's bytes.
std::string EncodePng(const uint32_t* pixels, int width, int height, size_t stride);

}  // namespace kvf
