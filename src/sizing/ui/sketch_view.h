#pragma once
// TSketchView: a widget that draws a position's sketch (outlines, opening
// lines, symbols and dimension lines) fitted into itself; it repaints when told
// the position changed. Used by the fittings dialog and the order window.
#include <QWidget>

#include "sizing/size_grid.h"

namespace kvf {

class TkvfConstruction;

class TSketchView : public QWidget {
 public:
  explicit TSketchView(QWidget* parent = nullptr);
  // Not owned; null draws nothing.
  void SetConstruction(const TkvfConstruction* construction);
  void SetOptions(const TSizeGridOptions& options);
  QSize sizeHint() const override { return {320, 260}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TkvfConstruction* construction_ = nullptr;
  TSizeGridOptions options_;
};

}  // namespace kvf
