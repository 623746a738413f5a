// PDF files of our own writer, read back with poppler's tools: the text, the
// embedded subsets, where things land on the page, and damaged fonts.
#include "reports/pdf_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/error.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;
// The DejaVu faces that every test here embeds or parses.
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// Only pdftotext and the regular face are checked. The other poppler tools and faces are assumed
// to come with them.
bool HavePoppler() { return fs::exists("/usr/bin/pdftotext") && fs::exists(kFonts + "DejaVuSans.ttf"); }

// A page rendered in grey at 8 dots a millimetre.
struct TGrey {
  int width = 0, height = 0;
  std::string pixels;
  // One byte per pixel, row by row, with 0 as black. There is no bounds check, so x and y must lie
  // inside the page.
  int At(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<size_t>(y * width + x)]); }
};
// 203.2 dpi is 8 dots per millimetre (25.4 × 8), so pixel coordinates divided by 8 give
// millimetres. With -singlefile the output is page.pgm, with no page-number suffix.
TGrey Render(const fs::path& pdf, int page) {
  const fs::path out = pdf.parent_path() / "page";
  test::ShellOutput(fmt::format("pdftoppm -gray -r 203.2 -singlefile -f {} -l {} {} {} 2>&1", page, page, pdf.string(),
                                out.string()));
  std::ifstream in(out.string() + ".pgm", std::ios::binary);
  std::string magic;
  TGrey g;
  int max = 0;
  in >> magic >> g.width >> g.height >> max;
  // Skips the single whitespace byte between the header's max value and the binary pixels. The
  // read assumes a max value of 255 or less, which means one byte per pixel.
  in.get();
  g.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  in.read(g.pixels.data(), static_cast<std::streamsize>(g.pixels.size()));
  return g;
}
// The dark pixels' bounding box: left, top, right, bottom (-1: none).
std::array<int, 4> Ink(const TGrey& g) {
  // The minimums start past the page and the maximums at -1, so any dark pixel (below 128) shrinks
  // or grows them.
  std::array<int, 4> box{g.width, g.height, -1, -1};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.At(x, y) < 128) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  // A page with no dark pixels returns all -1.
  return box[2] < 0 ? std::array<int, 4>{-1, -1, -1, -1} : box;
}

class PdfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePoppler())
      GTEST_SKIP() << "poppler-utils and fonts-dejavu-core are installed by "
                      "scripts/install-deps";
  }
  // Every test writes to, and reads back, the same file in its own temporary directory.
  std::string Pdf() const { return (dir_ / "out.pdf").string(); }
  test::TTempDir dir_;
};

TEST_F(PdfWriterTest, TextReadsBackFromEmbeddedSubsetsPageByPage) {
  {
    // The braces end the writer's lifetime before poppler reads the file.
    TPdfWriter w(Pdf());
    const int regular = w.AddFont(TTrueTypeFace::FromFile(kFonts + "DejaVuSans.ttf"));
    const int bold = w.AddFont(TTrueTypeFace::FromFile(kFonts + "DejaVuSans-Bold.ttf"));
    w.AddFont(TTrueTypeFace::FromFile(kFonts + "DejaVuSans-Oblique.ttf"));  // never shown
    TPdfPage& p = w.BeginPage(210, 297);
    p.Text(regular, 4, 10, 20, "Ёлка и ёж: Å, 1 234,50 руб. (Ножницы размер 2)");
    p.Text(bold, 4, 10, 30, "Итого — «срочно»");
    TPdfPage& q = w.BeginPage(297, 210);  // the first page ends here
    q.Text(regular, 4, 10, 20,
           "Вторая страница \u4E2D");  // no such glyph: .notdef, not in the text
    w.Finish("Заказ № 7", "Korvane ФУРНИТУРА");
  }
  const std::string info = test::ShellOutput("pdfinfo -f 1 -l 2 " + Pdf() + " 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Заказ № 7"), std::string::npos) << info;
  // 210 × 297 mm at 72 points per inch gives 595.28 × 841.89 points.
  EXPECT_NE(info.find("Page    1 size:  595.28 x 841.89 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  841.89 x 595.28 pts"), std::string::npos) << info;
  const std::string first = test::ShellOutput("pdftotext -f 1 -l 1 " + Pdf() + " - 2>&1");
  EXPECT_NE(first.find("Ёлка и ёж: Å, 1 234,50 руб. (Ножницы размер 2)"), std::string::npos) << first;
  EXPECT_NE(first.find("Итого — «срочно»"), std::string::npos) << first;
  const std::string second = test::ShellOutput("pdftotext -f 2 -l 2 " + Pdf() + " - 2>&1");
  EXPECT_NE(second.find("Вторая страница"), std::string::npos) << second;
  // The missing glyph is drawn as .notdef, and it must not be extracted as the original character.
  EXPECT_EQ(second.find("\u4E2D"), std::string::npos) << second;
  const std::string fonts = test::ShellOutput("pdffonts " + Pdf() + " 2>&1");
  for (const char* face : {"+DejaVuSans ", "+DejaVuSans-Bold ", "+DejaVuSans-Oblique "}) {
    const size_t at = fonts.find(face);
    ASSERT_NE(at, std::string::npos) << face << "\n" << fonts;
    const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
    // The pdffonts columns give the type, the encoding, and embedded, subset and Unicode map. The
    // "+" before each name is the subset tag prefix.
    EXPECT_NE(line.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << line;
  }
  // poppler reads every font program and object without a complaint
  const std::string render = test::ShellOutput("pdftoppm -r 30 " + Pdf() + " " + (dir_ / "all").string() + " 2>&1");
  // Errors are redirected to the output, so empty output means poppler reported no problem with
  // any font or object.
  EXPECT_EQ(render, "");
  // The full faces would take hundreds of kilobytes, so a small file shows that only the used
  // glyphs were embedded.
  EXPECT_LT(fs::file_size(Pdf()), 60000u) << "the subsets, not the 700 KB faces";
}

