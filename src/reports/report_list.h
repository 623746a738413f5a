#pragma once
// The print dialog's logic without a window: the report templates of the
// document's group from Report.db, the user's edits of "print" and "copies"
// (kept only while the list lives, never written back), and the runs —
// preview or print one template, print every marked one — with their
// messages and questions.
#include <functional>
#include <string>
#include <vector>

namespace kvf {

inline constexpr int kOrderReportGroup = 11;
inline constexpr int kSelectionReportGroup = 12;

struct TReportRow {
  std::string name, fileName;
  bool print = false;  // Default = 1
  int copies = 1;
};

class TReportList {
 public:
  // Adds a template to the report database of DM() (a row of the same name
  // and group is replaced). `use` false keeps it for "Показать все" only.
  static void AddTemplate(const TReportRow& row, int group, bool use);

  // The query's lines for a group, with or without "Показать все".
  static std::vector<std::string> QueryLines(int group, bool showAll);

  // Reads the rows of the group from the report database of DM() (under the
  // wait cursor). Raises EKvfError when the query cannot run.
  void Load(int group, bool showAll);
  std::vector<TReportRow> Rows;
  int Current = 0;

  // "%name" lies in the report folder, any other name is a full path.
  std::string TemplatePath(const TReportRow& row) const;
  std::string ReportDir;

  // One template run: build the report from the file and preview it (copies 0)
  // or print it with that many copies. Errors it raises go to the caller.
  using TRun = std::function<void(const std::string& templatePath, int copies)>;

  // The current row previewed or printed; a missing file is reported
  // ("Невозможно найти файл отчета!..."). False when nothing ran.
  bool Preview(const TRun& run);
  bool Print(const TRun& run);
  // Every marked row printed in list order with its copies; a missing file or
  // a failing run asks "Продолжить" / "Остановить". Returns the number printed;
  // the current row stays.
  int PrintGroup(const TRun& run);
};

}  // namespace kvf
