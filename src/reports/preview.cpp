/*
 * Clamps the shown page and steps or computes the zoom of the preview model. Zooming steps through
 * a fixed list starting from the percentage in use: the set one in Percent mode, or in the fitted
 * modes the one last given to RememberShown. DotsPerMm turns the mode into a screen scale, and
 * ShownPercent expresses that scale as a percentage of real size.
 */
#include "reports/preview.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace kvf {

// With no pages the page is 0; otherwise it is clamped, so GoTo(7) on a 5-page report shows page
// 4.
void TReportPreviewModel::GoTo(int page) { page_ = pages_ <= 0 ? 0 : std::clamp(page, 0, pages_ - 1); }

std::string TReportPreviewModel::PageLabel() const { return fmt::format("из {}", pages_); }

const std::vector<int>& TReportPreviewModel::Steps() {
  static const std::vector<int> steps = {25, 50, 75, 100, 125, 150, 200, 300, 400};
  return steps;
}

void TReportPreviewModel::SetPercent(int percent) {
  percent_ = std::clamp(percent, 10, 800);
  mode_ = TZoomMode::Percent;
}

void TReportPreviewModel::ZoomIn() {
  const int from = mode_ == TZoomMode::Percent ? percent_ : lastShown_;
  const auto& s = Steps();
  // upper_bound finds the first step above the start, so 100 goes to 125, a fitted 110 goes to
  // 125, and 400 or more stays at 400.
  const auto it = std::upper_bound(s.begin(), s.end(), from);
  SetPercent(it == s.end() ? s.back() : *it);
}

void TReportPreviewModel::ZoomOut() {
  const int from = mode_ == TZoomMode::Percent ? percent_ : lastShown_;
  const auto& s = Steps();
  // lower_bound finds the first step not below the start, and the one before it is the next lower
  // step: 100 goes to 75, 110 to 100, and 25 or less to 25.
  auto it = std::lower_bound(s.begin(), s.end(), from);
  SetPercent(it == s.begin() ? s.front() : *std::prev(it));
}

double TReportPreviewModel::DotsPerMm(double pageW, double pageH, double viewW, double viewH, double screenDotsPerMm,
                                      double gap) const {
  if (pageW <= 0 || pageH <= 0) return screenDotsPerMm;
  // The max keeps the fitted width at least 1 dot when the view is narrower than its two margins.
  const double byWidth = std::max(1.0, viewW - 2 * gap) / pageW;
  switch (mode_) {
    case TZoomMode::PageWidth: return byWidth;
    case TZoomMode::WholePage: return std::min(byWidth, std::max(1.0, viewH - 2 * gap) / pageH);
    case TZoomMode::Percent: break;
  }
  return screenDotsPerMm * percent_ / 100.0;
}

int TReportPreviewModel::ShownPercent(double pageW, double pageH, double viewW, double viewH,
                                      double screenDotsPerMm) const {
  // A page fitted at 4 dots/mm on a 3.78 dots/mm screen shows as 106.
  return static_cast<int>(std::lround(DotsPerMm(pageW, pageH, viewW, viewH, screenDotsPerMm) / screenDotsPerMm * 100));
}

}  // namespace kvf
