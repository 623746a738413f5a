/*
 * Builds the preview dialog: a tool bar of actions with a page spin box and a zoom combo, above a
 * scroll area that holds one TPreviewPage. Each page move or zoom change goes to
 * TReportPreviewModel first, and then Refresh reads the model back. Refresh picks the page and
 * works out pixels per millimetre from the viewport and the screen's DPI, then brings the spin
 * box, the label, the enabled actions and the combo in line. While Refresh runs, refreshing_ is
 * set, so the spin box's signal and the viewport's resize filter do not call it again. Printing
 * and PDF hand the prepared report to PrintPreparedReport or WritePdf, and an EKvfError is shown
 * in a message.
 */
#include "reports/ui/preview_window.h"

#include <QDir>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/ui/qt_text.h"
#include "core/ui/help_window.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/recent_folders.h"
#include "core/text_utils.h"
#include "reports/ui/qt_render.h"
#include "reports/ui/report_print.h"

namespace kvf {

// One page painted at the zoom in view, white on the grey of the scroll area.
class TPreviewPage : public QWidget {
 public:
  // paintEvent fills the whole rect white, so Qt need not clear the background first.
  explicit TPreviewPage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  // The page is not owned: it points into the dialog's report, which the caller must keep alive. A
  // null page keeps the old size and paints only white.
  void Show(const TPreparedPage* page, double dotsPerMm) {
    page_ = page;
    dotsPerMm_ = dotsPerMm;
    // The size is in millimetres times pixels, rounded up so the last column fits: 210 mm at 4
    // pixels per mm gives 840 pixels.
    if (page_) setFixedSize(static_cast<int>(std::ceil(page_->width * dotsPerMm)), static_cast<int>(std::ceil(page_->height * dotsPerMm)));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!page_) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PaintPreparedPage(p, *page_, dotsPerMm_);
  }

 private:
  const TPreparedPage* page_ = nullptr;
  double dotsPerMm_ = 1;
};

