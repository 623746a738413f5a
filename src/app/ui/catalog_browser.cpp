/*
 * A modal, read-only browser over the catalog table. keep_ takes hold of the table in the
 * initializer, before the grid, a sort or a search moves it. The grid shows eight columns. The
 * edit above it searches incrementally in the column picked in the combo box. A click on a column
 * title and the context menu's sort both go through SortBy, which also moves the combo to the
 * sorted field. The print button builds a report from the built-in template and hands it to
 * ShowPreview.
 */
#include "app/ui/catalog_browser.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "catalog/pick_logic.h"
#include "storage/table.h"
#include "catalog/ui/grid_view.h"
#include "catalog/ui/pick_dialogs.h"
#include "catalog/ui/table_model.h"
#include "core/cp1251.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/text_utils.h"
#include "core/ui/context_menu.h"
#include "reports/catalog_list_report.h"
#include "reports/ui/preview_window.h"
#include "reports/ui/qt_render.h"

namespace kvf {
TCatalogBrowserForm::TCatalogBrowserForm(TTable& catalog, const QRect& area, QWidget* parent)
    : QDialog(parent), catalog_(catalog), keep_(std::make_unique<TTableStateKeeper>(catalog)) {
  setWindowTitle(Q("Справочник комплектующих"));
  const std::vector<TGridColumn> columns = {{"ID", "Код", 14},
                                            {"Article", "Артикул", 12},
                                            {"Name", "Наименование", 32},
                                            {"Unit", "Ед.", 4},
                                            {"Price", "Цена", 10},
                                            {"CurrencyLookup", "Валюта", 6},
                                            {"PriceGroupLookup", "Ценовая группа", 14},
                                            {"System", "Система", 8}};
  grid_ = new TGridView(catalog, columns, this);
  grid_->onTitleClick = [this](const std::string& field) { SortBy(field); };

  lookup_ = new QLineEdit(this);
  lookup_->setObjectName("LookupEdit");
  lookup_->setPlaceholderText(Q("начало текста; ↓ — к списку"));
  searchField_ = new QComboBox(this);
  searchField_->setObjectName("SearchFieldCombo");
  // Only the columns whose field is not Price and has no "Lookup" in it are searchable: ID,
  // Article, Name, Unit and System, five of the eight. Each item shows the caption and carries the
  // field name as its data.
  for (const TGridColumn& c : columns)
    if (c.field != "Price" && c.field.find("Lookup") == std::string::npos)
      searchField_->addItem(Q(c.caption), Q(c.field));
  // Name is among the searchable fields, so findData finds it and the search starts on the name
  // column.
  searchField_->setCurrentIndex(searchField_->findData(Q("Name")));
  notFound_ = new QLabel(this);
  notFound_->setObjectName("NotFoundLab");
  connect(lookup_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Empty text counts as found, so clearing the edit clears the message. A search error is shown
    // and leaves found as it was: true for empty text, otherwise false, which shows the not-found
    // text.
    bool found = text.isEmpty();
    try {
      found = SearchIncrementally(catalog_, searchField_->currentData().toString().toStdString(), text.toStdString()) ||
              found;
    } catch (const EKvfError& e) {
      ShowError(e.what());
    }
    notFound_->setText(found ? QString() : Q("Не найдено"));
  });
  // Lets eventFilter send the Up and Down keys from the edit to the grid.
  lookup_->installEventFilter(this);
  auto* search = new QHBoxLayout;
  auto* searchLabel = new QLabel(Q("&Поиск:"), this);
  searchLabel->setBuddy(lookup_);
  search->addWidget(searchLabel);
  search->addWidget(lookup_, 1);
  search->addWidget(new QLabel(Q("в столбце"), this));
  search->addWidget(searchField_);
  search->addWidget(notFound_);

  print_ = new QPushButton(Q("Печать"), this);
  print_->setObjectName("PrintBut");
  print_->setToolTip(Q("Печать списка комплектующих"));
  connect(print_, &QPushButton::clicked, this, [this] {
    try {
      TPreparedReport report;
      {
        TWaitGuard wait;
        TCatalogListHost host(catalog_);
        const TQtMeasurer measurer;
        report = BuildReport(CatalogListTemplate(), host, measurer, Now());
      }
      TReportPreviewDlg preview(report, "Справочник комплектующих", {}, this);
      ShowPreview(preview);
    } catch (const EKvfError& e) {
      ShowError(e.what());
    }
  });
  // A default that can be replaced; it is assigned before any click can reach the handler above.
  ShowPreview = [](TReportPreviewDlg& dlg) { dlg.exec(); };
  auto* close = new QPushButton(Q("Закрыть"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The window's commands, also on the right mouse button.
  auto* find = new QAction(Q("Найти..."), this);
  find->setObjectName("FindItem");
  find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(find, &QAction::triggered, this, [this] {
    lookup_->setFocus();
    lookup_->selectAll();
  });
  addAction(find);
  auto* sort = new QAction(Q("Сортировать по этому столбцу"), this);
  sort->setObjectName("SortItem");
  connect(sort, &QAction::triggered, this, [this] {
    // Sorts by the current cell's column, or by the first column (ID) when there is no current
    // cell.
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
    SortBy(grid_->Model().FieldAt(column));
  });
  auto* printAction = new QAction(Q("Печать..."), this);
  printAction->setObjectName("PrintItem");
  connect(printAction, &QAction::triggered, print_, &QPushButton::click);
  // Refers to the actions by their object names, so those names must stay as set above.
  InstallContextMenu(grid_, this, {"FindItem", "SortItem", "", "PrintItem"});

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(print_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  // The window takes the area less 50 pixels on each side: an area of 1000×800 at (0,0) gives
  // 900×700 at (50,50). An area 200 pixels or smaller in either direction leaves the dialog at its
  // default size.
  if (area.width() > 200 && area.height() > 200) setGeometry(area.adjusted(50, 50, -50, -50));
  lookup_->setFocus();
}

TCatalogBrowserForm::~TCatalogBrowserForm() = default;

// Returns false before touching the combo when sorting throws. On success the combo follows the
// field only when that field is searchable: sorting by Price leaves the combo where it was.
bool TCatalogBrowserForm::SortBy(const std::string& field) {
  try {
    SortByField(catalog_, field);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  const int index = searchField_->findData(Q(field));
  if (index >= 0) searchField_->setCurrentIndex(index);
  ShowOrderingMarks(*grid_, catalog_);
  return true;
}

// Up and Down in the edit are consumed and move focus to the grid; every other key goes on to the
// base handling.
bool TCatalogBrowserForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lookup_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      grid_->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kvf
