/*
 * Two dialogs for checking a new catalog. TImpactWindow lays one row per entry of ImpactRows into
 * a flat tree grid and keeps each row's order file in column 0's user data for the OpenOrder
 * callback on a double click. TPaintOnlyProgress installs itself as the current progress sink for
 * its lifetime and puts the previous sink back when destroyed. It repaints at once on each change
 * instead of waiting for the event loop.
 */
#include "app/ui/impact_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/dialog_buttons.h"
#include "core/ui/help_window.h"

namespace kvf {

TImpactWindow::TImpactWindow(const std::string& catalogDir, const std::vector<TOrderImpact>& orders,
                             const TImpactSummary& summary, QWidget* parent)
    : QDialog(parent), grid_(new QTreeWidget(this)), summary_(new QLabel(this)) {
  setWindowTitle(Q("Новый каталог: " + catalogDir));
  SetHelpTopic(this, "registry");
  grid_->setObjectName("ImpactGrid");
  grid_->setRootIsDecorated(false);
  grid_->setUniformRowHeights(true);
  grid_->setHeaderLabels({Q("Заказ"), Q("Позиция"), Q("Наименование"), Q("Цена сейчас"), Q("Цена по новому"),
                          Q("Разница"), Q("Что меняется")});
  // Seven columns per row: the three price columns are right-aligned, and the note also goes into
  // a tooltip. A failing row's note is drawn in dark red.
  for (const TImpactRow& r : ImpactRows(orders)) {
    auto* item = new QTreeWidgetItem(grid_, {Q(r.orderNo), Q(r.posNo), Q(r.name), Q(r.before), Q(r.after),
                                             Q(r.difference), Q(r.note)});
    item->setData(0, Qt::UserRole, Q(r.file));
    item->setToolTip(6, Q(r.note));
    for (int c : {3, 4, 5}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    if (r.failing) item->setForeground(6, QColor(180, 0, 0));
  }
  // Only columns 0 to 5 are sized to their contents; the note column is not.
  for (int c = 0; c < 6; ++c) grid_->resizeColumnToContents(c);
  connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // With OpenOrder unset, a double click does nothing.
    if (OpenOrder) OpenOrder(item->data(0, Qt::UserRole).toString().toStdString());
  });
  summary_->setObjectName("ImpactSummary");
  // The double-click hint is appended only when the grid has at least one row.
  summary_->setText(Q(ImpactSummaryText(summary)) +
                    (grid_->topLevelItemCount() ? Q(". Двойной щелчок открывает заказ.") : QString()));
  summary_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addWidget(summary_);
  layout->addWidget(DialogButtons(this, QDialogButtonBox::Close));
  resize(1100, 520);
}

TPaintOnlyProgress::TPaintOnlyProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      caption_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      previous_(CurrentProgressSink()) {
  setWindowTitle(Q("Проверка нового каталога"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption_);
  layout->addWidget(bar_);
  resize(420, 90);
  SetProgressSink(this);
}

TPaintOnlyProgress::~TPaintOnlyProgress() { SetProgressSink(previous_); }

void TPaintOnlyProgress::Start(const std::string& caption, int total) {
  caption_->setText(Q(caption));
  // A total of zero or less becomes a range of 0..1, because a 0..0 range would turn the bar into
  // a busy indicator.
  bar_->setRange(0, total > 0 ? total : 1);
  bar_->setValue(0);
  show();
  repaint();  // painted at once, without the event loop
}

void TPaintOnlyProgress::Update(int done, int total) {
  bar_->setRange(0, total > 0 ? total : 1);
  // Repaints only when the value actually changes, so repeated updates with the same count cost no
  // paint.
  if (done != bar_->value()) {
    bar_->setValue(done);
    repaint();
  }
}

// Only hides the dialog; it stays the progress sink until it is destroyed.
void TPaintOnlyProgress::Finish() { hide(); }

int TPaintOnlyProgress::Value() const { return bar_->value(); }

}  // namespace kvf
