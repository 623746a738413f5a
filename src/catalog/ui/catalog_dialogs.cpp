/*
 * Two catalog editing dialogs over a TTable. The first is a currency grid that posts a pending
 * edit before it closes. The second is a price-group page with a record navigator and a grid whose
 * Ctrl+C and Ctrl+V go to the record clipboard.
 */
#include "catalog/ui/catalog_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalog/rec_clipboard.h"
#include "storage/table.h"
#include "catalog/ui/grid_view.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/ui/dialog_buttons.h"

namespace kvf {
TCurrencyDlg::TCurrencyDlg(TTable& currency, const QString& caption, QWidget* parent)
    : QDialog(parent), table_(currency) {
  setWindowTitle(caption);
  grid_ = new TGridView(currency, {{"Name", "Валюта", 12}, {"Value", "Курс", 15}}, this);
  QDialogButtonBox* buttons = DialogButtons(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addWidget(buttons);
  // The width is the summed column widths plus room for the frame and the scroll bar.
  resize(grid_->horizontalHeader()->length() + 60, 280);
}

// Runs for OK and Cancel alike, so a row left in edit or insert state is posted either way. A
// failed post shows the error and keeps the dialog open.
void TCurrencyDlg::done(int result) {
  try {
    if (table_.State() == TDataSetState::Edit || table_.State() == TDataSetState::Insert) table_.Post();
  } catch (const EKvfError& e) {
    ShowError(e.what());
    return;  // the dialog stays open with the row to mend
  }
  QDialog::done(result);
}

TPriceGroupDlg::TPriceGroupDlg(TTable& priceGroups, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Справочник ценновых групп (скидки)"));
  auto* pages = new QTabWidget(this);
  auto* page = new QWidget(pages);
  navigator_ = new TRecordNavigator(
      priceGroups,
      {TRecordNavigator::First, TRecordNavigator::Prior, TRecordNavigator::Next, TRecordNavigator::Last,
       TRecordNavigator::Insert, TRecordNavigator::Delete, TRecordNavigator::Edit, TRecordNavigator::Post,
       TRecordNavigator::Cancel, TRecordNavigator::Refresh},
      page);
  grid_ = new TGridView(priceGroups, {{"GroupID", "Код группы", 10}, {"Name", "Наименование", 28},
                                      {"Reduce_1", "Скидка, %", 10}},
                        page);
  // Plain copies for the lambdas. The handlers are stored in the grid itself, so the captured grid
  // pointer is alive whenever they run.
  TTable* table = &priceGroups;
  TGridView* grid = grid_;
  // Ctrl+C copies every field (null field list, no exclusion) of the grid's marked rows. Ctrl+V
  // pastes only into this same table object.
  grid_->KeyHandlers().onCtrlC = [table, grid] { CopyToRecClipBoard(table, nullptr, false, grid); };
  grid_->KeyHandlers().onCtrlV = [table] { PasteFromRecClipBoard(table); };
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(navigator_);
  pageLayout->addWidget(grid_);
  pages->addTab(page, QString::fromUtf8("Группы скидок"));
  QDialogButtonBox* buttons = DialogButtons(this, QDialogButtonBox::Ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(buttons);
  resize(grid_->horizontalHeader()->length() + 70, 360);
}

}  // namespace kvf
