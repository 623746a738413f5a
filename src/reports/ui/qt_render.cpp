#include "reports/ui/qt_render.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <filesystem>
#include <fmt/format.h>

#include "core/ui/qt_text.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/file_io.h"
#include "sizing/ui/qt_canvas.h"

namespace kvf {
namespace {

constexpr double kReferenceDpi = 1200;  // text is measured at this resolution, in points scaled to it
constexpr double kMmPerInch = 25.4;

QColor Color(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

constexpr int kReferencePixels = 1000;

QFont ReferenceFont(const TReportFont& f) {
  QFont font = ReportQFont(f);
  font.setPixelSize(kReferencePixels);
  return font;
}
// Millimetres per pixel of the reference font for a font of f.size points.
double MmPerReferencePixel(const TReportFont& f) { return f.size / 72.0 * kMmPerInch / kReferencePixels; }

// The face of a report font at the reference size, its glyphs looked up
// directly (no shaping: the report's scripts need none, and a text is then
// painted exactly as wide as it was measured).
struct TRawFace {
  QRawFont raw;
  double ascent = 0, height = 0;  // reference pixels
  std::unordered_map<quint32, double> advances;  // by glyph, reference pixels
  std::map<double, QRawFont> sized;               // the face at the pixel sizes painted
};
TRawFace& RawFace(const TReportFont& f) {
  static std::map<std::string, TRawFace> faces;
  const std::string key = fmt::format("{}|{}{}", f.name, f.bold, f.italic);
  auto it = faces.find(key);
  if (it == faces.end()) {
    const QFont font = ReferenceFont(f);
    TRawFace face;
    face.raw = QRawFont::fromFont(font);
    const QFontMetricsF m(font);
    face.ascent = m.ascent();
    face.height = m.height();
    it = faces.emplace(key, std::move(face)).first;
  }
  return it->second;
}

// Draws one line of text in the box (vertically centred in it), the reference
// font scaled to the size.
void DrawLine(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, const TReportFont& f,
              double dotsPerMm) {
  const double scale = MmPerReferencePixel(f) * dotsPerMm;
  TRawFace& face = RawFace(f);
  if (!face.raw.isValid()) {  // no such font at all: let Qt find one
    p.save();
    p.translate(box.topLeft());
    p.scale(scale, scale);
    p.setFont(ReferenceFont(f));
    p.drawText(QRectF(0, 0, box.width() / scale, box.height() / scale), static_cast<int>(align), text);
    p.restore();
    return;
  }
  const QList<quint32> glyphs = face.raw.glyphIndexesForString(text);
  QList<QPointF> positions;
  positions.reserve(glyphs.size());
  double x = 0;
  for (const quint32 glyph : glyphs) {
    auto it = face.advances.find(glyph);
    if (it == face.advances.end())
      it = face.advances.emplace(glyph, face.raw.advancesForGlyphIndexes({glyph}, QRawFont::UseDesignMetrics).value(0).x()).first;
    positions.append(QPointF(x, 0));
    x += it->second;
  }
  const double width = x * scale;
  double left = box.left();
  if (align & Qt::AlignRight) left = box.right() - width;
  else if (align & Qt::AlignHCenter) left = box.left() + (box.width() - width) / 2;
  const double baseline = box.top() + (box.height() - face.height * scale) / 2 + face.ascent * scale;
  // the face at the device size, the positions scaled: no transformation
  // per line (a PDF page then carries one text state per run, not a matrix)
  const double pixels = kReferencePixels * scale;
  auto sized = face.sized.find(pixels);
  if (sized == face.sized.end()) {
    QRawFont raw = face.raw;
    raw.setPixelSize(pixels);
    sized = face.sized.emplace(pixels, std::move(raw)).first;
  }
  for (QPointF& pos : positions) pos.rx() *= scale;
  QGlyphRun run;
  run.setRawFont(sized->second);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  run.setUnderline(f.underline);
  p.drawGlyphRun(QPointF(left, baseline), run);
}

void PaintFrame(QPainter& p, const QRectF& r, const TFrameSides& f, double k) {
  if (!(f.left || f.top || f.right || f.bottom)) return;
  p.setPen(QPen(Color(f.color), f.width * k));
  if (f.left && f.top && f.right && f.bottom) {  // one path for a whole cell
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    return;
  }
  if (f.left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (f.top) p.drawLine(r.topLeft(), r.topRight());
  if (f.right) p.drawLine(r.topRight(), r.bottomRight());
  if (f.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

void PaintText(QPainter& p, const TPreparedText& t, double k) {
  const QRectF box(t.x * k, t.y * k, t.width * k, t.height * k);
  if (t.fill >= 0) p.fillRect(box, Color(static_cast<uint32_t>(t.fill)));
  p.save();
  if (t.clip) p.setClipRect(box);
  p.setPen(Color(t.font.color));
  const double lineHeight = t.lineHeight * k;
  const double textHeight = lineHeight * static_cast<double>(t.lines.size());
  double y = box.top();
  if (t.vAlign == TVAlign::Center) y += (box.height() - textHeight) / 2;
  if (t.vAlign == TVAlign::Bottom) y += box.height() - textHeight;
  Qt::Alignment align = Qt::AlignVCenter;
  align |= t.hAlign == THAlign::Right ? Qt::AlignRight : t.hAlign == THAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
  const double pad = TextPadding(t.frame) * k;
  for (const std::string& line : t.lines) {
    DrawLine(p, QRectF(box.left() + pad, y, box.width() - 2 * pad, lineHeight), align, Q(line), t.font, k);
    y += lineHeight;
  }
  p.restore();
  PaintFrame(p, box, t.frame, k);
}

void PaintShape(QPainter& p, const TPreparedShape& s, double k) {
  p.setPen(QPen(Qt::black, s.lineWidth * k));
  if (s.kind == TObjectKind::Line) {
    p.drawLine(QPointF(s.x * k, s.y * k), QPointF((s.x + s.width) * k, (s.y + s.height) * k));
    return;
  }
  const QRectF r(s.x * k, s.y * k, s.width * k, s.height * k);
  if (s.fill >= 0) p.fillRect(r, Color(static_cast<uint32_t>(s.fill)));
  p.drawRect(r);
}

void PaintPicture(QPainter& p, const TPreparedPicture& pic, double k) {
  const QRectF box(pic.x * k, pic.y * k, pic.width * k, pic.height * k);
  QImage image;
  if (!pic.file.empty() && !WholeFileProblem(pic.file, kMaxPictureBytes)) image.load(Q(pic.file));  // never a FIFO
  if (!image.isNull()) {
    QRectF target = box;
    if (pic.keepAspect) {
      QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
      target = QRectF(box.topLeft(), size);
    }
    p.drawImage(target, image);
  }
  PaintFrame(p, box, pic.frame, k);
}

void PaintSketch(QPainter& p, const TPreparedSketch& s, double k) {
  const QRectF box(s.x * k, s.y * k, s.width * k, s.height * k);
  p.save();
  p.setClipRect(box);
  p.translate(box.topLeft());
  const double scale = k / kSketchDotsPerMm;
  p.scale(scale, scale);
  TQtCanvas canvas(p);
  ReplayRecording(*s.recording, canvas);
  p.restore();
}

// A recording canvas that measures text as the Qt canvas does.
class TQtMeasuringRecorder : public TRecordingCanvas {
 public:
  explicit TQtMeasuringRecorder(QPainter& painter) : measure_(painter) {}
  TSize TextExtent(const std::string& text) override {
    measure_.Font = Font;
    return measure_.TextExtent(text);
  }

 private:
  TQtCanvas measure_;
};

void PaintSketchPlaceholder(QPainter& p, const TPreparedSketch& s, double k) {
  const QRectF box(s.x * k, s.y * k, s.width * k, s.height * k);
  TReportFont f;
  f.bold = true;
  p.setPen(Qt::red);
  DrawLine(p, box, Qt::AlignCenter, QStringLiteral("ЭСКИЗ ИЗДЕЛИЯ"), f, k);
}

}  // namespace

void EnsureReportFonts() {
  static const bool loaded = [] {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}) {
      const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QString::fromLatin1(file);
      if (QFileInfo::exists(path)) QFontDatabase::addApplicationFont(path);
    }
    return true;
  }();
  (void)loaded;
}

QFont ReportQFont(const TReportFont& f) {
  EnsureReportFonts();
  QFont font(Q(f.name));
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);  // widths are sums of advances, measured and painted alike
  return font;
}

// Text is measured and painted with the font at a fixed large pixel size and
// scaled linearly to the font size: no rounding of sizes to whole pixels, so
// 20 pt is exactly twice 10 pt and the paint matches the measure.
TQtMeasurer::TFace& TQtMeasurer::Face(const TReportFont& f) const {
  for (TFaceEntry& e : faces_)
    if (e.bold == f.bold && e.italic == f.italic && e.underline == f.underline && e.name == f.name) return *e.face;
  faces_.push_back({f.name, f.bold, f.italic, f.underline,
                    std::make_unique<TFace>(TFace{QFontMetricsF(ReferenceFont(f)), {}})});
  return *faces_.back().face;
}

double TQtMeasurer::TextWidth(const TReportFont& f, std::string_view utf8) const {
  TFace& face = Face(f);
  double width = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    auto it = face.advances.find(cp);
    if (it == face.advances.end())
      it = face.advances.emplace(cp, face.metrics.horizontalAdvance(QString::fromUcs4(&cp, 1))).first;
    width += it->second;
  }
  return width * MmPerReferencePixel(f);
}

double TQtMeasurer::LineHeight(const TReportFont& f) const {
  return Face(f).metrics.height() * MmPerReferencePixel(f);
}

void PaintPreparedPage(QPainter& painter, const TPreparedPage& page, double dotsPerMm) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const TPreparedItem& item : page.items) {
    if (const auto* t = std::get_if<TPreparedText>(&item)) PaintText(painter, *t, dotsPerMm);
    else if (const auto* s = std::get_if<TPreparedShape>(&item)) PaintShape(painter, *s, dotsPerMm);
    else if (const auto* pic = std::get_if<TPreparedPicture>(&item)) PaintPicture(painter, *pic, dotsPerMm);
    else if (const auto* sk = std::get_if<TPreparedSketch>(&item))
      sk->recording ? PaintSketch(painter, *sk, dotsPerMm) : PaintSketchPlaceholder(painter, *sk, dotsPerMm);
  }
}

