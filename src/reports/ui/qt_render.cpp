/*
 * Measures report text with Qt at one fixed reference pixel size and paints prepared pages two
 * ways: through QPainter for the preview and printers, and through the PDF writer for files. A
 * text's width is the sum of unhinted, unkerned advances at 1000 pixels, scaled linearly to the
 * font's point size. The QPainter path paints glyphs at the positions those same advances give, so
 * painting matches measuring. PaintPreparedPage sends each page item to a routine scaled by dots
 * per millimetre. TPdfReportWriter writes items in millimetres to a temporary file, defers
 * page-count texts into reserved forms filled at Finish, and only then renames the file into
 * place.
 */
#include "reports/ui/qt_render.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QPageLayout>
#include <filesystem>
#include <fmt/format.h>

#include "core/ui/qt_text.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/file_io.h"
#include "reports/pdf_writer.h"
#include "sizing/ui/qt_canvas.h"

namespace kvf {
namespace {

constexpr double kReferenceDpi = 1200;  // text is measured at this resolution, in points scaled to it
constexpr double kMmPerInch = 25.4;

// Unpacks 0xRRGGBB, ignoring the top byte: 0x336699 gives red 0x33, green 0x66, blue 0x99.
QColor Color(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Every font is measured and painted at this pixel size, so one em is 1000 reference pixels;
// MmPerReferencePixel turns them into millimetres for a given point size.
constexpr int kReferencePixels = 1000;

// The point size in f is ignored here; callers apply it later by multiplying by
// MmPerReferencePixel.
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
  // Invalid when Qt can provide no raw font for the face; DrawLine then falls back to
  // QPainter::drawText.
  QRawFont raw;
  double ascent = 0, height = 0;  // reference pixels
  // Filled lazily by DrawLine, one entry per glyph the first time it is painted.
  std::unordered_map<quint32, double> advances;  // by glyph, reference pixels
  // Keyed by the exact double pixel size, so each distinct device scale adds one entry that every
  // later line at that size reuses.
  std::map<double, QRawFont> sized;               // the face at the pixel sizes painted
};
// Faces are cached for the whole process, keyed by name, bold and italic only: size is applied by
// scaling and underline is set on each glyph run.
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
    // std::map nodes do not move on later inserts, so callers may keep the returned reference.
    it = faces.emplace(key, std::move(face)).first;
  }
  return it->second;
}

// Draws one line of text in the box (vertically centred in it), the reference
// font scaled to the size.
void DrawLine(QPainter& p, const QRectF& box, Qt::Alignment align, const QString& text, const TReportFont& f,
              double dotsPerMm) {
  // Device dots per reference pixel. For a 10 pt font, 10/72 × 25.4 / 1000 ≈ 0.003528 mm per
  // pixel; at 4 dots per mm the scale is ≈ 0.01411, so the 1000-pixel em becomes about 14.1 dots.
  const double scale = MmPerReferencePixel(f) * dotsPerMm;
  TRawFace& face = RawFace(f);
  if (!face.raw.isValid()) {  // no such font at all: let Qt find one
    p.save();
    p.translate(box.topLeft());
    p.scale(scale, scale);
    p.setFont(ReferenceFont(f));
    // The box is divided by the scale so that, under the scaled transform, it covers the same
    // device area.
    p.drawText(QRectF(0, 0, box.width() / scale, box.height() / scale), static_cast<int>(align), text);
    p.restore();
    return;
  }
  // Glyphs come straight from the font's character map, one per character, with no shaping;
  // advances are taken as design metrics, free of hinting.
  const QList<quint32> glyphs = face.raw.glyphIndexesForString(text);
  QList<QPointF> positions;
  positions.reserve(glyphs.size());
  double x = 0;
  for (const quint32 glyph : glyphs) {
    // Each glyph's advance is looked up once per face and then reused from the cache, in reference
    // pixels.
    auto it = face.advances.find(glyph);
    if (it == face.advances.end())
      it = face.advances.emplace(glyph, face.raw.advancesForGlyphIndexes({glyph}, QRawFont::UseDesignMetrics).value(0).x()).first;
    // Positions start at the run's origin in reference pixels, with y always 0 on the baseline.
    positions.append(QPointF(x, 0));
    x += it->second;
  }
  // Width in device dots, needed only to place right-aligned and centred text.
  const double width = x * scale;
  double left = box.left();
  // In a 100-dot box a 40-dot text right-aligned starts at right − 40, and centred at left + 30.
  if (align & Qt::AlignRight) left = box.right() - width;
  else if (align & Qt::AlignHCenter) left = box.left() + (box.width() - width) / 2;
  // Centres the font's full line height in the box, then drops by the ascent: box height 20, line
  // height 14 and ascent 11 dots put the baseline at top + 3 + 11.
  const double baseline = box.top() + (box.height() - face.height * scale) / 2 + face.ascent * scale;
  // the face at the device size, the positions scaled: no transformation
  // per line (a PDF page then carries one text state per run, not a matrix)
  const double pixels = kReferencePixels * scale;
  // The lookup needs an exact match of the double size; a new scale creates and caches a resized
  // copy of the reference face.
  auto sized = face.sized.find(pixels);
  if (sized == face.sized.end()) {
    QRawFont raw = face.raw;
    raw.setPixelSize(pixels);
    sized = face.sized.emplace(pixels, std::move(raw)).first;
  }
  // Only x needs scaling because every y is 0.
  for (QPointF& pos : positions) pos.rx() *= scale;
  QGlyphRun run;
  run.setRawFont(sized->second);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  run.setUnderline(f.underline);
  // drawGlyphRun places the run's origin at the baseline's left end.
  p.drawGlyphRun(QPointF(left, baseline), run);
}

