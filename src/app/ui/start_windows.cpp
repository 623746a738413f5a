/*
 * Provides the two windows shown during start-up. One is a modal chooser for the configuration
 * name. It can show, under the combo box, a line computed for the selected name. The other is a
 * frameless splash. It shows a status text and a progress bar, and both repaint synchronously so
 * updates appear while start-up work keeps the event loop busy.
 */
#include "app/ui/start_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "app/ui/version.h"
#include "core/ui/dialog_buttons.h"

namespace kvf {

TConfigListDlg::TConfigListDlg(const std::vector<std::string>& names, int selected,
                               std::function<std::string(const std::string&)> where, QWidget* parent)
    : QDialog(parent), combo_(new QComboBox(this)) {
  setWindowTitle(QString::fromUtf8("Конфигурация"));
  combo_->setObjectName("ConfigCombo");
  combo_->setMaxVisibleItems(15);
  for (const std::string& name : names) combo_->addItem(QString::fromStdString(name));
  combo_->setCurrentIndex(selected);
  combo_->setMinimumContentsLength(24);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("Конфигурация баз данных:"), this));
  layout->addWidget(combo_);
  if (where) {  // which registry the configuration works with: a folder's file or a server
    auto* place = new QLabel(this);
    place->setObjectName("RegistryLab");
    place->setWordWrap(true);
    auto show = [place, where](const QString& name) { place->setText(QString::fromStdString(where(name.toStdString()))); };
    connect(combo_, &QComboBox::currentTextChanged, place, show);
    // Called once directly, so the label matches the starting selection before any change signal.
    show(combo_->currentText());
    layout->addWidget(place);
  }
  layout->addWidget(DialogButtons(this));
}

std::optional<std::string> TConfigListDlg::ChooseConfig(const std::vector<std::string>& names, int selected,
                                                        std::function<std::string(const std::string&)> where) {
  // Made without a parent and run modally. On acceptance it returns the combo box text, otherwise
  // std::nullopt.
  TConfigListDlg dialog(names, selected, std::move(where));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.combo_->currentText().toStdString();
}

// A top-level frameless window that stays above other windows and has a fixed 312×125 size.
TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      loadLab_(new QLabel(this)),
      progressBar_(new QProgressBar(this)) {
  setFixedSize(312, 125);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, QColor(0x20, 0x30, 0x50));
  setPalette(white);
  auto* title = new QLabel(QString::fromUtf8("ФУРНИТУРА "), this);
  QFont big = title->font();
  // The title font is 2.2 times the default point size and bold.
  big.setPointSizeF(big.pointSizeF() * 2.2);
  big.setBold(true);
  title->setFont(big);
  auto* version = new QLabel(QString::fromUtf8("Korvane, версия %1").arg(QString::fromUtf8(kProgramVersion)), this);
  loadLab_->setObjectName("LoadLab");
  progressBar_->setObjectName("ProgressBar");
  // Positions are expected from 0 to 100.
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedHeight(10);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 8, 14, 10);
  layout->setSpacing(2);
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addStretch();
  layout->addWidget(loadLab_);
  layout->addWidget(progressBar_);
  // Centred on the primary screen. On a 1920×1080 working area the centre is (960,540), the
  // widget's rect centre is (155,62), and the window moves to (805,478).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::SetStatus(const QString& text) {
  // The status label updates, then the splash repaints and runs non-input events so the new text
  // appears at once; SetProgress does the same for the bar.
  loadLab_->setText(text);
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::SetProgress(int position) {
  progressBar_->setValue(position);
  repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TSplashForm::Status() const { return loadLab_->text(); }
int TSplashForm::Progress() const { return progressBar_->value(); }

}  // namespace kvf
