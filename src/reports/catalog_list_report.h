#pragma once
// The catalog browser's article list, printed through a template built into
// the program: the rows of the table's view as the browser shows them.
#include "reports/builder.h"
#include "reports/template.h"

namespace kvf {

class TTable;

// Columns: code, article, name, unit, price, currency, price group, system.
TReportTemplate CatalogListTemplate();

// The dataset "Catalog" over the rows of the table's current view (read by
// position: the table's cursor does not move); a variable is a field of the row.
class TCatalogListHost : public TReportHost {
 public:
  explicit TCatalogListHost(TTable& table) : table_(table) {}
  void First(const std::string&) override { row_ = 0; }
  void Next(const std::string&) override { ++row_; }
  bool Eof(const std::string&) override;
  bool GetVariable(const std::string& name, TExprValue& value) override;
  bool CallFunction(const std::string&, const std::vector<TExprArg>&, TExprValue&) override { return false; }

 private:
  TTable& table_;
  int row_ = 0;
};

}  // namespace kvf
