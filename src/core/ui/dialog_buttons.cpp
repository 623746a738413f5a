/*
 * Creates a dialog's standard button box as a child of the dialog. Whichever of OK, Cancel and
 * Close were asked for get fixed captions, and accepted and rejected are wired to the dialog's
 * accept and reject. The caller places the box in its layout.
 */
#include "core/ui/dialog_buttons.h"

#include <QDialog>
#include <QPushButton>

namespace kvf {

QDialogButtonBox* DialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons) {
  auto* box = new QDialogButtonBox(buttons, dialog);
  if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
  if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setText(QString::fromUtf8("Отмена"));
  if (QPushButton* close = box->button(QDialogButtonBox::Close)) close->setText(QString::fromUtf8("Закрыть"));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

}  // namespace kvf
