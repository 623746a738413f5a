#pragma once
// A report template: the page, and a flat list of bands, each with its objects
// placed in millimetres relative to the band. Plain data; the template file
// (UTF-8 XML, see docs/report-templates.md) is read and written only here.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvf {

inline constexpr int kTemplateVersion = 1;
inline constexpr const char* kDefaultReportFont = "DejaVu Sans";

enum class TBandKind {
  ReportTitle, PageHeader,
  MasterHeader, MasterData, MasterFooter,
  DetailHeader, DetailData, DetailFooter,
  SubDetailHeader, SubDetailData, SubDetailFooter,
  GroupHeader, GroupFooter,
  ReportSummary, PageFooter,
};

enum class THAlign { Left, Center, Right, Justify };
enum class TVAlign { Top, Center, Bottom };
enum class TObjectKind { Text, Picture, Line, Rectangle, Sketch };

struct TReportFont {
  std::string name = kDefaultReportFont;
  double size = 10;  // points
  bool bold = false, italic = false, underline = false;
  uint32_t color = 0x000000;  // 0xRRGGBB
  bool operator==(const TReportFont&) const = default;
};

struct TFrameSides {
  bool left = false, top = false, right = false, bottom = false;
  double width = 0.2;  // mm
  uint32_t color = 0x000000;
  bool operator==(const TFrameSides&) const = default;
};

struct TReportObject {
  TObjectKind kind = TObjectKind::Text;
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;  // mm, relative to the band
  std::string text;                            // Text: with [expressions]; Picture: the file, or empty for a host picture
  TReportFont font;
  THAlign hAlign = THAlign::Left;
  TVAlign vAlign = TVAlign::Top;
  bool wordWrap = true;
  bool stretch = false;          // grows with its text and pushes what lies below
  bool stretchToBand = false;    // reaches down to the bottom of its grown band (one height for a table row)
  TFrameSides frame;
  int64_t fill = -1;             // 0xRRGGBB, -1 transparent
  double lineWidth = 0.2;        // Line and Rectangle, mm
  bool keepAspect = true;        // Picture
  std::map<std::string, std::string> unknown;  // attributes this version does not know, kept on save
  bool operator==(const TReportObject&) const = default;
};

struct TReportBand {
  TBandKind kind = TBandKind::MasterData;
  std::string name;
  double height = 10;     // mm
  std::string dataset;    // data bands: the dataset they walk
  std::string master;     // detail and sub-detail data bands: the name of their master data band
  std::string condition;  // group header: the expression whose change starts a group
  std::string visibleIf;  // an expression; empty: always printed
  bool stretch = false, keepTogether = false, pageBreakBefore = false, pageBreakAfter = false;
  bool repeatOnEveryPage = false;  // headers
  bool printAtBottom = false;      // summary and footers
  bool printIfEmpty = false;       // data bands
  std::vector<TReportObject> objects;
  std::map<std::string, std::string> unknown;
  bool operator==(const TReportBand&) const = default;
};

struct TReportPage {
  double width = 210, height = 297;  // mm, portrait A4
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  bool operator==(const TReportPage&) const = default;
};

struct TReportTemplate {
  std::string title;
  TReportPage page;
  std::vector<TReportBand> bands;  // in the order of the file
  bool operator==(const TReportTemplate&) const = default;

  const TReportBand* FindBand(std::string_view name) const;
};

const char* BandKindName(TBandKind kind);
const char* ObjectKindName(TObjectKind kind);

// Parses a template file's text. `source` names it in messages. A document
// that does not parse, a newer version, an unknown band or object kind, a bad
// number, or a band link to a band that does not exist raise EKvfError with
// the source and the line. Unknown attributes are kept and reported through
// `warnings` (when given).
TReportTemplate ParseTemplate(std::string_view xml, const std::string& source,
                              std::vector<std::string>* warnings = nullptr);
// Templates are read up to this size; pictures are printed up to kMaxPictureBytes.
inline constexpr uint64_t kMaxTemplateBytes = 16u << 20;
inline constexpr uint64_t kMaxPictureBytes = 64u << 20;
TReportTemplate LoadTemplate(const std::filesystem::path& file, std::vector<std::string>* warnings = nullptr);
// The file's text: only values other than the defaults are written.
std::string TemplateText(const TReportTemplate& tpl);
// Written whole and atomically.
void SaveTemplate(const TReportTemplate& tpl, const std::filesystem::path& file);

}  // namespace kvf