TReportPreviewDlg::TReportPreviewDlg(const TPreparedReport& report, const std::string& title,
                                     const std::string& printerName, QWidget* parent)
    : QDialog(parent), report_(report), title_(title), printerName_(printerName),
      model_(static_cast<int>(report.pages.size())) {
  SetHelpTopic(this, "printing");
  setObjectName("ReportPreview");
  setWindowTitle(QString::fromUtf8("Предварительный просмотр") + (title.empty() ? QString() : " — " + Q(title)));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  auto* bar = new QToolBar(this);
  bar->setObjectName("PreviewBar");
  AddAction("Print", QString::fromUtf8("&Печать..."), QKeySequence::Print, &TReportPreviewDlg::PrintReport);
  AddAction("SavePdf", QString::fromUtf8("&Сохранить PDF..."), QKeySequence::Save, &TReportPreviewDlg::SavePdfAs);
  bar->addAction(actions_["Print"]);
  bar->addAction(actions_["SavePdf"]);
  bar->addSeparator();
  AddAction("First", QString::fromUtf8("|◀"), QKeySequence(Qt::CTRL | Qt::Key_Home), &TReportPreviewDlg::First);
  AddAction("Prior", QString::fromUtf8("◀"), QKeySequence(Qt::Key_PageUp), &TReportPreviewDlg::Prior);
  actions_["First"]->setToolTip(QString::fromUtf8("Первая страница (Ctrl+Home)"));
  actions_["Prior"]->setToolTip(QString::fromUtf8("Предыдущая страница (PgUp)"));
  bar->addAction(actions_["First"]);
  bar->addAction(actions_["Prior"]);
  auto* pageLabel = new QLabel(QString::fromUtf8(" Страница "), bar);
  bar->addWidget(pageLabel);
  pageEdit_ = new QSpinBox(bar);
  pageEdit_->setObjectName("PageEdit");
  // At least 1, so an empty report still gives a valid range of 1 to 1.
  pageEdit_->setRange(1, std::max(1, model_.PageCount()));
  pageEdit_->setAccelerated(true);
  bar->addWidget(pageEdit_);
  pageOf_ = new QLabel(bar);
  bar->addWidget(pageOf_);
  AddAction("Next", QString::fromUtf8("▶"), QKeySequence(Qt::Key_PageDown), &TReportPreviewDlg::Next);
  AddAction("Last", QString::fromUtf8("▶|"), QKeySequence(Qt::CTRL | Qt::Key_End), &TReportPreviewDlg::Last);
  actions_["Next"]->setToolTip(QString::fromUtf8("Следующая страница (PgDn)"));
  actions_["Last"]->setToolTip(QString::fromUtf8("Последняя страница (Ctrl+End)"));
  bar->addAction(actions_["Next"]);
  bar->addAction(actions_["Last"]);
  bar->addSeparator();
  AddAction("ZoomOut", QString::fromUtf8("−"), QKeySequence::ZoomOut, &TReportPreviewDlg::ZoomOut);
  AddAction("ZoomIn", QString::fromUtf8("+"), QKeySequence::ZoomIn, &TReportPreviewDlg::ZoomIn);
  actions_["ZoomOut"]->setToolTip(QString::fromUtf8("Уменьшить (Ctrl+-)"));
  actions_["ZoomIn"]->setToolTip(QString::fromUtf8("Увеличить (Ctrl++)"));
  bar->addAction(actions_["ZoomOut"]);
  zoom_ = new QComboBox(bar);
  zoom_->setObjectName("ZoomCombo");
  // Each step item holds its percent as data. The fitted modes use -1 and -2; Refresh finds them
  // with findData and ZoomChosen reads them back.
  for (int step : TReportPreviewModel::Steps()) zoom_->addItem(QString("%1 %").arg(step), step);
  zoom_->addItem(QString::fromUtf8("По ширине"), -1);
  zoom_->addItem(QString::fromUtf8("Страница целиком"), -2);
  bar->addWidget(zoom_);
  bar->addAction(actions_["ZoomIn"]);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("PageScroll");
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  page_ = new TPreviewPage(scroll_);
  scroll_->setWidget(page_);
  // The page sets its own fixed size, and the scroll bars appear once it is larger than the
  // viewport.
  scroll_->setWidgetResizable(false);
  // The viewport's resizes reach eventFilter, which refits the fitted zooms.
  scroll_->viewport()->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(scroll_, 1);
  resize(1000, 720);

  // The spin box counts from 1 and the model from 0. Refresh's setValue also emits this signal,
  // hence the refreshing_ check.
  connect(pageEdit_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
    if (refreshing_) return;
    model_.GoTo(v - 1);
    Refresh();
  });
  // activated fires only on a user's choice, so Refresh's setCurrentIndex does not call ZoomChosen
  // again.
  connect(zoom_, qOverload<int>(&QComboBox::activated), this, &TReportPreviewDlg::ZoomChosen);
  // This first pass runs before the layout has sized the viewport; a fitted zoom is redone when
  // the resize arrives.
  Refresh();
}

TReportPreviewDlg::~TReportPreviewDlg() = default;

void TReportPreviewDlg::AddAction(const std::string& name, const QString& text, const QKeySequence& key,
                                  void (TReportPreviewDlg::*slot)()) {
  auto* a = new QAction(text, this);
  a->setObjectName(Q(name));
  a->setShortcut(key);
  // The action is added to the dialog with a window context, so its key works wherever the focus
  // is in the dialog.
  a->setShortcutContext(Qt::WindowShortcut);
  addAction(a);
  connect(a, &QAction::triggered, this, slot);
  actions_[name] = a;
}