// Pen width is the frame width in mm times dots per mm; nothing is drawn when no side is set.
void PaintFrame(QPainter& p, const QRectF& r, const TFrameSides& f, double k) {
  if (!(f.left || f.top || f.right || f.bottom)) return;
  p.setPen(QPen(Color(f.color), f.width * k));
  if (f.left && f.top && f.right && f.bottom) {  // one path for a whole cell
    p.setBrush(Qt::NoBrush);
    // The brush is cleared so drawRect only strokes, leaving any fill painted before it visible.
    p.drawRect(r);
    return;
  }
  // A partial frame draws each set side separately, so a corner where two sides meet is stroked
  // twice.
  if (f.left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (f.top) p.drawLine(r.topLeft(), r.topRight());
  if (f.right) p.drawLine(r.topRight(), r.bottomRight());
  if (f.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Fills first, then paints the lines inside a save/restore that holds the optional clip, then
// draws the frame after restore so the clip never cuts it.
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
  // AlignVCenter only affects the drawText fallback; the raw glyph path always centres each line
  // in its own line box.
  Qt::Alignment align = Qt::AlignVCenter;
  align |= t.hAlign == THAlign::Right ? Qt::AlignRight : t.hAlign == THAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
  // The frame's padding is removed from both sides of each line's box, not from top and bottom.
  const double pad = TextPadding(t.frame) * k;
  for (const std::string& line : t.lines) {
    DrawLine(p, QRectF(box.left() + pad, y, box.width() - 2 * pad, lineHeight), align, Q(line), t.font, k);
    y += lineHeight;
  }
  p.restore();
  PaintFrame(p, box, t.frame, k);
}

// A Line runs from x,y by the signed offset width,height, so it can point in any direction. Every
// other kind is drawn as a rectangle, filled first and then outlined in black.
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

// A missing, oversized or unreadable file leaves the image null, and only the frame is drawn.
void PaintPicture(QPainter& p, const TPreparedPicture& pic, double k) {
  const QRectF box(pic.x * k, pic.y * k, pic.width * k, pic.height * k);
  QImage image;
  if (!pic.file.empty() && !WholeFileProblem(pic.file, kMaxPictureBytes)) image.load(Q(pic.file));  // never a FIFO
  if (!image.isNull()) {
    QRectF target = box;
    if (pic.keepAspect) {
      // The image is fitted inside the box and pinned to its top left, not centred: a 400×200
      // image in a 50×50 mm box becomes 50×25 mm.
      QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
      target = QRectF(box.topLeft(), size);
    }
    p.drawImage(target, image);
  }
  PaintFrame(p, box, pic.frame, k);
}

// A recording is in sketch pixels at kSketchDotsPerMm; scaling by k / kSketchDotsPerMm maps it to
// device dots, with the origin at the box corner and everything clipped to the box.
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
  // The recorder's current font changes as the sketch draws, so it is copied into the measuring
  // canvas before each measurement.
  TSize TextExtent(const std::string& text) override {
    measure_.Font = Font;
    return measure_.TextExtent(text);
  }

 private:
  // A Qt canvas over the scratch painter, used here only for its TextExtent.
  TQtCanvas measure_;
};

// Drawn when a sketch has no recording: a bold red caption centred in the sketch box, in the
// default report font.
void PaintSketchPlaceholder(QPainter& p, const TPreparedSketch& s, double k) {
  const QRectF box(s.x * k, s.y * k, s.width * k, s.height * k);
  TReportFont f;
  f.bold = true;
  p.setPen(Qt::red);
  DrawLine(p, box, Qt::AlignCenter, QStringLiteral("ЭСКИЗ ИЗДЕЛИЯ"), f, k);
}

}  // namespace

