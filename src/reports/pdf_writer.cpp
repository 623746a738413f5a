/*
 * Writes a PDF 1.4 file sequentially: objects get numbers when reserved and byte offsets when
 * written, and the cross-reference table is built from those offsets at the end. TPdfPage builds
 * the content stream for one page or form. Its Text method records, per font, which glyphs were
 * shown and for which character. TTrueTypeFace reads the TrueType tables it needs, maps characters
 * to glyphs and builds a subset. Finish embeds that subset as a Type0 font with Identity-H
 * encoding and a ToUnicode map. Fonts, the shared resources dictionary and the page tree are
 * written only in Finish, because the glyph set and the lists of pages, images and forms are
 * complete only then.
 */
#include "reports/pdf_writer.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "core/cp1251.h"
#include "core/deflate.h"
#include "core/error.h"

namespace kvf {
namespace {

// Big-endian fields of a font table; a read past the end is a damaged font.
uint32_t Be(std::string_view t, size_t at, int bytes) {
  // The bounds check runs before any read, so every reader below throws on a table that is too
  // short instead of reading past it.
  if (at + static_cast<size_t>(bytes) > t.size()) throw EKvfError("Шрифт поврежден");
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(t[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t U16(std::string_view t, size_t at) { return static_cast<uint16_t>(Be(t, at, 2)); }
int16_t S16(std::string_view t, size_t at) { return static_cast<int16_t>(Be(t, at, 2)); }
uint32_t U32(std::string_view t, size_t at) { return Be(t, at, 4); }
// Put16 and Put32 append high byte first. Set16 and Set32 overwrite bytes in place, so the string
// must already be long enough.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v >> 16);
  Put16(s, v & 0xFFFF);
}
void Set16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>((v >> 8) & 0xFF);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
void Set32(std::string& s, size_t at, uint32_t v) {
  Set16(s, at, v >> 16);
  Set16(s, at + 2, v & 0xFFFF);
}
uint32_t TableChecksum(std::string_view t) {
  // Sums big-endian 32-bit words with wraparound, padding the last word with zero bytes. In a
  // 5-byte table, the second word is the fifth byte shifted left by 24 bits.
  uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// A PDF text string: UTF-16BE with its byte order mark, in hex.
std::string TextString(std::string_view utf8) {
  std::string out = "<FEFF";
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, pos);
    // Characters above the basic plane become surrogate pairs. For example, U+1F600 gives 0xF600
    // after the subtraction, then D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += fmt::format("{:04X}{:04X}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
    } else {
      out += fmt::format("{:04X}", static_cast<uint32_t>(cp));
    }
  }
  return out + ">";
}

// A PDF name from a font's name: letters, digits and a few signs only.
std::string NameOf(std::string_view s) {
  std::string out;
  // Every other character, including spaces, is dropped, and an empty result becomes "Font".
  for (const char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += c;
  return out.empty() ? std::string("Font") : out;
}

// 72 points per inch divided by 25.4 mm per inch, about 2.835.
constexpr double kPointsPerMm = 72 / 25.4;

}  // namespace

// --- the face ---------------------------------------------------------------

TTrueTypeFace::TTrueTypeFace(const TTables& tables) {
  // The callback returns an empty string for a missing table. Only the six tables in the next loop
  // are required, and the rest are optional.
  for (const char* tag :
       {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap", "cvt ", "fpgm", "prep", "post", "OS/2", "name"}) {
    std::string t = tables(tag);
    if (!t.empty()) tables_.emplace(tag, std::move(t));
  }
  for (const char* tag : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
    if (!tables_.count(tag)) throw EKvfError(fmt::format("Шрифт не подходит для PDF: нет таблицы {}", tag));
  const std::string& head = tables_.at("head");
  // unitsPerEm is read from the head table. `unitScale_` converts font units to the PDF's 1000
  // units per em; for example, 2048 gives about 0.488.
  const uint16_t unitsPerEm = U16(head, 18);
  if (unitsPerEm == 0) throw EKvfError("Шрифт поврежден");
  unitScale_ = 1000.0 / unitsPerEm;
  for (int i = 0; i < 4; ++i) bbox_[i] = S16(head, 36 + 2 * static_cast<size_t>(i));
  // indexToLocFormat: a non-zero value means 32-bit loca offsets.
  const bool longLoca = S16(head, 50) != 0;
  numGlyphs_ = U16(tables_.at("maxp"), 4);
  const std::string& hhea = tables_.at("hhea");
  ascent_ = S16(hhea, 4);
  descent_ = S16(hhea, 6);
  // Clamped so hmtx is never indexed past numGlyphs. Glyphs after the last full metric repeat its
  // advance, as TrueType defines.
  const uint16_t numberOfHMetrics = std::min<uint16_t>(U16(hhea, 34), numGlyphs_);
  const std::string& hmtx = tables_.at("hmtx");
  advances_.resize(numGlyphs_);
  for (uint16_t g = 0; g < numGlyphs_; ++g)
    advances_[g] = g < numberOfHMetrics ? U16(hmtx, 4u * g) : (numberOfHMetrics ? advances_[numberOfHMetrics - 1] : 0);
  const std::string& loca = tables_.at("loca");
  const size_t glyfSize = tables_.at("glyf").size();
  loca_.resize(static_cast<size_t>(numGlyphs_) + 1);
  for (size_t g = 0; g <= numGlyphs_; ++g) {
    // Short loca entries store half the offset, hence the doubling.
    loca_[g] = longLoca ? U32(loca, 4 * g) : 2u * U16(loca, 2 * g);
    // Offsets must rise and stay inside glyf, so that Subset can slice glyph data without further
    // checks.
    if (loca_[g] > glyfSize || (g > 0 && loca_[g] < loca_[g - 1])) throw EKvfError("Шрифт поврежден");
  }
  if (auto post = tables_.find("post"); post != tables_.end()) {
    // italicAngle is 16.16 fixed point, divided back in DescriptorEntries.
    italicAngle_ = static_cast<int32_t>(U32(post->second, 4));
    underlinePos_ = S16(post->second, 8);
    underlineThickness_ = S16(post->second, 10);
  }
  // Without a usable post table, the underline is 1/20 em thick, positioned 1/10 em below the
  // baseline.
  if (underlineThickness_ <= 0) underlineThickness_ = static_cast<int16_t>(unitsPerEm / 20);
  if (underlinePos_ == 0) underlinePos_ = static_cast<int16_t>(-unitsPerEm / 10);
  capHeight_ = ascent_;
  // Only OS/2 version 2 or later, with at least 90 bytes, holds a cap height. Otherwise the ascent
  // is used.
  if (auto os2 = tables_.find("OS/2"); os2 != tables_.end() && U16(os2->second, 0) >= 2 && os2->second.size() >= 90)
    capHeight_ = S16(os2->second, 88);

  // Characters: the Windows Unicode subtables (full repertoire first).
  bmp_.assign(0x10000, 0);
  if (auto cmap = tables_.find("cmap"); cmap != tables_.end()) {
    const std::string_view c = cmap->second;
    size_t format4 = 0, format12 = 0;
    // Picks the last format 12 subtable and the first format 4 subtable, from the Windows platform
    // (format 4 only with encoding 1) or from any Unicode-platform encoding.
    for (uint16_t i = 0, n = U16(c, 2); i < n; ++i) {
      const size_t rec = 4 + 8 * static_cast<size_t>(i);
      const uint16_t platform = U16(c, rec), encoding = U16(c, rec + 2);
      const size_t at = U32(c, rec + 4);
      const uint16_t format = U16(c, at);
      if (format == 12 && (platform == 3 || platform == 0)) format12 = at;
      if (format == 4 && (platform == 3 || platform == 0) && (encoding == 1 || platform == 0) && !format4) format4 = at;
    }
    size_t budget = 0x40000;  // steps over characters, however damaged tables
                              // overlap their ranges
    if (format4) {
      // segCountX2. After it come the end codes at +14, a 2-byte pad, then the start codes, deltas
      // and range offsets, each segCountX2 bytes long.
      const uint16_t segX2 = U16(c, format4 + 6);
      const size_t ends = format4 + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
      for (size_t s = 0; s < segX2; s += 2) {
        const uint16_t end = U16(c, ends + s), start = U16(c, starts + s), delta = U16(c, deltas + s);
        const uint16_t rangeOffset = U16(c, ranges + s);
        // 0xFFFF is never mapped: it only ends the last segment.
        for (uint32_t cp = start; cp <= end && cp != 0xFFFF && budget; ++cp, --budget) {
          uint16_t glyph;
          if (rangeOffset == 0) {
            glyph = static_cast<uint16_t>(cp + delta);
          } else {
            // A non-zero range offset counts from the range-offset word itself into the glyph
            // array. Glyph 0 from the array stays 0 and gets no delta.
            glyph = U16(c, ranges + s + rangeOffset + 2 * (cp - start));
            if (glyph) glyph = static_cast<uint16_t>(glyph + delta);
          }
          // Glyph numbers past the font's glyph count map to .notdef.
          bmp_[cp] = glyph < numGlyphs_ ? glyph : 0;
        }
      }
    }
    if (format12) {
      // the basic plane from here only where no format 4 gave it
      for (uint32_t i = 0, n = U32(c, format12 + 12); i < n; ++i) {
        // Each group holds the first code, the last code and the starting glyph. Groups reaching
        // past the basic plane are kept for Glyph.
        const size_t g = format12 + 16 + 12 * static_cast<size_t>(i);
        const TGroup group{U32(c, g), U32(c, g + 4), U32(c, g + 8)};
        if (group.last < group.first || group.last > 0x10FFFF) continue;
        if (group.last > 0xFFFF) groups_.push_back(group);
        if (format4) continue;
        for (uint32_t cp = group.first; cp <= std::min<uint32_t>(group.last, 0xFFFF) && budget; ++cp, --budget) {
          const uint32_t glyph = group.glyph + (cp - group.first);
          bmp_[cp] = glyph < numGlyphs_ ? static_cast<uint16_t>(glyph) : 0;
        }
      }
      // Sorted by first code for the binary search in Glyph.
      std::sort(groups_.begin(), groups_.end(), [](const TGroup& a, const TGroup& b) { return a.first < b.first; });
    }
  }

  // The PostScript name (name 6); "Font" when the face has none.
  if (auto name = tables_.find("name"); name != tables_.end()) {
    const std::string_view t = name->second;
    const size_t strings = U16(t, 4);
    for (uint16_t i = 0, n = U16(t, 2); i < n && psName_.empty(); ++i) {
      const size_t rec = 6 + 12 * static_cast<size_t>(i);
      // Name ID 6 is the PostScript name. The first record that fits inside the table wins.
      if (U16(t, rec + 6) != 6) continue;
      const uint16_t platform = U16(t, rec), length = U16(t, rec + 8), offset = U16(t, rec + 10);
      const size_t at = strings + offset;
      if (at + length > t.size()) continue;
      const bool wide = platform == 0 || platform == 3;
      // Unicode and Windows strings are UTF-16BE, so only their low bytes are taken. Other
      // platforms give one byte per character, and NameOf then drops anything unusable.
      for (size_t k = 0; k < length; k += wide ? 2 : 1) psName_ += static_cast<char>(t[at + k + (wide ? 1 : 0)]);
    }
  }
  psName_ = NameOf(psName_);
}

std::shared_ptr<TTrueTypeFace> TTrueTypeFace::FromFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string data = s.str();
  if (!in || data.size() < 12) throw EKvfError(fmt::format("Не удается прочитать шрифт {}", file));
  // The lambda captures `data` by reference. This works because the constructor calls it only
  // while it runs, before FromFile returns.
  return std::make_shared<TTrueTypeFace>([&data](std::string_view tag) -> std::string {
    // numTables is at offset 4, followed from offset 12 by 16-byte records: tag, checksum, offset,
    // length.
    for (uint16_t i = 0, n = U16(data, 4); i < n; ++i) {
      const size_t rec = 12 + 16 * static_cast<size_t>(i);
      if (std::string_view(data).substr(rec, 4) != tag) continue;
      const size_t at = U32(data, rec + 8), length = U32(data, rec + 12);
      if (at + length > data.size()) throw EKvfError("Шрифт поврежден");
      return data.substr(at, length);
    }
    return {};
  });
}

uint16_t TTrueTypeFace::Glyph(char32_t cp) const {
  // Characters in the basic plane are looked up directly in `bmp_`. All others are found by binary
  // search over the sorted groups.
  if (cp < 0x10000) return bmp_[cp];
  auto it =
      std::upper_bound(groups_.begin(), groups_.end(), cp, [](char32_t c, const TGroup& g) { return c < g.first; });
  // upper_bound finds the first group starting after cp. The group before it covers cp only if cp
  // does not pass that group's last code.
  if (it == groups_.begin() || cp > (--it)->last) return 0;
  const uint32_t glyph = it->glyph + (cp - it->first);
  return glyph < numGlyphs_ ? static_cast<uint16_t>(glyph) : 0;
}

double TTrueTypeFace::TextWidth(std::string_view utf8) const {
  double width = 0;
  // Sums advances in the same units that Text scales by size / 1000. Characters without a glyph
  // count with the .notdef advance.
  for (size_t pos = 0; pos < utf8.size();) width += Advance(Glyph(NextCodePoint(utf8, pos)));
  return width;
}

std::string TTrueTypeFace::DescriptorEntries() const {
  auto u = [this](double v) { return static_cast<long>(std::lround(v * unitScale_)); };
  const double italic = italicAngle_ / 65536.0;
  // Lengths are scaled to 1000 units per em. The flags gain 64 (italic) when the angle is
  // non-zero, and StemV is fixed at 80.
  return fmt::format(
      "/Flags {} /FontBBox [{} {} {} {}] /ItalicAngle {:.2f} "
      "/Ascent {} /Descent {} /CapHeight {} /StemV 80",
      italic != 0 ? 4 + 64 : 4, u(bbox_[0]), u(bbox_[1]), u(bbox_[2]), u(bbox_[3]), italic, u(ascent_), u(descent_),
      u(capHeight_));
}

std::string TTrueTypeFace::Subset(const std::vector<uint16_t>& wanted) const {
  const std::string& glyf = tables_.at("glyf");
  // the glyphs and, for composite glyphs, their parts (which may be composite
  // too)
  std::set<uint16_t> keep{0};
  std::vector<uint16_t> work(wanted.begin(), wanted.end());
  while (!work.empty()) {
    const uint16_t g = work.back();
    work.pop_back();
    if (g >= numGlyphs_ || !keep.insert(g).second) continue;
    const size_t at = loca_[g], end = loca_[g + 1];
    // Glyphs shorter than a header, and simple glyphs (non-negative contour count), have no parts
    // to follow.
    if (end - at < 10 || S16(glyf, at) >= 0) continue;
    size_t p = at + 10;
    // Walks the composite's components while the more-components flag (0x20) is set. Each
    // component has flags, a glyph index, 2- or 4-byte arguments (flag 0x1), then 2, 4 or 8 bytes
    // of scale (flags 0x8, 0x40, 0x80).
    for (uint16_t flags = 0x20; flags & 0x20;) {
      if (p + 4 > end) throw EKvfError("Шрифт поврежден");
      flags = U16(glyf, p);
      work.push_back(U16(glyf, p + 2));
      p += 4 + ((flags & 0x1) ? 4 : 2);
      p += (flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
    }
  }
  // Glyphs keep their numbers; the tables end at the last glyph kept.
  const uint16_t count = static_cast<uint16_t>(*keep.rbegin() + 1);
  std::string newGlyf, newLoca;
  for (uint16_t g = 0; g < count; ++g) {
    Put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
    if (keep.count(g)) {
      newGlyf.append(glyf, loca_[g], loca_[g + 1] - loca_[g]);
      // Each glyph is padded to 4 bytes, keeping the 32-bit loca offsets aligned.
      newGlyf.resize((newGlyf.size() + 3) & ~size_t{3}, '\0');
    }
  }
  Put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
  const std::string& hhea0 = tables_.at("hhea");
  // Full metric entries are kept up to the shorter of the original run and the subset. The glyphs
  // after them need only their left side bearings, per the hmtx layout.
  const uint16_t metrics = std::min<uint16_t>(std::min<uint16_t>(U16(hhea0, 34), numGlyphs_), count);
  std::string hmtx = tables_.at("hmtx").substr(0, 4u * metrics);
  const std::string& hmtx0 = tables_.at("hmtx");
  for (uint16_t g = metrics; g < count; ++g) {  // left side bearings only
    const size_t at = 4u * U16(hhea0, 34) + 2u * (g - U16(hhea0, 34));
    Put16(hmtx, at + 2 <= hmtx0.size() ? U16(hmtx0, at) : 0);
  }
  std::string head = tables_.at("head"), hhea = hhea0, maxp = tables_.at("maxp");
  Set32(head, 8, 0);   // checkSumAdjustment, set below
  // The new loca is always written with Put32, so head must declare long offsets.
  Set16(head, 50, 1);  // long offsets
  Set16(hhea, 34, metrics);
  Set16(maxp, 4, count);

  // The std::map orders tables by tag, giving the sorted directory TrueType requires. The
  // character maps and name tables are left out, because glyphs are addressed by number.
  std::map<std::string, std::string> out{{"head", head}, {"hhea", hhea},    {"maxp", maxp},
                                         {"hmtx", hmtx}, {"loca", newLoca}, {"glyf", newGlyf}};
  for (const char* tag : {"cvt ", "fpgm", "prep"})
    if (auto it = tables_.find(tag); it != tables_.end()) out.emplace(tag, it->second);
  const uint16_t n = static_cast<uint16_t>(out.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, ++log2;
  std::string file;
  Put32(file, 0x00010000);
  Put16(file, n);
  Put16(file, power * 16);
  Put16(file, log2);
  Put16(file, n * 16 - power * 16);
  // Data starts after the 12-byte header and one 16-byte record per table. Offsets grow by padded
  // sizes, matching the padding in the next loop.
  size_t offset = 12 + 16 * static_cast<size_t>(n), headAt = 0;
  for (const auto& [tag, data] : out) {
    file += tag;
    Put32(file, TableChecksum(data));
    Put32(file, static_cast<uint32_t>(offset));
    Put32(file, static_cast<uint32_t>(data.size()));
    if (tag == "head") headAt = offset;
    offset += (data.size() + 3) & ~size_t{3};
  }
  for (const auto& [tag, data] : out) {
    file += data;
    file.resize((file.size() + 3) & ~size_t{3}, '\0');
  }
  // The head checksum in the directory was taken with the adjustment at 0, as TrueType requires.
  // The adjustment is the standard constant minus the checksum of the whole file.
  Set32(file, headAt + 8, 0xB1B0AFBAu - TableChecksum(file));
  return file;
}

// --- the page ---------------------------------------------------------------

void TPdfPage::Number(double v) {
  // three decimals (a micrometre on the page), no trailing zeros
  long long m = std::llround(v * 1000);
  if (m < 0) {
    out_ += '-';
    m = -m;
  }
  char digits[32];
  auto* end = fmt::format_to(digits, "{}", m / 1000);
  out_.append(digits, end);
  if (int frac = static_cast<int>(m % 1000)) {
    char f[4] = {static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                 static_cast<char>('0' + frac % 10), 0};
    int len = 3;
    while (f[len - 1] == '0') --len;
    out_ += '.';
    out_.append(f, static_cast<size_t>(len));
  }
  out_ += ' ';
}
void TPdfPage::Numbers(std::initializer_list<double> values) {
  for (const double v : values) Number(v);
}

void TPdfPage::ClipRect(double x, double y, double w, double h) {
  Numbers({x, y, w, h});
  // Clips to the rectangle without painting it. The clip lasts until the graphics state is
  // restored.
  out_ += "re W n\n";
}
void TPdfPage::Transform(double scale, double dx, double dy) {
  Numbers({scale, 0, 0, scale, dx, dy});
  out_ += "cm\n";
}
void TPdfPage::StrokeColor(uint32_t rgb) {
  // Repeated colours are skipped using the page's own cached state. Each page or form starts with
  // a fresh TPdfPage and cache. For example, 0xFF8000 writes "1 0.502 0 RG".
  if (state_.stroke == rgb) return;
  state_.stroke = rgb;
  Numbers({((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0});
  out_ += "RG\n";
}
void TPdfPage::FillColor(uint32_t rgb) {
  if (state_.fill == rgb) return;
  state_.fill = rgb;
  Numbers({((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0});
  out_ += "rg\n";
}
void TPdfPage::LineWidth(double w) {
  if (state_.width == w) return;
  state_.width = w;
  Number(w);
  out_ += "w\n";
}
// Cap styles are not cached: each call writes the operator.
void TPdfPage::LineCap(TCap cap) { out_ += fmt::format("{} J\n", static_cast<int>(cap)); }
void TPdfPage::MoveTo(double x, double y) {
  Numbers({x, y});
  out_ += "m\n";
}
void TPdfPage::LineTo(double x, double y) {
  Numbers({x, y});
  out_ += "l\n";
}
void TPdfPage::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  Numbers({x1, y1, x2, y2, x3, y3});
  out_ += "c\n";
}
void TPdfPage::Rect(double x, double y, double w, double h) {
  Numbers({x, y, w, h});
  out_ += "re\n";
}

double TPdfPage::Text(int font, double size, double x, double y, std::string_view utf8, double angle) {
  TPdfWriter::TFontEntry& entry = writer_.fonts_.at(static_cast<size_t>(font));
  const TTrueTypeFace& face = *entry.face;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string glyphs;
  glyphs.reserve(utf8.size() * 4);
  double width = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    const uint16_t g = face.Glyph(cp);
    // `used` grows on demand. Each entry holds the first character shown with that glyph, for
    // ToUnicode. Character 0 is stored as U+FFFD, because 0 marks an unused glyph.
    if (g >= entry.used.size()) entry.used.resize(g + 1u, 0);
    if (!entry.used[g]) entry.used[g] = cp ? cp : 0xFFFD;
    width += face.Advance(g);
    // Identity-H takes two bytes per glyph, written here as four hex digits. Characters without a
    // glyph show .notdef.
    for (int shift = 12; shift >= 0; shift -= 4) glyphs += kHex[(g >> shift) & 0xF];
  }
  out_ += "BT /F";
  out_ += std::to_string(font);
  out_ += ' ';
  Number(size);
  out_ += "Tf ";
  // the page's y runs down: the text's own y is turned back up
  if (angle == 0) {
    // BeginPage flips y, so the text matrix flips it back, keeping text upright. A non-zero angle
    // rotates the same flipped matrix.
    Numbers({1, 0, 0, -1, x, y});
  } else {
    const double a = -angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Numbers({c, s, s, -c, x, y});
  }
  out_ += "Tm <";
  out_ += glyphs;
  out_ += "> Tj ET\n";
  // Returns the width in page units, the same units as size.
  return width * size / 1000;
}

void TPdfPage::Image(int image, double x, double y, double w, double h) {
  out_ += "q ";
  // Maps the image's unit square onto the rectangle whose top edge is at y on the flipped page. q
  // and Q keep the matrix change local.
  Numbers({w, 0, 0, -h, x, y + h});
  out_ += fmt::format("cm /I{} Do Q\n", image);
}

void TPdfPage::Form(int form) {
  out_ += "/X";
  // Only refers to the form by its reserved number, so it may be drawn before its content is
  // written.
  out_ += std::to_string(form);
  out_ += " Do\n";
}

// --- the document -----------------------------------------------------------

TPdfWriter::TPdfWriter(const std::string& file) : file_(file) {
  out_ = std::fopen(file.c_str(), "wb");
  if (!out_) throw EKvfError(fmt::format("Не удается записать файл {}", file));
  // A 64 KiB full buffer. The second header line is a binary comment.
  std::setvbuf(out_, nullptr, _IOFBF, 1 << 16);
  Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // Objects 1 and 2 are reserved for the page tree and the shared resources, which are written in
  // Finish.
  pagesId_ = NewObject();
  resourcesId_ = NewObject();
}

TPdfWriter::~TPdfWriter() {
  // Closes the file only when Finish did not. Finish sets `out_` to null after its own checked
  // fclose.
  if (out_) std::fclose(out_);
}

int TPdfWriter::NewObject() {
  // Object numbers are 1-based, and their offsets stay 0 until BeginObject.
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

void TPdfWriter::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    throw EKvfError(fmt::format("Не удается записать файл {}", file_));
  // `written_` is the byte count of everything written, which supplies the object offsets and the
  // start of the xref table.
  written_ += bytes.size();
}

void TPdfWriter::BeginObject(int id) {
  // at() throws for a number that NewObject never gave.
  offsets_.at(static_cast<size_t>(id - 1)) = written_;
  Write(fmt::format("{} 0 obj\n", id));
}

void TPdfWriter::WriteStream(int id, std::string_view dict, std::string_view data, bool compress) {
  std::string packed;
  if (compress) packed = Deflate(data, TDeflate::Fast);  // 4-5 × less time than zlib's default, a few % larger
  const std::string_view body = compress ? std::string_view(packed) : data;
  BeginObject(id);
  // /Length is the size of the stored bytes, compressed when compress is set.
  Write(fmt::format("<< {}{} /Length {} >>\nstream\n", dict, compress ? " /Filter /FlateDecode" : "", body.size()));
  Write(body);
  Write("\nendstream\nendobj\n");
}

int TPdfWriter::AddFont(std::shared_ptr<const TTrueTypeFace> face) {
  // The font's object number is reserved now and the font is written in Finish. The returned index
  // becomes the /F name used by Text.
  fonts_.push_back({std::move(face), NewObject(), {}});
  return static_cast<int>(fonts_.size() - 1);
}

int TPdfWriter::AddImage(int width, int height, std::string_view rgb, std::string_view alpha) {
  const int id = NewObject();
  int mask = 0;
  if (!alpha.empty()) {
    mask = NewObject();
    // Alpha becomes an 8-bit grey soft mask of the same size. Both streams are written at once, so
    // the pixel data need not outlive the call.
    WriteStream(mask,
                fmt::format("/Type /XObject /Subtype /Image /Width {} /Height "
                            "{} /ColorSpace /DeviceGray /BitsPerComponent 8",
                            width, height),
                alpha, true);
  }
  WriteStream(id,
              fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} "
                          "/ColorSpace /DeviceRGB /BitsPerComponent 8{}",
                          width, height, mask ? fmt::format(" /SMask {} 0 R", mask) : std::string()),
              rgb, true);
  images_.push_back(id);
  return static_cast<int>(images_.size() - 1);
}

TPdfPage& TPdfWriter::BeginPage(double widthMm, double heightMm) {
  // Starting a page ends the previous one. The returned reference is valid only until the next
  // BeginPage, EndPage or Finish.
  if (page_) EndPage();
  page_.reset(new TPdfPage(*this));
  pageWidth_ = widthMm;
  pageHeight_ = heightMm;
  // millimetres from the top left; Qt's pens: square caps, bevelled joins
  page_->Numbers({kPointsPerMm, 0, 0, -kPointsPerMm, 0, heightMm * kPointsPerMm});
  page_->out_ += "cm 2 J 2 j\n";
  return *page_;
}

void TPdfWriter::EndPage() {
  if (!page_) return;
  const int content = NewObject(), page = NewObject();
  // The page's content is written before the page object that refers to it. Every page shares the
  // single resources object.
  WriteStream(content, "", page_->out_, true);
  page_.reset();
  BeginObject(page);
  Write(
      fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {:.2f} "
                  "{:.2f}] /Resources {} 0 R /Contents {} 0 R >>\nendobj\n",
                  pagesId_, pageWidth_ * kPointsPerMm, pageHeight_ * kPointsPerMm, resourcesId_, content));
  pageIds_.push_back(page);
}

int TPdfWriter::ReserveForm() {
  // The number is reserved first, so pages can draw a form whose content is written later.
  forms_.push_back(NewObject());
  formsDrawn_.push_back(false);
  return static_cast<int>(forms_.size() - 1);
}

TPdfPage& TPdfWriter::BeginForm(int form) {
  // Only one form is open at a time, independently of the current page.
  EndForm();
  form_.reset(new TPdfPage(*this));
  formDrawn_ = form;
  return *form_;
}

void TPdfWriter::EndForm() {
  if (!form_) return;
  WriteStream(forms_.at(static_cast<size_t>(formDrawn_)),
              fmt::format("/Type /XObject /Subtype /Form /BBox [-100000 -100000 100000 100000] /Resources {} 0 R",
                          resourcesId_),
              form_->out_, true);
  form_.reset();
  formsDrawn_[static_cast<size_t>(formDrawn_)] = true;
}

void TPdfWriter::WriteFont(TFontEntry& font) {
  const TTrueTypeFace& face = *font.face;
  std::vector<uint16_t> glyphs{0};  // .notdef always: a font never shown is still a whole font
  // Glyphs are collected in ascending order after glyph 0. The run grouping of the widths below
  // relies on this order.
  for (size_t g = 1; g < font.used.size(); ++g)
    if (font.used[g]) glyphs.push_back(static_cast<uint16_t>(g));
  // the subset's tag: six capitals that follow from the glyphs it holds
  uint32_t hash = 2166136261u;
  // The six letters are derived from the glyph list alone, so the same set of glyphs always gives
  // the same tag.
  for (const uint16_t g : glyphs) hash = (hash ^ g) * 16777619u;
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  const std::string name = tag + "+" + face.PostScriptName();

  const int descendant = NewObject(), descriptor = NewObject(), program = NewObject(), toUnicode = NewObject();
  const std::string subset = face.Subset(glyphs);
  WriteStream(program, fmt::format("/Length1 {}", subset.size()), subset, true);
  BeginObject(descriptor);
  Write(
      fmt::format("<< /Type /FontDescriptor /FontName /{} {} /FontFile2 {} 0 "
                  "R >>\nendobj\n",
                  name, face.DescriptorEntries(), program));
  // widths of runs of consecutive glyphs
  std::string widths = "[";
  // Consecutive glyph numbers share one run. For example, glyphs 0, 3, 4, 5, 9 give "0 [w] 3 [w w
  // w] 9 [w]".
  for (size_t i = 0; i < glyphs.size();) {
    size_t j = i;
    widths += fmt::format("{} [", glyphs[i]);
    while (j < glyphs.size() && glyphs[j] == glyphs[i] + (j - i)) {
      widths += fmt::format("{}{}", j > i ? " " : "", std::lround(face.Advance(glyphs[j])));
      ++j;
    }
    widths += "] ";
    i = j;
  }
  widths += "]";
  BeginObject(descendant);
  Write(
      fmt::format("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /{} "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering "
                  "(Identity) /Supplement 0 >> /FontDescriptor {} 0 R "
                  "/CIDToGIDMap /Identity /W {} >>\nendobj\n",
                  name, descriptor, widths));
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict "
      "begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) "
      "/Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 "
      "def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint16_t, char32_t>> chars;
  // Glyph 0 maps to no character. Every other glyph maps to the first character it was shown for.
  for (const uint16_t g : glyphs)
    if (g != 0) chars.emplace_back(g, font.used[g]);
  // Entries are written in blocks of at most 100, the CMap limit for one bfchar block.
  for (size_t i = 0; i < chars.size(); i += 100) {
    const size_t n = std::min<size_t>(100, chars.size() - i);
    cmap += fmt::format("{} beginbfchar\n", n);
    for (size_t k = i; k < i + n; ++k) {
      char32_t cp = chars[k].second;
      std::string utf16;
      if (cp >= 0x10000) {
        cp -= 0x10000;
        utf16 = fmt::format("{:04X}{:04X}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
      } else {
        utf16 = fmt::format("{:04X}", static_cast<uint32_t>(cp));
      }
      cmap += fmt::format("<{:04X}> <{}>\n", chars[k].first, utf16);
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  WriteStream(toUnicode, "", cmap, true);
  BeginObject(font.object);
  Write(
      fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding "
                  "/Identity-H /DescendantFonts [{} 0 R] "
                  "/ToUnicode {} 0 R >>\nendobj\n",
                  name, descendant, toUnicode));
}

void TPdfWriter::Finish(const std::string& title, const std::string& creator) {
  // Open pages and forms are closed first, then every reserved form that was never drawn is
  // written empty, so each /X reference in the resources has an object.
  EndPage();
  EndForm();
  for (size_t i = 0; i < forms_.size(); ++i)  // a form never drawn is empty
    if (!formsDrawn_[i]) {
      BeginForm(static_cast<int>(i));
      EndForm();
    }
  std::string resources = "<< /Font <<";
  // Fonts are written only now, when `used` holds every glyph shown.
  for (size_t i = 0; i < fonts_.size(); ++i) {
    WriteFont(fonts_[i]);
    resources += fmt::format(" /F{} {} 0 R", i, fonts_[i].object);
  }
  resources += " >> /XObject <<";
  for (size_t i = 0; i < images_.size(); ++i) resources += fmt::format(" /I{} {} 0 R", i, images_[i]);
  for (size_t i = 0; i < forms_.size(); ++i) resources += fmt::format(" /X{} {} 0 R", i, forms_[i]);
  resources += " >> >>\nendobj\n";
  BeginObject(resourcesId_);
  Write(resources);
  BeginObject(pagesId_);
  std::string kids;
  for (const int id : pageIds_) kids += fmt::format("{} 0 R ", id);
  Write(fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>\nendobj\n", pageIds_.size(), kids));
  const int info = NewObject(), catalog = NewObject();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "D:%Y%m%d%H%M%S", &local);
  BeginObject(info);
  // Creator and Producer both take the creator text. The date is local time without a zone offset.
  Write(fmt::format("<< /Title {} /Creator {} /Producer {} /CreationDate ({}) >>\nendobj\n", TextString(title),
                    TextString(creator), TextString(creator), date));
  BeginObject(catalog);
  Write(fmt::format("<< /Type /Catalog /Pages {} 0 R >>\nendobj\n", pagesId_));
  // The xref table starts at the current byte count, and startxref points there.
  const uint64_t xref = written_;
  // Entry 0 is the free head of the list. Each object then gets its 10-digit offset, in number
  // order.
  std::string table = fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets_.size() + 1);
  for (const uint64_t at : offsets_) table += fmt::format("{:010} 00000 n \n", at);
  table += fmt::format(
      "trailer\n<< /Size {} /Root {} 0 R /Info {} 0 R "
      ">>\nstartxref\n{}\n%%EOF\n",
      offsets_.size() + 1, catalog, info, xref);
  Write(table);
  // fclose flushes the buffer, so a write error can first appear here and is reported as a failed
  // write.
  const bool closed = std::fclose(out_) == 0;
  out_ = nullptr;
  if (!closed) throw EKvfError(fmt::format("Не удается записать файл {}", file_));
}

}  // namespace kvf