TSketchRecording RecordSketch(double widthMm, double heightMm, const std::function<void(TCanvas&, int, int)>& draw) {
  TSketchRecording recording;
  recording.width = SketchPixels(widthMm);
  recording.height = SketchPixels(heightMm);
  QImage scratch(1, 1, QImage::Format_ARGB32);
  QPainter painter(&scratch);
  TQtMeasuringRecorder recorder(painter);
  draw(recorder, recording.width, recording.height);
  recording.ops = std::move(recorder.ops);
  return recording;
}

void WritePdf(const TPreparedReport& report, const std::string& file, const std::string& title) {
  if (report.pages.empty()) throw EKvfError("В отчете нет страниц");
  const std::string temp = file + ".tmp";
  {
    QPdfWriter writer(Q(temp));
    writer.setResolution(static_cast<int>(kReferenceDpi));
    writer.setTitle(Q(title));
    writer.setCreator(QStringLiteral("Korvane ФУРНИТУРА"));
    auto layoutOf = [](const TPreparedPage& p) {
      return QPageLayout(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter), QPageLayout::Portrait,
                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    };
    writer.setPageLayout(layoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) throw EKvfError(fmt::format("Не удается записать файл {}", file));
    for (size_t i = 0; i < report.pages.size(); ++i) {
      if (i > 0) {
        writer.setPageLayout(layoutOf(report.pages[i]));
        writer.newPage();
      }
      PaintPreparedPage(painter, report.pages[i], kReferenceDpi / kMmPerInch);
    }
    if (!painter.end()) throw EKvfError(fmt::format("Не удается записать файл {}", file));
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw EKvfError(fmt::format("Не удается записать файл {}", file));
  }
}

}  // namespace kvf