// The static initializer runs the loop once per process; files missing from the fixed folder are
// skipped silently.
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

// Hinting is turned off so advances scale linearly with size, matching the reference-size
// measuring.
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
  // A linear search; unlike RawFace, underline is part of the match here.
  for (TFaceEntry& e : faces_)
    if (e.bold == f.bold && e.italic == f.italic && e.underline == f.underline && e.name == f.name) return *e.face;
  // Each face sits behind a unique_ptr, so references returned earlier stay valid when the vector
  // grows.
  faces_.push_back({f.name, f.bold, f.italic, f.underline,
                    std::make_unique<TFace>(TFace{QFontMetricsF(ReferenceFont(f)), {}, {}})});
  return *faces_.back().face;
}

// Decodes one code point at a time and sums advances in reference pixels, converting to mm once at
// the end: 2000 reference pixels at 10 pt give 2000 × 0.003528 ≈ 7.06 mm.
double TQtMeasurer::TextWidth(const TReportFont& f, std::string_view utf8) const {
  TFace& face = Face(f);
  double width = 0;
  auto measure = [&face](char32_t cp) { return face.metrics.horizontalAdvance(QString::fromUcs4(&cp, 1)); };
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (cp < TFace::kTabled) {  // Latin and Cyrillic: a table
      // The table of kTabled entries is allocated on first use, with −1 marking each slot not yet
      // measured.
      if (face.tabled.empty()) face.tabled.assign(TFace::kTabled, -1);
      double& advance = face.tabled[cp];
      if (advance < 0) advance = measure(cp);
      width += advance;
      continue;
    }
    // Code points above the table go to a hash map, each measured once.
    auto it = face.advances.find(cp);
    if (it == face.advances.end()) it = face.advances.emplace(cp, measure(cp)).first;
    width += it->second;
  }
  return width * MmPerReferencePixel(f);
}

double TQtMeasurer::LineHeight(const TReportFont& f) const {
  // Height is the font's full line spacing at the reference size, scaled to mm the same way as
  // widths.
  return Face(f).metrics.height() * MmPerReferencePixel(f);
}

// Items are painted in list order, so later items cover earlier ones.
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

// The 1×1 scratch image exists only to give the recorder a painter for measuring text; the
// recorded operations are moved out and the drawing itself is discarded.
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

namespace {

// --- PDF: the prepared pages drawn by our own writer, with the faces Qt found ---

// The face Qt uses for a font, as the PDF writer reads it; a face without
// TrueType outlines is replaced by the bundled font of the same style.
std::shared_ptr<const TTrueTypeFace> PdfFace(const QFont& font) {
  // The key is the same as TPdfOutput::Font's: family, bold and italic. One face per key is read
  // for the whole process and shared between documents.
  static std::map<std::string, std::shared_ptr<const TTrueTypeFace>> faces;
  const std::string key = font.family().toStdString() + (font.bold() ? "|b" : "|") + (font.italic() ? "i" : "");
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  auto read = [](const QFont& f) {
    const QRawFont raw = QRawFont::fromFont(f);
    if (!raw.isValid()) throw EKvfError(fmt::format("Шрифт {} не найден", f.family().toStdString()));
    return std::make_shared<const TTrueTypeFace>([&raw](std::string_view tag) {
      const QByteArray t = raw.fontTable(std::string(tag).c_str());
      return std::string(t.constData(), static_cast<size_t>(t.size()));
    });
  };
  std::shared_ptr<const TTrueTypeFace> face;
  try {
    face = read(font);
  } catch (const EKvfError&) {
    QFont bundled(QStringLiteral("DejaVu Sans"));
    bundled.setBold(font.bold());
    bundled.setItalic(font.italic());
    face = read(bundled);
  }
  return faces.emplace(key, std::move(face)).first->second;
}

// One PDF document: the writer and the fonts and pictures it holds.
class TPdfOutput {
 public:
  explicit TPdfOutput(const std::string& file) : writer(file) {}

