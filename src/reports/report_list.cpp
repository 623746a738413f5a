/*
 * Keeps the list of report templates of a group from the report database and runs them through a
 * caller's callback, which gets the template's path and a number of copies (0 for preview). Load
 * fills Rows and sets Current to 0. Preview and Print act on Rows[Current], while PrintGroup walks
 * every row marked for printing. A missing template file is reported; in group printing the user
 * chooses whether to go on.
 */
#include "reports/report_list.h"

#include <filesystem>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "storage/query.h"
#include "storage/schema.h"
#include "storage/database.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/text_utils.h"

namespace kvf {

std::vector<std::string> TReportList::QueryLines(int group, bool showAll) {
  // The group is formatted into the SQL text as a number; without showAll only rows with USE = 1
  // are listed.
  std::vector<std::string> lines = {"SELECT *", "FROM \":KMDB_Report:Report.db\" T", "WHERE",
                                    fmt::format("T.\"Group\" = {}", group)};
  if (!showAll) {
    lines.push_back("AND");
    lines.push_back("USE = 1");
  }
  return lines;
}

void TReportList::AddTemplate(const TReportRow& row, int group, bool use) {
  TDatabase* db = DM().DB_Report();
  if (!db) throw EKvfError("База отчетов не подключена");
  const std::string table = QuoteIdent(TableDef("Report.db").sqlName);
  // The delete and insert share one transaction, so adding a template twice under the same name
  // and group leaves one row, always with SubGroup 0.
  TDatabase::TTransaction tx(*db);
  auto del = db->Prepare("DELETE FROM " + table + " WHERE \"Name\" = ? AND \"Group\" = ?");
  del.BindAll({row.name, int64_t(group)});
  del.Step();
  auto ins = db->Prepare("INSERT INTO " + table +
                                " (\"Name\", \"FileName\", \"Default\", \"Copies\", \"Group\", \"SubGroup\", \"Use\")"
                                " VALUES (?, ?, ?, ?, ?, 0, ?)");
  ins.BindAll({row.name, row.fileName, int64_t(row.print ? 1 : 0), int64_t(row.copies), int64_t(group),
               int64_t(use ? 1 : 0)});
  ins.Step();
  tx.Commit();
}

void TReportList::Load(int group, bool showAll) {
  TWaitGuard wait;
  TQuery query("Q_ReportList");
  query.SQL = QueryLines(group, showAll);
  query.Open(DM().Aliases());
  // Rows is cleared only after the query opened, so an exception from Open leaves the old list in
  // place.
  Rows.clear();
  for (query.First(); !query.Eof(); query.Next()) {
    TReportRow row;
    row.name = query.AsString("Name");
    row.fileName = query.AsString("FileName");
    // A Default of 1 marks the row for PrintGroup.
    row.print = query.AsInteger("Default") == 1;
    row.copies = static_cast<int>(query.AsInteger("Copies"));
    Rows.push_back(std::move(row));
  }
  // Current becomes 0 even when no rows were read; Preview and Print check it against Rows.
  Current = 0;
}

std::string TReportList::TemplatePath(const TReportRow& row) const { return MacroToPath(ReportDir, row.fileName); }

bool TReportList::Preview(const TRun& run) {
  // An empty list or an out-of-range Current returns false without a message.
  if (Rows.empty() || Current < 0 || Current >= static_cast<int>(Rows.size())) return false;
  const std::string path = TemplatePath(Rows[static_cast<size_t>(Current)]);
  std::error_code ec;
  // An error while checking the path counts as a missing file instead of throwing.
  if (!std::filesystem::exists(path, ec)) {
    ShowError(fmt::format("Невозможно найти файл отчета!\r\nФайл: {}.", path));
    return false;
  }
  run(path, 0);
  return true;
}

bool TReportList::Print(const TRun& run) {
  if (Rows.empty() || Current < 0 || Current >= static_cast<int>(Rows.size())) return false;
  const TReportRow& row = Rows[static_cast<size_t>(Current)];
  const std::string path = TemplatePath(row);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    ShowError(fmt::format("Невозможно найти файл отчета!\r\nФайл: {}.", path));
    return false;
  }
  // A copies value of 0 or less prints once.
  run(path, std::max(1, row.copies));
  return true;
}

int TReportList::PrintGroup(const TRun& run) {
  int printed = 0;
  for (const TReportRow& row : Rows) {
    if (!row.print) continue;
    const std::string path = TemplatePath(row);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      // Any answer but 1 stops the loop; templates already run stay printed.
      if (AskTwoButtons("Невозможно найти файл отчета!\r\n" + path, "Продолжить", "Остановить", "Вопрос", 1) != 1)
        break;
      continue;
    }
    try {
      run(path, std::max(1, row.copies));
      ++printed;
    } catch (const std::exception& e) {
      if (AskTwoButtons(std::string("Ошибка печати группы отчетов!\r\n") + e.what(), "Продолжить", "Остановить",
                        "Вопрос", 1) != 1)
        break;
    }
  }
  // The count covers only templates whose run returned normally.
  return printed;
}

}  // namespace kvf
