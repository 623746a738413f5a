#pragma once
// The export log: every written request file (time, format, document, request
// number, file, size, SHA-256) and every upload attempt (server, remote name,
// result) in a table of the registry database — the firm's receipt of what it
// sent to whom. Without a registry connection nothing is recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "exports/export_params.h"

namespace kvf {

struct TFtpTarget;

struct TExportLogEntry {
  double time = 0;       // date and time
  std::string kind;      // "file" or "upload"
  std::string format;    // "tbm", "vorne", "xml"
  std::string document;  // the order or selection file
  int number = 0;        // request number
  std::string file;
  int64_t size = 0;
  std::string sha256;
  std::string server, remote;
  std::string result;    // "" for success, else the error text
};

// Records a written export file (its size and digest read from the disk).
void RecordExportFile(TExportFormat format, const std::string& document, const TExportParams& params);
void RecordUpload(const TFtpTarget& target, const std::string& localFile, const std::string& result);
// Newest first.
std::vector<TExportLogEntry> ReadExportLog();
const char* ExportFormatKey(TExportFormat format);  // "tbm", "vorne", "xml"

}  // namespace kvf
