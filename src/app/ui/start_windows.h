#pragma once
// The two windows of the start: the configuration choice ("Конфигурация") and
// the splash window with its progress.
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;

namespace kvf {

class TConfigListDlg : public QDialog {
 public:
  // `where`: the line shown under the list for the chosen name (its registry).
  TConfigListDlg(const std::vector<std::string>& names, int selected,
                 std::function<std::string(const std::string&)> where = {}, QWidget* parent = nullptr);
  QComboBox* ConfigCombo() const { return combo_; }
  // Runs the dialog: the chosen name, nullopt when cancelled.
  static std::optional<std::string> ChooseConfig(const std::vector<std::string>& names, int selected,
                                                 std::function<std::string(const std::string&)> where = {});

 private:
  QComboBox* combo_;
};

// A borderless 312 x 125 window centred on the screen: "ФУРНИТУРА ", the
// version, the status line LoadLab and the bar ProgressBar (0..100). Every
// change is painted at once.
class TSplashForm : public QWidget {
 public:
  TSplashForm();
  void SetStatus(const QString& text);
  void SetProgress(int position);
  QString Status() const;
  int Progress() const;

 private:
  QLabel* loadLab_;
  QProgressBar* progressBar_;
};

}  // namespace kvf
