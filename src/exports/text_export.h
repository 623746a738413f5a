#pragma once
// The fixed-width request files of "ТБМ Навигатор" and "Ворне Бела":
// Windows-1251, CR LF, a header of five lines, rules and titles, one line per
// material line, a footer with the signature line. The distributors read the
// columns byte by byte.
#include <string>

#include "engine/mat_list.h"
#include "exports/export_params.h"

namespace kvf {

// The file's bytes. Vorne Bela sorts the lines by identifier (byte order);
// TBM keeps their order. An article the catalog lacks raises EKvfError.
std::string TextExportBytes(TExportFormat format, const TExportParams& params, TkvfMatList lines);


}  // namespace kvf
