#include "reports/text_layout.h"

#include "core/cp1251.h"

namespace kvf {
namespace {

constexpr double kSlack = 1e-9;  // widths equal to the box fit

// The longest prefix of `word` (whole characters, at least one) that fits.
size_t FittingPrefix(std::string_view word, double width, const TReportFont& font, const TTextMeasurer& m) {
  size_t pos = 0, fits = 0;
  while (pos < word.size()) {
    size_t next = pos;
    NextCodePoint(word, next);
    if (fits > 0 && m.TextWidth(font, word.substr(0, next)) > width + kSlack) break;
    fits = pos = next;
  }
  return fits;
}

void BreakParagraph(std::string_view para, double width, const TReportFont& font, const TTextMeasurer& m,
                    std::vector<std::string>& lines) {
  const size_t before = lines.size();
  std::string line;
  size_t i = 0;
  bool any = false;
  while (i < para.size()) {
    // the next word with the blanks before it
    size_t start = i;
    while (i < para.size() && para[i] == ' ') ++i;
    const size_t wordStart = i;
    while (i < para.size() && para[i] != ' ') ++i;
    std::string_view blanks = para.substr(start, wordStart - start);
    std::string_view word = para.substr(wordStart, i - wordStart);
    if (word.empty()) {  // trailing blanks
      if (m.TextWidth(font, line + std::string(blanks)) <= width + kSlack) line += blanks;
      break;
    }
    const std::string candidate = line + std::string(blanks) + std::string(word);
    if (m.TextWidth(font, candidate) <= width + kSlack) {
      line = candidate;
      any = true;
      continue;
    }
    if (any) {
      lines.push_back(line);
      line.clear();
    }
    // the word alone on a new line, broken while it is too wide
    while (m.TextWidth(font, word) > width + kSlack) {
      const size_t cut = FittingPrefix(word, width, font, m);
      lines.emplace_back(word.substr(0, cut));
      word = word.substr(cut);
    }
    line = std::string(word);
    any = !word.empty();
  }
  if (any || !line.empty() || lines.size() == before) lines.push_back(line);
}

}  // namespace

double TFixedMeasurer::TextWidth(const TReportFont& font, std::string_view utf8) const {
  return static_cast<double>(Utf8Length(utf8)) * char_ * font.size;
}

std::vector<std::string> BreakLines(std::string_view text, double width, bool wrap, const TReportFont& font,
                                    const TTextMeasurer& measurer) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (wrap)
      BreakParagraph(para, width, font, measurer, lines);
    else
      lines.emplace_back(para);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace kvf
