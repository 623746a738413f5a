#pragma once
// The OK / "Отмена" button row of the program's dialogs, wired to accept and reject.
#include <QDialogButtonBox>

class QDialog;

namespace kvf {

QDialogButtonBox* DialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons =
                                                     QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

}  // namespace kvf
