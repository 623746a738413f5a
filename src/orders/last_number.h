#pragma once
// Korvane.lon: the number of the last saved order, in the orders folder (the
// program's folder when there is none): 31 bytes, a length byte (at most 30)
// and 30 bytes of which the first hold the number in Windows-1251, the rest
// zero. Failures to write or read are silent, as the hint it feeds is.
#include <optional>
#include <string>

namespace kvf {

std::string LastNumberFile(const std::string& ordersDir, const std::string& programDir);
void WriteLastOrderNumber(const std::string& ordersDir, const std::string& programDir, const std::string& orderNo);
std::optional<std::string> ReadLastOrderNumber(const std::string& ordersDir, const std::string& programDir);

}  // namespace kvf
