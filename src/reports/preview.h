#pragma once
// The preview window's logic without a window: the page shown, the moves
// between pages and the zoom — a fixed percentage, the page's width or the
// whole page fitted into the view.
#include <string>
#include <vector>

namespace kvf {

enum class TZoomMode { Percent, PageWidth, WholePage };

class TReportPreviewModel {
 public:
  explicit TReportPreviewModel(int pageCount = 0) : pages_(pageCount) {}

  int PageCount() const { return pages_; }
  int Page() const { return page_; }  // 0-based
  void GoTo(int page);                // kept inside the report
  void First() { GoTo(0); }
  void Prior() { GoTo(page_ - 1); }
  void Next() { GoTo(page_ + 1); }
  void Last() { GoTo(pages_ - 1); }
  bool CanPrior() const { return page_ > 0; }
  bool CanNext() const { return page_ + 1 < pages_; }
  std::string PageLabel() const;  // "из 5"

  // The zoom: a percentage of the page's real size, or fitted to the view.
  TZoomMode Mode() const { return mode_; }
  int Percent() const { return percent_; }
  void SetMode(TZoomMode mode) { mode_ = mode; }
  void SetPercent(int percent);  // 10..800, the mode becomes Percent
  void ZoomIn();                 // the next step of Steps() from the zoom shown
  void ZoomOut();
  static const std::vector<int>& Steps();

  // Screen dots per millimetre of the page for a page of w × h mm in a view
  // of viewW × viewH dots at `screenDotsPerMm` (a margin of `gap` dots kept
  // around the page when fitting).
  double DotsPerMm(double pageW, double pageH, double viewW, double viewH, double screenDotsPerMm,
                   double gap = 16) const;
  // The percentage shown for that (the fitted modes give theirs).
  int ShownPercent(double pageW, double pageH, double viewW, double viewH, double screenDotsPerMm) const;

 private:
  int pages_ = 0, page_ = 0;
  TZoomMode mode_ = TZoomMode::PageWidth;
  int percent_ = 100;
  int lastShown_ = 100;  // what ZoomIn / ZoomOut step from in the fitted modes

 public:
  // The fitted modes remember what they showed last, so that zooming in
  // from "По ширине" steps from there.
  void RememberShown(int percent) { lastShown_ = percent; }
};

}  // namespace kvf
