#include "exports/export_log.h"

#include "exports/text_export.h"
#include "exports/xml_export.h"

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

void Insert(const TExportLogEntry& e) {
  if (!HasDM() || !DM().DB_Registry()) return;
  try {
    CurrentRegistry().AppendExportLog(e);
  } catch (const std::exception& ex) {  // the export is done; its receipt could not be kept
    ShowWarning(fmt::format("Экспорт не записан в журнал экспорта!\r\n({})", ex.what()));
  }
}

}  // namespace

const char* ExportFormatKey(TExportFormat format) {
  switch (format) {
    case TExportFormat::TBM: return "tbm";
    case TExportFormat::Vorne: return "vorne";
    case TExportFormat::XML: return "xml";
  }
  return "";
}

bool WriteExportFile(TExportFormat format, const TExportParams& params, const TkvfMatList& lines,
                     const std::string& documentFile) {
  const bool written =
      format == TExportFormat::XML ? WriteXmlExport(params, lines) : WriteTextExport(format, params, lines);
  if (written) RecordExportFile(format, documentFile, params);
  return written;
}

void RecordExportFile(TExportFormat format, const std::string& document, const TExportParams& p) {
  TExportLogEntry e;
  e.time = Now();
  e.kind = "file";
  e.format = ExportFormatKey(format);
  e.document = document;
  e.number = p.orderNo;
  e.file = p.fileName;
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
  e.remote = std::filesystem::path(localFile).filename().string();
  e.result = result;
  Insert(e);
}

std::vector<TExportLogEntry> ReadExportLog() {
  if (!HasDM() || !DM().DB_Registry()) return {};
  return CurrentRegistry().ReadExportLog();
}

}  // namespace kvf
