// Reports measured with Qt and written to PDF, read back with poppler's tools.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <QImage>
#include <memory>

#include "core/error.h"
#include "core/ui/qt_text.h"
#include "reports/builder.h"
#include "reports/ui/qt_render.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// Creates one QGuiApplication on the first call and reuses it after. The offscreen platform is
// used unless QT_QPA_PLATFORM is already set. argc and argv are static because Qt keeps referring
// to them while the application lives.
void App() {
  static int argc = 1;
  static char name[] = "kvf_reports_ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit the font database would go after what it needs.
  static QGuiApplication* app = [] {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// A report host in which every dataset shares one cursor that runs from 0 to rows. "Cost" is
// 1234.5 / rows, so the sum over all rows is 1234.5; with 10 rows each Cost is 123.45. Every other
// variable and every function is reported as unknown.
class TRowsHost : public TReportHost {
 public:
  int rows = 0, cursor = 0;
  void First(const std::string&) override { cursor = 0; }
  void Next(const std::string&) override { ++cursor; }
  bool Eof(const std::string&) override { return cursor >= rows; }
  bool GetVariable(const std::string& name, TExprValue& value) override {
    if (name != "Cost") return false;
    value = 1234.5 / rows;
    return true;
  }
  bool CallFunction(const std::string&, const std::vector<TExprArg>&, TExprValue&) override { return false; }
};

// A data band "Rows" over dataset M: one text 150 × 30 mm a row.
TReportBand RowsBand(const std::string& text) {
  TReportObject row;
  row.width = 150;
  row.height = 30;
  row.text = text;
  TReportBand data;
  data.kind = TBandKind::MasterData;
  data.name = "Rows";
  data.dataset = "M";
  data.height = 30;
  data.objects = {row};
  return data;
}

// At the default size a line is about 4.1 mm high, and the widths of one repeated glyph add up
// exactly. Doubling the size to 20 doubles a word's width to within 0.01 mm.
TEST(ReportPdf, MeasuresWithTheBundledFont) {
  App();
  const TQtMeasurer m;
  TReportFont f;
  EXPECT_NEAR(m.LineHeight(f), 4.1, 0.2) << "DejaVu Sans 10 pt";
  EXPECT_NEAR(m.TextWidth(f, "ШШШШ"), 4 * m.TextWidth(f, "Ш"), 1e-6);
  f.size = 20;
  TReportFont small;
  EXPECT_NEAR(m.TextWidth(f, "Привод"), 2 * m.TextWidth(small, "Привод"), 0.01);
}

TEST(ReportPdf, PagesOfTheRightSizeWithReadableCyrillicText) {
  if (!std::filesystem::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  App();
  TReportTemplate t;
  const TReportBand data = RowsBand("Строка [LINE#]: Ножницы размер 2 (610-809 мм) левые");
  // The total copies the 150 × 30 mm row object and changes only its text and weight. SUM(Cost,
  // Rows) over ten rows of 123.45 is 1234.5, which the format prints as "1 234,50".
  TReportObject total = data.objects[0];
  total.text = "Итого [SUM(Cost, Rows) #N#,##0.00] руб.";
  total.font.bold = true;
  TReportBand summary;
  summary.kind = TBandKind::ReportSummary;
  summary.height = 10;
  summary.objects = {total};
  TReportObject sketch;
  sketch.kind = TObjectKind::Sketch;
  sketch.width = sketch.height = 40;
  summary.objects.push_back(sketch);
  // The earlier height of 10 is replaced. The band ends 40 mm high, enough for the 40 mm sketch.
  summary.height = 40;
  t.bands = {data, summary};
  TRowsHost host;
  host.rows = 10;  // 9 rows of 30 mm to a 277 mm page: two pages
  const TQtMeasurer m;
  const TPreparedReport report = BuildReport(t, host, m);
  ASSERT_EQ(report.pages.size(), 2u);
  test::TTempDir dir;
  const std::string pdf = (dir / "report.pdf").string();
  WritePdf(report, pdf, "Проба");
  // When KVF_SCREENSHOT_DIR is set, the PDF is also copied there, overwriting any earlier copy.
  if (const char* shots = std::getenv("KVF_SCREENSHOT_DIR"))  // to be looked at
    std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "report_sample.pdf",
                               std::filesystem::copy_options::overwrite_existing);

  const std::string info = test::ShellOutput("pdfinfo " + pdf);
  // pdfinfo pads "Pages:" with spaces, and the expected text includes that exact padding.
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("pts (A4)"), std::string::npos) << info;
  const std::string text = test::ShellOutput("pdftotext -layout " + pdf + " -");
  EXPECT_NE(text.find("Строка 1: Ножницы размер 2 (610-809 мм) левые"), std::string::npos) << text;
  EXPECT_NE(text.find("Итого 1 234,50 руб."), std::string::npos) << text;
  EXPECT_NE(text.find("ЭСКИЗ ИЗДЕЛИЯ"), std::string::npos) << "an unattached sketch shows its placeholder";
  const std::string fonts = test::ShellOutput("pdffonts " + pdf);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  // every font embedded: the "emb" column says yes on each font's line
  const size_t emb = fonts.find("emb") - fonts.rfind('\n', fonts.find("emb")) - 1;
  size_t start = fonts.find('\n', fonts.find("---")) + 1;
  int checked = 0;
  while (start < fonts.size()) {
    const size_t end = fonts.find('\n', start);
    const std::string line = fonts.substr(start, end - start);
    if (line.size() > emb + 3) {
      EXPECT_EQ(line.substr(emb, 3), "yes") << line;
      ++checked;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  EXPECT_GE(checked, 2) << fonts;
  // After WritePdf returns, no file named pdf + ".tmp" is left beside the output.
  EXPECT_FALSE(std::filesystem::exists(pdf + ".tmp"));
}

// A report built straight into a PDF file: the page count, known only at the
// end, stands in every page's footer; a build that fails leaves no file.
TEST(ReportPdf, AReportStreamsIntoTheFileWithItsPageCount) {
  // 25 rows at 8 a page fill 8 + 8 + 8 + 1, which is four pages.
  if (!std::filesystem::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  App();
  TReportTemplate t;
  const TReportBand data = RowsBand("Строка [LINE#]");
  TReportObject count = data.objects[0];
  count.height = 8;
  count.width = 190;
  count.hAlign = THAlign::Right;
  count.text = "Стр. [PAGE#] из [TOTALPAGES#]";
  TReportBand footer;
  footer.kind = TBandKind::PageFooter;
  footer.height = 8;
  footer.objects = {count};
  t.bands = {data, footer};
  TRowsHost host;
  host.rows = 25;  // 8 rows a page: four pages
  const TQtMeasurer m;
  test::TTempDir dir;
  const std::string pdf = (dir / "stream.pdf").string();
  {
    TPdfReportWriter writer(pdf);
    const TBuiltReport built = BuildReport(t, host, m, writer);
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "the file appears once it is whole";
    writer.Finish(built, "Проба");
  }
  // Each page is extracted alone with -f and -l. Every footer must show "из 4", although the total
  // is known only after the last page is built.
  for (int page = 1; page <= 4; ++page) {
    const std::string text = test::ShellOutput("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                               std::to_string(page) + " " + pdf + " -");
    EXPECT_NE(text.find("Стр. " + std::to_string(page) + " из 4"), std::string::npos) << text;
  }
  EXPECT_NE(test::ShellOutput("pdfinfo " + pdf).find("Pages:           4"), std::string::npos);

  // The throw fires when cursor reaches 20, the 21st row, which falls on the third page after
  // earlier pages have gone to the writer. Finish is never reached, and neither the file nor its
  // .tmp may remain.
  struct TFailingHost : TRowsHost {
    bool GetVariable(const std::string& name, TExprValue& value) override {
      if (cursor == 20) throw EKvfError("обрыв");
      return TRowsHost::GetVariable(name, value);
    }
  } failing;
  failing.rows = 25;
  t.bands[0].objects[0].text = "Строка [LINE#] [Cost]";
  const std::string broken = (dir / "broken.pdf").string();
  EXPECT_THROW(
      {
        TPdfReportWriter writer(broken);
        writer.Finish(BuildReport(t, failing, m, writer), "");
      },
      EKvfError);
  EXPECT_FALSE(std::filesystem::exists(broken));
  EXPECT_FALSE(std::filesystem::exists(broken + ".tmp"));
}

// The dark pixels' bounding box and the thickness of the left edge at mid-height.
struct TInk {
  // The starting extremes are replaced by the first dark pixel found. Right and bottom stay −1
  // only if no pixel is dark.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, edge = 0;
};
// A pixel is dark when qGray is below 128. edge counts the dark pixels running right from the left
// bound along the middle row, which is the left stroke's width in pixels.
TInk Ink(const QImage& image) {
  TInk ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
  const int mid = (ink.top + ink.bottom) / 2;
  for (int x = ink.left; x < image.width() && qGray(image.pixel(x, mid)) < 128; ++x) ++ink.edge;
  return ink;
}

// A 40 × 20 mm sketch draws a rectangle outline with a 3-dot pen, inset one dot from its edges. It
// is painted at 4 and 8 dots per mm. At each scale its ink must cover 10–50 mm by 10–30 mm of the
// page, within 2 pixels.
TEST(ReportPdf, ASketchReplaysAtAnyResolutionWithItsSizeAndLineWidths) {
  App();
  TPreparedPage page;
  page.width = 60;
  page.height = 40;
  TPreparedSketch sketch;
  sketch.x = 10, sketch.y = 10, sketch.width = 40, sketch.height = 20;
  sketch.recording = std::make_shared<TSketchRecording>(RecordSketch(40, 20, [](TCanvas& c, int w, int h) {
    c.Pen.Width = 3;
    c.MoveTo({1, 1});
    c.LineTo({w - 2, 1});
    c.LineTo({w - 2, h - 2});
    c.LineTo({1, h - 2});
    c.LineTo({1, 1});
  }));
  // 40 mm × 96 / 25.4 ≈ 151.18 dots, which the recording holds as 151.
  EXPECT_EQ(sketch.recording->width, 151);  // 40 mm at 96 dpi
  page.items.push_back(sketch);
  std::vector<TInk> inks;
  // The image is the page size times k: 240 × 160 pixels at 4, and 480 × 320 at 8.
  for (const double k : {4.0, 8.0}) {
    QImage image(static_cast<int>(page.width * k), static_cast<int>(page.height * k), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPreparedPage(painter, page, k);
    painter.end();
    inks.push_back(Ink(image));
    const TInk& ink = inks.back();
    SCOPED_TRACE(k);
    EXPECT_NEAR(ink.left, 10 * k, 2);
    EXPECT_NEAR(ink.right, 50 * k, 2);
    EXPECT_NEAR(ink.top, 10 * k, 2);
    EXPECT_NEAR(ink.bottom, 30 * k, 2);
  }
  EXPECT_NEAR(inks[1].edge, 2 * inks[0].edge, 1) << "the pen scales with the resolution";
  // The 3-dot pen is converted to millimetres through kSketchDotsPerMm and then to pixels at 4 per
  // mm.
  EXPECT_NEAR(inks[0].edge, 3 / kSketchDotsPerMm * 4, 1);
}

// Each kind of thing a page holds, written to PDF and painted by Qt (the
// preview and the printer) at 8 dots a millimetre: the PDF shows it in the
// same place and about as dark.
TEST(ReportPdf, EachThingOfAPageLooksInThePdfAsOnTheScreen) {
  // Each item gets its own 60 × 40 mm page. Qt paints it at 8 dots per mm into a 480 × 320 image,
  // and pdftoppm rasterises the same page to that size. The ink's bounds must agree within 3
  // pixels.
  if (!std::filesystem::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "poppler-utils is installed by scripts/install-deps";
  App();
  test::TTempDir dir;
  // A 4 × 2 picture, black except one transparent pixel. Placed in a 40 × 30 mm box and kept in
  // proportion, it fills 40 × 20 mm.
  QImage picture(4, 2, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  picture.setPixelColor(3, 0, QColor(0, 0, 0, 0));
  const std::string pictureFile = (dir / "logo.png").string();
  picture.save(Q(pictureFile));

  // Every text sits in a 50 × 12 mm box at (5, 5) with a 4.1 mm line height and is centred
  // vertically. The frame flag turns all four sides on or off together.
  auto text = [](std::vector<std::string> lines, THAlign align, bool frame, bool underline) {
    TPreparedText t;
    t.x = 5, t.y = 5, t.width = 50, t.height = 12, t.lineHeight = 4.1;
    t.lines = std::move(lines);
    t.hAlign = align;
    t.vAlign = TVAlign::Center;
    t.frame.left = t.frame.top = t.frame.right = t.frame.bottom = frame;
    t.font.underline = underline;
    return t;
  };
  TPreparedShape line;
  line.x = 5, line.y = 5, line.width = 50, line.height = 25, line.lineWidth = 0.5;
  // The rectangle copies the line's geometry and 0.5 mm pen, then gets a fill.
  TPreparedShape box = line;
  box.kind = TObjectKind::Rectangle;
  box.fill = 0x404040;
  TPreparedPicture pic;
  pic.x = 5, pic.y = 5, pic.width = 40, pic.height = 30, pic.file = pictureFile;
  TPreparedSketch sketch;
  sketch.x = 5, sketch.y = 5, sketch.width = 50, sketch.height = 30;
  // The sketch holds a straight line, an arc and two labels. Escapement is reset to 0 so the
  // second label is drawn without the first one's rotation.
  sketch.recording = std::make_shared<TSketchRecording>(RecordSketch(50, 30, [](TCanvas& c, int w, int h) {
    c.Pen.Width = 2;
    c.MoveTo({10, 10});
    c.LineTo({w / 2, 10});
    c.Arc({w / 2, 10}, {w - 10, h - 10}, {w - 10, h / 2}, {w / 2, h / 2});
    c.Font.Height = 14;
    c.Font.Escapement = 900;
    c.SetTextAlign(text_align::kCenter | text_align::kBottom);
    c.TextOut({20, h / 2}, "1200");
    c.Font.Escapement = 0;
    c.TextOut({w / 2, h - 5}, "600");
  }));
  TPreparedSketch placeholder = sketch;
  // With the recording removed, the same geometry draws the sketch placeholder instead.
  placeholder.recording.reset();
  const std::vector<std::pair<const char*, TPreparedItem>> items = {
      {"text on the left", text({"Ножницы размер 2", "левые"}, THAlign::Left, false, false)},
      {"text in the middle, framed", text({"Итого 1 234,50 руб."}, THAlign::Center, true, false)},
      {"text on the right, underlined", text({"Стр. 1 из 2"}, THAlign::Right, false, true)},
      {"line", line},
      {"filled rectangle", box},
      {"picture kept in proportion", pic},
      {"sketch", sketch},
      {"sketch placeholder", placeholder},
  };
  TPreparedReport report;
  // Item i goes on page i, so it is page i + 1 in the PDF and in the pdftoppm page range.
  for (const auto& [name, item] : items) {
    TPreparedPage page;
    page.width = 60, page.height = 40;
    page.items.push_back(item);
    report.pages.push_back(page);
  }
  const std::string pdf = (dir / "kinds.pdf").string();
  WritePdf(report, pdf, "Проба");
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].first);
    QImage painted(480, 320, QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    PaintPreparedPage(painter, report.pages[i], 8);
    painter.end();
    const std::string out = (dir / "page").string();
    // With -gray and -singlefile, pdftoppm writes exactly one file, out + ".pgm", which the next
    // line reads.
    test::ShellOutput("pdftoppm -gray -scale-to-x 480 -scale-to-y 320 -singlefile -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) +
                      " " + pdf + " " + out);
    const QImage printed(Q(out + ".pgm"));
    if (const char* shots = std::getenv("KVF_SCREENSHOT_DIR")) {  // side by side, to be looked at
      QImage both(960, 320, QImage::Format_RGB32);
      QPainter p(&both);
      p.drawImage(0, 0, painted);
      p.drawImage(480, 0, printed);
      p.end();
      both.save(QString::fromStdString(std::string(shots) + "/pdf_vs_screen_" + std::to_string(i + 1) + ".png"));
    }
    // The pixel comparisons below need equal sizes, so ASSERT ends this item's checks if they
    // differ.
    ASSERT_EQ(printed.size(), painted.size());
    const TInk a = Ink(painted), b = Ink(printed);
    EXPECT_NEAR(b.left, a.left, 3);
    EXPECT_NEAR(b.top, a.top, 3);
    EXPECT_NEAR(b.right, a.right, 3);
    EXPECT_NEAR(b.bottom, a.bottom, 3);
    auto dark = [](const QImage& image) {
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
      return n;
    };
    // The tolerance is 20 % of the painted dark pixels plus 20. For example, 1000 painted dark
    // pixels allow the PDF between 780 and 1220.
    EXPECT_NEAR(dark(printed), dark(painted), 0.2 * dark(painted) + 20);
  }
}

}  // namespace
}  // namespace kvf
