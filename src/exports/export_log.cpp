/*
 * Keeps the export log and runs the non-interactive part of an export. WriteExportFile writes the
 * request file and then calls RecordExportFile to log it. ExportDocument wraps that with the
 * firm-code check, saving the dialog fields and the optional upload, whose attempts RecordUpload
 * logs. Both record functions fill a TExportLogEntry and hand it to Insert, which writes only when
 * a data module with a registry connection exists. ReadExportLog applies the same check and
 * returns an empty list without one.
 */
#include "exports/export_log.h"


#include <filesystem>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"
#include "core/sha256.h"
#include "exports/upload.h"

namespace kvf {
namespace {

// Logging never fails an export. With no data module or registry the entry is dropped silently,
// and a std::exception from the append only becomes a warning.
void Insert(const TExportLogEntry& e) {
  if (!HasDM() || !DM().DB_Registry()) return;
  try {
    CurrentRegistry().AppendExportLog(e);
  } catch (const std::exception& ex) {  // the export is done; its receipt could not be kept
    ShowWarning(fmt::format("Экспорт не записан в журнал экспорта!\r\n({})", ex.what()));
  }
}

}  // namespace

bool WriteExportFile(TExportFormat format, const TExportParams& p, const TkvfMatList& lines,
                     const std::string& documentFile) {
  namespace fs = std::filesystem;
  const TExportFormatDef& def = ExportFormatOf(format);
  // ec keeps a folder-creation failure until the try below, so it is reported through the same
  // message as a write error. existsEc keeps fs::exists from throwing, so an unreadable path
  // counts as absent.
  std::error_code ec, existsEc;
  const fs::path folder = fs::path(p.fileName).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  // Declining the overwrite returns false before anything is written or logged, so the caller
  // handles it like a failed write.
  if (fs::exists(p.fileName, existsEc) && !AskConfirm(fmt::format("Файл [{}] уже существует!\r\nПереписать?", p.fileName)))
    return false;
  try {
    if (!folder.empty() && ec) throw EKvfError(fmt::format("Не удается создать папку {}: {}", folder.string(), ec.message()));
    // Made whole first: a missing article leaves the previous file (or none), never half a request.
    WriteFileAtomic(p.fileName, def.bytes(p, lines));
  } catch (const std::exception& e) {
    ShowError(fmt::format("Ошибка записи данных в файл экспорта {} {}!\r\n{}", def.name, p.fileName, e.what()));
    return false;
  }
  // Logging happens only after a successful write, because RecordExportFile reads the file back
  // from disk for its size and digest.
  RecordExportFile(format, documentFile, p);
  return true;
}

TExportResult ExportDocument(TExportFormat format, const TExportParams& params, const TkvfMatList& lines,
                             const std::string& documentFile, TConfigStore& store, const TFtpTarget& target,
                             const TUploadRunner& run) {
  // The check runs before anything is written, so an unfit firm code leaves neither a file nor a
  // counted-up number in the store.
  if (const auto problem = FirmIdProblem(params.firmId)) throw EKvfError(*problem);
  TExportResult result;
  result.written = WriteExportFile(format, params, lines, documentFile);
  if (!result.written) return result;
  SaveExportParams(format, store, params);  // the number counts up for a request that was written
  // Only formats with xmlFields can upload; the text formats ignore params.upload.
  if (ExportFormatOf(format).xmlFields && params.upload)
    result.uploaded = UploadExport(target, params.fileName, run);
  return result;
}

void RecordExportFile(TExportFormat format, const std::string& document, const TExportParams& p) {
  TExportLogEntry e;
  e.time = Now();
  e.kind = "file";
  e.format = ExportFormatOf(format).key;
  e.document = document;
  e.number = p.orderNo;
  e.file = p.fileName;
  // A file that cannot be read back still gets an entry: size and digest stay unset and the reason
  // goes into result.
  try {
    const std::string bytes = ReadWholeFile(p.fileName);
    e.size = static_cast<int64_t>(bytes.size());
    e.sha256 = Sha256Hex(bytes);
  } catch (const std::exception& ex) {
    e.result = ex.what();
  }
  Insert(e);
}

void RecordUpload(const TFtpTarget& target, const std::string& localFile, const std::string& result) {
  TExportLogEntry e;
  e.time = Now();
  e.kind = "upload";
  e.file = localFile;
  const bool scheme = target.host.find("://") != std::string::npos;
  e.server = fmt::format("{}{}:{}/{}", scheme ? "" : "ftp://", target.host, target.port, target.dir);
  // Only the local file name is logged as the remote name, the same name UploadFile renames the
  // upload to.
  e.remote = std::filesystem::path(localFile).filename().string();
  e.result = result;
  Insert(e);
}

std::vector<TExportLogEntry> ReadExportLog() {
  // Uses the same connection check as Insert, so without a registry the log reads as empty rather
  // than failing.
  if (!HasDM() || !DM().DB_Registry()) return {};
  return CurrentRegistry().ReadExportLog();
}

}  // namespace kvf
