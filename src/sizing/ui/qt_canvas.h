#pragma once
// The canvas on a QPainter: the sketch in windows, previews and PNG pictures.
#include <QFontMetrics>
#include <QPainter>

#include "sizing/canvas.h"

namespace kvf {

// The Qt font of a canvas font (its height in pixels).
QFont CanvasQFont(const TFont& font);
// Where a text `width` wide in these metrics starts on its baseline, from its
// reference point as TCanvas::TextOut's alignment places it (before turning).
QPointF TextBaselineStart(const QFontMetrics& metrics, int width, unsigned align);

class TQtCanvas : public TCanvas {
 public:
  explicit TQtCanvas(QPainter& painter) : painter_(painter) {}

  void MoveTo(TPoint p) override { pos_ = ToDevice(p); }
  void LineTo(TPoint p) override;
  void Arc(TPoint topLeft, TPoint bottomRight, TPoint start, TPoint end) override;
  void TextOut(TPoint p, const std::string& text) override;
  TSize TextExtent(const std::string& text) override;

 private:
  void ApplyPen();
  QPainter& painter_;
  TPoint pos_;
};

}  // namespace kvf
