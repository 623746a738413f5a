#include "exports/export_log.h"

#include <filesystem>
#include <fmt/format.h>

#include "catalog/database.h"
#include "catalog/dm.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"
#include "core/sha256.h"
#include "exports/upload.h"

namespace kvf {
namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS \"ExportLog\" (\"Time\" REAL, \"Kind\" TEXT, \"Format\" TEXT, \"Document\" TEXT, "
    "\"Number\" INTEGER, \"File\" TEXT, \"Size\" INTEGER, \"Sha256\" TEXT, \"Server\" TEXT, \"Remote\" TEXT, "
    "\"Result\" TEXT)";

TDatabase* LogDatabase() {
  if (!HasDM() || !DM().DB_Registry()) return nullptr;
  TDatabase* db = DM().DB_Registry();
  db->Exec(kCreate);
  return db;
}

void Insert(const TExportLogEntry& e) {
  try {
    TDatabase* db = LogDatabase();
    if (!db) return;
    auto s = db->Prepare(
        "INSERT INTO \"ExportLog\" (\"Time\", \"Kind\", \"Format\", \"Document\", \"Number\", \"File\", \"Size\", "
        "\"Sha256\", \"Server\", \"Remote\", \"Result\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.Reset();
    s.BindAll({e.time, e.kind, e.format, e.document, int64_t{e.number}, e.file, e.size, e.sha256, e.server, e.remote,
               e.result});
    s.Step();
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
  std::vector<TExportLogEntry> entries;
  TDatabase* db = LogDatabase();
  if (!db) return entries;
  auto s = db->Prepare(
      "SELECT \"Time\", \"Kind\", \"Format\", \"Document\", \"Number\", \"File\", \"Size\", \"Sha256\", \"Server\", "
      "\"Remote\", \"Result\" FROM \"ExportLog\" ORDER BY \"Time\" DESC, rowid DESC");
  s.Reset();
  while (s.Step()) {
    TExportLogEntry e;
    e.time = ValueAsFloat(s.Column(0));
    e.kind = ValueAsString(s.Column(1));
    e.format = ValueAsString(s.Column(2));
    e.document = ValueAsString(s.Column(3));
    e.number = static_cast<int>(ValueAsInteger(s.Column(4)));
    e.file = ValueAsString(s.Column(5));
    e.size = ValueAsInteger(s.Column(6));
    e.sha256 = ValueAsString(s.Column(7));
    e.server = ValueAsString(s.Column(8));
    e.remote = ValueAsString(s.Column(9));
    e.result = ValueAsString(s.Column(10));
    entries.push_back(std::move(e));
  }
  s.Reset();
  return entries;
}

}  // namespace kvf
