#pragma once
// Text measured with Qt against one reference resolution (no hinting), and
// prepared pages painted with QPainter: the preview, the printer and PDF files.
// Needs a QGuiApplication.
#include <QFontMetricsF>
#include <QPainter>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <unordered_map>
#include <string>

#include "reports/builder.h"
#include "reports/prepared.h"
#include "reports/text_layout.h"

namespace kvf {

// Loads the bundled report font (DejaVu Sans) into the application's font
// database once; without it the font of the system stands in.
void EnsureReportFonts();

QFont ReportQFont(const TReportFont& font);

class TQtMeasurer : public TTextMeasurer {
 public:
  double TextWidth(const TReportFont& font, std::string_view utf8) const override;
  double LineHeight(const TReportFont& font) const override;

 private:
  struct TFace {
    QFontMetricsF metrics;
    static constexpr char32_t kTabled = 0x530;      // the first characters, up to Cyrillic's end
    std::vector<double> tabled;                       // their advances in reference pixels; -1: not yet measured
    std::unordered_map<char32_t, double> advances;  // the others
  };
  // Each face at the reference size (the size scales linearly); a text's
  // width is the sum of its characters' advances (kerning is off when painting too).
  TFace& Face(const TReportFont& font) const;
  // A few faces per report: looked up by comparing, not by a formatted key
  // (the builder asks for a width for every word it places).
  struct TFaceEntry {
    std::string name;
    bool bold, italic, underline;
    std::unique_ptr<TFace> face;
  };
  mutable std::vector<TFaceEntry> faces_;
};

// Paints one page; the painter's device has `dotsPerMm` dots per millimetre
// and its origin at the page's top left corner.
void PaintPreparedPage(QPainter& painter, const TPreparedPage& page, double dotsPerMm);

// Records what `draw` paints on a logical canvas of w × h mm at screen
// resolution, text measured as the Qt canvas measures it.
TSketchRecording RecordSketch(double widthMm, double heightMm, const std::function<void(TCanvas&, int, int)>& draw);

// A PDF file written page by page as a report is built (the pages' sink of
// BuildReport), so a report of any length takes the memory of a few pages:
// page sizes in mm, the fonts embedded as subsets. Texts that show the page
// count are drawn at Finish, when it is known. The file appears under its
// name when Finish succeeds; a writer dropped before leaves nothing behind.
// Raises EKvfError when the file cannot be written.
class TPdfReportWriter : public TPageSink {
 public:
  explicit TPdfReportWriter(const std::string& file);
  ~TPdfReportWriter() override;
  void Page(TPreparedPage&& page) override;
  void Add(const TPreparedPage& page);
  void Finish(const TBuiltReport& built, const std::string& title);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Writes every page of a built report into a PDF file, each page `copies`
// times one after the other (as a printer prints copies uncollated).
void WritePdf(const TPreparedReport& report, const std::string& file, const std::string& title = {}, int copies = 1);

}  // namespace kvf
