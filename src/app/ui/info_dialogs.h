#pragma once
// The about box ("О программе...") and the presentation of the distributor
// and the maker ("О Нас...", also shown at start-up).
#include <QDialog>

namespace kvf {

class TAboutDlg : public QDialog {
 public:
  explicit TAboutDlg(QWidget* parent = nullptr);
  // The value of a row of the grid ("Версия", "Сборка", ...); empty when none.
  QString Value(const QString& row) const;
};

class TPresentationTBMDlg : public QDialog {
 public:
  explicit TPresentationTBMDlg(QWidget* parent = nullptr);
};

}  // namespace kvf
