/*
 * Supplies the catalog list report: a fixed template embedded as XML text, and a host that feeds
 * the builder the rows of a table's current view. While walking the Rows band over the Catalog
 * dataset, the builder calls Eof and GetVariable on the host. Both read the row position row_, so
 * each variable lookup answers for the row the builder is currently on.
 */
#include "reports/catalog_list_report.h"

#include "storage/table.h"

namespace kvf {

// Landscape page, 297 by 210. The eight column widths add up to 42+38+97+10+20+14+36+20 = 277, the
// title's width, so header cells and row cells share the same x edges. Only the first three row
// cells stretch with their text; stretchToBand grows the others to the row's height so the frames
// stay even.
TReportTemplate CatalogListTemplate() {
  // [TOTALPAGES#] stands alone in its brackets in the page footer, so the report is built once and
  // the sink fills in the count. COUNT(Rows) in the summary counts the rows the Rows band printed
  // over the whole report.
  static const char* const kText = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" title="Справочник комплектующих">
  <page width="297" height="210" />
  <band kind="ReportTitle" height="10">
    <text x="0" y="0" w="277" h="8" size="13" bold="true" align="center">Справочник комплектующих</text>
  </band>
  <band kind="MasterHeader" height="6" repeatOnEveryPage="true">
    <text x="0" y="0" w="42" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Код</text>
    <text x="42" y="0" w="38" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Артикул</text>
    <text x="80" y="0" w="97" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Наименование</text>
    <text x="177" y="0" w="10" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Ед.</text>
    <text x="187" y="0" w="20" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Цена</text>
    <text x="207" y="0" w="14" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Валюта</text>
    <text x="221" y="0" w="36" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Ценовая группа</text>
    <text x="257" y="0" w="20" h="6" size="7" bold="true" align="center" valign="center" frame="ltrb" fill="#E8E8E8">Система</text>
  </band>
  <band kind="MasterData" name="Rows" dataset="Catalog" height="4.5" stretch="true">
    <text x="0" y="0" w="42" h="4.5" size="7" frame="ltrb" stretch="true" stretchToBand="true">[ID]</text>
    <text x="42" y="0" w="38" h="4.5" size="7" frame="ltrb" stretch="true" stretchToBand="true">[Article]</text>
    <text x="80" y="0" w="97" h="4.5" size="7" frame="ltrb" stretch="true" stretchToBand="true">[Name]</text>
    <text x="177" y="0" w="10" h="4.5" size="7" align="center" frame="ltrb" stretchToBand="true">[Unit]</text>
    <text x="187" y="0" w="20" h="4.5" size="7" align="right" frame="ltrb" stretchToBand="true">[Price #N#,##0.00]</text>
    <text x="207" y="0" w="14" h="4.5" size="7" align="center" frame="ltrb" stretchToBand="true">[CurrencyLookup]</text>
    <text x="221" y="0" w="36" h="4.5" size="7" frame="ltrb" stretchToBand="true">[PriceGroupLookup]</text>
    <text x="257" y="0" w="20" h="4.5" size="7" frame="ltrb" stretchToBand="true">[System]</text>
  </band>
  <band kind="ReportSummary" height="7">
    <text x="0" y="2" w="277" h="5" size="8">Всего комплектующих: [COUNT(Rows)]</text>
  </band>
  <band kind="PageFooter" height="5">
    <text x="0" y="1" w="120" h="4" size="7" color="#555555">Напечатано [DATE #Ddd.mm.yyyy] [TIME #Dhh:nn]</text>
    <text x="237" y="1" w="40" h="4" size="7" align="right">Стр. [PAGE#] из [TOTALPAGES#]</text>
  </band>
</report>
)";
  // Parsed anew on each call, so each caller gets its own template.
  return ParseTemplate(kText, "справочник комплектующих");
}

// An empty view makes Eof true from the start, so the Rows band prints no row.
bool TCatalogListHost::Eof(const std::string&) { return row_ >= table_.ViewCount(); }

bool TCatalogListHost::GetVariable(const std::string& name, TExprValue& value) {
  // Returning false tells the builder that the host has no such name.
  if (!table_.HasField(name)) return false;
  const TFieldValue v = table_.ValueAt(row_, name);
  // Integers become doubles, so numeric fields format with a #N pattern. Any other value is passed
  // on as its string.
  if (const auto* i = std::get_if<int64_t>(&v)) value = static_cast<double>(*i);
  else if (const auto* d = std::get_if<double>(&v)) value = *d;
  else value = ValueAsString(v);
  return true;
}

}  // namespace kvf
