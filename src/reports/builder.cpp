#include "reports/builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/datetime.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/money.h"
#include "reports/text_expansion.h"

namespace kvf {
namespace {

int Level(TBandKind k) {
  switch (k) {
    case TBandKind::MasterHeader: case TBandKind::MasterData: case TBandKind::MasterFooter: return 1;
    case TBandKind::DetailHeader: case TBandKind::DetailData: case TBandKind::DetailFooter: return 2;
    case TBandKind::SubDetailHeader: case TBandKind::SubDetailData: case TBandKind::SubDetailFooter: return 3;
    default: return 0;
  }
}
bool IsData(TBandKind k) {
  return k == TBandKind::MasterData || k == TBandKind::DetailData || k == TBandKind::SubDetailData;
}
bool IsHeader(TBandKind k) {
  return k == TBandKind::MasterHeader || k == TBandKind::DetailHeader || k == TBandKind::SubDetailHeader;
}
bool IsFooter(TBandKind k) {
  return k == TBandKind::MasterFooter || k == TBandKind::DetailFooter || k == TBandKind::SubDetailFooter;
}

// A band laid out at its own origin, ready to be placed.
struct TLaidBand {
  double height = 0;
  std::vector<TPreparedItem> items;
};

void Shift(TPreparedItem& item, double dx, double dy) {
  std::visit([&](auto& i) { i.x += dx; i.y += dy; }, item);
}

// The page count printed before it is known: a private-use character and
// four digits' room, replaced once the pages are counted.
constexpr std::string_view kMarkLead = "\xEE\x80\x80";  // U+E000
constexpr std::string_view kTotalPagesMark = "\xEE\x80\x80" "0000";

bool IsBareTotalPages(std::string_view expr) {
  while (!expr.empty() && expr.front() == ' ') expr.remove_prefix(1);
  while (!expr.empty() && expr.back() == ' ') expr.remove_suffix(1);
  if (expr.size() != 11) return false;
  for (size_t i = 0; i < expr.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(expr[i])) != "TOTALPAGES#"[i]) return false;
  return true;
}

class TBuilder : public TExprHost {
 public:
  // `counting`: the first of two passes, which only counts the pages (the
  // sketches, which never change the layout, are not drawn in it).
  // Each page goes to `sink` once nothing can change it any more.
  TBuilder(const TReportTemplate& t, TReportHost& host, const TTextMeasurer& m, TPageSink& sink, double now,
           int totalPages, bool counting = false)
      : t_(t), host_(host), m_(m), sink_(sink), now_(now), totalPages_(totalPages), counting_(counting) {
    for (size_t i = 0; i < t_.bands.size(); ++i) {
      const TReportBand& b = t_.bands[i];
      if (b.kind == TBandKind::PageHeader && !pageHeader_) pageHeader_ = &b;
      if (b.kind == TBandKind::PageFooter && !pageFooter_) pageFooter_ = &b;
    }
    RegisterAggregates();
  }

  // Bare [TOTALPAGES#] texts print a mark the caller replaces.
  void DeferTotalPages() { deferTotal_ = true; }

  // The pages handed to the sink, and what printed otherwise than the template says.
  TBuiltReport Run() {
    StartPage(true);
    for (size_t i = 0; i < t_.bands.size(); ++i)
      if (t_.bands[i].kind == TBandKind::MasterData) RunData(i);
    for (const TReportBand& b : t_.bands)
      if (b.kind == TBandKind::ReportSummary) Print(b);
    FinishPage();
    Flush(PageCount());
    for (std::string& w : host_.TakeWarnings()) Warn(std::move(w));
    return {PageCount(), std::move(report_.warnings)};
  }

  // TExprHost
  bool GetVariable(const std::string& name, TExprValue& value) override {
    if (SameTextI(name, "PAGE#")) value = static_cast<double>(PageCount());
    else if (SameTextI(name, "TOTALPAGES#")) value = static_cast<double>(totalPages_);
    else if (SameTextI(name, "LINE#")) value = static_cast<double>(line_);
    else if (SameTextI(name, "DATE")) value = std::floor(now_);
    else if (SameTextI(name, "TIME")) value = now_ - std::floor(now_);
    else return host_.GetVariable(name, value);
    return true;
  }
  bool CallFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) override {
    return Aggregate(name, args, value) || CallReportFunction(name, args, value) || host_.CallFunction(name, args, value);
  }