  // Adds each family and style to the writer once per document; the returned int is the writer's
  // font id, with size left to each text call.
  int Font(const QFont& font) {
    const std::string key = font.family().toStdString() + (font.bold() ? "|b" : "|") + (font.italic() ? "i" : "");
    auto it = fonts_.find(key);
    if (it == fonts_.end()) it = fonts_.emplace(key, writer.AddFont(PdfFace(font))).first;
    return it->second;
  }
  // A report font's face in the document and its line metrics, found once
  // per font: a report asks for them for every line it prints.
  struct TReportFace {
    int font;
    double ascent, height;  // mm at the font's size
  };
  // Matches on size but not underline, since PdfLine draws the underline itself. Metrics are
  // converted from reference pixels to mm at f.size: an ascent of 928 pixels at 10 pt is about
  // 3.27 mm.
  const TReportFace& Face(const TReportFont& f) {
    for (const auto& [font, face] : reportFaces_)
      if (font.bold == f.bold && font.italic == f.italic && font.size == f.size && font.name == f.name) return face;
    const TRawFace& raw = RawFace(f);
    const double mmPerPixel = MmPerReferencePixel(f);
    reportFaces_.emplace_back(f, TReportFace{Font(ReferenceFont(f)), raw.ascent * mmPerPixel, raw.height * mmPerPixel});
    return reportFaces_.back().second;
  }
  // The picture of a file, once per document however often it prints; -1: none.
  int Picture(const std::string& file, QSize& size) {
    auto it = pictures_.find(file);
    if (it == pictures_.end()) {
      QImage image;
      if (!file.empty() && !WholeFileProblem(file, kMaxPictureBytes)) image.load(Q(file));  // never a FIFO
      int id = -1;
      if (!image.isNull()) {
        const bool alpha = image.hasAlphaChannel();
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::string pixels, mask;
        // Scan lines may be padded, so each row is appended at exactly width × 3 bytes, giving
        // tightly packed RGB.
        for (int y = 0; y < rgb.height(); ++y)
          pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<size_t>(rgb.width()) * 3);
        // A separate 8-bit mask is built only when the source has alpha; otherwise mask stays
        // empty.
        if (alpha) {
          const QImage a = image.convertToFormat(QImage::Format_Alpha8);
          for (int y = 0; y < a.height(); ++y)
            mask.append(reinterpret_cast<const char*>(a.constScanLine(y)), static_cast<size_t>(a.width()));
        }
        id = writer.AddImage(rgb.width(), rgb.height(), pixels, mask);
      }
      it = pictures_.emplace(file, std::make_pair(id, image.size())).first;
    }
    size = it->second.second;
    return it->second.first;
  }

  TPdfWriter writer;

 private:
  std::map<std::string, int> fonts_;
  std::vector<std::pair<TReportFont, TReportFace>> reportFaces_;
  std::map<std::string, std::pair<int, QSize>> pictures_;
};

// One line of a report's text in its box (vertically centred), as DrawLine paints it.
void PdfLine(TPdfOutput& out, TPdfPage& page, double left, double top, double width, double height, THAlign align,
             std::string_view text, const TReportFont& f) {
  const TPdfOutput::TReportFace& metrics = out.Face(f);
  const TTrueTypeFace& face = out.writer.Font(metrics.font);
  // em is the font size in mm (10 pt gives 3.528 mm); TTrueTypeFace widths are in thousandths of
  // an em, hence the division by 1000.
  const double em = f.size / 72.0 * kMmPerInch;
  // Left-aligned text is not measured, since its width is not needed to place it.
  const double w = align == THAlign::Left ? 0 : face.TextWidth(text) * em / 1000;
  double x = left;
  if (align == THAlign::Right) x = left + width - w;
  else if (align == THAlign::Center) x = left + (width - w) / 2;
  // The same centring as DrawLine, in mm, from the face's reference metrics.
  const double baseline = top + (height - metrics.height) / 2 + metrics.ascent;
  page.FillColor(f.color);
  // Text returns the drawn width, which becomes the underline's length.
  const double drawn = page.Text(metrics.font, em, x, baseline, text);
  if (f.underline) {
    const double thickness = face.UnderlineThickness() * em / 1000;
    // The underline is a filled rectangle centred on the font's underline position. The position
    // is subtracted from the baseline because y runs down from the page's top.
    page.Rect(x, baseline - face.UnderlinePosition() * em / 1000 - thickness / 2, drawn, thickness);
    page.Fill();
  }
}

