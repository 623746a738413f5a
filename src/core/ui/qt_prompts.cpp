/*
 * The Qt side of the program's prompts. Each box is a modal QMessageBox or QInputDialog owned by
 * the active window, with Russian button captions. While a message box is open, a scoped guard
 * hides any visible splash screen and restores it afterwards. Most questions go through Ask, which
 * returns the position of the pressed button in the list it was given; each caller turns that
 * index into its own result. cursor_ tracks which wait cursor is on.
 */
#include "core/ui/qt_prompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace kvf {
namespace {

// The box text: CR LF and lone CR of the messages become line breaks.
QString BoxText(const std::string& text) { return QString::fromStdString(ConsoleText(text)); }

// The box's parent is the active window, or none when no window of the program is active.
QWidget* Owner() { return QApplication::activeWindow(); }

// A splash screen stays above every window: while a box is shown it steps
// aside, so that a start-up message can be read, and comes back afterwards.
class TSplashAside {
 public:
  // Only splash screens visible at this moment are hidden and remembered.
  TSplashAside() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowType() == Qt::SplashScreen) {
        w->hide();
        hidden_.push_back(w);
      }
  }
  ~TSplashAside() {
    // A remembered splash that is no longer among the top-level widgets is not shown again.
    for (QWidget* w : hidden_)
      if (QApplication::topLevelWidgets().contains(w)) w->show();
  }
  TSplashAside(const TSplashAside&) = delete;
  TSplashAside& operator=(const TSplashAside&) = delete;

 private:
  std::vector<QWidget*> hidden_;
};

// One button for Ask: its UTF-8 caption and the role that places it in the box.
struct TButton {
  const char* caption;
  QMessageBox::ButtonRole role;
};

// A modal box with the given buttons; the index of the button pressed, -1 when closed otherwise.
int Ask(QMessageBox::Icon icon, const QString& caption, const QString& text, std::initializer_list<TButton> buttons,
        int defaultButton, bool beep) {
  const TSplashAside aside;
  QMessageBox box(icon, caption, text, QMessageBox::NoButton, Owner());
  std::vector<QAbstractButton*> added;
  for (const TButton& b : buttons) added.push_back(box.addButton(QString::fromUtf8(b.caption), b.role));
  // A default index outside the list leaves the choice of default button to Qt.
  if (defaultButton >= 0 && defaultButton < static_cast<int>(added.size()))
    box.setDefaultButton(qobject_cast<QPushButton*>(added[static_cast<size_t>(defaultButton)]));
  if (beep) QApplication::beep();
  box.exec();
  // The pressed button is matched by pointer. A box closed without any of its buttons returns -1.
  for (size_t i = 0; i < added.size(); ++i)
    if (box.clickedButton() == added[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool InstallQtRussianTranslations() {
  // Set only after a successful load, so later calls return true at once, and a failed load is
  // tried again on the next call.
  static QTranslator* installed = nullptr;
  if (installed) return true;
  // Parented to the application object, so the translator lives as long as the application.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

void TQtUserInterface::ShowMessage(TMessageKind kind, const std::string& text) {
  const QMessageBox::Icon icon = kind == TMessageKind::Error     ? QMessageBox::Critical
                                 : kind == TMessageKind::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
  // Errors and warnings beep and information boxes stay silent. The single OK is the default
  // button.
  Ask(icon, QString::fromUtf8(kBoxCaption), BoxText(text), {{"OK", QMessageBox::AcceptRole}}, 0,
      kind != TMessageKind::Info);
}

bool TQtUserInterface::AskConfirm(const std::string& text, bool byDefault) {
  // byDefault picks OK (index 0) or Отмена (index 1) as the default. The result is true only when
  // OK was pressed, so closing the box counts as a refusal.
  return Ask(QMessageBox::Question, QString::fromUtf8(kBoxCaption), BoxText(text),
             {{"OK", QMessageBox::AcceptRole}, {"Отмена", QMessageBox::RejectRole}}, byDefault ? 0 : 1, false) == 0;
}

bool TQtUserInterface::AskOkAbort(const std::string& text, bool byDefault) {
  // Works like AskConfirm with "Прервать" as the second button, but always beeps.
  return Ask(QMessageBox::Question, QString::fromUtf8(kBoxCaption), BoxText(text),
             {{"OK", QMessageBox::AcceptRole}, {"Прервать", QMessageBox::RejectRole}}, byDefault ? 0 : 1, true) == 0;
}

// The caller gives the caption and both captions, so the box is built here rather than through
// Ask. The result is 1 or 2 for the button pressed and 0 for neither. Any byDefault other than 2
// makes the first button the default.
int TQtUserInterface::AskTwoButtons(const std::string& text, const std::string& button1, const std::string& button2,
                                    const std::string& caption, int byDefault) {
  const TSplashAside aside;
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), BoxText(text), QMessageBox::NoButton,
                  Owner());
  QPushButton* first = box.addButton(QString::fromStdString(button1), QMessageBox::AcceptRole);
  QPushButton* second = box.addButton(QString::fromStdString(button2), QMessageBox::RejectRole);
  box.setDefaultButton(byDefault == 2 ? second : first);
  QApplication::beep();
  box.exec();
  return box.clickedButton() == first ? 1 : box.clickedButton() == second ? 2 : 0;
}

TYesNoCancel TQtUserInterface::AskYesNoCancel(const std::string& text, TYesNoCancel byDefault) {
  // The default is the button whose index equals byDefault's underlying value. A value outside 0–2
  // sets no default.
  const int pressed = Ask(QMessageBox::Question, QString::fromUtf8(kBoxCaption), BoxText(text),
                          {{"Да", QMessageBox::YesRole}, {"Нет", QMessageBox::NoRole},
                           {"Отмена", QMessageBox::RejectRole}},
                          static_cast<int>(byDefault), false);
  // Anything but Да or Нет, closing the box included, maps to Cancel.
  return pressed == 0 ? TYesNoCancel::Yes : pressed == 1 ? TYesNoCancel::No : TYesNoCancel::Cancel;
}

std::optional<std::string> TQtUserInterface::InputBox(const std::string& caption, const std::string& prompt,
                                                      const std::string& value) {
  QInputDialog dialog(Owner());
  dialog.setWindowTitle(QString::fromStdString(caption));
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(value));
  dialog.setOkButtonText("OK");
  dialog.setCancelButtonText(QString::fromUtf8("Отмена"));
  // Cancel or closing gives no value at all, which is distinct from an accepted empty text.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

void TQtUserInterface::SetCursor(TCursorKind cursor) {
  // Asking for the current kind again changes nothing, so a repeated call pushes no second
  // override cursor.
  if (cursor == cursor_) return;
  // The override set for the previous non-default kind is removed first. Switching from HourGlass
  // to SQLWait therefore replaces the cursor instead of stacking a second one.
  if (cursor_ != TCursorKind::Default) QGuiApplication::restoreOverrideCursor();
  if (cursor == TCursorKind::HourGlass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  if (cursor == TCursorKind::SQLWait) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  cursor_ = cursor;
}

}  // namespace kvf
