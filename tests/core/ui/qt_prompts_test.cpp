// The desktop program's message boxes under the offscreen platform: icon,
// caption, text, Russian buttons, the answer, and the cursor rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "core/prompts.h"
#include "core/ui/qt_prompts.h"
#include "support/qt_app.h"

namespace kvf {
namespace {

// What the next modal box showed, and the button that answered it.
struct TSeen {
  // Starts as NoIcon and stays so when the modal was an input dialog rather than a message box.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption, text;
  QStringList buttons;
  QString defaultButton;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  // Whether any override cursor was in force while the box was up.
  bool overrideCursor = false;
};

// Answers the next modal box by pressing the button captioned `press` (empty: closes it).
void Answer(TSeen& seen, const QString& press, const char* screenshot) {
  // A heap timer polling every 5 ms: it is started before the blocking prompt, whose nested event
  // loop makes it fire, and it stops and deletes itself once a modal widget exists. seen is
  // captured by reference and must outlive the box.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, press, screenshot] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    // A picture of the box is saved only when KVF_SCREENSHOT_DIR is set.
    if (const char* dir = std::getenv("KVF_SCREENSHOT_DIR"))
      modal->grab().save(QDir(dir).filePath(QString("box-") + screenshot + ".png"));
    seen.overrideCursor = QGuiApplication::overrideCursor() != nullptr;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      // For an input dialog, press is the text typed before accepting.
      if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        input->setTextValue(press);
        input->accept();
      }
      return;
    }
    seen.icon = box->icon();
    seen.caption = box->windowTitle();
    seen.text = box->text();
    // Everything is recorded before a button is clicked, since the click closes the box.
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons << b->text();
      if (b == box->defaultButton()) seen.defaultButton = b->text();
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == press) {
        b->click();
        return;
      }
    // No button has that caption (as with an empty press): rejecting the box is the same as
    // closing it.
    box->reject();
  });
  timer->start(5);
}

class QtPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    // Routes the prompt functions to this Qt interface; TearDown unhooks it before ui_ is
    // destroyed.
    SetUserInterface(&ui_);
  }
  void TearDown() override { SetUserInterface(nullptr); }
  TQtUserInterface ui_;
};

