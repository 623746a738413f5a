/*
 * A TCanvas over a QPainter it holds by reference. Lines and arcs convert to device coordinates
 * and reapply the canvas pen before each stroke, because Pen is plain state that may have changed
 * since the last draw. Text is drawn between save and restore, translated to the reference point
 * and rotated by the escapement. The font and alignment conversions are free functions, so other
 * Qt code can measure text the same way.
 */
#include "sizing/ui/qt_canvas.h"

#include <QFontMetrics>
#include <QPen>
#include <cmath>

namespace kvf {
namespace {

// Splits 0xRRGGBB into its three channels.
QColor ToQColor(TColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

void TQtCanvas::ApplyPen() {
  QPen pen(ToQColor(Pen.Color));
  pen.setWidth(Pen.Width);
  pen.setCapStyle(Qt::RoundCap);
  painter_.setPen(pen);
  // No brush, so strokes never fill.
  painter_.setBrush(Qt::NoBrush);
}

QFont CanvasQFont(const TFont& f) {
  QFont font(QString::fromStdString(f.Name));
  // A non-positive height falls back to 12 pixels.
  font.setPixelSize(f.Height > 0 ? f.Height : 12);
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  return font;
}

void TQtCanvas::LineTo(TPoint p) {
  const TPoint to = ToDevice(p);
  ApplyPen();
  painter_.drawLine(pos_.X, pos_.Y, to.X, to.Y);
  pos_ = to;
}

void TQtCanvas::Arc(TPoint topLeft, TPoint bottomRight, TPoint start, TPoint end) {
  TArcGeometry g;
  if (!ArcGeometry(ToDevice(topLeft), ToDevice(bottomRight), ToDevice(start), ToDevice(end), g)) return;
  // Radians become degrees, then the sixteenths of a degree that drawArc takes. Qt's positive
  // angles are counter-clockwise on screen, as TArcGeometry's are, so a span of π/2 becomes 1440.
  const double ts = g.start * 180 / M_PI, span = g.span * 180 / M_PI;
  ApplyPen();
  painter_.drawArc(QRectF(g.cx - g.rx, g.cy - g.ry, 2 * g.rx, 2 * g.ry), static_cast<int>(std::lround(ts * 16)),
                   static_cast<int>(std::lround(span * 16)));
}

void TQtCanvas::TextOut(TPoint p, const std::string& text) {
  const TPoint d = ToDevice(p);
  const QFont font = CanvasQFont(Font);
  const QFontMetrics metrics(font);
  const QString qtext = QString::fromStdString(text);
  painter_.save();
  painter_.translate(d.X, d.Y);
  // Negated because the painter's positive rotation is clockwise on screen, while escapement is
  // counter-clockwise.
  painter_.rotate(-Font.Escapement / 10.0);
  painter_.setFont(font);
  // Text takes Font.Color, not the pen's colour.
  painter_.setPen(ToQColor(Font.Color));
  // drawText places the baseline start, so the aligned reference point is converted to it.
  painter_.drawText(TextBaselineStart(metrics, metrics.horizontalAdvance(qtext), TextAlign()), qtext);
  painter_.restore();
}

QPointF TextBaselineStart(const QFontMetrics& metrics, int width, unsigned align) {
  // The result is the text's top-left minus the reference point plus the ascent. For centre/top,
  // width 100 and ascent 10: x=50, y=0, giving (-50, 10). Baseline alignment leaves y at the
  // ascent, giving (-x, 0).
  double x = 0, y = metrics.ascent();  // the reference point, relative to the text's top-left
  if ((align & 6) == text_align::kCenter) x = width / 2.0;
  else if ((align & 6) == text_align::kRight) x = width;
  if ((align & 24) == text_align::kTop) y = 0;
  else if ((align & 24) == text_align::kBottom) y = metrics.height();
  return {-x, -y + metrics.ascent()};
}

TSize TQtCanvas::TextExtent(const std::string& text) {
  const QFontMetrics metrics(CanvasQFont(Font));
  // The height is the font's line height, not the height of the ink of this text.
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

}  // namespace kvf
