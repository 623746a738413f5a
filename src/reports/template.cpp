/*
 * Reads and writes report templates as XML through pugixml. ParseTemplate parses the text, checks
 * the <report> root and its version, and reads the page and each band with its objects through
 * TReader. TReader takes each known attribute with a format and range check, raises EKvfError
 * naming the source and the element's line, and returns the attributes it never took so they land
 * in `unknown` with a warning. Once every band is read, a second pass checks dataset and master
 * links between the data bands. TemplateText builds a fresh document that writes most attributes
 * only when they differ from a default-constructed value, then appends the kept unknown
 * attributes; SaveTemplate writes that text in one atomic step.
 */
#include "reports/template.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "core/error.h"
#include "core/file_io.h"

namespace kvf {
namespace {

// The order must match TBandKind: Enum casts the matching index to the enum, and BandKindName
// indexes by the enum value. The three tables below follow the same rule for TObjectKind, THAlign
// and TVAlign.
constexpr const char* kBandNames[] = {
    "ReportTitle",     "PageHeader",    "MasterHeader",    "MasterData",  "MasterFooter",
    "DetailHeader",    "DetailData",    "DetailFooter",    "SubDetailHeader", "SubDetailData",
    "SubDetailFooter", "GroupHeader",   "GroupFooter",     "ReportSummary",   "PageFooter"};
constexpr const char* kObjectNames[] = {"text", "picture", "line", "rect", "sketch"};
constexpr const char* kHAlignNames[] = {"left", "center", "right", "justify"};
constexpr const char* kVAlignNames[] = {"top", "center", "bottom"};

// Reads one element's attributes: each known one is taken (and checked),
// the rest are kept in `unknown` with a warning.
class TReader {
 public:
  // `xml` is the whole document text, used only to count lines; `source` is held by reference, so
  // it must outlive the reader, as it does in every caller here.
  TReader(pugi::xml_node node, std::string_view xml, const std::string& source, std::vector<std::string>* warnings)
      : node_(node), xml_(xml), source_(source), warnings_(warnings) {}

  // Every parse error goes through here, so each message carries the source and the line of the
  // element being read.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EKvfError(fmt::format("{}, строка {}: {}", source_, Line(), what));
  }
  // LineOf stops at xml.size(), so an offset beyond the text yields the line count of the whole
  // text instead of reading past it.
  int Line() const { return LineOf(xml_, static_cast<size_t>(node_.offset_debug())); }
  static int LineOf(std::string_view xml, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < xml.size(); ++i)
      if (xml[i] == '\n') ++line;
    return line;
  }

