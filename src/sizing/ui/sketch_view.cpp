/*
 * A widget that draws its construction's sketch under its size-grid options on a white background.
 * Each setter stores its value and schedules a repaint. paintEvent builds a fresh TQtCanvas on
 * every paint and draws nothing while no construction is set.
 */
#include "sizing/ui/sketch_view.h"

#include <QPainter>

#include "sizing/sketch.h"
#include "sizing/ui/qt_canvas.h"

namespace kvf {

TSketchView::TSketchView(QWidget* parent) : QWidget(parent), options_(AllSizeGridOptions()) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setMinimumSize(200, 160);
}

void TSketchView::SetConstruction(const TkvfConstruction* construction) {
  construction_ = construction;
  update();
}

void TSketchView::SetOptions(const TSizeGridOptions& options) {
  options_ = options;
  update();
}

void TSketchView::paintEvent(QPaintEvent*) {
  if (!construction_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  TQtCanvas canvas(painter);
  // Sketch text is 2 pixels shorter than the widget font's line height.
  canvas.Font.Height = fontMetrics().height() - 2;
  // The sketch is inset 4 pixels from each edge of the widget.
  DrawSketch(*construction_, canvas, 4, 4, width() - 4, height() - 4, 1, options_);
}

}  // namespace kvf