TEST_F(PdfWriterTest, CompositeGlyphsKeepTheirParts) {
  // "ё" is "е" (itself Latin "e") and a diaeresis: three levels of parts
  {
    TPdfWriter w(Pdf());
    const int font = w.AddFont(TTrueTypeFace::FromFile(kFonts + "DejaVuSans.ttf"));
    // Each page is 40 × 40 mm, with a 30-size letter on the baseline at y = 30 mm.
    w.BeginPage(40, 40).Text(font, 30, 5, 30, "е");
    w.BeginPage(40, 40).Text(font, 30, 5, 30, "ё");
    w.Finish("", "");
  }
  const auto plain = Ink(Render(Pdf(), 1)), dotted = Ink(Render(Pdf(), 2));
  ASSERT_GE(plain[3], 0) << "the letter is drawn";
  ASSERT_GE(dotted[3], 0);
  // The bottoms must agree within 2 pixels. The dotted letter's top must sit more than 20 pixels
  // (2.5 mm) higher, so the diaeresis part was drawn.
  EXPECT_NEAR(dotted[3], plain[3], 2) << "same baseline";
  EXPECT_LT(dotted[1], plain[1] - 20) << "the dots stand above the letter";
}

TEST_F(PdfWriterTest, ThingsLandWhereThePageSaysInMillimetresFromTheTopLeft) {
  struct TCase {
    const char* name;
    std::function<void(TPdfWriter&, TPdfPage&)> draw;
    // Pixel boxes are inclusive. Example: a rectangle from 10 to 30 mm across covers 80 to 239. A
    // box of -1 means the case is checked separately.
    std::array<int, 4> ink;  // at 8 dots a millimetre on a 60 × 40 mm page
  };
  const TCase cases[] = {
      {"filled rectangle",
       [](TPdfWriter&, TPdfPage& p) {
         p.FillColor(0);
         p.Rect(10, 5, 20, 10);
         p.Fill();
       },
       {80, 40, 239, 119}},
      {"stroked line, square caps",
       [](TPdfWriter&, TPdfPage& p) {
         p.LineWidth(1);
         p.MoveTo(10, 20);
         p.LineTo(50, 20);
         p.Stroke();
       },
       {76, 156, 403, 163}},
      {"clipped to a box",
       [](TPdfWriter&, TPdfPage& p) {
         p.Save();
         p.ClipRect(20, 10, 10, 10);
         p.FillColor(0);
         p.Rect(0, 0, 60, 40);
         p.Fill();
         p.Restore();
       },
       {160, 80, 239, 159}},
      {"moved and scaled",
       [](TPdfWriter&, TPdfPage& p) {
         // Halved and then moved by 10 mm, the 20 mm square covers 10 to 20 mm, which is 80 to 159
         // px.
         p.Transform(0.5, 10, 10);
         p.FillColor(0);
         p.Rect(0, 0, 20, 20);
         p.Fill();
       },
       {80, 80, 159, 159}},
      {"text turned a quarter up from its baseline",
       [](TPdfWriter& w, TPdfPage& p) {
         const int font = w.AddFont(TTrueTypeFace::FromFile(kFonts + "DejaVuSans.ttf"));
         p.FillColor(0);
         p.Text(font, 10, 30, 35, "ННН",
                90);  // runs up from (30, 35), its letters left of x = 30
       },
       {-1, -1, -1, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TPdfWriter w(Pdf());
      c.draw(w, w.BeginPage(60, 40));
      w.Finish("", "");
    }
    const auto ink = Ink(Render(Pdf(), 1));
    if (c.ink[0] >= 0) {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(ink[i], c.ink[i], 2) << i;
    } else {  // turned text: taller than wide, ending at its starting point
      // The turned text must be more than twice as tall as it is wide. Its bottom lies at most 12
      // px above the 35 mm start, its right edge is at about x = 30 mm, and its left edge is no
      // more than one 10 mm font size to the left.
      EXPECT_GT(ink[3] - ink[1], 2 * (ink[2] - ink[0]));
      EXPECT_LE(ink[3], 35 * 8 + 1);
      EXPECT_GE(ink[3], 35 * 8 - 12) << "the first letter's side bearing";
      EXPECT_LE(ink[2], 30 * 8 + 2);
      EXPECT_GE(ink[0], 30 * 8 - 10 * 8);
    }
  }
}

TEST_F(PdfWriterTest, PicturesStandUprightWithTheirTransparency) {
  // 2 × 2: top row black then transparent, bottom row white then black
  const std::string rgb("\0\0\0\0\0\0\xFF\xFF\xFF\0\0\0", 12), alpha("\xFF\x00\xFF\xFF", 4);
  {
    TPdfWriter w(Pdf());
    TPdfPage& p = w.BeginPage(40, 40);
    // A mid-grey background, so the transparent pixel should read about 128.
    p.FillColor(0x808080);
    p.Rect(0, 0, 40, 40);
    p.Fill();
    // Each source pixel covers 10 mm, so the points at 15 and 25 mm sample the centre of each
    // pixel. A black top row also shows that the image is not flipped.
    p.Image(w.AddImage(2, 2, rgb, alpha), 10, 10, 20, 20);
    w.Finish("", "");
  }
  const TGrey g = Render(Pdf(), 1);
  auto at = [&g](double xMm, double yMm) { return g.At(static_cast<int>(xMm * 8), static_cast<int>(yMm * 8)); };
  EXPECT_LT(at(15, 15), 40) << "top left black";
  EXPECT_NEAR(at(25, 15), 128, 20) << "top right shows the grey behind it";
  EXPECT_GT(at(15, 25), 220) << "bottom left white";
  EXPECT_LT(at(25, 25), 40) << "bottom right black";
}

// A face's tables from the file, one of them changed.
TTrueTypeFace::TTables Damaged(const std::string& tag, std::function<void(std::string&)> change) {
  // The map is held by a shared pointer so the returned lookup can outlive this function.
  auto face = std::make_shared<std::map<std::string, std::string>>();
  std::ifstream in(kFonts + "DejaVuSans.ttf", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string data = s.str();
  auto u16 = [&data](size_t at) {
    return (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
  };
  auto u32 = [&](size_t at) { return (static_cast<size_t>(u16(at)) << 16) | static_cast<size_t>(u16(at + 2)); };
  // Parses the TrueType table directory. The table count is at offset 4, and 16-byte records start
  // at 12, each holding a tag, checksum, offset and length.
  for (int i = 0, n = u16(4); i < n; ++i) {
    const size_t rec = 12 + 16 * static_cast<size_t>(i);
    (*face)[data.substr(rec, 4)] = data.substr(u32(rec + 8), u32(rec + 12));
  }
  // The change is applied only if the face has the tag. The lookup returns an empty string for any
  // absent table.
  if (face->count(tag)) change((*face)[tag]);
  return [face](std::string_view t) {
    auto it = face->find(std::string(t));
    return it == face->end() ? std::string() : it->second;
  };
}

TEST_F(PdfWriterTest, DamagedFontsAndUnwritableFilesAreErrorsNotCrashes) {
  // Writes a big-endian 16-bit value, as TrueType stores it.
  auto put16 = [](std::string& t, size_t at, int v) {
    t[at] = static_cast<char>((v >> 8) & 0xFF);
    t[at + 1] = static_cast<char>(v & 0xFF);
  };
  struct TCase {
    const char* name;
    std::string tag;
    std::function<void(std::string&)> change;
  };
  // head offset 18 is unitsPerEm. cmap offset 8 is the first encoding record's subtable offset.
  // The low two bytes of that offset, at 10 and 11, locate the first subtable, whose field at 6 is
  // the doubled segment count.
  const TCase cases[] = {
      {"no outlines (a PostScript-flavoured face)", "glyf", [](std::string& t) { t.clear(); }},
      {"no units per em", "head", [put16](std::string& t) { put16(t, 18, 0); }},
      {"cut short", "hhea", [](std::string& t) { t.resize(10); }},
      {"glyph offsets past the outlines", "loca",
       [](std::string& t) { t.replace(t.size() - 4, 4, "\x7F\xFF\xFF\xFF"); }},
      {"offsets running backwards", "loca", [](std::string& t) { t.replace(4, 4, "\x00\x7F\xFF\xFF", 4); }},
      {"character map pointing out of itself", "cmap", [](std::string& t) { t.replace(8, 4, "\x7F\xFF\xFF\xFF"); }},
      {"segment count past the table", "cmap",
       [put16](std::string& t) {
         // the first subtable's segment count
         const size_t at = (static_cast<unsigned char>(t[10]) << 8) | static_cast<unsigned char>(t[11]);
         put16(t, at + 6, 0xFFFE);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Building a face from the damaged tables must throw EKvfError, not read out of range.
    EXPECT_THROW(TTrueTypeFace face(Damaged(c.tag, c.change)), EKvfError);
  }
  try {
    // Opening an output path inside a missing directory must throw at once, with the writer's
    // message that the file cannot be written.
    TPdfWriter w((dir_ / "no" / "such" / "folder.pdf").string());
    ADD_FAILURE() << "a file in a missing folder was opened";
  } catch (const EKvfError& e) {
    EXPECT_NE(std::string(e.what()).find("Не удается записать файл"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kvf
