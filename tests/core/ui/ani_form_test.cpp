// The progress window shows real progress and hides at the end.
#include <gtest/gtest.h>

#include "core/configuration.h"
#include "core/progress.h"
#include "core/ui/qt_posted_actions.h"
#include "core/ui/ani_form.h"
#include "support/qt_app.h"

namespace kvf {
namespace {

TEST(AniForm, ShowsTheStepsAndHidesAtTheEnd) {
  test::QtApp();
  TAniForm form;
  SetProgressSink(&form);
  bool ran = false;
  {
    TProgress progress("Пересчет позиций", 40);
    EXPECT_TRUE(form.isVisible());
    QtPostedActions().Post(UM_RECALC, [&] { ran = true; });
    progress.Step();  // repaints let the event loop run, but posted actions wait for the end
    EXPECT_FALSE(ran);
    QtPostedActions().Dispatch();
    EXPECT_FALSE(ran);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Процесс"));
    for (int i = 0; i < 2; ++i) progress.Step();
    EXPECT_EQ(form.CountText(), QString::fromUtf8("3 из 40"));
    EXPECT_EQ(form.BarValue(), 3);
    test::Screenshot(form, "ani-form");
  }
  EXPECT_FALSE(form.isVisible());
  QApplication::processEvents();
  EXPECT_TRUE(ran) << "released at the end";
  SetProgressSink(nullptr);
}

}  // namespace
}  // namespace kvf