// An unknown name gives nullptr.
QAction* TReportPreviewDlg::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TReportPreviewDlg::Refresh() {
  refreshing_ = true;
  // There is no page when the report has none; Print and SavePdf are then disabled below.
  const TPreparedPage* page = report_.pages.empty() ? nullptr : &report_.pages[static_cast<size_t>(model_.Page())];
  // Screen pixels per millimetre at 100 %: 96 dpi / 25.4 is about 3.78.
  const double screen = logicalDpiX() / 25.4;
  const QSize view = scroll_->viewport()->size();
  double dots = screen;
  if (page) {
    dots = model_.DotsPerMm(page->width, page->height, view.width(), view.height(), screen);
    // In the fitted modes, the model is given the percent the fit came to, so it holds the zoom
    // actually shown.
    if (model_.Mode() != TZoomMode::Percent) model_.RememberShown(model_.ShownPercent(page->width, page->height, view.width(), view.height(), screen));
  }
  page_->Show(page, dots);
  pageEdit_->setValue(model_.Page() + 1);
  pageOf_->setText(Q(" " + model_.PageLabel() + " "));
  actions_["First"]->setEnabled(model_.CanPrior());
  actions_["Prior"]->setEnabled(model_.CanPrior());
  actions_["Next"]->setEnabled(model_.CanNext());
  actions_["Last"]->setEnabled(model_.CanNext());
  actions_["Print"]->setEnabled(page != nullptr);
  actions_["SavePdf"]->setEnabled(page != nullptr);
  // The item to show: the marker for a fitted mode, or else the current percent.
  const int index = model_.Mode() == TZoomMode::PageWidth   ? zoom_->findData(-1)
                    : model_.Mode() == TZoomMode::WholePage ? zoom_->findData(-2)
                                                             : zoom_->findData(model_.Percent());
  if (index >= 0) {
    zoom_->setCurrentIndex(index);
  } else {
    zoom_->setEditable(false);
    zoom_->setCurrentIndex(-1);
    zoom_->setPlaceholderText(QString("%1 %").arg(model_.Percent()));
  }
  refreshing_ = false;
}

// The fitted zooms follow the view's size (known only once the layout has
// placed the scroll area).
bool TReportPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
  // In Percent mode a resize changes nothing; refreshing_ guards against the resize caused by
  // Refresh's own setFixedSize.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && model_.Mode() != TZoomMode::Percent &&
      !refreshing_)
    Refresh();
  return QDialog::eventFilter(watched, event);
}

void TReportPreviewDlg::First() {
  model_.First();
  Refresh();
}
void TReportPreviewDlg::Prior() {
  model_.Prior();
  Refresh();
}
void TReportPreviewDlg::Next() {
  model_.Next();
  Refresh();
}
void TReportPreviewDlg::Last() {
  model_.Last();
  Refresh();
}
void TReportPreviewDlg::ZoomIn() {
  model_.ZoomIn();
  Refresh();
}
void TReportPreviewDlg::ZoomOut() {
  model_.ZoomOut();
  Refresh();
}
void TReportPreviewDlg::ZoomChosen(int index) {
  // -1 and -2 are the fitted-mode items; any other value is a step percent.
  const int data = zoom_->itemData(index).toInt();
  if (data == -1) model_.SetMode(TZoomMode::PageWidth);
  else if (data == -2) model_.SetMode(TZoomMode::WholePage);
  else model_.SetPercent(data);
  Refresh();
}

void TReportPreviewDlg::PrintReport() {
  // The dialog opens on printerName_ when one was given, and it also offers printing to a file.
  QPrinter printer(QPrinter::HighResolution);
  if (!printerName_.empty()) printer.setPrinterName(Q(printerName_));
  QPrintDialog dlg(&printer, this);
  dlg.setWindowTitle(QString::fromUtf8("Печать"));
  dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dlg.exec() != QDialog::Accepted) return;
  try {
    // The number of copies chosen in the dialog goes to PrintPreparedReport.
    PrintPreparedReport(report_, printer, printer.copyCount(), title_);
  } catch (const EKvfError& e) {
    ShowError(e.what());
  }
}

bool TReportPreviewDlg::SavePdf(const std::string& file) {
  try {
    WritePdf(report_, file, title_);
    return true;
  } catch (const EKvfError& e) {
    ShowError(e.what());
    return false;
  }
}

void TReportPreviewDlg::SavePdfAs() {
  // SafeFileName edits the title in place to give the proposed name, placed in the start folder
  // for PDFs, with the home folder given as a fallback.
  std::string name = title_;
  SafeFileName(name);
  const QString file = QFileDialog::getSaveFileName(
      this, QString::fromUtf8("Сохранить PDF"),
      QDir(Q(StartFolder(TFileKind::Pdf, QDir::homePath().toStdString()))).filePath(Q(name) + ".pdf"),
      QString::fromUtf8("Файлы PDF (*.pdf)"));
  if (file.isEmpty()) return;
  // The folder is remembered as soon as it is chosen, even if the write then fails.
  RememberFolder(TFileKind::Pdf, file.toStdString());
  SavePdf(file.toStdString());
}

}  // namespace kvf
