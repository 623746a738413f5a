#pragma once
// PDF files written page by page: a page's content goes to the file when the
// page ends, so a long report never holds more than one page of drawing. Fonts
// are TrueType faces embedded as subsets of the glyphs used, each with a map
// back to Unicode so the text can be searched and copied; they, the pictures'
// table and the page tree are written at the end.
//
// Page content is given in millimetres from the page's top left corner.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvf {

// A TrueType face read from its tables: the glyph of a character, the advances
// and what a PDF font descriptor says of the face. Throws EKvfError when a
// table the PDF needs is missing or damaged (a PostScript-outline face has no
// "glyf").
class TTrueTypeFace {
 public:
  using TTables = std::function<std::string(std::string_view tag)>;  // empty: no such table
  explicit TTrueTypeFace(const TTables& tables);
  // A face of a .ttf file (tests and tools; the program takes the tables Qt
  // found).
  static std::shared_ptr<TTrueTypeFace> FromFile(const std::string& file);

  uint16_t Glyph(char32_t cp) const;
  // Advance of a glyph in thousandths of the em.
  double Advance(uint16_t glyph) const {
    return glyph < advances_.size() ? advances_[glyph] * unitScale_
           : advances_.empty()      ? 0
                                    : advances_.back() * unitScale_;
  }
  // Width of UTF-8 text in thousandths of the em (the sum of the advances, no
  // kerning).
  double TextWidth(std::string_view utf8) const;
  const std::string& PostScriptName() const { return psName_; }
  // Thousandths of the em: ascender above the baseline, descender (negative),
  // and the underline's position (negative: below the baseline) and thickness.
  double Ascent() const { return ascent_ * unitScale_; }
  double Descent() const { return descent_ * unitScale_; }
  double UnderlinePosition() const { return underlinePos_ * unitScale_; }
  double UnderlineThickness() const { return underlineThickness_ * unitScale_; }

  // The font program holding just these glyphs (and the composite glyphs'
  // parts) under their own numbers.
  std::string Subset(const std::vector<uint16_t>& glyphs) const;
  // The PDF font descriptor's entries (without FontName and FontFile2).
  std::string DescriptorEntries() const;

 private:
  std::map<std::string, std::string, std::less<>> tables_;
  std::vector<uint16_t> bmp_;  // glyph of each character of the basic plane
  struct TGroup {
    uint32_t first, last, glyph;
  };
  std::vector<TGroup> groups_;  // characters past the basic plane
  std::vector<uint16_t> advances_;
  std::vector<uint32_t> loca_;  // glyph offsets into "glyf", numGlyphs + 1
  double unitScale_ = 1;        // 1000 / units per em
  int16_t ascent_ = 0, descent_ = 0, underlinePos_ = 0, underlineThickness_ = 0, capHeight_ = 0;
  int16_t bbox_[4] = {};
  int32_t italicAngle_ = 0;  // 16.16
  uint16_t numGlyphs_ = 0;
  std::string psName_;
};

class TPdfWriter;

// The drawing of one page. Coordinates in mm, y down from the top edge.
class TPdfPage {
 public:
  void Save() {
    out_ += "q\n";
    saved_.push_back(state_);
  }
  void Restore() {
    out_ += "Q\n";
    if (!saved_.empty()) state_ = saved_.back(), saved_.pop_back();
  }
  void ClipRect(double x, double y, double w, double h);
  // What follows is drawn moved by (dx, dy) and scaled by `scale`.
  void Transform(double scale, double dx, double dy);
  void StrokeColor(uint32_t rgb);
  void FillColor(uint32_t rgb);
  void LineWidth(double w);
  enum class TCap { Flat = 0, Round = 1, Square = 2 };
  void LineCap(TCap cap);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void Rect(double x, double y, double w, double h);
  void Stroke() { out_ += "S\n"; }
  void Fill() { out_ += "f\n"; }
  // A line of text with its baseline's left end at (x, y), `size` the em in
  // mm, turned by `angle` degrees counter-clockwise; the fill colour paints it.
  // Returns its width in mm.
  double Text(int font, double size, double x, double y, std::string_view utf8, double angle = 0);
  void Image(int image, double x, double y, double w, double h);
  // Draws a form reserved with TPdfWriter::ReserveForm (drawn itself later).
  void Form(int form);

 private:
  friend class TPdfWriter;
  explicit TPdfPage(TPdfWriter& writer) : writer_(writer) {}
  void Number(double v);
  void Numbers(std::initializer_list<double> values);
  TPdfWriter& writer_;
  std::string out_;
  // The graphics state as set (-1: not yet): a colour or width set again is not written again.
  struct TState {
    int64_t fill = -1, stroke = -1;
    double width = -1;
  };
  TState state_;
  std::vector<TState> saved_;
};

class TPdfWriter {
 public:
  // Creates the file; EKvfError naming it when it cannot be written.
  explicit TPdfWriter(const std::string& file);
  ~TPdfWriter();
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  int AddFont(std::shared_ptr<const TTrueTypeFace> face);
  const TTrueTypeFace& Font(int font) const { return *fonts_.at(static_cast<size_t>(font)).face; }
  // An RGB picture, 3 bytes a pixel row by row; `alpha` one byte a pixel or
  // empty.
  int AddImage(int width, int height, std::string_view rgb, std::string_view alpha = {});

  TPdfPage& BeginPage(double widthMm, double heightMm);
  void EndPage();
  // A form: drawing that pages show now and that is drawn afterwards, in the
  // page's millimetres (a page count known only at the end).
  int ReserveForm();
  TPdfPage& BeginForm(int form);
  void EndForm();
  // Writes the fonts, the page tree and the document's information and closes
  // the file.
  void Finish(const std::string& title, const std::string& creator);

 private:
  friend class TPdfPage;
  struct TFontEntry {
    std::shared_ptr<const TTrueTypeFace> face;
    int object = 0;
    std::vector<char32_t> used;  // by glyph: the first character shown with it; 0: not shown
  };
  int NewObject();
  void BeginObject(int id);
  void Write(std::string_view bytes);
  void WriteStream(int id, std::string_view dict, std::string_view data, bool compress);
  void WriteFont(TFontEntry& font);

  std::string file_;
  std::FILE* out_ = nullptr;
  uint64_t written_ = 0;
  std::vector<uint64_t> offsets_;  // of object i + 1
  int pagesId_ = 0, resourcesId_ = 0;
  std::vector<int> pageIds_;
  std::vector<TFontEntry> fonts_;
  std::vector<int> images_, forms_;
  std::unique_ptr<TPdfPage> page_, form_;
  int formDrawn_ = -1;
  std::vector<bool> formsDrawn_;
  double pageWidth_ = 0, pageHeight_ = 0;
};

}  // namespace kvf
