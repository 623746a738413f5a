#pragma once
// "Проверить новый каталог...": the firm's orders recalculated against a
// catalog folder the user chooses, shown as a grid of the positions that
// change or fail; a double click opens the order.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/progress.h"
#include "orders/catalog_impact.h"

class QLabel;
class QProgressBar;
class QTreeWidget;

namespace kvf {

class TImpactWindow : public QDialog {
 public:
  TImpactWindow(const std::string& catalogDir, const std::vector<TOrderImpact>& orders, const TImpactSummary& summary,
                QWidget* parent = nullptr);
  QTreeWidget* Grid() const { return grid_; }
  QLabel* Summary() const { return summary_; }
  std::function<void(const std::string& file)> OpenOrder;  // a row's order file

 private:
  QTreeWidget* grid_;
  QLabel* summary_;
};

// Progress that paints itself without running the event loop: nothing else of
// the program runs while a catalog other than its own is installed.
class TPaintOnlyProgress : public QDialog, public TProgressSink {
 public:
  explicit TPaintOnlyProgress(QWidget* parent);
  ~TPaintOnlyProgress() override;
  void Start(const std::string& caption, int total) override;
  void Update(int done, int total) override;
  void Finish() override;
  int Value() const;

 private:
  QLabel* caption_;
  QProgressBar* bar_;
  TProgressSink* previous_;
};

}  // namespace kvf