 private:
  static std::string AnsiUpper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }

  // The header (or footer) that belongs to the data band at `index`: the
  // nearest band of that kind before (after) it with no data band of the same
  // level in between.
  const TReportBand* Companion(size_t index, bool header) const {
    const int level = Level(t_.bands[index].kind);
    if (header) {
      for (size_t i = index; i-- > 0;) {
        const TReportBand& b = t_.bands[i];
        if (IsData(b.kind) && Level(b.kind) <= level) return nullptr;
        if (IsHeader(b.kind) && Level(b.kind) == level) return &b;
      }
    } else {
      for (size_t i = index + 1; i < t_.bands.size(); ++i) {
        const TReportBand& b = t_.bands[i];
        if (IsData(b.kind) && Level(b.kind) <= level) return nullptr;
        if (IsFooter(b.kind) && Level(b.kind) == level) return &b;
      }
    }
    return nullptr;
  }

  // The group headers of the data band at `index` (outer first) and their
  // footers (the same order; null where a header has none).
  void Groups(size_t index, std::vector<const TReportBand*>& headers, std::vector<const TReportBand*>& footers) const {
    const int level = Level(t_.bands[index].kind);
    for (size_t i = index; i-- > 0;) {
      const TReportBand& b = t_.bands[i];
      if (IsData(b.kind) && Level(b.kind) <= level) break;
      if (b.kind == TBandKind::GroupHeader) headers.insert(headers.begin(), &b);
    }
    std::vector<const TReportBand*> after;  // innermost first
    for (size_t i = index + 1; i < t_.bands.size(); ++i) {
      const TReportBand& b = t_.bands[i];
      if (IsData(b.kind) && Level(b.kind) <= level) break;
      if (b.kind == TBandKind::GroupFooter) after.push_back(&b);
    }
    footers.assign(headers.size(), nullptr);
    for (size_t k = 0; k < after.size() && k < headers.size(); ++k) footers[headers.size() - 1 - k] = after[k];
  }

  std::string GroupValue(const TReportBand& header) {
    std::string expr = header.condition;
    if (expr.size() > 1 && expr.front() == '[' && expr.back() == ']') expr = expr.substr(1, expr.size() - 2);
    try {
      return Parsed(expr).Evaluate(*this).AsString();
    } catch (const EKvfError& e) {
      throw EKvfError(fmt::format("Полоса {}: условие группы {}: {}", BandTitle(header), ExpressionExcerpt(header.condition), e.what()));
    }
  }

  void RunData(size_t index) {
    const TReportBand& band = t_.bands[index];
    const TReportBand* header = Companion(index, true);
    const TReportBand* footer = Companion(index, false);
    std::vector<const TReportBand*> groupHeaders, groupFooters;
    Groups(index, groupHeaders, groupFooters);
    host_.First(band.dataset);
    if (footer) ResetScope(footer);
    const bool empty = host_.Eof(band.dataset);
    if (empty && !band.printIfEmpty) return;
    if (header) Print(*header);
    if (header && header->repeatOnEveryPage) repeated_.push_back(header);
    const int savedLine = line_;
    line_ = 0;
    if (empty) {
      line_ = 1;
      Print(band);
    }
    // A group footer shows the last row of its group: it is laid out after
    // every row and the last layout is placed when the group ends.
    const size_t n = groupHeaders.size();
    std::vector<std::string> current(n);
    std::vector<std::optional<TLaidBand>> pending(n);
    bool started = false;
    auto closeGroups = [&](size_t from) {
      for (size_t k = n; k-- > from;)
        if (pending[k]) PlaceBand(*groupFooters[k], std::move(*pending[k]), false);
    };
    while (!empty && !host_.Eof(band.dataset)) {
      size_t changed = started ? n : 0;
      std::vector<std::string> values(n);
      for (size_t k = 0; k < n; ++k) {
        values[k] = GroupValue(*groupHeaders[k]);
        if (started && changed == n && values[k] != current[k]) changed = k;
      }
      if (changed < n && started) closeGroups(changed);
      // The row: the group headers it opens, the row, its details.
      auto row = [&] {
        for (size_t k = changed; k < n; ++k) {
          if (groupFooters[k]) ResetScope(groupFooters[k]);
          Print(*groupHeaders[k]);
        }
        ++line_;
        Print(band);
        const int rowLine = line_;
        for (size_t i = 0; i < t_.bands.size(); ++i)
          if (IsData(t_.bands[i].kind) && t_.bands[i].master == band.name && !band.name.empty()) RunData(i);
        line_ = rowLine;
      };
      const int lineBefore = line_;
      const TMark mark = Mark();
      holds_.push_back(mark.pages);  // the row's first page stays here until the row is done
      row();
      // Kept together: a row that ran over onto a new page is taken back and
      // printed again from the top of a new page (unless it began on a fresh one).
      if (band.keepTogether && PageCount() > mark.pages && !mark.fresh) {
        Restore(mark);
        line_ = lineBefore;
        NewPage();
        row();
      }
      holds_.pop_back();
      for (size_t k = changed; k < n; ++k) current[k] = values[k];
      started = true;
      for (size_t k = 0; k < n; ++k)
        pending[k] = groupFooters[k] && Visible(*groupFooters[k]) ? std::optional<TLaidBand>(Layout(*groupFooters[k]))
                                                                  : std::nullopt;
      host_.Next(band.dataset);
    }
    if (started) closeGroups(0);
    if (header && header->repeatOnEveryPage) repeated_.pop_back();
    if (footer) Print(*footer);
    line_ = savedLine;
  }

  // --- aggregates: SUM(expr, Band), COUNT(Band), MIN(expr, Band), MAX(expr, Band) ---
  // One accumulator per call and per band the call prints in; it restarts
  // where that band's scope starts (page, group, master row's data, never
  // for the summary) and takes every row the named data band prints.

  struct TAccumulator {
    std::string function, expression, dataBand;
    const TReportBand* scope = nullptr;
    TMoney sum;
    int count = 0;
    double min = 0, max = 0;
  };

  struct TMark {
    size_t pages = 0, items = 0;
    double y = 0, freshY = 0;
    bool fresh = false, breakPending = false;
    std::map<std::string, TAccumulator> accumulators;
  };
  TMark Mark() const {
    return {PageCount(), report_.pages.back().items.size(), y_, freshY_, PageIsFresh(), breakPending_, accumulators_};
  }
  void Restore(const TMark& m) {
    report_.pages.resize(m.pages - flushed_);
    report_.pages.back().items.resize(m.items);
    y_ = m.y;
    freshY_ = m.freshY;
    breakPending_ = m.breakPending;
    accumulators_ = m.accumulators;
  }


  static std::string Key(const std::string& fn, const std::string& expr, const std::string& band,
                         const TReportBand* scope) {
    return fmt::format("{}|{}|{}|{}", fn, expr, band, static_cast<const void*>(scope));
  }

  void RegisterAggregates() {
    for (const TReportBand& band : t_.bands)
      for (const TReportObject& o : band.objects) {
        if (o.kind != TObjectKind::Text) continue;
        std::vector<TTextPiece> pieces;
        try {
          pieces = SplitObjectText(o.text);
        } catch (const EKvfError&) {
          continue;  // reported when the object prints
        }
        for (const TTextPiece& piece : pieces)
          if (piece.isExpression)
            for (const TAggregateCall& call : FindAggregateCalls(piece.text)) {
              TAccumulator a;
              a.function = call.function;
              a.expression = call.expression;
              a.dataBand = call.dataBand;
              a.scope = &band;
              accumulators_.emplace(Key(a.function, AggregateKey(a.expression), a.dataBand, a.scope), a);
            }
      }
  }

  void ResetScope(const TReportBand* scope) {
    for (auto& [key, a] : accumulators_)
      if (a.scope == scope) {
        a.sum = TMoney();
        a.count = 0;
        a.min = a.max = 0;
      }
  }

  void Accumulate(const TReportBand& band) {
    if (band.name.empty()) return;
    for (auto& [key, a] : accumulators_) {
      if (a.dataBand != band.name) continue;
      if (a.function == "COUNT") {
        ++a.count;
        continue;
      }
      double v = 0;
      try {
        const TExprValue value = Parsed(a.expression).Evaluate(*this);
        if (value.IsString() && value.AsString().empty()) continue;  // an empty field adds nothing
        v = value.AsNumber();
      } catch (const EKvfError& e) {
        throw EKvfError(fmt::format("Полоса {}: {}({}): {}", BandTitle(band), a.function, ExpressionExcerpt(a.expression), e.what()));
      }
      a.sum += TMoney::FromDouble(v);
      a.min = a.count == 0 ? v : std::min(a.min, v);
      a.max = a.count == 0 ? v : std::max(a.max, v);
      ++a.count;
    }
  }

  bool Aggregate(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) {
    const std::string fn = AnsiUpper(name);
    if (fn != "SUM" && fn != "COUNT" && fn != "MIN" && fn != "MAX") return false;
    const size_t need = fn == "COUNT" ? 1 : 2;
    if (args.size() != need)
      throw EKvfError(fmt::format("{}: нужно {} (выражение и полоса данных)", fn, fn == "COUNT" ? "имя полосы данных" : "два аргумента"));
    const std::string expr = fn == "COUNT" ? std::string() : AggregateKey(args[0].Source());
    const std::string band = Trimmed(args[need - 1].Source());
    const auto it = accumulators_.find(Key(fn, expr, band, laying_));
    if (it == accumulators_.end() || !t_.FindBand(band))
      throw EKvfError(fmt::format("{}: нет полосы данных {}", fn, band));
    const TAccumulator& a = it->second;
    if (fn == "SUM") value = a.sum.ToDouble();
    else if (fn == "COUNT") value = static_cast<double>(a.count);
    else value = fn == "MIN" ? a.min : a.max;
    return true;
  }

  bool Visible(const TReportBand& band) {
    if (band.visibleIf.empty()) return true;
    std::string expr = band.visibleIf;
    if (expr.size() > 1 && expr.front() == '[' && expr.back() == ']') expr = expr.substr(1, expr.size() - 2);
    try {
      return Parsed(expr).Evaluate(*this).AsBool();
    } catch (const EKvfError& e) {
      throw EKvfError(fmt::format("Полоса {}: условие печати {}: {}", BandTitle(band), ExpressionExcerpt(band.visibleIf), e.what()));
    }
  }

  static std::string Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
  }
  static bool IsSystemName(std::string_view text) {
    const std::string n = AnsiUpper(Trimmed(text));
    return n == "PAGE#" || n == "TOTALPAGES#" || n == "LINE#";
  }

  static std::string BandTitle(const TReportBand& band) {
    return band.name.empty() ? std::string(BandKindName(band.kind)) : band.name;
  }

  std::string Expand(const TReportBand& band, const TReportObject& o) {
    std::string out;
    for (TObjectPiece& piece : SplitObjectTextChecked(band, o)) {
      if (!piece.isExpression) {
        out += piece.text;
        continue;
      }
      try {
        // PAGE#, LINE#, ...: names the expression syntax has no room for
        if (deferTotal_ && piece.format.empty() && IsBareTotalPages(piece.text)) {
          out += kTotalPagesMark;
          continue;
        }
        TExprValue value;
        if (!piece.systemName.empty()) {
          GetVariable(piece.systemName, value);
        } else {
          if (!piece.expression) piece.expression = &Parsed(piece.text);
          value = piece.expression->Evaluate(*this);
        }
        out += FormatReportValue(value, piece.format);
      } catch (const EKvfError& e) {
        throw EKvfError(fmt::format("Полоса {}, объект {}: [{}]: {}", BandTitle(band), o.name, ExpressionExcerpt(piece.text), e.what()));
      }
    }
    return out;
  }
  // Texts are split and expressions parsed once per build (a report reads
  // the same few hundred texts thousands of times).
  const TExpression& Parsed(const std::string& text) {
    auto it = parsed_.find(text);
    if (it == parsed_.end()) it = parsed_.emplace(text, TExpression::Parse(text)).first;
    return it->second;
  }
  // A piece of an object's text as the builder prints it: PAGE#, LINE# and
  // TOTALPAGES# by name, other expressions parsed.
  struct TObjectPiece : TTextPiece {
    std::string systemName;                  // trimmed; empty: not one of those names
    const TExpression* expression = nullptr;  // parsed when printed first
  };
  std::vector<TObjectPiece>& SplitObjectTextChecked(const TReportBand& band, const TReportObject& o) {
    if (const auto it = pieces_.find(&o); it != pieces_.end()) return it->second;
    std::vector<TTextPiece> split;
    try {
      split = SplitObjectText(o.text);
    } catch (const EKvfError& e) {
      throw EKvfError(fmt::format("Полоса {}, объект {}: {}", BandTitle(band), o.name, e.what()));
    }
    std::vector<TObjectPiece> pieces;
    for (TTextPiece& p : split) {
      TObjectPiece piece{std::move(p), {}, nullptr};
      if (piece.isExpression && IsSystemName(piece.text)) piece.systemName = Trimmed(piece.text);
      pieces.push_back(std::move(piece));
    }
    return pieces_.emplace(&o, std::move(pieces)).first->second;
  }

  // Lays the band out at (0, 0): texts evaluated and broken, stretching
  // objects grown, what lies below a grown object pushed down by its growth.
  TLaidBand Layout(const TReportBand& band) {
    laying_ = &band;
    TLaidBand laid;
    std::vector<double> top(band.objects.size()), grow(band.objects.size(), 0);
    for (size_t i = 0; i < band.objects.size(); ++i) {
      const TReportObject& o = band.objects[i];
      top[i] = o.y;
      switch (o.kind) {
        case TObjectKind::Text: {
          TPreparedText t;
          t.x = o.x, t.y = o.y, t.width = o.width, t.height = o.height;
          t.lines = BreakLines(Expand(band, o), o.width - 2 * TextPadding(o.frame), o.wordWrap, o.font, m_);
          t.lineHeight = m_.LineHeight(o.font);
          t.font = o.font, t.hAlign = o.hAlign, t.vAlign = o.vAlign, t.frame = o.frame, t.fill = o.fill;
          if (o.stretch) CutToPage(t, o);
          if (o.stretch) grow[i] = std::max(0.0, t.lineHeight * static_cast<double>(t.lines.size()) - o.height);
          t.height += grow[i];
          t.clip = !o.wordWrap || t.lineHeight * static_cast<double>(t.lines.size()) > t.height + 1e-6;
          laid.items.emplace_back(std::move(t));
          break;
        }
        case TObjectKind::Line:
        case TObjectKind::Rectangle: {
          TPreparedShape s;
          s.kind = o.kind, s.x = o.x, s.y = o.y, s.width = o.width, s.height = o.height;
          s.lineWidth = o.lineWidth, s.fill = o.fill;
          laid.items.emplace_back(s);
          break;
        }
        case TObjectKind::Picture: {
          TPreparedPicture p;
          p.x = o.x, p.y = o.y, p.width = o.width, p.height = o.height;
          p.name = o.name, p.file = o.text, p.keepAspect = o.keepAspect, p.frame = o.frame;
          if (!p.file.empty()) {
            if (const auto problem = WholeFileProblem(p.file, kMaxPictureBytes)) {  // blank, with a warning once
              Warn(fmt::format("Рисунок {} не напечатан: {}", o.name, *problem));
              p.file.clear();
            }
          }
          laid.items.emplace_back(std::move(p));
          break;
        }
        case TObjectKind::Sketch: {
          TPreparedSketch s;
          s.x = o.x, s.y = o.y, s.width = o.width, s.height = o.height, s.name = o.name;
          if (!counting_) host_.BeforePrint(o, &s);
          laid.items.emplace_back(std::move(s));
          break;
        }
      }
      if (o.kind != TObjectKind::Sketch) host_.BeforePrint(o, nullptr);
    }
    // Push down what starts at or below the bottom of a grown object: the
    // grown objects by their bottoms, their growths added up, each object
    // shifted by the sum of those ending above it (a band of 200 000 objects
    // is laid out in n log n, not n²).
    std::vector<std::pair<double, double>> grown;  // (bottom, growth)
    for (size_t j = 0; j < band.objects.size(); ++j)
      if (grow[j] > 0) grown.emplace_back(band.objects[j].y + band.objects[j].height, grow[j]);
    std::sort(grown.begin(), grown.end());
    std::vector<double> growthUpTo(grown.size() + 1, 0);  // growthUpTo[k]: the first k grown objects
    for (size_t k = 0; k < grown.size(); ++k) growthUpTo[k + 1] = growthUpTo[k] + grown[k].second;
    double bottom = band.height;
    for (size_t i = 0; i < band.objects.size(); ++i) {
      const auto above = std::upper_bound(grown.begin(), grown.end(), std::make_pair(top[i] + 1e-9, HUGE_VAL));
      double shift = growthUpTo[static_cast<size_t>(above - grown.begin())];
      const TReportObject& o = band.objects[i];
      if (grow[i] > 0 && top[i] >= o.y + o.height - 1e-9) shift -= grow[i];  // never by its own growth
      Shift(laid.items[i], 0, shift);
      std::visit([&](const auto& item) { bottom = std::max(bottom, item.y + item.height); }, laid.items[i]);
    }
    laid.height = band.stretch ? bottom : band.height;
    for (size_t i = 0; i < band.objects.size(); ++i)
      if (band.objects[i].stretchToBand)
        std::visit([&](auto& item) { item.height = std::max(item.height, laid.height - item.y); }, laid.items[i]);
    return laid;
  }

  // A stretching text taller than the body of a page keeps the lines that
  // fill it, the last one ending in "…": a text of any length prints on one page.
  void CutToPage(TPreparedText& t, const TReportObject& o) {
    const double room = PageLimit() - t_.page.marginTop - o.y;
    if (t.lineHeight <= 0 || t.lineHeight * static_cast<double>(t.lines.size()) <= room + 1e-6) return;
    const size_t keep = std::max<size_t>(1, static_cast<size_t>(std::floor((room + 1e-6) / t.lineHeight)));
    if (t.lines.size() <= keep) return;
    t.lines.resize(keep);
    std::string& last = t.lines.back();
    const double width = o.width - 2 * TextPadding(o.frame);
    while (!last.empty() && m_.TextWidth(o.font, last + "…") > width + 1e-9) {
      do last.pop_back();
      while (!last.empty() && (static_cast<unsigned char>(last.back()) & 0xC0) == 0x80);  // a whole character
    }
    last += "…";
  }

  double PageLimit() const {
    return t_.page.height - t_.page.marginBottom - (pageFooter_ ? pageFooter_->height : 0);
  }

  void Place(TLaidBand laid, double y) {
    TPreparedPage& page = report_.pages.back();
    for (TPreparedItem& item : laid.items) {
      Shift(item, t_.page.marginLeft, y);
      page.items.push_back(std::move(item));
    }
  }

  void Print(const TReportBand& band) {
    if (!Visible(band)) return;
    if (band.pageBreakBefore && !PageIsFresh() && !breakPending_) NewPage();
    PlaceBand(band, Layout(band), true, IsData(band.kind));
  }

  // Places a laid-out band at the cursor, on a new page when it does not fit
  // (laid out again there when `relayout`, so PAGE# reads the new page).
  // A data band's row is counted into the totals once it is placed, before a
  // page break after it.
  void PlaceBand(const TReportBand& band, TLaidBand laid, bool relayout, bool accumulate = false) {
    if (breakPending_) {
      breakPending_ = false;
      NewPage();
      if (relayout) laid = Layout(band);
    }
    if (y_ + laid.height > PageLimit() + 1e-9 && !PageIsFresh()) {
      NewPage();
      if (relayout) laid = Layout(band);
    }
    if (band.printAtBottom) y_ = std::max(y_, PageLimit() - laid.height);
    const double height = laid.height;
    Place(std::move(laid), y_);
    y_ = std::min(y_ + height, PageLimit());
    if (accumulate) Accumulate(band);
    // The new page is started by what prints next: nothing after the last band, no empty page.
    if (band.pageBreakAfter) breakPending_ = true;
  }

  bool PageIsFresh() const { return y_ <= freshY_ + 1e-9; }

  // The bands at the top of a page, in order: the report title (first page
  // only), the page header, the repeated headers of the data still running.
  void StartPage(bool first = false) {
    // the pages before the new one are done but for a row kept together that began on one of them
    size_t done = PageCount();
    for (const size_t held : holds_) done = std::min(done, held - 1);
    Flush(done);
    report_.pages.push_back({t_.page.width, t_.page.height, {}});
    y_ = t_.page.marginTop;
    if (pageHeader_) ResetScope(pageHeader_);
    if (pageFooter_) ResetScope(pageFooter_);
    auto put = [this](const TReportBand& band) {
      if (!Visible(band)) return;
      TLaidBand laid = Layout(band);
      const double h = laid.height;
      Place(std::move(laid), y_);
      y_ += h;
    };
    if (first)
      for (const TReportBand& b : t_.bands)
        if (b.kind == TBandKind::ReportTitle) put(b);
    if (pageHeader_) put(*pageHeader_);
    for (const TReportBand* header : repeated_) put(*header);
    freshY_ = y_;
  }

  void FinishPage() {
    if (pageFooter_ && Visible(*pageFooter_)) Place(Layout(*pageFooter_), PageLimit());
  }

  void NewPage() {
    FinishPage();
    StartPage();
  }

  const TReportTemplate& t_;
  TReportHost& host_;
  const TTextMeasurer& m_;
  TPageSink& sink_;
  double now_;
  int totalPages_;
  bool counting_;
  bool deferTotal_ = false;
  const TReportBand* pageHeader_ = nullptr;
  const TReportBand* pageFooter_ = nullptr;
  std::vector<const TReportBand*> repeated_;
  std::map<std::string, TAccumulator> accumulators_;
  std::unordered_map<std::string, TExpression> parsed_;
  std::unordered_map<const TReportObject*, std::vector<TObjectPiece>> pieces_;
  const TReportBand* laying_ = nullptr;
  bool breakPending_ = false;
  size_t PageCount() const { return flushed_ + report_.pages.size(); }
  // Hands the pages before page `upTo` (counted from 0) to the sink.
  void Flush(size_t upTo) {
    if (upTo <= flushed_) return;
    const size_t n = upTo - flushed_;
    for (size_t i = 0; i < n; ++i) sink_.Page(std::move(report_.pages[i]));
    report_.pages.erase(report_.pages.begin(), report_.pages.begin() + static_cast<std::ptrdiff_t>(n));
    flushed_ = upTo;
  }

  // A warning for the user, once however often it arises.
  void Warn(std::string warning) {
    if (std::find(report_.warnings.begin(), report_.warnings.end(), warning) == report_.warnings.end())
      report_.warnings.push_back(std::move(warning));
  }
  TPreparedReport report_;  // the pages not yet handed on; the warnings
  size_t flushed_ = 0;
  std::vector<size_t> holds_;  // page counts when the rows kept together now printing began
  double y_ = 0, freshY_ = 0;
  int line_ = 0;
};