// All set sides go into one path stroked once; a full frame is a single rectangle.
void PdfFrame(TPdfPage& page, double x, double y, double w, double h, const TFrameSides& f) {
  if (!(f.left || f.top || f.right || f.bottom)) return;
  page.StrokeColor(f.color);
  page.LineWidth(f.width);
  if (f.left && f.top && f.right && f.bottom) {
    page.Rect(x, y, w, h);
  } else {
    auto line = [&page](double x1, double y1, double x2, double y2) {
      page.MoveTo(x1, y1);
      page.LineTo(x2, y2);
    };
    if (f.left) line(x, y, x, y + h);
    if (f.top) line(x, y, x + w, y);
    if (f.right) line(x + w, y, x + w, y + h);
    if (f.bottom) line(x, y + h, x + w, y + h);
  }
  page.Stroke();
}

// Follows PaintText's order: fill, clipped lines, then an unclipped frame. Empty lines skip
// PdfLine but still advance y.
void PdfText(TPdfOutput& out, TPdfPage& page, const TPreparedText& t) {
  if (t.fill >= 0) {
    page.FillColor(static_cast<uint32_t>(t.fill));
    page.Rect(t.x, t.y, t.width, t.height);
    page.Fill();
  }
  if (t.clip) {
    page.Save();
    page.ClipRect(t.x, t.y, t.width, t.height);
  }
  const double textHeight = t.lineHeight * static_cast<double>(t.lines.size());
  double y = t.y;
  if (t.vAlign == TVAlign::Center) y += (t.height - textHeight) / 2;
  if (t.vAlign == TVAlign::Bottom) y += t.height - textHeight;
  const double pad = TextPadding(t.frame);
  for (const std::string& line : t.lines) {
    if (!line.empty()) PdfLine(out, page, t.x + pad, y, t.width - 2 * pad, t.lineHeight, t.hAlign, line, t.font);
    y += t.lineHeight;
  }
  if (t.clip) page.Restore();
  PdfFrame(page, t.x, t.y, t.width, t.height, t.frame);
}

// The fill is its own path, filled before the outline path, which is then stroked like a line.
void PdfShape(TPdfPage& page, const TPreparedShape& s) {
  page.StrokeColor(kBlack);
  page.LineWidth(s.lineWidth);
  if (s.kind == TObjectKind::Line) {
    page.MoveTo(s.x, s.y);
    page.LineTo(s.x + s.width, s.y + s.height);
  } else {
    if (s.fill >= 0) {
      page.FillColor(static_cast<uint32_t>(s.fill));
      page.Rect(s.x, s.y, s.width, s.height);
      page.Fill();
    }
    page.Rect(s.x, s.y, s.width, s.height);
  }
  page.Stroke();
}

// A picture that failed to load still gets its frame. With keepAspect, the image is fitted in the
// box and pinned to its top left, as in PaintPicture.
void PdfPicture(TPdfOutput& out, TPdfPage& page, const TPreparedPicture& pic) {
  QSize size;
  const int image = out.Picture(pic.file, size);
  if (image >= 0) {
    double w = pic.width, h = pic.height;
    if (pic.keepAspect) {
      const QSizeF scaled = QSizeF(size).scaled(QSizeF(w, h), Qt::KeepAspectRatio);
      w = scaled.width(), h = scaled.height();
    }
    page.Image(image, pic.x, pic.y, w, h);
  }
  PdfFrame(page, pic.x, pic.y, pic.width, pic.height, pic.frame);
}