  // The name is recorded even when the attribute is absent, so Rest never reports it; the returned
  // attribute tests false when missing, which every caller checks.
  pugi::xml_attribute Take(const char* name) {
    taken_.push_back(name);
    return node_.attribute(name);
  }
  void Text(const char* name, std::string& out) {
    if (auto a = Take(name)) out = a.value();
  }
  // An absent attribute leaves `out` untouched. The whole text must parse as a finite number
  // inside [min, max]: "12,5" fails because from_chars stops at the comma and does not reach the
  // end.
  void Number(const char* name, double& out, double min = -1e6, double max = 1e6) {
    auto a = Take(name);
    if (!a) return;
    const std::string_view t = a.value();
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
      Fail(fmt::format("{}=\"{}\" — не число (дробная часть отделяется точкой)", name, t));
    if (v < min || v > max) Fail(fmt::format("{}=\"{}\" вне диапазона {}..{}", name, t, min, max));
    out = v;
  }
  // Only "true", "1", "false" and "0" are accepted; "yes" or "True" fail.
  void Bool(const char* name, bool& out) {
    auto a = Take(name);
    if (!a) return;
    const std::string_view t = a.value();
    if (t == "true" || t == "1") out = true;
    else if (t == "false" || t == "0") out = false;
    else Fail(fmt::format("{}=\"{}\" — ожидается true или false", name, t));
  }
  // Routes through the int64 form with allowNone false, so "none" is rejected for font and frame
  // colours; `out` is preloaded so an absent attribute keeps its value.
  void Color(const char* name, uint32_t& out) {
    int64_t v = out;
    Color(name, v, false);
    out = static_cast<uint32_t>(v);
  }
  // Only exactly "#RRGGBB" (seven characters, hex digits of either case) is accepted, or "none"
  // giving -1 when allowed: "#FF8000" gives 0xFF8000, "#FFF" fails.
  void Color(const char* name, int64_t& out, bool allowNone = true) {
    auto a = Take(name);
    if (!a) return;
    const std::string_view t = a.value();
    if (allowNone && t == "none") {
      out = -1;
      return;
    }
    uint32_t v = 0;
    const auto r = t.size() == 7 && t[0] == '#' ? std::from_chars(t.data() + 1, t.data() + 7, v, 16)
                                                : std::from_chars_result{t.data(), std::errc::invalid_argument};
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) Fail(fmt::format("{}=\"{}\" — ожидается цвет #RRGGBB", name, t));
    out = v;
  }
  // The matching position in `names` becomes the enum value, so an unlisted value fails instead of
  // being left at its default.
  template <size_t N, typename E>
  void Enum(const char* name, const char* const (&names)[N], E& out) {
    auto a = Take(name);
    if (!a) return;
    for (size_t i = 0; i < N; ++i)
      if (std::string_view(a.value()) == names[i]) {
        out = static_cast<E>(i);
        return;
      }
    Fail(fmt::format("{}=\"{}\" — неизвестное значение", name, a.value()));
  }
  // Attributes not taken: kept, with a warning.
  std::map<std::string, std::string> Rest() {
    // Must run after every Take for the element; a name never taken is copied into the result and
    // warned about even if the element really uses it.
    std::map<std::string, std::string> rest;
    for (pugi::xml_attribute a : node_.attributes()) {
      bool known = false;
      for (const char* t : taken_) known = known || std::string_view(a.name()) == t;
      if (known) continue;
      rest[a.name()] = a.value();
      // Warnings are optional; with no list the attributes are still kept, only silently.
      if (warnings_)
        warnings_->push_back(fmt::format("{}, строка {}: неизвестный атрибут {} у <{}> сохранен как есть", source_, Line(),
                                         a.name(), node_.name()));
    }
    return rest;
  }

 private:
  pugi::xml_node node_;
  std::string_view xml_;
  const std::string& source_;
  std::vector<std::string>* warnings_;
  // Pointers to the string literals passed to Take, compared by content in Rest.
  std::vector<const char*> taken_;
};

// Absent attributes keep the font's defaults; the size must lie between 1 and 400 points.
void ReadFont(TReader& r, TReportFont& f) {
  r.Text("font", f.name);
  r.Number("size", f.size, 1, 400);
  r.Bool("bold", f.bold);
  r.Bool("italic", f.italic);
  r.Bool("underline", f.underline);
  r.Color("color", f.color);
}

// Any subset of l, t, r, b in any order, repeats allowed: "lb" sets the left and bottom sides
// only, and an empty value clears all four. Without the attribute the sides stay as they were.
void ReadFrame(TReader& r, TFrameSides& f) {
  if (auto a = r.Take("frame")) {
    const std::string_view t = a.value();
    if (t.find_first_not_of("ltrb") != std::string_view::npos)
      r.Fail(fmt::format("frame=\"{}\" — ожидаются буквы l, t, r, b", t));
    f.left = t.find('l') != std::string_view::npos;
    f.top = t.find('t') != std::string_view::npos;
    f.right = t.find('r') != std::string_view::npos;
    f.bottom = t.find('b') != std::string_view::npos;
  }
  r.Number("frameWidth", f.width, 0, 20);
  r.Color("frameColor", f.color);
}

