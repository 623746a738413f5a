#pragma once
// Bytes packed in zlib's format in one piece, as PNG pictures and PDF streams
// hold them. EKvfError when zlib fails.
#include <cstddef>
#include <string>
#include <string_view>

namespace kvf {

enum class TDeflate {
  Fast,      // zlib's fastest level
  FastRuns,  // the same, matching runs of one byte only: drawings of a few colours
};
std::string Deflate(std::string_view data, TDeflate how);

// Rows of a picture of a few colours (a sketch's palette indices behind their
// filter bytes), `rowLength` bytes a row: matched only against the byte before
// and the row above, coded with deflate's fixed codes. Long runs and rows that
// repeat the one above cost a few bits per 258 bytes; the bytes are looked at
// once, several times faster than zlib's run matching on the same rows.
std::string DeflateRows(std::string_view data, size_t rowLength);

}  // namespace kvf
