#pragma once
// SHA-256 of a byte string, as 64 lower-case hex digits (the export log's
// receipt of what was sent).
#include <string>
#include <string_view>

namespace kvf {

std::string Sha256Hex(std::string_view bytes);

}  // namespace kvf
