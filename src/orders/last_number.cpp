/*
 * Keeps the number of the last saved order in a fixed 31-byte file. LastNumberFile picks the path,
 * the writer lays out the record, and the reader accepts a file only when it is at least that
 * long. Any exception on either side is swallowed.
 */
#include "orders/last_number.h"

#include <filesystem>

#include "core/cp1251.h"
#include "core/file_io.h"

namespace kvf {

std::string LastNumberFile(const std::string& ordersDir, const std::string& programDir) {
  return (std::filesystem::path(ordersDir.empty() ? programDir : ordersDir) / "Korvane.lon").string();
}

void WriteLastOrderNumber(const std::string& ordersDir, const std::string& programDir, const std::string& orderNo) {
  try {
    std::string number = Utf8ToCp1251(orderNo);
    // Windows-1251 uses one byte per character, so cutting at 30 bytes never splits a character.
    // The length byte therefore never exceeds 30.
    if (number.size() > 30) number.resize(30);
    std::string bytes(31, '\0');
    bytes[0] = static_cast<char>(number.size());
    bytes.replace(1, number.size(), number);
    WriteFileAtomic(LastNumberFile(ordersDir, programDir), bytes);
  } catch (...) {  // a hint only: a file that cannot be written is skipped
  }
}

std::optional<std::string> ReadLastOrderNumber(const std::string& ordersDir, const std::string& programDir) {
  try {
    const std::string file = LastNumberFile(ordersDir, programDir);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const std::string bytes = ReadWholeFile(file);
    if (bytes.size() < 31) return std::nullopt;
    // The length is capped at 30 whatever the first byte says: a byte of 200 still reads only 30
    // bytes.
    const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[0]), 30);
    return Cp1251ToUtf8(bytes.substr(1, length));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace kvf
