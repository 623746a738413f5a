// F1 and the built-in help pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/ui/help_window.h"
#include "support/qt_app.h"

namespace kvf {
namespace {

// Every page is there, has a title, and every link of it leads to a page.
TEST(HelpPages, EveryWindowsPageIsBuiltInAndItsLinksLeadSomewhere) {
  test::QtApp();
  // Each topic must have a page with an <h2> heading, and each href of the form name.html on it
  // must lead to a page that is not empty.
  for (const char* topic : {"index", "order", "fittings", "registry", "selection", "printing", "exports"}) {
    SCOPED_TRACE(topic);
    const QString page = HelpPage(topic);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.contains("<h2>"));
    const QRegularExpression link("href=\"([a-z]+)\\.html\"");
    for (auto it = link.globalMatch(page); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_FALSE(HelpPage(target).isEmpty()) << target.toStdString();
    }
  }
  // An unknown topic gives an empty page, which is what the link check above relies on.
  EXPECT_TRUE(HelpPage("nope").isEmpty());
}

TEST(HelpPages, F1ShowsThePageOfTheNearestNamedWindow) {
  test::QtApp();
  QDialog fittings;
  SetHelpTopic(&fittings, "fittings");
  auto* edit = new QLineEdit(&fittings);
  (new QVBoxLayout(&fittings))->addWidget(edit);
  QWidget plain;
  // HelpTopicOf climbs from the control to the nearest widget that has a topic, and falls back to
  // index, also for null.
  EXPECT_EQ(HelpTopicOf(edit), "fittings") << "from a control up to its window";
  EXPECT_EQ(HelpTopicOf(&plain), "index");
  EXPECT_EQ(HelpTopicOf(nullptr), "index");
  // In the main window outside its document windows: the active document's page.
  QWidget frame;
  auto* mdi = new QMdiArea(&frame);
  auto* registry = new QWidget;
  SetHelpTopic(registry, "registry");
  mdi->addSubWindow(registry);
  frame.show();
  // The frame is shown and a sub-window made active so that the MDI area has an active document to
  // take the topic from.
  mdi->setActiveSubWindow(mdi->subWindowList().front());
  EXPECT_EQ(HelpTopicOf(&frame), "registry");

  fittings.show();
  edit->setFocus();
  THelpKey key;
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // F1 is consumed and opens a text browser named HelpBrowser as a child of the dialog; another
  // key is passed on (false).
  EXPECT_TRUE(key.eventFilter(edit, &f1));
  auto* shown = fittings.findChild<QTextBrowser*>("HelpBrowser");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->documentTitle(), QString::fromUtf8("Фурнитура позиции"));
  shown->window()->resize(640, 560);
  test::Screenshot(*shown->window(), "help_fittings");
  QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  EXPECT_FALSE(key.eventFilter(edit, &other));
  shown->window()->close();
}

}  // namespace
}  // namespace kvf
