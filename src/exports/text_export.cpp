/*
 * Builds the fixed-width request text for the two text formats in UTF-8 and converts it to
 * Windows-1251 once at the end. The Vorne layout is 148 columns wide, sorts its lines and adds
 * four price columns. TBM is 80 wide and keeps the input order. Each column value comes from a
 * catalog lookup by article and is cut or padded to its width by FieldLeft or FieldRight.
 */
#include "exports/text_export.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

#include "catalog/lookups.h"
#include "core/cp1251.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

// The distributors' files were always written with the decimal comma.
std::string Decimal(std::string text) {
  // Replaces every point, so only numeric text should pass through it: 12.5000 becomes 12,5000.
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

std::string FieldLeft(std::string text, int width) {  // trimmed, spaces after, the first `width` characters
  PadRight(text, width, true);
  return text;
}

std::string FieldRight(std::string text, int width) {  // trimmed, spaces before, the last `width` characters
  PadLeft(text, width, true);
  return text;
}

// Always four decimals: 1234.5 becomes 1234,5000.
std::string Money4(TMoney m) { return Decimal(fmt::format("{:.4f}", m.ToDouble())); }

}  // namespace

std::string TextExportBytes(TExportFormat format, const TExportParams& p, TkvfMatList lines) {
  const bool vorne = format == TExportFormat::Vorne;
  const int width = vorne ? 148 : 80;
  // lines is a copy, so sorting leaves the caller's list unchanged. Articles compare by their
  // Windows-1251 bytes, the order the file is written in, not by UTF-8 bytes.
  if (vorne)
    std::sort(lines.begin(), lines.end(), [](const TkvfMatListItem& a, const TkvfMatListItem& b) {
      return Utf8ToCp1251(a.FArticle) < Utf8ToCp1251(b.FArticle);
    });
  std::string text;
  auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  const std::string indent(20, ' ');
  line(indent + "Шифр фирмы " + p.firmId);
  line(indent + "Фирма " + p.firmName);
  line(indent + "Заявка № " + std::to_string(p.orderNo));
  line(indent + "Название " + p.orderName);
  line(indent + "Дата заявки " + FormatDate(p.date));
  const std::string rule(static_cast<size_t>(width), '-');
  line(rule);
  // Cyrillic letters become one byte each after the final conversion, so the title spacing is
  // counted in letters.
  std::string title = "    Артикул" + std::string(23, ' ') + "Название" + std::string(22, ' ') + "Кол." + "  " + "Ед.изм.";
  title += vorne ? " Цена без скидки" + std::string(6, ' ') + "Скидка" + std::string(7, ' ') + "Цена со скидкой" +
                       std::string(8, ' ') + "Сумма" + std::string(8, ' ')
                 : std::string(3, ' ');
  line(title);
  line(rule);
  for (const TkvfMatListItem& m : lines) {
    // A row is article 16, name 45, quantity 7 and unit 9, which is 77 columns for TBM. Vorne adds
    // 4×17=68 columns of prices, for 145.
    std::string row = FieldLeft(GetProdArticle(m.FArticle, vorne ? 1 : 2, true), 16);
    row += FieldLeft(GetArticleName(m.FArticle, false), 45);
    // Quantity is rounded to a whole number: 2.6 is written as 3.
    row += FieldRight(Decimal(fmt::format("{:.0f}", m.FNumber)), 7);
    row += FieldRight(GetArticleUnit(m.FArticle), 9);
    if (vorne)
      for (TMoney money : {m.FBasePrice, m.FDiscount, m.FPrice, m.FCost}) row += FieldRight(Money4(money), 17);
    line(row);
  }
  line(rule);
  line(std::string(static_cast<size_t>(width), ' '));
  line(std::string(vorne ? 64 : 20, ' ') + "Заявку составил" + std::string(24, '_') + std::string(vorne ? 45 : 21, ' '));
  // Converting once here keeps every piece above in UTF-8, as the catalog lookups and the strings
  // in this file are.
  return Utf8ToCp1251(text);
}

}  // namespace kvf
