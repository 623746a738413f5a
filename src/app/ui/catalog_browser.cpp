#include "app/ui/catalog_browser.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalog/ui/grid_view.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/prompts.h"
#include "reports/catalog_list_report.h"
#include "reports/ui/preview_window.h"
#include "reports/ui/qt_render.h"

namespace kvf {

TCatalogBrowserForm::TCatalogBrowserForm(TTable& catalog, const QRect& area, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Справочник комплектующих"));
  grid_ = new TGridView(catalog,
                        {{"ID", "Код", 14},
                         {"Article", "Артикул", 12},
                         {"Name", "Наименование", 32},
                         {"Unit", "Ед.", 4},
                         {"Price", "Цена", 10},
                         {"CurrencyLookup", "Валюта", 6},
                         {"PriceGroupLookup", "Ценовая группа", 14},
                         {"System", "Система", 8}},
                        this);
  print_ = new QPushButton(QString::fromUtf8("Печать"), this);
  print_->setObjectName("PrintBut");
  print_->setToolTip(QString::fromUtf8("Печать списка комплектующих"));
  connect(print_, &QPushButton::clicked, this, [this, &catalog] {
    try {
      TPreparedReport report;
      {
        TWaitGuard wait;
        TCatalogListHost host(catalog);
        const TQtMeasurer measurer;
        report = BuildReport(CatalogListTemplate(), host, measurer, Now());
      }
      TReportPreviewDlg preview(report, "Справочник комплектующих", {}, this);
      ShowPreview(preview);
    } catch (const EKvfError& e) {
      ShowError(e.what());
    }
  });
  ShowPreview = [](TReportPreviewDlg& dlg) { dlg.exec(); };
  auto* close = new QPushButton(QString::fromUtf8("Закрыть"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(print_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  if (area.width() > 200 && area.height() > 200) setGeometry(area.adjusted(50, 50, -50, -50));
}

}  // namespace kvf