// A sketch's recording replayed into the page, in sketch pixels.
class TPdfCanvas : public TCanvas {
 public:
  TPdfCanvas(TPdfOutput& out, TPdfPage& page) : out_(out), page_(page) {}
  // Only remembers the position; each LineTo strokes its own segment with the pen current at that
  // moment.
  void MoveTo(TPoint p) override { pos_ = ToDevice(p); }
  void LineTo(TPoint p) override {
    const TPoint to = ToDevice(p);
    ApplyPen();
    page_.MoveTo(pos_.X, pos_.Y);
    page_.LineTo(to.X, to.Y);
    page_.Stroke();
    pos_ = to;
  }
  void Arc(TPoint topLeft, TPoint bottomRight, TPoint start, TPoint end) override {
    TArcGeometry g;
    if (!ArcGeometry(ToDevice(topLeft), ToDevice(bottomRight), ToDevice(start), ToDevice(end), g)) return;
    ApplyPen();
    // Bézier pieces of at most a quarter turn
    const int pieces = static_cast<int>(std::ceil(g.span / (M_PI / 2) - 1e-9));
    // k = 4/3 · tan(step/4) is the usual control-point distance for approximating a circular arc
    // with a cubic, applied here to the ellipse's parameter.
    const double step = g.span / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
    // y uses −sin because device y grows downward while angles turn counter-clockwise.
    auto at = [&g](double t) { return QPointF(g.cx + g.rx * std::cos(t), g.cy - g.ry * std::sin(t)); };
    auto tangent = [&g](double t) { return QPointF(-g.rx * std::sin(t), -g.ry * std::cos(t)); };
    const QPointF first = at(g.start);
    page_.MoveTo(first.x(), first.y());
    for (int i = 0; i < pieces; ++i) {
      const double t0 = g.start + step * i, t1 = t0 + step;
      const QPointF p0 = at(t0), p3 = at(t1), c1 = p0 + k * tangent(t0), c2 = p3 - k * tangent(t1);
      page_.CurveTo(c1.x(), c1.y(), c2.x(), c2.y(), p3.x(), p3.y());
    }
    page_.Stroke();
  }
  void TextOut(TPoint p, const std::string& text) override {
    const TPoint d = ToDevice(p);
    const QFont font = CanvasQFont(Font);
    const QFontMetrics metrics(font);
    const QPointF start = TextBaselineStart(metrics, metrics.horizontalAdvance(Q(text)), TextAlign());
    // Escapement is in tenths of a degree (900 is 90°). The baseline start's offset from the
    // reference point is turned by −angle, since y grows down, and added to the point.
    const double angle = Font.Escapement / 10.0, turn = -angle * M_PI / 180;
    const double lx = start.x(), ly = start.y();  // the baseline's left end before turning
    const double bx = d.X + lx * std::cos(turn) - ly * std::sin(turn), by = d.Y + lx * std::sin(turn) + ly * std::cos(turn);
    page_.FillColor(Font.Color);
    // The pixel size serves as the em because the page is already transformed to sketch pixels.
    page_.Text(out_.Font(font), font.pixelSize(), bx, by, text, angle);
  }
  // Uses the same integer QFontMetrics as TextOut, so extents match the positions TextOut
  // computes.
  TSize TextExtent(const std::string& text) override {
    const QFontMetrics metrics(CanvasQFont(Font));
    return {metrics.horizontalAdvance(Q(text)), metrics.height()};
  }

 private:
  void ApplyPen() {
    page_.StrokeColor(Pen.Color);
    page_.LineWidth(Pen.Width);
  }
  TPdfOutput& out_;
  TPdfPage& page_;
  TPoint pos_;
};

// Without a recording, a bold red placeholder caption is centred in the box. Otherwise the page is
// clipped to the box, transformed to sketch pixels at its corner, and given round line caps.
void PdfSketch(TPdfOutput& out, TPdfPage& page, const TPreparedSketch& s) {
  if (!s.recording) {
    TReportFont f;
    f.bold = true;
    f.color = 0xFF0000;
    PdfLine(out, page, s.x, s.y, s.width, s.height, THAlign::Center, "ЭСКИЗ ИЗДЕЛИЯ", f);
    return;
  }
  page.Save();
  page.ClipRect(s.x, s.y, s.width, s.height);
  page.Transform(1 / kSketchDotsPerMm, s.x, s.y);
  page.LineCap(TPdfPage::TCap::Round);
  TPdfCanvas canvas(out, page);
  ReplayRecording(*s.recording, canvas);
  page.Restore();
}

}  // namespace

