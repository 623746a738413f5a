#include "reports/text_layout.h"

#include <algorithm>

#include "core/cp1251.h"

namespace kvf {
namespace {

constexpr double kSlack = 1e-9;  // widths equal to the box fit

// The longest prefix of `word` (whole characters, at least one) that fits;
// word.size() when the whole word does. Prefixes of 1, 2, 4, … characters are
// tried until one does not fit, then the count between is found by halving:
// the work is bounded by twice the line, not by the word, however long it is.
size_t FittingPrefix(std::string_view word, double width, const TReportFont& font, const TTextMeasurer& m) {
  std::vector<size_t> ends;  // ends[k]: the byte after the first k + 1 characters, as far as walked
  size_t pos = 0;
  auto walkTo = [&](size_t count) {
    while (ends.size() < count && pos < word.size()) {
      NextCodePoint(word, pos);
      ends.push_back(pos);
    }
    return std::min(count, ends.size());
  };
  auto fits = [&](size_t count) { return m.TextWidth(font, word.substr(0, ends[count - 1])) <= width + kSlack; };
  if (walkTo(1) == 0) return 0;
  size_t good = 1, bad = 0;  // `good` characters fit (one always does), `bad` do not (0: not found yet)
  for (size_t n = 2; bad == 0; n *= 2) {
    const size_t walked = walkTo(n);
    if (walked <= good) return word.size();  // the word ended and all of it fits
    if (fits(walked))
      good = walked;
    else
      bad = walked;
  }
  while (bad - good > 1) {
    const size_t mid = good + (bad - good) / 2;
    if (fits(mid))
      good = mid;
    else
      bad = mid;
  }
  return ends[good - 1];
}

void BreakParagraph(std::string_view para, double width, const TReportFont& font, const TTextMeasurer& m,
                    std::vector<std::string>& lines) {
  // A paragraph that fits is one line (widths only grow with the text: every
  // shorter line would fit too); most of a report's cells are such.
  if (m.TextWidth(font, para) <= width + kSlack) {
    lines.emplace_back(para);
    return;
  }
  const size_t before = lines.size();
  std::string line, candidate;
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
    candidate.assign(line).append(blanks).append(word);
    if (word.empty()) {  // trailing blanks
      if (m.TextWidth(font, candidate) <= width + kSlack) line.swap(candidate);
      break;
    }
    if (m.TextWidth(font, candidate) <= width + kSlack) {
      line.swap(candidate);
      any = true;
      continue;
    }
    if (any) {
      lines.push_back(line);
      line.clear();
    }
    // the word alone on a new line, broken while it is too wide
    for (size_t cut = FittingPrefix(word, width, font, m); cut < word.size(); cut = FittingPrefix(word, width, font, m)) {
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