// Where a template uses the page count: nowhere, only as bare [TOTALPAGES#]
// texts (filled in once the pages are counted), or inside expressions and
// conditions (the report is then built twice).
enum class TTotalPagesUse { None, Bare, InExpressions };

bool MentionsTotalPages(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text.find("TOTALPAGES#") != std::string::npos;
}

TTotalPagesUse TotalPagesUse(const TReportTemplate& t) {
  bool any = false;
  for (const TReportBand& b : t.bands) {
    if (MentionsTotalPages(b.visibleIf) || MentionsTotalPages(b.condition)) return TTotalPagesUse::InExpressions;
    for (const TReportObject& o : b.objects) {
      if (o.kind != TObjectKind::Text || !MentionsTotalPages(o.text)) continue;
      any = true;
      std::vector<TTextPiece> pieces;
      try {
        pieces = SplitObjectText(o.text);
      } catch (const EKvfError&) {
        return TTotalPagesUse::InExpressions;  // the error is reported when the text prints
      }
      for (const TTextPiece& piece : pieces)
        if (piece.isExpression && MentionsTotalPages(piece.text) &&
            !(IsBareTotalPages(piece.text) && piece.format.empty()))
          return TTotalPagesUse::InExpressions;
    }
  }
  return any ? TTotalPagesUse::Bare : TTotalPagesUse::None;
}

