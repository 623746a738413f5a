/*
 * Prints a prepared report through one QPainter on the given printer, setting each page's paper
 * from that page's own millimetre size before the page starts. Copies are clamped to 1..999. When
 * the printer can make copies itself, the count goes to it uncollated and each page is painted
 * once; otherwise each page is painted `copies` times in a row. No pages, a painter that will not
 * start and a painter that will not end each raise EKvfError.
 */
#include "reports/ui/report_print.h"

#include <QPageLayout>
#include <QPainter>
#include <algorithm>
#include <fmt/format.h>

#include "core/error.h"
#include "reports/ui/qt_render.h"

namespace kvf {
namespace {

// The orientation comes from the page's proportions, while the size is always given short side
// first. For example, 297×210 gives a 210×297 page size with Landscape.
QPageLayout LayoutOf(const TPreparedPage& p) {
  const bool landscape = p.width > p.height;
  const QSizeF portrait(std::min(p.width, p.height), std::max(p.width, p.height));
  return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void PrintPreparedReport(const TPreparedReport& report, QPrinter& printer, int copies, const std::string& title) {
  if (report.pages.empty()) throw EKvfError("В отчете нет страниц");
  copies = std::clamp(copies, 1, 999);
  printer.setDocName(QString::fromStdString(title));
  printer.setFullPage(true);  // the pages carry their own margins
  printer.setPageLayout(LayoutOf(report.pages.front()));
  // How many times this loop paints each page itself: 1 when the printer makes the copies,
  // otherwise all of them.
  int repeat = copies;
  if (printer.supportsMultipleCopies()) {  // the printer makes the copies itself
    printer.setCopyCount(copies);
    printer.setCollateCopies(false);
    repeat = 1;
  }
  QPainter painter;
  if (!painter.begin(&printer))
    throw EKvfError(fmt::format("Не удается начать печать на принтере {}", printer.printerName().toStdString()));
  bool first = true;
  for (const TPreparedPage& page : report.pages)
    for (int c = 0; c < repeat; ++c) {
      // The first page's layout was set before begin(). Every later page, and every repeat of it,
      // sets its layout before newPage() so that it starts on paper of its own size.
      if (!first) {
        printer.setPageLayout(LayoutOf(page));
        printer.newPage();
      }
      first = false;
      // Printer dots per millimetre are the scale: at 600 dpi this is about 23.6.
      PaintPreparedPage(painter, page, printer.resolution() / 25.4);
    }
  if (!painter.end()) throw EKvfError("Печать не завершена");
}

}  // namespace kvf
