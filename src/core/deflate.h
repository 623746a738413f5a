#pragma once
// Bytes packed with zlib in one piece (zlib's format, as PNG pictures and PDF
// streams hold them). EKvfError when zlib fails.
#include <string>
#include <string_view>

namespace kvf {

enum class TDeflate {
  Fast,      // zlib's fastest level
  FastRuns,  // the same, matching runs of one byte only: drawings of a few colours
};
std::string Deflate(std::string_view data, TDeflate how);

}  // namespace kvf
