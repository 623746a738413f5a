#pragma once
// The two dialogs over the settings object: the firm requisites ("Реквизиты
// фирмы") and the options ("Параметры"). Both fill their controls from the
// settings when created; OK copies everything back, Cancel changes nothing.
// Nothing reaches the disk before the settings are saved at the end of the run.
#include <QDialog>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kvf {

class TkvfSetup;

class TFirmInfoDlg : public QDialog {
 public:
  explicit TFirmInfoDlg(TkvfSetup& setup, QWidget* parent = nullptr);
  void accept() override;
  // The edit of a Firm field by its control name ("NameEdit", "LogoEdit", ...).
  QLineEdit* Edit(const char* name) const;
  // Loads the logo file into the picture box: a bitmap, PNG or JPEG is drawn
  // stretched; a metafile cannot be drawn here and shows its name instead.
  void ShowLogo(const QString& file);
  bool LogoShown() const;  // a picture is drawn (not the placeholder)

 private:
  void ChooseLogo();

  TkvfSetup& setup_;
  std::vector<QLineEdit*> edits_;  // in the order of the Firm fields
  QLabel* image_;
};

class TOptionsDlg : public QDialog {
 public:
  explicit TOptionsDlg(TkvfSetup& setup, QWidget* parent = nullptr);
  void accept() override;
  QCheckBox* Check(const char* name) const;  // "AlertIfNotFullCheck", ...

 private:
  TkvfSetup& setup_;
};

}  // namespace kvf