TEST_F(QtPromptsTest, BoxesCarryTheIconCaptionTextAndButtonsOfTheirKind) {
  struct Case {
    const char* what;
    std::function<int()> ask;
    const char* press;
    QMessageBox::Icon icon;
    QStringList buttons;
    int answer;
  };
  // Answers are the return values: AskConfirm gives 1 for OK, AskTwoButtons gives 2 for its second
  // button and 0 when the box is closed, and AskYesNoCancel gives a TYesNoCancel value.
  const Case cases[] = {
      {"error", [] { ShowError("Ошибка сохранения заказа!\r\n(нет места)"); return 0; }, "OK", QMessageBox::Critical,
       {"OK"}, 0},
      {"warning", [] { ShowWarning("Внимание"); return 0; }, "OK", QMessageBox::Warning, {"OK"}, 0},
      {"info", [] { ShowInfo("Готово"); return 0; }, "OK", QMessageBox::Information, {"OK"}, 0},
      {"confirm-ok", [] { return int(AskConfirm("Удалить?")); }, "OK", QMessageBox::Question, {"OK", "Отмена"}, 1},
      {"confirm-cancel", [] { return int(AskConfirm("Удалить?")); }, "Отмена", QMessageBox::Question,
       {"OK", "Отмена"}, 0},
      {"ok-abort", [] { return int(AskOkAbort("Продолжить?")); }, "Прервать", QMessageBox::Question,
       {"OK", "Прервать"}, 0},
      {"two-buttons", [] { return AskTwoButtons("Сохранить как?", "Заказ", "Выборку", "Сохранение"); }, "Выборку",
       QMessageBox::Question, {"Заказ", "Выборку"}, 2},
      {"two-buttons-closed", [] { return AskTwoButtons("Сохранить как?", "Заказ", "Выборку", "Сохранение"); }, "",
       QMessageBox::Question, {"Заказ", "Выборку"}, 0},
      {"yes-no-cancel", [] { return int(AskYesNoCancel("Сохранить изменения?")); }, "Нет", QMessageBox::Question,
       {"Да", "Нет", "Отмена"}, int(TYesNoCancel::No)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSeen seen;
    Answer(seen, QString::fromUtf8(c.press), c.what);
    EXPECT_EQ(c.ask(), c.answer);
    EXPECT_EQ(seen.icon, c.icon);
    QStringList shown = seen.buttons, expected = c.buttons;  // the platform's style decides their order
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
    // A \r\n in the text reaches the box as a plain \n.
    EXPECT_FALSE(seen.text.contains('\r'));
  }
  TSeen seen;
  Answer(seen, "OK", "caption");
  ShowError("Ошибка загрузки заказа!\r\n(файл поврежден)");
  // An error box carries the program's shared caption and makes OK its default button.
  EXPECT_EQ(seen.caption, QString::fromUtf8(kBoxCaption));
  EXPECT_EQ(seen.text, QString::fromUtf8("Ошибка загрузки заказа!\n(файл поврежден)"));
  EXPECT_EQ(seen.defaultButton, "OK");
}

TEST_F(QtPromptsTest, TheWaitCursorHasOneSlotAndBoxesShowTheDefaultCursor) {
  // The Begin and End calls nest: each EndWait brings back the cursor in force before the matching
  // Begin, and the last one removes the override.
  BeginWait();
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  TSeen seen;
  Answer(seen, "OK", "under-wait");
  ShowInfo("Во время расчета");
  EXPECT_FALSE(seen.overrideCursor);  // the box is shown with the default cursor
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);  // and the wait cursor comes back
  BeginSQLWait();  // nested: the slot remembers the hour-glass
  // BeginSQLWait shows the busy cursor in place of the hour-glass.
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  EndWait();
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EndWait();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A start-up message is never hidden under the splash screen: the splash
// steps aside while the box is shown and comes back afterwards.
TEST_F(QtPromptsTest, ASplashScreenStepsAsideWhileABoxIsShown) {
  // A stay-on-top splash window, like the one shown at start-up.
  QWidget splash(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
  splash.show();
  bool hiddenWhileShown = false;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &splash, &hiddenWhileShown] {
    if (!QApplication::activeModalWidget()) return;
    timer->stop();
    timer->deleteLater();
    // Checked while the box is up, not afterwards: the splash must be hidden only for as long as
    // the box is shown.
    hiddenWhileShown = !splash.isVisible();
  });
  timer->start(1);  // looks before Answer's timer presses OK
  TSeen seen;
  Answer(seen, "OK", "over-splash");
  ShowError("Реестр заказов (/srv/Registry/kvfregistry.sqlite) поврежден");
  EXPECT_TRUE(hiddenWhileShown);
  EXPECT_TRUE(splash.isVisible()) << "and back once the box is answered";
}

// The standard dialogs are Qt's own: their texts come from Qt's Russian
// translations, which scripts/install-deps installs.
TEST_F(QtPromptsTest, QtsOwnDialogsSpeakRussian) {
  ASSERT_TRUE(InstallQtRussianTranslations()) << "qt6-translations-l10n is installed by scripts/install-deps";
  // A second call still returns true rather than failing on translators already installed.
  EXPECT_TRUE(InstallQtRussianTranslations()) << "once is enough";
  // translate gives the source text back when no translation is loaded, so a different text proves
  // the Russian one is active.
  const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
  EXPECT_NE(lookIn, QString("Look in:"));
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QString("File &name:"));
}

TEST_F(QtPromptsTest, TheInputBoxGivesTheTextOrNothing) {
  TSeen seen;
  Answer(seen, QString::fromUtf8("А-17"), "input");
  // The dialog starts with А-1; Answer replaces it with А-17 and accepts, and the typed text comes
  // back in the optional.
  EXPECT_EQ(InputBox("Заказ", "Номер заказа:", "А-1"), std::optional<std::string>("А-17"));
}

}  // namespace
}  // namespace kvf
