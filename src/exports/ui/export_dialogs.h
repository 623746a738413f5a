#pragma once
// The export dialogs: "Экспорт "ТБМ Навигатор"", "Экспорт "Ворне Бела"" and
// "Экспорт XML" over TExportParams (the file name rebuilt when the firm code
// or the number changes), and "Настройка FTP" over the settings.
#include <QDialog>
#include <functional>

#include "engine/mat_list.h"
#include "exports/export_params.h"
#include "exports/upload.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

namespace kvf {

class TkvfSetup;

class TKMExpDlg : public QDialog {
 public:
  TKMExpDlg(TExportFormat format, TExportParams& params, const std::string& exportDir, QWidget* parent = nullptr);
  QLineEdit* Edit(const char* name) const;  // "FirmIDEdit", "FileNameEdit", ...
  QSpinBox* OrderNoEdit() const { return number_; }
  void accept() override;

 private:
  void UpdateFileName();
  TExportFormat format_;
  TExportParams& params_;
  std::string exportDir_;
  QSpinBox* number_;
  QDateEdit* date_;
  QCheckBox* upload_ = nullptr;
};

class TFTPSetupDlg : public QDialog {
 public:
  TFTPSetupDlg(TkvfSetup& setup, QWidget* parent = nullptr);
  QLineEdit* Edit(const char* name) const;
  void accept() override;

 private:
  TkvfSetup& setup_;
  QSpinBox* port_;
  QCheckBox* upload_;
};

// The export file sent to the server beside the window: a progress window
// with "Отмена" (a cancelled upload removes what it sent); "" on success, else the error.
std::string UploadWithProgress(const TFtpTarget& target, const std::string& localFile, QWidget* parent);

// The whole export of a document as the order and selection windows run it:
// the question, the incompleteness question, the dialog, the file (logged
// under `documentFile`, as kvf logs it), the upload and the viewing question.
// `collect` fills the material lines (false: it showed why it could not);
// true when the dialog was confirmed.
bool RunExport(TExportFormat format, const std::string& documentNo, const std::string& documentFile, bool hasIncluded,
               bool complete, bool isSelection, const std::function<bool(TkvfMatList&)>& collect, QWidget* parent);

}  // namespace kvf