// Measures texts as the real measurer does, the page-count mark taken as the
// four digits it carries.
class TMarkMeasurer : public TTextMeasurer {
 public:
  explicit TMarkMeasurer(const TTextMeasurer& inner) : inner_(inner) {}
  double TextWidth(const TReportFont& font, std::string_view utf8) const override {
    if (utf8.find(kMarkLead) == std::string_view::npos) return inner_.TextWidth(font, utf8);
    std::string plain(utf8);
    for (size_t at; (at = plain.find(kMarkLead)) != std::string::npos;) plain.erase(at, kMarkLead.size());
    return inner_.TextWidth(font, plain);
  }
  double LineHeight(const TReportFont& font) const override { return inner_.LineHeight(font); }

 private:
  const TTextMeasurer& inner_;
};

}  // namespace

bool CallReportFunction(const std::string& name, const std::vector<TExprArg>& args, TExprValue& value) {
  if (!SameTextI(name, "IIF")) return false;
  if (args.size() != 3) throw EKvfError("IIF: нужно три аргумента (условие, значение \"да\", значение \"нет\")");
  value = args[0].Value().AsBool() ? args[1].Value() : args[2].Value();
  return true;
}

TBuiltReport BuildReport(const TReportTemplate& tpl, TReportHost& host, const TTextMeasurer& measurer, TPageSink& sink,
                         double now) {
  switch (TotalPagesUse(tpl)) {
    case TTotalPagesUse::None: return TBuilder(tpl, host, measurer, sink, now, 0).Run();
    case TTotalPagesUse::Bare: {  // one pass; the sink replaces the marks by the count
      const TMarkMeasurer marked(measurer);
      TBuilder builder(tpl, host, marked, sink, now, 0);
      builder.DeferTotalPages();
      TBuiltReport built = builder.Run();
      built.totalPagesMarked = true;
      return built;
    }
    case TTotalPagesUse::InExpressions: break;
  }
  struct TNoSink : TPageSink {
    void Page(TPreparedPage&&) override {}
  } counted;
  const size_t total = TBuilder(tpl, host, measurer, counted, now, 0, true).Run().pages;
  return TBuilder(tpl, host, measurer, sink, now, static_cast<int>(total)).Run();
}

