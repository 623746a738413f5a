#pragma once
// Broken references and impossible ranges a catalog maintainer must fix: each
// problem names the table, the row and what is wrong.
#include <filesystem>
#include <string>
#include <vector>

namespace kvf {

std::vector<std::string> CheckCatalog(const std::filesystem::path& catalogDir);

// What the catalog leaves out or says twice, as warnings: for each complect
// line that picks its element's article by one size (sash width or height by
// the falz, a side's length, a radius), the sizes inside the line's own range
// for which no article of the element qualifies (first and last millimetre of
// each gap), the sizes for which two articles qualify (the user would be asked
// to choose), each within one set of the element's other conditions (dorn
// mass, falz, colour with the colourless rows as its fallback, ...); and the
// elements no complect uses.
std::vector<std::string> CheckCatalogCoverage(const std::filesystem::path& catalogDir);

}  // namespace kvf
