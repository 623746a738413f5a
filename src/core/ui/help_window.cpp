/*
 * F1 help built from four steps. Windows tag themselves with a topic property. HelpTopicOf walks
 * up from a widget to the nearest tag. HelpPage reads the built-in HTML for a topic. ShowHelp
 * shows the page in a single dialog, kept in a guarded static pointer. THelpKey joins them: on F1
 * it takes the focused widget's topic and opens the dialog over that widget's window. The resource
 * registration runs once, on the first HelpPage call.
 */
#include "core/ui/help_window.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "core/ui/dialog_buttons.h"

// The pages live in this static library: this call links them in (outside any namespace, as Qt asks).
static void InitHelpPages() { Q_INIT_RESOURCE(help_pages); }

namespace kvf {
namespace {

// The name of the dynamic property that holds a window's topic.
constexpr const char* kProperty = "kvfHelp";

// The one help dialog. The QPointer turns null by itself when the dialog, which is deleted on
// close, goes away.
QPointer<QDialog>& HelpDialog() {
  static QPointer<QDialog> dialog;
  return dialog;
}

}  // namespace

void SetHelpTopic(QWidget* window, const char* topic) { window->setProperty(kProperty, QString::fromUtf8(topic)); }

// The first non-empty topic going up the parent chain wins. A widget with no tagged ancestor then
// takes the topic of the main window's active document window. The test that the document differs
// from the widget stops endless recursion when the widget is that document itself.
QString HelpTopicOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant topic = w->property(kProperty);
    if (topic.isValid() && !topic.toString().isEmpty()) return topic.toString();
  }
  // The main window itself: the page of its active document window.
  if (widget)
    if (const auto* mdi = widget->window()->findChild<QMdiArea*>())
      if (const QMdiSubWindow* active = mdi->activeSubWindow(); active && active->widget() && active->widget() != widget)
        return HelpTopicOf(active->widget());
  // Reached when neither the chain nor the active document window names a topic.
  return "index";
}

QString HelpPage(const QString& topic) {
  // A function-local static, so InitHelpPages runs exactly once, on the first call.
  static const bool registered = (InitHelpPages(), true);
  (void)registered;
  QFile file(":/help/" + topic + ".html");
  // An unknown topic has no file, and the empty result tells callers to fall back.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QTextBrowser* ShowHelp(const QString& topic, QWidget* parent) {
  QPointer<QDialog>& dialog = HelpDialog();
  // A dialog owned by another window is closed, and so deleted, so it can be rebuilt as a child of
  // the window F1 came from.
  if (dialog && dialog->parentWidget() != parent) dialog->close();  // deleted on close
  if (!dialog) {
    dialog = new QDialog(parent);
    dialog->setObjectName("HelpWindow");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf8("Справка"));
    auto* browser = new QTextBrowser(dialog);
    browser->setObjectName("HelpBrowser");
    browser->setSearchPaths({":/help"});
    browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(browser);
    layout->addWidget(DialogButtons(dialog, QDialogButtonBox::Close));
    QObject::connect(browser, &QTextBrowser::sourceChanged, dialog,
                     [d = dialog.data(), browser] { d->setWindowTitle(QString::fromUtf8("Справка — ") + browser->documentTitle()); });
    dialog->resize(640, 560);
  }
  auto* browser = dialog->findChild<QTextBrowser*>("HelpBrowser");
  HelpPage("index");  // the pages registered before the browser reads them
  // An unknown topic shows the contents page rather than a blank browser.
  const QString page = HelpPage(topic).isEmpty() ? QString("index") : topic;
  browser->setSource(QUrl("qrc:/help/" + page + ".html"));
  dialog->setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return browser;
}

bool THelpKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      watched->isWidgetType()) {
    // With no focus widget, the watched widget stands in.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(watched);
    // F1 pressed inside the help window itself is consumed without reopening anything.
    if (HelpDialog() && focus->window() == HelpDialog()) return true;  // already reading
    ShowHelp(HelpTopicOf(focus), focus->window());
    // The key is consumed, so no other widget also handles F1.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kvf