struct TPdfReportWriter::TImpl {
  std::string file, temp;
  std::unique_ptr<TPdfOutput> out;
  // The page-count forms can only be filled once the last page is known.
  std::vector<std::pair<int, TPreparedText>> counted;  // texts showing the page count, each drawn as a form at the end
  size_t pages = 0;
};

TPdfReportWriter::TPdfReportWriter(const std::string& file) : impl_(std::make_unique<TImpl>()) {
  impl_->file = file;
  // Pages go into file + ".tmp"; the real name appears only when Finish renames it.
  impl_->temp = file + ".tmp";
  impl_->out = std::make_unique<TPdfOutput>(impl_->temp);
}

TPdfReportWriter::~TPdfReportWriter() {
  // out is null after Finish has succeeded or reached its rename. Otherwise the writer was dropped
  // mid-report: the writer is closed and the temporary file removed, ignoring errors.
  if (!impl_->out) return;
  impl_->out.reset();  // closes the file
  std::error_code ec;
  std::filesystem::remove(impl_->temp, ec);
}

// The builder's sink entry; pages are written at once, never stored.
void TPdfReportWriter::Page(TPreparedPage&& page) { Add(page); }

void TPdfReportWriter::Add(const TPreparedPage& prepared) {
  TPdfOutput& out = *impl_->out;
  TPdfPage& page = out.writer.BeginPage(prepared.width, prepared.height);
  for (const TPreparedItem& item : prepared.items) {
    if (const auto* t = std::get_if<TPreparedText>(&item)) {
      // Texts carrying the total-pages mark become a reference to a reserved form, and a copy of
      // the text is kept to draw into that form at Finish.
      if (HasTotalPagesMark(*t)) {
        const int form = out.writer.ReserveForm();
        page.Form(form);
        impl_->counted.emplace_back(form, *t);
      } else {
        PdfText(out, page, *t);
      }
    } else if (const auto* sh = std::get_if<TPreparedShape>(&item)) {
      PdfShape(page, *sh);
    } else if (const auto* pic = std::get_if<TPreparedPicture>(&item)) {
      PdfPicture(out, page, *pic);
    } else if (const auto* sk = std::get_if<TPreparedSketch>(&item)) {
      PdfSketch(out, page, *sk);
    }
  }
  out.writer.EndPage();
  ++impl_->pages;
}

// Throws when no page was added, before anything is written. When built.totalPagesMarked is set,
// each counted text gets the mark replaced by built.pages before it is drawn into its form.
void TPdfReportWriter::Finish(const TBuiltReport& built, const std::string& title) {
  if (impl_->pages == 0) throw EKvfError("В отчете нет страниц");
  TPdfOutput& out = *impl_->out;
  for (auto& [form, text] : impl_->counted) {
    if (built.totalPagesMarked) ReplaceTotalPages(text, built.pages);
    PdfText(out, out.writer.BeginForm(form), text);
    out.writer.EndForm();
  }
  out.writer.Finish(title, "Korvane ФУРНИТУРА");
  // Resetting closes the file before the rename, and tells the destructor there is nothing left to
  // clean up.
  impl_->out.reset();
  std::error_code ec;
  std::filesystem::rename(impl_->temp, impl_->file, ec);
  // On a failed rename the temporary file is removed and the error is raised with the target name.
  if (ec) {
    std::filesystem::remove(impl_->temp, ec);
    throw EKvfError(fmt::format("Не удается записать файл {}", impl_->file));
  }
}

// Copies below 1 count as one, and each page is repeated in place: 2 copies of pages A, B give A,
// A, B, B. totalPagesMarked is false, so counted texts are drawn without ReplaceTotalPages.
void WritePdf(const TPreparedReport& report, const std::string& file, const std::string& title, int copies) {
  if (report.pages.empty()) throw EKvfError("В отчете нет страниц");
  TPdfReportWriter writer(file);
  for (const TPreparedPage& page : report.pages)
    for (int copy = 0; copy < std::max(copies, 1); ++copy) writer.Add(page);
  writer.Finish({report.pages.size(), {}, false}, title);
}

}  // namespace kvf
