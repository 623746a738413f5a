/*
 * Runs the print dialog that lists the report templates of an order or a selection, lets the user
 * tick reports and set copies, and previews, prints or writes them to PDF. FillGrid fills the grid
 * from TReportList, and TakeGrid copies the edits back before every action. TReportList picks
 * which rows run and calls Run with a template path and a copy count, zero meaning preview. Run
 * loads the template, builds the report with the shared binding, then previews it, writes it
 * through WritePdf, or prints it on a printer from MakePrinter. These function members, AskPdfFile
 * and ShowPreview are set to interactive defaults here and can be replaced.
 */
#include "reports/ui/report_list_dlg.h"

#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/recent_folders.h"
#include "engine/order.h"
#include "orders/selection.h"
#include "reports/template.h"
#include "reports/ui/preview_window.h"
#include "reports/ui/qt_render.h"
#include "reports/ui/report_print.h"
#include "reports/ui/report_run.h"

namespace kvf {
namespace {


// Column indices of the grid, in display order.
enum TColumn { ColPrint, ColCopies, ColName };

}  // namespace

// An entry added after the real printers; Run compares the combo's text with it to choose PDF
// output.
QString TReportListDlg::PdfFileEntry() { return QString::fromUtf8("Файл PDF..."); }

// A non-null order selects the order report group; otherwise the selection group is used.
TReportListDlg::TReportListDlg(TkvfOrder* order, TkvfOrderSelection* selection, QWidget* parent)
    : QDialog(parent), order_(order), selection_(selection),
      group_(order ? kOrderReportGroup : kSelectionReportGroup) {
  setObjectName("ReportListDlg");
  SetHelpTopic(this, "printing");
  setWindowTitle(QString::fromUtf8("Печать"));
  list_.ReportDir = Config().ReportDir;

  auto* printerLabel = new QLabel(QString::fromUtf8("&Принтер"), this);
  printerLabel->setObjectName("Label1");
  printers_ = new QComboBox(this);
  printers_->setObjectName("PrinterCombo");
  printers_->addItems(QPrinterInfo::availablePrinterNames());
  printers_->addItem(PdfFileEntry());
  const int def = printers_->findText(QPrinterInfo::defaultPrinterName());
  // Falls back to the first entry when the default printer is not listed; with no printers
  // installed, that is the PDF entry.
  printers_->setCurrentIndex(def >= 0 ? def : 0);
  printerLabel->setBuddy(printers_);

  grid_ = new QTableWidget(0, 3, this);
  grid_->setObjectName("Grid");
  grid_->setHorizontalHeaderLabels({QString::fromUtf8("Печать"), QString::fromUtf8("Копий"), QString::fromUtf8("Документ")});
  grid_->setAlternatingRowColors(true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(ColPrint, QHeaderView::ResizeToContents);
  grid_->horizontalHeader()->setSectionResizeMode(ColCopies, QHeaderView::ResizeToContents);
  grid_->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Only a double-click on the name column previews that row; the other columns keep their editing
  // behaviour.
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (column == ColName) {
      list_.Current = row;
      Preview();
    }
  });

  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    return b;
  };
  QPushButton* preview = button("PreviewBut", QString::fromUtf8("Просмотр"));
  preview->setDefault(true);
  QPushButton* print = button("PrintBut", QString::fromUtf8("Печать"));
  QPushButton* group = button("PrintGroupBut", QString::fromUtf8("Печать группы"));
  QPushButton* options = button("OptionsBut", QString::fromUtf8("Настройка..."));
  options->setEnabled(false);
  QPushButton* cancel = button("CancelBut", QString::fromUtf8("Отмена"));
  showAll_ = new QCheckBox(QString::fromUtf8("Показать &все"), this);
  showAll_->setObjectName("ShowAllCheck");

  auto* top = new QHBoxLayout;
  top->addWidget(printerLabel);
  top->addWidget(printers_, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {preview, print, group, options}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(showAll_);
  buttons->addWidget(cancel);
  auto* middle = new QHBoxLayout;
  middle->addWidget(grid_, 1);
  middle->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  resize(560, 320);
  setSizeGripEnabled(false);

  connect(preview, &QPushButton::clicked, this, &TReportListDlg::Preview);
  connect(print, &QPushButton::clicked, this, &TReportListDlg::Print);
  connect(group, &QPushButton::clicked, this, &TReportListDlg::PrintGroup);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(showAll_, &QCheckBox::toggled, this, [this] { Rebuild(); });
  setTabOrder(printers_, grid_);
  setTabOrder(grid_, preview);
  setTabOrder(preview, print);
  setTabOrder(print, group);
  setTabOrder(group, showAll_);
  setTabOrder(showAll_, cancel);

  // The default printer is high-resolution and chosen by name; it ignores the title argument.
  MakePrinter = [](const QString& name, const std::string&) -> std::unique_ptr<QPrinter> {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(name);
    return printer;
  };
  // Opens in the remembered PDF folder, or home, proposing the title plus ".pdf". It returns an
  // empty string on cancel and remembers the folder only when a file is chosen.
  AskPdfFile = [this](const std::string& title) -> std::string {
    const QString file = QFileDialog::getSaveFileName(
        this, QString::fromUtf8("Печать в файл PDF"),
        QDir(Q(StartFolder(TFileKind::Pdf, QDir::homePath().toStdString()))).filePath(Q(title) + ".pdf"),
        QString::fromUtf8("Файлы PDF (*.pdf)"));
    if (!file.isEmpty()) RememberFolder(TFileKind::Pdf, file.toStdString());
    return file.toStdString();
  };
  // The default shows the preview modally; it can be replaced so previews are not blocking.
  ShowPreview = [](TReportPreviewDlg& dlg) { dlg.exec(); };
}

