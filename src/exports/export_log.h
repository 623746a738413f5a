#pragma once
// The export log: every written request file (time, format, document, request
// number, file, size, SHA-256) and every upload attempt (server, remote name,
// result) in a table of the registry database — the firm's receipt of what it
// sent to whom. Without a registry connection nothing is recorded.
#include <string>
#include <vector>

#include "engine/mat_list.h"
#include "exports/export_params.h"
#include "orders/registry_store.h"  // TExportLogEntry: the log lives with the registry

namespace kvf {

struct TFtpTarget;

// Writes the request file of the format (text or XML) and records it in the
// log under the document's file (the order or selection it was made from);
// false when the file was not written (the message shown). The one way the
// window and kvf write an export.
bool WriteExportFile(TExportFormat format, const TExportParams& params, const TkvfMatList& lines,
                     const std::string& documentFile);
// Records a written export file (its size and digest read from the disk).
void RecordExportFile(TExportFormat format, const std::string& document, const TExportParams& params);
void RecordUpload(const TFtpTarget& target, const std::string& localFile, const std::string& result);
// Newest first.
std::vector<TExportLogEntry> ReadExportLog();
const char* ExportFormatKey(TExportFormat format);  // "tbm", "vorne", "xml"

}  // namespace kvf