// The element name picks the object kind, an unknown name fails; width and height must not be
// negative, and the element's text content becomes the object's text.
TReportObject ReadObject(pugi::xml_node node, std::string_view xml, const std::string& source,
                         std::vector<std::string>* warnings) {
  TReader r(node, xml, source, warnings);
  TReportObject o;
  bool found = false;
  // No break is needed: the names differ, so at most one matches.
  for (size_t i = 0; i < std::size(kObjectNames); ++i)
    if (std::string_view(node.name()) == kObjectNames[i]) {
      o.kind = static_cast<TObjectKind>(i);
      found = true;
    }
  if (!found) r.Fail(fmt::format("неизвестный объект <{}>", node.name()));
  r.Text("name", o.name);
  r.Number("x", o.x);
  r.Number("y", o.y);
  r.Number("w", o.width, 0);
  r.Number("h", o.height, 0);
  ReadFont(r, o.font);
  r.Enum("align", kHAlignNames, o.hAlign);
  r.Enum("valign", kVAlignNames, o.vAlign);
  r.Bool("wrap", o.wordWrap);
  r.Bool("stretch", o.stretch);
  r.Bool("stretchToBand", o.stretchToBand);
  ReadFrame(r, o.frame);
  r.Color("fill", o.fill);
  r.Number("lineWidth", o.lineWidth, 0, 20);
  r.Bool("keepAspect", o.keepAspect);
  o.unknown = r.Rest();
  // With parse_ws_pcdata_single set in ParseTemplate, text made only of spaces survives as the
  // object's text.
  o.text = node.text().get();
  return o;
}

// The kind is checked first because Enum silently skips a missing attribute and would leave the
// default MasterData.
TReportBand ReadBand(pugi::xml_node node, std::string_view xml, const std::string& source,
                     std::vector<std::string>* warnings) {
  TReader r(node, xml, source, warnings);
  TReportBand b;
  if (!node.attribute("kind")) r.Fail("у полосы нет атрибута kind");
  r.Enum("kind", kBandNames, b.kind);
  r.Text("name", b.name);
  r.Number("height", b.height, 0, 2000);
  r.Text("dataset", b.dataset);
  r.Text("master", b.master);
  r.Text("condition", b.condition);
  r.Text("visibleIf", b.visibleIf);
  r.Bool("stretch", b.stretch);
  r.Bool("keepTogether", b.keepTogether);
  r.Bool("pageBreakBefore", b.pageBreakBefore);
  r.Bool("pageBreakAfter", b.pageBreakAfter);
  r.Bool("repeatOnEveryPage", b.repeatOnEveryPage);
  r.Bool("printAtBottom", b.printAtBottom);
  r.Bool("printIfEmpty", b.printIfEmpty);
  b.unknown = r.Rest();
  // Only element children become objects; comments and stray text between them are skipped.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    b.objects.push_back(ReadObject(child, xml, source, warnings));
  }
  return b;
}

bool IsDataBand(TBandKind k) {
  return k == TBandKind::MasterData || k == TBandKind::DetailData || k == TBandKind::SubDetailData;
}

// --- writing: only what differs from the defaults ---

std::string Num(double v) {
  // Rounds to three decimals, then to_chars writes the shortest form: 12.34567 gives "12.346",
  // 10.0 gives "10".
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::round(v * 1000) / 1000);
  return std::string(buf, r.ptr);
}
// Only the low 24 bits, six uppercase digits: 0xFF8000 gives "#FF8000".
std::string Hex(uint32_t c) { return fmt::format("#{:06X}", c & 0xFFFFFF); }