TReportListDlg::~TReportListDlg() { binding_.ResetBinding(); }

void TReportListDlg::Execute(TkvfOrder* order, TkvfOrderSelection* selection, QWidget* parent) {
  TReportListDlg dlg(order, selection, parent);
  // When the list cannot be loaded, Rebuild has already shown the error and the dialog is never
  // opened.
  if (!dlg.Rebuild()) return;
  dlg.exec();
}  // the grid's edits go with the dialog; Report.db is never written

QPushButton* TReportListDlg::Button(const char* name) const { return findChild<QPushButton*>(name); }

// On failure the rows are cleared and the grid emptied, so no stale rows stay selectable.
bool TReportListDlg::Rebuild() {
  try {
    list_.Load(group_, showAll_->isChecked());
  } catch (const EKvfError& e) {
    ShowErrorFor("Не удается прочитать список отчетов", e.what());
    list_.Rows.clear();
    FillGrid();
    return false;
  }
  FillGrid();
  return true;
}

void TReportListDlg::FillGrid() {
  // setRowCount drops surplus rows, and every cell is replaced with a fresh item, so checks and
  // copies reflect the reloaded list.
  grid_->setRowCount(static_cast<int>(list_.Rows.size()));
  for (int r = 0; r < static_cast<int>(list_.Rows.size()); ++r) {
    const TReportRow& row = list_.Rows[static_cast<size_t>(r)];
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    check->setCheckState(row.print ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(r, ColPrint, check);
    auto* copies = new QTableWidgetItem;
    // Stored under EditRole as an int, so the cell is edited as a number.
    copies->setData(Qt::EditRole, row.copies);
    copies->setFlags(Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(r, ColCopies, copies);
    auto* name = new QTableWidgetItem(Q(row.name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    name->setToolTip(Q(list_.TemplatePath(row)));
    grid_->setItem(r, ColName, name);
  }
  if (!list_.Rows.empty()) grid_->setCurrentCell(0, ColName);
}

// Rows beyond either the grid or the list are skipped. An empty or zero copies cell becomes 1, and
// no current row becomes row 0.
void TReportListDlg::TakeGrid() {
  for (int r = 0; r < grid_->rowCount() && r < static_cast<int>(list_.Rows.size()); ++r) {
    TReportRow& row = list_.Rows[static_cast<size_t>(r)];
    row.print = grid_->item(r, ColPrint)->checkState() == Qt::Checked;
    row.copies = std::max(1, grid_->item(r, ColCopies)->data(Qt::EditRole).toInt());
  }
  list_.Current = std::max(0, grid_->currentRow());
}

void TReportListDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  grid_->setFocus();
}

// A copies value of 0 means preview. The build runs under a wait cursor guard, and warnings are
// shown before any output.
void TReportListDlg::Run(const std::string& path, int copies) {
  TReportTemplate tpl;
  try {
    tpl = LoadTemplate(path);
  } catch (const EKvfError& e) {
    ShowErrorFor("Ошибка подготовки отчета", e.what());
    return;  // nothing to print from a template that could not be read
  }
  TPreparedReport report;
  {
    TWaitGuard wait;
    report = BuildBoundReport(binding_, order_, selection_, tpl);
  }
  ShowReportWarnings(report.warnings);
  // The document's number goes with the title: the preview's caption, the print job, the proposed PDF name.
  const std::string title = DocumentReportTitle(
      tpl.title.empty() ? std::filesystem::path(path).stem().string() : tpl.title,
      order_ ? order_->FOrderNo : selection_ ? selection_->FSelectionNo : std::string());
  if (copies == 0) {
    // With the PDF entry selected, the preview gets an empty printer name instead of the entry's
    // caption.
    TReportPreviewDlg preview(report, title, printers_->currentText() == PdfFileEntry() ? std::string() : printers_->currentText().toStdString(), this);
    ShowPreview(preview);
    return;
  }
  if (printers_->currentText() == PdfFileEntry()) {  // the same writer as kvf's PDF files
    const std::string file = AskPdfFile(title);
    // A cancelled file dialog gives an empty name, and nothing is written.
    if (!file.empty()) WritePdf(report, file, title, copies);
    return;
  }
  std::unique_ptr<QPrinter> printer = MakePrinter(printers_->currentText(), title);
  // A replaced MakePrinter may return null to skip this report.
  if (!printer) return;
  PrintPreparedReport(report, *printer, copies, title);
}

void TReportListDlg::Preview() { RunCurrent(false); }
void TReportListDlg::Print() { RunCurrent(true); }

// TReportList decides which rows run; an error it raises is shown here and stops the action.
void TReportListDlg::RunCurrent(bool print) {
  TakeGrid();
  const TReportList::TRun run = [this](const std::string& path, int copies) { Run(path, copies); };
  try {
    print ? list_.Print(run) : list_.Preview(run);
  } catch (const EKvfError& e) {
    ShowError(e.what());
  }
}

void TReportListDlg::PrintGroup() {
  TakeGrid();
  const int current = grid_->currentRow();
  // Updates are paused while the group prints, and the current row is restored afterwards, because
  // each report's run may take focus or reselect.
  grid_->setUpdatesEnabled(false);
  list_.PrintGroup([this](const std::string& path, int copies) { Run(path, copies); });  // asks at each failure
  grid_->setUpdatesEnabled(true);
  if (current >= 0) grid_->setCurrentCell(current, ColName);
}

}  // namespace kvf
