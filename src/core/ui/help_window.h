#pragma once
// F1: a short Russian help page for the window in hand, bundled with the
// program (data/help, built into it). A window names its page with
// SetHelpTopic ("order", "fittings", "registry", "selection", "printing",
// "exports"); F1 shows the page of the nearest named window up from the
// focused widget, else the contents ("index").
#include <QObject>
#include <QString>

class QTextBrowser;
class QWidget;

namespace kvf {

void SetHelpTopic(QWidget* window, const char* topic);
// The page F1 shows for a widget: its own topic or its nearest named ancestor's, else "index".
QString HelpTopicOf(const QWidget* widget);
// The page's HTML from the built-in pages; empty for an unknown topic.
QString HelpPage(const QString& topic);
// Shows the page in the help window ("Справка"), one for the program; above a
// modal dialog it is modal too, so that it can be read and closed.
QTextBrowser* ShowHelp(const QString& topic, QWidget* parent);

// Installed on the application: F1 anywhere opens the page of the focused window.
class THelpKey : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kvf