// With the default empty default, an empty string is never written.
void Put(pugi::xml_node n, const char* name, const std::string& v, const std::string& def = {}) {
  if (v != def) n.append_attribute(name) = v.c_str();
}
// Compares the exact value, not its three-decimal text, so a value within rounding of the default
// is still written.
void PutNum(pugi::xml_node n, const char* name, double v, double def) {
  if (v != def) n.append_attribute(name) = Num(v).c_str();
}
void PutBool(pugi::xml_node n, const char* name, bool v, bool def) {
  if (v != def) n.append_attribute(name) = v ? "true" : "false";
}
// A kept attribute is skipped when a known one of the same name was already written, so the known
// value wins.
void PutUnknown(pugi::xml_node n, const std::map<std::string, std::string>& unknown) {
  for (const auto& [k, v] : unknown)
    if (!n.attribute(k.c_str())) n.append_attribute(k.c_str()) = v.c_str();
}

// Defaults come from a default-constructed object; x, y, w and h are compared against -1e9, so in
// practice they are always written.
void WriteObject(pugi::xml_node band, const TReportObject& o) {
  const TReportObject d;
  // The kind's position in kObjectNames gives the element name, so the kind must be in range.
  pugi::xml_node n = band.append_child(kObjectNames[static_cast<int>(o.kind)]);
  Put(n, "name", o.name);
  PutNum(n, "x", o.x, -1e9);
  PutNum(n, "y", o.y, -1e9);
  PutNum(n, "w", o.width, -1e9);
  PutNum(n, "h", o.height, -1e9);
  Put(n, "font", o.font.name, d.font.name);
  PutNum(n, "size", o.font.size, d.font.size);
  PutBool(n, "bold", o.font.bold, false);
  PutBool(n, "italic", o.font.italic, false);
  PutBool(n, "underline", o.font.underline, false);
  if (o.font.color != d.font.color) Put(n, "color", Hex(o.font.color));
  if (o.hAlign != d.hAlign) Put(n, "align", kHAlignNames[static_cast<int>(o.hAlign)]);
  if (o.vAlign != d.vAlign) Put(n, "valign", kVAlignNames[static_cast<int>(o.vAlign)]);
  PutBool(n, "wrap", o.wordWrap, d.wordWrap);
  PutBool(n, "stretch", o.stretch, d.stretch);
  PutBool(n, "stretchToBand", o.stretchToBand, d.stretchToBand);
  std::string sides;
  if (o.frame.left) sides += 'l';
  if (o.frame.top) sides += 't';
  if (o.frame.right) sides += 'r';
  if (o.frame.bottom) sides += 'b';
  // Sides are written in l, t, r, b order; with no side set the attribute is left out.
  Put(n, "frame", sides);
  PutNum(n, "frameWidth", o.frame.width, d.frame.width);
  if (o.frame.color != d.frame.color) Put(n, "frameColor", Hex(o.frame.color));
  // Any negative fill is left out, so transparency is written by omission and reads back as -1.
  if (o.fill >= 0) Put(n, "fill", Hex(static_cast<uint32_t>(o.fill)));
  PutNum(n, "lineWidth", o.lineWidth, d.lineWidth);
  PutBool(n, "keepAspect", o.keepAspect, d.keepAspect);
  PutUnknown(n, o.unknown);
  // The text goes out as element content, where ReadObject takes it back from.
  if (!o.text.empty()) n.text().set(o.text.c_str());
}

}  // namespace

const char* BandKindName(TBandKind kind) { return kBandNames[static_cast<int>(kind)]; }
const char* ObjectKindName(TObjectKind kind) { return kObjectNames[static_cast<int>(kind)]; }

// The first band of that name of any kind; an empty name never matches, so unnamed bands cannot be
// found.
const TReportBand* TReportTemplate::FindBand(std::string_view name) const {
  for (const TReportBand& b : bands)
    if (!name.empty() && b.name == name) return &b;
  return nullptr;
}

