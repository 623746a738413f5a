#pragma once
// The export log: every written request file (time, format, document, request
// number, file, size, SHA-256) and every upload attempt (server, remote name,
// result) in a table of the registry database — the firm's receipt of what it
// sent to whom. Without a registry connection nothing is recorded.
#include <string>
#include <vector>

#include "engine/mat_list.h"
#include "exports/export_params.h"
#include "exports/upload.h"
#include "orders/registry_store.h"  // TExportLogEntry: the log lives with the registry

namespace kvf {

// Writes the request file of the format into params.fileName and records it
// in the log under the document's file (the order or selection it was made
// from): the folder made when missing, an existing file replaced only after
// AskConfirm agrees, the bytes made whole first and written to a temporary
// file renamed only when complete (an error leaves the previous file or none).
// Errors are shown ("Ошибка записи данных в файл экспорта ТБМ Навигатор ...");
// false when the file was not written — a file that was not is never uploaded.
bool WriteExportFile(TExportFormat format, const TExportParams& params, const TkvfMatList& lines,
                     const std::string& documentFile);

struct TExportResult {
  bool written = false;
  bool uploaded = false;  // asked and done
};
// The export of a document once its fields are settled, the one way the
// windows and kvf run it: the firm code checked (an unfit one raises
// EKvfError, nothing written or remembered), the file written and logged
// (WriteExportFile), then the fields remembered in `store` (a request that was
// not written does not count the number up), and for a format whose dialog asks
// it and params.upload, the file sent to `target` through `run` (UploadExport).
TExportResult ExportDocument(TExportFormat format, const TExportParams& params, const TkvfMatList& lines,
                             const std::string& documentFile, TConfigStore& store, const TFtpTarget& target,
                             const TUploadRunner& run = {});
// Records a written export file (its size and digest read from the disk).
void RecordExportFile(TExportFormat format, const std::string& document, const TExportParams& params);
void RecordUpload(const TFtpTarget& target, const std::string& localFile, const std::string& result);
// Newest first.
std::vector<TExportLogEntry> ReadExportLog();

}  // namespace kvf
