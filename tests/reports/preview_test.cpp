// The preview's pages and zoom, without a window.
#include <gtest/gtest.h>

#include "reports/preview.h"

namespace kvf {
namespace {

// Each move is clamped to the report. Prior on page 0 and Next on the last page leave the page as
// it was, and GoTo(-5) lands on page 0. A report of zero pages stays on page 0 and has no next
// page.
TEST(ReportPreviewModel, MovesStayInsideTheReport) {
  TReportPreviewModel m(3);
  EXPECT_FALSE(m.CanPrior());
  m.Prior();
  EXPECT_EQ(m.Page(), 0);
  m.Last();
  EXPECT_EQ(m.Page(), 2);
  EXPECT_FALSE(m.CanNext());
  m.Next();
  EXPECT_EQ(m.Page(), 2);
  m.GoTo(-5);
  EXPECT_EQ(m.Page(), 0);
  EXPECT_EQ(m.PageLabel(), "из 3");
  TReportPreviewModel empty(0);
  empty.Next();
  EXPECT_EQ(empty.Page(), 0);
  EXPECT_FALSE(empty.CanNext());
}

TEST(ReportPreviewModel, ZoomFitsThePageOrStepsFromWhatIsShown) {
  TReportPreviewModel m(1);
  // 96 dots per inch over 25.4 mm per inch gives about 3.78 dots per millimetre, the scale that
  // counts as 100 percent here.
  const double screen = 96 / 25.4;
  // A4 in a view of 1000 × 700 dots, 16 dots kept around the page
  EXPECT_DOUBLE_EQ(m.DotsPerMm(210, 297, 1000, 700, screen), (1000 - 32) / 210.0) << "page width by default";
  m.SetMode(TZoomMode::WholePage);
  // The whole page is fitted by height: (700 − 32) / 297 ≈ 2.249 dots per mm. That is about 59.5
  // percent of 3.78, which the test expects ShownPercent to report as 60.
  EXPECT_DOUBLE_EQ(m.DotsPerMm(210, 297, 1000, 700, screen), (700 - 32) / 297.0);
  const int shown = m.ShownPercent(210, 297, 1000, 700, screen);
  EXPECT_EQ(shown, 60);
  m.RememberShown(shown);
  // RememberShown stores the fitted 60, so ZoomIn switches to Percent mode and steps up from it to
  // 75. Three ZoomOut calls then reach 25 and stay there.
  m.ZoomIn();
  EXPECT_EQ(m.Mode(), TZoomMode::Percent);
  EXPECT_EQ(m.Percent(), 75) << "the step above what was shown";
  m.ZoomOut();
  m.ZoomOut();
  m.ZoomOut();
  EXPECT_EQ(m.Percent(), 25) << "not below the smallest step";
  // 5000 is clamped to 800, and the scale becomes exactly eight times the screen's dots per
  // millimetre.
  m.SetPercent(5000);
  EXPECT_EQ(m.Percent(), 800);
  EXPECT_DOUBLE_EQ(m.DotsPerMm(210, 297, 1000, 700, screen), screen * 8);
}

}  // namespace
}  // namespace kvf