TReportTemplate ParseTemplate(std::string_view xml, const std::string& source, std::vector<std::string>* warnings) {
  pugi::xml_document doc;
  // parse_ws_pcdata_single keeps whitespace-only text when it is an element's only content, which
  // object text relies on.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  // parsed.offset is where parsing stopped, turned into a line by LineOf.
  if (!parsed)
    throw EKvfError(fmt::format("{}, строка {}: шаблон не читается: {}", source,
                                TReader::LineOf(xml, static_cast<size_t>(parsed.offset)), parsed.description()));
  const pugi::xml_node root = doc.child("report");
  if (!root) throw EKvfError(fmt::format("{}: это не шаблон отчета (нет элемента <report>)", source));
  TReader r(root, xml, source, warnings);
  // A missing version is read as the current one; a value such as 2 when kTemplateVersion is 1 is
  // refused before anything else is read.
  double version = kTemplateVersion;
  r.Number("version", version, 1, 1000);
  if (version > kTemplateVersion)
    r.Fail(fmt::format("шаблон версии {} записан более новой программой (эта читает до версии {})", version,
                       kTemplateVersion));
  TReportTemplate tpl;
  r.Text("title", tpl.title);
  // Called only to report unknown attributes of <report> as warnings; the template has no field
  // for them.
  r.Rest();
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    // Each <page> element writes into the same page, so a later one overrides attributes the
    // earlier one set.
    if (std::string_view(child.name()) == "page") {
      TReader p(child, xml, source, warnings);
      p.Number("width", tpl.page.width, 10, 5000);
      p.Number("height", tpl.page.height, 10, 5000);
      p.Number("left", tpl.page.marginLeft, 0, 1000);
      p.Number("top", tpl.page.marginTop, 0, 1000);
      p.Number("right", tpl.page.marginRight, 0, 1000);
      p.Number("bottom", tpl.page.marginBottom, 0, 1000);
      p.Rest();
      // The margins must leave a positive printable size: width 210 with left 10 and right 200
      // gives 210 >= 210 and fails.
      if (tpl.page.marginLeft + tpl.page.marginRight >= tpl.page.width ||
          tpl.page.marginTop + tpl.page.marginBottom >= tpl.page.height)
        p.Fail("поля страницы не оставляют места для печати");
    } else if (std::string_view(child.name()) == "band") {
      tpl.bands.push_back(ReadBand(child, xml, source, warnings));
    } else {
      // Any element other than <page> and <band> stops the parse with its own line.
      TReader(child, xml, source, warnings).Fail(fmt::format("неизвестный элемент <{}>", child.name()));
    }
  }
  // Links between bands, checked once everything is read.
  size_t index = 0;
  // The band elements are walked again in the same order the first pass pushed them, so `index`
  // pairs each element with its parsed band and errors point at the right line.
  for (pugi::xml_node child : root.children("band")) {
    const TReportBand& b = tpl.bands[index++];
    // Warnings are null because this reader serves only Fail; Rest is never called on it.
    TReader br(child, xml, source, nullptr);
    if (IsDataBand(b.kind) && b.dataset.empty()) br.Fail(fmt::format("у полосы данных {} не указан dataset", b.name));
    // Each data band is compared only with earlier ones, so of two data bands sharing a name the
    // second is reported.
    if (IsDataBand(b.kind) && !b.name.empty())
      for (size_t other = 0; other + 1 < index; ++other)
        if (IsDataBand(tpl.bands[other].kind) && tpl.bands[other].name == b.name)
          br.Fail(fmt::format("полоса данных с именем {} уже есть", b.name));
    if (!b.master.empty()) {
      const TReportBand* m = tpl.FindBand(b.master);
      // The master must exist, be a data band and not be the band itself.
      if (!m || !IsDataBand(m->kind) || m == &b) br.Fail(fmt::format("master=\"{}\" — нет такой полосы данных", b.master));
      // As the designer links them: a detail band under a master band, a
      // sub-detail band under a detail band, a master band under none (so
      // that no chain of masters can close into a circle).
      const TBandKind wanted = b.kind == TBandKind::DetailData      ? TBandKind::MasterData
                               : b.kind == TBandKind::SubDetailData ? TBandKind::DetailData
                                                                    : b.kind;
      if (b.kind == TBandKind::MasterData)
        br.Fail(fmt::format("у главной полосы данных {} не бывает главной полосы (master=\"{}\")", b.name, b.master));
      // For example a DetailData band whose master is another DetailData fails, as does a
      // SubDetailData under a MasterData. A non-data band with a master passes once the master
      // exists.
      if (IsDataBand(b.kind) && m->kind != wanted)
        br.Fail(fmt::format("master=\"{}\": главной для полосы {} может быть только полоса {}", b.master, b.name,
                            wanted == TBandKind::MasterData ? "MasterData" : "DetailData"));
    }
    // Detail and sub-detail data bands cannot stand without a master, while a MasterData band may
    // not have one.
    if ((b.kind == TBandKind::DetailData || b.kind == TBandKind::SubDetailData) && b.master.empty())
      br.Fail(fmt::format("у полосы {} не указана главная полоса (master)", b.name));
  }
  return tpl;
}

