/*
 * A modeless progress window that serves as a progress sink. Start sets the caption and range,
 * sizes and centres the window, and shows it. Update moves the bar and the "done из total" text.
 * Finish hides it. Every step calls processEvents without user input, so the window repaints while
 * the work runs on the same thread. Start holds the posted actions and Finish releases them,
 * paired through running_: a repeated Start holds them only once, and a Finish with no Start
 * releases nothing.
 */
#include "core/ui/ani_form.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "core/ui/qt_posted_actions.h"

namespace kvf {

// The three children are stacked vertically. The bar starts at 0–100 with its percent text off,
// and the minimum width is forty widths of the digit zero in the window's font.
TAniForm::TAniForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      message_(new QLabel(QString::fromUtf8("Процесс..."), this)),
      count_(new QLabel(this)),
      bar_(new QProgressBar(this)) {
  setWindowTitle(QString::fromUtf8("Процесс"));
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(bar_);
  layout->addWidget(count_);
  setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
}

void TAniForm::Start(const std::string& caption, int total) {
  if (!running_) QtPostedActions().Hold();  // the repaints below must not run posted actions midway
  running_ = true;
  message_->setText(QString::fromStdString(caption.empty() ? std::string("Процесс...") : caption));
  // A 0–0 range makes QProgressBar show its busy indicator instead of a fill.
  if (total > 0) bar_->setRange(0, total);
  else bar_->setRange(0, 0);  // no count known: the bar keeps moving
  bar_->setValue(0);
  count_->setText(total > 0 ? QString::fromUtf8("0 из %1").arg(total) : QString());
  // The window is resized to the new caption before centring, so the centre is taken from its
  // final size.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  // Paints now. User input is excluded, so clicks are not handled while the caller's work
  // continues.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAniForm::Update(int done, int total) {
  bar_->setValue(done);
  // With total 40 and done 3 the text reads "3 из 40". With no total the text stays as Start left
  // it, which is empty.
  if (total > 0) count_->setText(QString::fromUtf8("%1 из %2").arg(done).arg(total));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAniForm::Finish() {
  hide();
  if (running_) QtPostedActions().Release();
  running_ = false;
}

QString TAniForm::CountText() const { return count_->text(); }
int TAniForm::BarValue() const { return bar_->value(); }

}  // namespace kvf