bool HasTotalPagesMark(const TPreparedText& text) {
  for (const std::string& line : text.lines)
    if (line.find(kTotalPagesMark) != std::string::npos) return true;
  return false;
}

void ReplaceTotalPages(TPreparedText& text, size_t total) {
  const std::string count = std::to_string(total);
  for (std::string& line : text.lines)
    for (size_t at; (at = line.find(kTotalPagesMark)) != std::string::npos;) line.replace(at, kTotalPagesMark.size(), count);
}

TPreparedReport CollectReport(const std::function<TBuiltReport(TPageSink&)>& build) {
  struct TCollect : TPageSink {
    std::vector<TPreparedPage> pages;
    void Page(TPreparedPage&& page) override { pages.push_back(std::move(page)); }
  } collect;
  TBuiltReport built = build(collect);
  TPreparedReport report{std::move(collect.pages), std::move(built.warnings)};
  if (built.totalPagesMarked)
    for (TPreparedPage& page : report.pages)
      for (TPreparedItem& item : page.items)
        if (auto* text = std::get_if<TPreparedText>(&item)) ReplaceTotalPages(*text, built.pages);
  return report;
}

TPreparedReport BuildReport(const TReportTemplate& tpl, TReportHost& host, const TTextMeasurer& measurer, double now) {
  return CollectReport([&](TPageSink& sink) { return BuildReport(tpl, host, measurer, sink, now); });
}

}  // namespace kvf