// The error_code form of exists returns false instead of throwing, so an unreadable path reports
// as not found.
TReportTemplate LoadTemplate(const std::filesystem::path& file, std::vector<std::string>* warnings) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw EKvfError(fmt::format("Не найден файл шаблона {}", file.string()));
  std::string text;
  try {
    text = ReadWholeFile(file, kMaxTemplateBytes);  // never a FIFO or a device: they would hang or fill the memory
  } catch (const EKvfError& e) {
    // Errors from reading, including the kMaxTemplateBytes limit, are rewrapped so the message
    // says the template was not read.
    throw EKvfError(fmt::format("Шаблон не прочитан: {}", e.what()));
  }
  return ParseTemplate(text, file.string(), warnings);
}

// The declaration and root are always written; the page size and each band's kind and height are
// compared against -1, so they are written every time.
std::string TemplateText(const TReportTemplate& tpl) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("report");
  // The current version is always written, whatever the source template carried.
  root.append_attribute("version") = kTemplateVersion;
  Put(root, "title", tpl.title);
  const TReportPage dp;
  pugi::xml_node page = root.append_child("page");
  PutNum(page, "width", tpl.page.width, -1);
  PutNum(page, "height", tpl.page.height, -1);
  PutNum(page, "left", tpl.page.marginLeft, dp.marginLeft);
  PutNum(page, "top", tpl.page.marginTop, dp.marginTop);
  PutNum(page, "right", tpl.page.marginRight, dp.marginRight);
  PutNum(page, "bottom", tpl.page.marginBottom, dp.marginBottom);
  const TReportBand db;
  for (const TReportBand& b : tpl.bands) {
    pugi::xml_node n = root.append_child("band");
    n.append_attribute("kind") = BandKindName(b.kind);
    Put(n, "name", b.name);
    PutNum(n, "height", b.height, -1);
    Put(n, "dataset", b.dataset);
    Put(n, "master", b.master);
    Put(n, "condition", b.condition);
    Put(n, "visibleIf", b.visibleIf);
    PutBool(n, "stretch", b.stretch, false);
    PutBool(n, "keepTogether", b.keepTogether, false);
    PutBool(n, "pageBreakBefore", b.pageBreakBefore, false);
    PutBool(n, "pageBreakAfter", b.pageBreakAfter, false);
    PutBool(n, "repeatOnEveryPage", b.repeatOnEveryPage, false);
    PutBool(n, "printAtBottom", b.printAtBottom, false);
    PutBool(n, "printIfEmpty", b.printIfEmpty, false);
    PutUnknown(n, b.unknown);
    for (const TReportObject& o : b.objects) WriteObject(n, o);
  }
  std::ostringstream out;
  // Two-space indentation, UTF-8, matching what ParseTemplate reads.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// The whole text is built before writing, so a throw while building leaves the existing file
// untouched.
void SaveTemplate(const TReportTemplate& tpl, const std::filesystem::path& file) {
  WriteFileAtomic(file, TemplateText(tpl));
}

}  // namespace kvf
